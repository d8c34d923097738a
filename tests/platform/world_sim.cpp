// The simulated machine as the conformance suite sees it.
#include "platform/sim/sim_machine.h"
#include "tests/support/resource_templates.h"
#include "tests/platform/world.h"

namespace prunex::platform::conformance {
namespace {

// Each method hands its set-up to the matching part of the owned `SimMachine`, so what a test
// arranges here is what the machine under test then sees; `seenForeign_` and `nextImageList_` are
// the only state kept beside it.
class SimWorld : public PlatformWorld {
 public:
  // The program's menus and images, as the real build compiles them into
  // the conformance program.
  SimWorld() {
    testing::AddResourceMenus(sim_.menus);
    testing::AddResourceImages(sim_.graphics);
  }

  Machine& machine() override { return sim_.machine(); }
  bool IsSimulated() const override { return true; }
  // A fixed code page for the simulated machine, so texts that depend on it come out the same on
  // every run.
  uint32_t AnsiCodePage() const override { return 936; }
  std::string ScratchFolder() const override { return "C:\\prunex-conformance"; }
  std::string ScratchKey() const override { return "Software\\PrunexConformance"; }

  void HoldOpen(const std::string& path, uint32_t share) override { sim_.files.HoldOpen(path, share); }
  void Release(const std::string& path) override { sim_.files.Release(path); }

  WindowHandle CreateWindowOfClass(const std::string& className) override {
    return sim_.ui.CreateTopLevel(className, "");
  }

  // The simulated window is made the same way as by CreateWindowOfClass, with an empty caption.
  WindowHandle CreateWindowWithSystemMenu(const std::string& className) override {
    return sim_.ui.CreateTopLevel(className, "");
  }

  void AnswerNextPopup(MenuHandle popup, int position) override {
    // The answer is queued as the chosen item's command id, found by position; a dismissed menu
    // (negative position) is queued as 0.
    sim_.menus.QueuePopupAnswer(position < 0 ? 0 : sim_.menus.GetMenuItemID(popup, position));
  }
  // The window is another program's, so what reaches it is kept by class.
  std::vector<WParam> TakePostedCommands(WindowHandle window) override {
    // Posted messages are delivered first, so commands still waiting in the queue reach the
    // foreign log before it is read.
    sim_.ui.PumpPosted();
    std::vector<WParam> commands;
    const std::vector<sim::SimForeignMessage>& messages = sim_.ui.ForeignMessages();
    // `seenForeign_` is a cursor into a log that only grows, so each message is looked at once. It
    // moves past messages of every class, so a command to another class's window is skipped for
    // good. Example: with five logged messages and the cursor at 2, indices 2 to 4 are read and
    // the cursor ends at 5.
    for (; seenForeign_ < messages.size(); ++seenForeign_) {
      const sim::SimForeignMessage& m = messages[seenForeign_];
      // Matching is by class name, so commands to any window of the same class are returned too.
      if (m.message == kWmCommand && m.className == sim_.ui.ClassOf(window)) commands.push_back(m.wParam);
    }
    return commands;
  }

  void ProvideDialogTemplate(ResourceName name) override {
    sim::SimDialogTemplate tpl;
    tpl.caption = "Conformance";
    tpl.rect = Rect{0, 0, 180, 90};
    tpl.controls.push_back({kIdOk, "Button", "OK", 0, Rect{15, 60, 75, 81}});
    tpl.controls.push_back({kConformanceTextId, "Static", "text", 0, Rect{15, 15, 165, 30}});
    sim_.ui.AddTemplate(name, tpl);
    // The real modal loop runs until the dialog ends; here the driver lets a
    // minute of simulated time pass, which ends as soon as the dialog does.
    sim_.ui.OnEveryDialog(name, [](sim::SimUi& ui, WindowHandle) { ui.AdvanceTime(60'000); });
  }

  void ProvidePageTemplate() override {
    sim::SimDialogTemplate tpl;
    // A child dialog, so CreateDialogParam can embed it in a parent as a page.
    tpl.style = kDsControl | kWsChild;
    tpl.rect = Rect{0, 0, 240, 150};
    tpl.controls.push_back({kConformanceTextId, "Static", "page text", kWsChild | kWsVisible | kWsGroup, Rect{6, 6, 156, 18}});
    tpl.controls.push_back({kConformanceListId, "SysListView32", "", kWsChild | kWsVisible | 0x00800000u /* border */ | kLvsReport,
                            Rect{6, 21, 156, 96}});
    // Only the first radio button has kWsGroup, so the three form one group; the check box starts
    // the next group.
    tpl.controls.push_back({kConformanceRadioIds[0], "Button", "One", kWsChild | kWsVisible | kWsGroup | kBsAutoRadioButton,
                            Rect{165, 21, 225, 36}});
    tpl.controls.push_back({kConformanceRadioIds[1], "Button", "Two", kWsChild | kWsVisible | kBsAutoRadioButton,
                            Rect{165, 39, 225, 54}});
    tpl.controls.push_back({kConformanceRadioIds[2], "Button", "Three", kWsChild | kWsVisible | kBsAutoRadioButton,
                            Rect{165, 57, 225, 72}});
    tpl.controls.push_back({kConformanceCheckId, "Button", "Tick", kWsChild | kWsVisible | kWsGroup | kBsAutoCheckBox,
                            Rect{6, 105, 96, 120}});
    tpl.controls.push_back({kConformancePushId, "Button", "Go", kWsChild | kWsVisible | kWsTabStop, Rect{105, 105, 150, 123}});
    sim_.ui.AddTemplate(ResourceName::Named(kConformancePageName), tpl);
  }

  // The first list is 0x90010 and each later one 0x10 higher, so the values are distinct and never
  // zero; nothing is freed.
  uintptr_t NewImageList() override { return nextImageList_ += 0x10; }

  void RightClickList(WindowHandle list, int item, Point point) override {
    sim_.ui.RightClickListRow(list, item, point);
  }

  std::string ProgramThatRuns(uint32_t milliseconds, uint32_t exitCode, std::string* commandLine) override {
    const std::string path = ScratchFolder() + "\\child.exe";
    sim::SimProgram program;
    program.runsForMs = milliseconds;
    program.exitCode = exitCode;
    sim_.process.DeclareProgram(path, program);
    *commandLine = "";
    return path;
  }

  std::string VersionedFile() override {
    const std::string path = "C:\\windows\\system32\\kernel32.dll";
    sim_.files.AddFile(path, "MZ");
    // Major version 6, which meets the interface's "5 or more".
    sim_.process.SetFileVersion(path, 6, 1, 7601, 0);
    return path;
  }

  void AddDriver(const std::string& name) override {
    // An empty environment stands for the running one, as in AddDriverIn.
    sim_.printers.AddDriver(DriverInfo2{3, name, "", "wineps.drv", "generic.ppd", "wineps.drv"});
  }
  void AddDriverIn(const std::string& environment, const std::string& name) override {
    sim_.printers.AddDriver(DriverInfo2{3, name, environment, "wineps.drv", "generic.ppd", "wineps.drv"});
  }
  void AddDriverWithFiles(const std::string& name, const std::string& helpFile,
                          const std::vector<std::string>& dependentFiles) override {
    DriverInfo3 d;
    // The base part is filled the same way as AddDriver; only the help and dependent files are
    // added.
    static_cast<DriverInfo2&>(d) = DriverInfo2{3, name, "", "wineps.drv", "generic.ppd", "wineps.drv"};
    d.helpFile = helpFile;
    d.dependentFiles = dependentFiles;
    sim_.printers.AddDriver(d);
  }
  void AddPrinter(const std::string& name, const std::string& driver) override {
    PrinterInfo2 info;
    info.printerName = name;
    info.driverName = driver;
    info.portName = "FILE:";
    info.printProcessor = "winprint";
    info.datatype = "RAW";
    sim_.printers.AddPrinter(info);
  }
  void SetPrinterData(const std::string& printer, const std::string& valueName, const std::string& text) override {
    // The text is stored with its terminating NUL, matching the size the real build passes for
    // REG_SZ data.
    sim_.printers.SetPrinterData(printer, valueName, kRegSz, text + std::string(1, '\0'));
  }

  void AddDevice(const std::string& instanceId, const std::vector<std::string>& hardwareIds) override {
    sim_.devices.AddDevice(instanceId, hardwareIds);
  }
  void AddService(const std::string& name) override { sim_.services.AddService(name, kServiceStopped); }
  void LibraryWithExport(std::string* path, std::string* exportName) override {
    *path = "C:\\windows\\system32\\kernel32.dll";
    *exportName = "GetTickCount";
    // The export is declared so the simulated library actually offers the returned name.
    sim_.process.DeclareLibrary(*path, {*exportName});
  }

  void AddProgramItem(const std::string& group, const std::string& item) override { sim_.dde.AddItem(group, item); }
  bool HasProgramItem(const std::string& group, const std::string& item) override {
    return sim_.dde.HasItem(group, item);
  }

 private:
  sim::SimMachine sim_;
  // How far into the foreign message log TakePostedCommands has read.
  size_t seenForeign_ = 0;
  uintptr_t nextImageList_ = 0x90000;
};

}  // namespace

std::unique_ptr<PlatformWorld> MakeWorld() { return std::make_unique<SimWorld>(); }

}  // namespace prunex::platform::conformance
