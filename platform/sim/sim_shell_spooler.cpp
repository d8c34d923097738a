/*
 * SimShell maps folder ids to paths. The constructor fills in the defaults, SetFolder changes or
 * removes one, and an id with no entry fails with file-not-found. SimSpooler builds the printer
 * driver and print processor folders under the spool folder from an environment name, or from the
 * environment it runs in when none is given.
 */
#include "platform/sim/sim_shell_spooler.h"

#include "platform/sim/sim_names.h"

namespace prunex::platform::sim {

SimShell::SimShell() {
  // The folders of a default user profile on 64-bit Windows, and the
  // system's own (both views of the system and program files folders). The
  // alternate start-up folders (29, 30) have no folder on current systems,
  // and their lookup fails.
  const std::pair<int, const char*> defaults[] = {
      {0, "C:\\users\\admin\\Desktop"},
      {2, "C:\\users\\admin\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs"},
      {5, "C:\\users\\admin\\Documents"},
      {6, "C:\\users\\admin\\Favorites"},
      {7, "C:\\users\\admin\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Startup"},
      {8, "C:\\users\\admin\\AppData\\Roaming\\Microsoft\\Windows\\Recent"},
      {9, "C:\\users\\admin\\AppData\\Roaming\\Microsoft\\Windows\\SendTo"},
      {11, "C:\\users\\admin\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu"},
      {19, "C:\\users\\admin\\AppData\\Roaming\\Microsoft\\Windows\\Network Shortcuts"},
      {20, "C:\\windows\\Fonts"},
      {21, "C:\\users\\admin\\AppData\\Roaming\\Microsoft\\Windows\\Templates"},
      {23, "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs"},
      {24, "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Startup"},
      {26, "C:\\users\\admin\\AppData\\Roaming"},
      {27, "C:\\users\\admin\\AppData\\Roaming\\Microsoft\\Windows\\Printer Shortcuts"},
      {28, "C:\\users\\admin\\AppData\\Local"},
      {32, "C:\\users\\admin\\AppData\\Local\\Microsoft\\Windows\\INetCache"},
      {33, "C:\\users\\admin\\AppData\\Roaming\\Microsoft\\Windows\\Cookies"},
      {34, "C:\\users\\admin\\AppData\\Local\\Microsoft\\Windows\\History"},
      {35, "C:\\ProgramData"},
      {36, "C:\\windows"},
      {37, "C:\\windows\\system32"},
      {38, "C:\\Program Files"},
      {40, "C:\\users\\admin"},
      {41, "C:\\windows\\syswow64"},
      {42, "C:\\Program Files (x86)"},
      {43, "C:\\Program Files\\Common Files"},
      {44, "C:\\Program Files (x86)\\Common Files"},
      {46, "C:\\users\\Public\\Documents"},
  };
  // This map is all that GetSpecialFolderPath reads, so any id missing from the table fails its
  // lookup.
  for (const auto& [csidl, path] : defaults) folders_[csidl] = path;
}

void SimShell::SetFolder(int csidl, const std::string& path) {
  // An empty path removes the folder, so its lookup then fails as it does for the virtual folders.
  if (path.empty()) {
    folders_.erase(csidl);
  } else {
    folders_[csidl] = path;
  }
}

WinError SimShell::GetSpecialFolderPath(int csidl, std::string* path) {
  auto it = folders_.find(csidl);
  // Virtual folders such as the printers folder (4) have no file-system path.
  if (it == folders_.end()) return kErrFileNotFound;
  *path = it->second;
  return kErrSuccess;
}


WinError SimSpooler::Folder(const std::string* environment, const char* base, std::string* path) {
  // A null environment stands for the one the simulated spooler runs in.
  const std::string env = environment ? *environment : running_;
  const char* leaf = nullptr;
  // Names match in any letter case. Example: "windows x64" with base "drivers" gives
  // C:\windows\system32\spool\drivers\x64.
  if (SameName(env, "Windows x64")) leaf = "x64";
  else if (SameName(env, "Windows NT x86")) leaf = "w32x86";
  else if (SameName(env, "Windows 4.0")) leaf = "win40";
  else if (SameName(env, "Windows IA64")) leaf = "ia64";
  // Any other environment name has no folder.
  if (!leaf) return kErrInvalidEnvironment;
  *path = std::string("C:\\windows\\system32\\spool\\") + base + "\\" + leaf;
  return kErrSuccess;
}

WinError SimSpooler::GetPrinterDriverDirectory(const std::string* environment, std::string* path) {
  // Both directory calls share Folder and differ only in the base folder name.
  return Folder(environment, "drivers", path);
}

WinError SimSpooler::GetPrintProcessorDirectory(const std::string* environment, std::string* path) {
  return Folder(environment, "prtprocs", path);
}

}  // namespace prunex::platform::sim
