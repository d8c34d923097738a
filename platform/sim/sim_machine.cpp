#include "platform/sim/sim_machine.h"

#include <string>
#include <vector>

namespace prunex::platform::sim {

SimMachine::SimMachine()
    : system(clock),
      process(files, clock),
      printers(services),
      monitors(services, printers),
      profile(files),
      ui(clock),
      setup(files),
      dde(clock),
      menus(ui),
      graphics(ui),
      listViews(ui),
      machine_{system, process, process, process, process, files, registry, services, shell, spooler, printers, printers, devices, profile, ui,
               setup, monitors, dde, menus, graphics, listViews} {
  // A static's WM_CTLCOLORSTATIC brings a device context of that static, as
  // the machine's drawing hands them out.
  ui.SetPaintDcs({[this](WindowHandle w) { return graphics.GetDC(w).value; },
                  [this](WindowHandle w, uintptr_t dc) { graphics.ReleaseDC(w, DeviceContext{dc}); }});
  files.AddFile(process.ModulePath(), "MZ");
  files.SetProgramFolder("C:\\Program Files\\Prunex");
  for (const char* folder : {"C:\\windows\\system32\\spool\\drivers\\x64\\3", "C:\\windows\\system32\\spool\\drivers\\w32x86\\3",
                             "C:\\windows\\system32\\spool\\drivers\\win40", "C:\\windows\\system32\\spool\\drivers\\color",
                             "C:\\windows\\system32\\spool\\prtprocs\\x64"}) {
    files.AddFolder(folder);
  }
}

namespace {

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  const size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

bool SameNoCase(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i) {
    const auto fold = [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return i == a.size() && b[i] == '\0';
}

}  // namespace

void SimMachine::Restart() {
  files.CarryOutAtRestart();
  if (system.Version().platformId != kVerPlatformWin32Windows) return;
  std::string windows;
  if (files.GetWindowsDirectory(260, &windows) != kErrSuccess) return;
  if (windows.back() != '\\') windows += '\\';
  const std::string list = windows + "WININIT.INI";
  if (!files.Exists(list) || files.IsFolder(list)) return;
  const std::string text = files.Contents(list);
  bool inRename = false;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    const std::string line = Trimmed(text.substr(start, end - start));
    start = end + 1;
    if (line.empty()) continue;
    if (line.front() == '[') {
      inRename = line.back() == ']' && SameNoCase(Trimmed(line.substr(1, line.size() - 2)), "rename");
      continue;
    }
    const size_t eq = line.find('=');
    if (!inRename || eq == std::string::npos) continue;
    const std::string target = Trimmed(line.substr(0, eq));
    const std::string source = Trimmed(line.substr(eq + 1));
    if (source.empty() || !files.Exists(source)) continue;
    if (SameNoCase(target, "NUL")) {
      if (!files.IsFolder(source)) files.Remove(source);
    } else if (!files.Exists(target)) {
      files.AddFile(target, files.Contents(source));
      files.Remove(source);
    }
  }
  files.Remove(windows + "WININIT.BAK");
  files.AddFile(windows + "WININIT.BAK", text);
  files.Remove(list);
}

}  // namespace prunex::platform::sim
