#include "cleanup/hook_calls.h"

#include <string>
#include <string_view>

#include "text/path_parts.h"
#include "text/text.h"
#include "foundation/path_record.h"

namespace prunex {

using namespace platform;

namespace {

constexpr uint32_t kHookPauseMs = 1000;

// A file name as Windows allows one: not empty, not only dots (those name a
// folder), none of the characters reserved in names.
bool IsFileName(std::string_view name) {
  if (name.empty() || name.find_first_not_of('.') == std::string_view::npos) return false;
  for (unsigned char c : name) {
    if (c < 0x20 || std::string_view("<>:\"/\\|?*").find(static_cast<char>(c)) != std::string_view::npos) return false;
  }
  return true;
}

// The record's folder holds the file. A record whose folder could not be
// found holds nothing: a bare file name would be looked for wherever the
// loader searches, not where the package put its hooks.
bool HasFile(Machine& machine, CFileSpec& record) {
  if (record.directory.empty() || std::string_view(record.GetFullPath()).size() >= kComponentPathSize) return false;
  return record.FileExists(machine);
}

}  // namespace

void CallHooks(ComponentRemovalContext& context) {
  Machine& machine = context.machine;
  CFileSpec driver;
  CFileSpec program;
  driver.SetFolder(machine, FC_PRINTER_DRIVERS);
  program.SetFolder(machine, FC_PROGRAM_DIR);
  if (context.database.removalPlan.hooks.empty()) return;

  const FixedText programFolder(program.GetFolderPath());
  for (const FixedText& entry : context.database.removalPlan.hooks) {
    FixedText text = entry;
    const char* exportName = SplitAt(text.data(), ',');
    if (exportName == nullptr || text.empty() || *exportName == '\0') continue;

    FixedText name;
    FixedText extension;
    SplitPath(text.c_str(), nullptr, nullptr, &name, &extension);
    std::string fileName = name.str();
    fileName += extension.view();
    if (!IsFileName(fileName)) continue;
    driver.name = name;
    driver.extension = extension;
    program.name = name;
    program.extension = extension;

    CFileSpec* from = &driver;
    if (!HasFile(machine, driver)) from = HasFile(machine, program) ? &program : nullptr;
    if (from != nullptr) {
      machine.files.SetCurrentDirectory(from->GetFolderPath());
      LibraryHandle library;
      if (machine.libraries.LoadLibrary(from->GetFullPath(), &library) == kErrSuccess) {
        ProcAddress proc;
        if (machine.libraries.GetProcAddress(library, exportName, &proc) == kErrSuccess) {
          const WindowHandle window = context.page.Window();
          const ModuleHandle instance{static_cast<uintptr_t>(machine.ui.GetWindowLongPtr(window, kGwlpHInstance))};
          machine.libraries.CallCommandExport(proc, window, instance, programFolder.str(), 0);
        }
        machine.system.Sleep(kHookPauseMs);
        machine.libraries.FreeLibrary(library);
      }
    }
    machine.files.SetCurrentDirectory(programFolder.str());
  }
}

}  // namespace prunex
