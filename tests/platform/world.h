// What the conformance suite needs from the machine under test beyond the
// platform interfaces: set-up that only the test can do (another program
// holding a file open, a window owned by someone else, a dialog template),
// done in each build's own way. One implementation per build:
// world_sim.cpp (the simulated machine) and world_win32.cpp (the real
// adapter, run under Wine or Windows).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace prunex::platform::conformance {

class PlatformWorld {
 public:
  virtual ~PlatformWorld() = default;

  virtual Machine& machine() = 0;
  virtual bool IsSimulated() const = 0;
  // The ANSI code page names and texts are in.
  virtual uint32_t AnsiCodePage() const = 0;

  // A folder path for this process's scratch files; the suite creates and
  // removes it.
  virtual std::string ScratchFolder() const = 0;
  // A registry path below HKEY_CURRENT_USER for scratch keys.
  virtual std::string ScratchKey() const = 0;

  // Another holder keeps the file open with this sharing until Release.
  virtual void HoldOpen(const std::string& path, uint32_t share) = 0;
  virtual void Release(const std::string& path) = 0;

  // A hidden top-level window of a registered class, owned outside the
  // interface under test.
  virtual WindowHandle CreateWindowOfClass(const std::string& className) = 0;

  // A hidden top-level window of a registered class with a caption and a
  // system menu (an overlapped window), owned outside the interface under
  // test.
  virtual WindowHandle CreateWindowWithSystemMenu(const std::string& className) = 0;

  // The user's answer to the next popup menu the test tracks: the item at
  // `position` of `popup` chosen (on the real machine with the arrow keys
  // and Enter, so it must be an enabled item), or the menu dismissed with
  // Escape when `position` is -1.
  virtual void AnswerNextPopup(MenuHandle popup, int position) = 0;
  // The commands (WM_COMMAND's wParam) posted to the window and not yet
  // taken, in order; they are taken.
  virtual std::vector<WParam> TakePostedCommands(WindowHandle window) = 0;

  // Makes the template available to DialogBoxParam: an OK button (id 1) and
  // a static text (id 1001). The real build has it compiled in.
  virtual void ProvideDialogTemplate(ResourceName name) = 0;

  // Makes the child template kConformancePageName available to
  // CreateDialogParam: a static (kConformanceTextId), a report-view list
  // (kConformanceListId), three automatic radio buttons in one group
  // (kConformanceRadioIds), an automatic check box (kConformanceCheckId) and a
  // push button (kConformancePushId).
  virtual void ProvidePageTemplate() = 0;
  // An image list the list views can be given; freed when the world goes.
  virtual uintptr_t NewImageList() = 0;
  // What a list view sends its parent when it is right-clicked over `item`
  // at `point` of its client area.
  virtual void RightClickList(WindowHandle list, int item, Point point) = 0;

  // A program that runs for about `milliseconds` and then ends with
  // `exitCode` when started with `commandLine`.
  virtual std::string ProgramThatRuns(uint32_t milliseconds, uint32_t exitCode, std::string* commandLine) = 0;
  // A file that carries a version resource with a major version of 5 or more.
  virtual std::string VersionedFile() = 0;

  // A driver of the running environment and a local printer on port "FILE:"
  // with print processor "winprint" and datatype "RAW" that uses it, both
  // removed again when the world goes (whatever the test left of them).
  virtual void AddDriver(const std::string& name) = 0;
  // The same driver in a named environment ("Windows NT x86", "Windows 4.0").
  virtual void AddDriverIn(const std::string& environment, const std::string& name) = 0;
  // A driver of the running environment that also names a help file and
  // dependent files (file names, no folder).
  virtual void AddDriverWithFiles(const std::string& name, const std::string& helpFile,
                                  const std::vector<std::string>& dependentFiles) = 0;
  virtual void AddPrinter(const std::string& name, const std::string& driver) = 0;
  virtual void SetPrinterData(const std::string& printer, const std::string& valueName, const std::string& text) = 0;

  // A stopped service of this name, own process, demand start, deleted
  // again when the world goes if the test left it.
  virtual void AddService(const std::string& name) = 0;
  // A library file of the system and a function it exports.
  virtual void LibraryWithExport(std::string* path, std::string* exportName) = 0;

  // A device node with this instance id and these hardware ids, removed
  // again when the world goes if the test left it.
  virtual void AddDevice(const std::string& instanceId, const std::vector<std::string>& hardwareIds) = 0;

  // A program group holding one item, as the Program Manager shows it: on
  // the real machine the group's folder below the user's programs folder
  // with the item's shortcut file in it. Removed again when the world goes,
  // with any window the Program Manager opened for the group.
  virtual void AddProgramItem(const std::string& group, const std::string& item) = 0;
  // Whether the item is still in its group. The real Program Manager may
  // take a moment to delete it, so a present item is looked at again for a
  // few seconds.
  virtual bool HasProgramItem(const std::string& group, const std::string& item) = 0;
};

std::unique_ptr<PlatformWorld> MakeWorld();

// Resource names of the conformance dialog.
inline constexpr uint16_t kConformanceDialogId = 100;
inline constexpr char kConformanceDialogName[] = "CONFORMANCE_DIALOG";
inline constexpr int kConformanceTextId = 1001;
inline constexpr char kConformancePageName[] = "CONFORMANCE_PAGE";
inline constexpr int kConformanceListId = 1020;
inline constexpr int kConformanceRadioIds[] = {1101, 1102, 1103};
inline constexpr int kConformanceCheckId = 1110;
inline constexpr int kConformancePushId = 1111;

}  // namespace prunex::platform::conformance
