/*
 * Simulates the setup library on top of SimFiles. The INF file list scans <Windows>\INF and keeps
 * the .inf files whose bytes pass IsWin4Inf, a line-by-line parse of the [Version] section.
 * Uninstalling deletes a .inf file and its .pnf file next to it. Load and free only keep count of
 * handles, and the two missing flags make calls fail with module-not-found or procedure-not-found.
 */
#include "platform/sim/sim_setup_files.h"

#include <string_view>

#include "platform/sim/sim_names.h"

namespace prunex::platform::sim {

namespace {

// A trailing carriage return is also cut, so CRLF lines parse like LF lines.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

}  // namespace

bool SimSetupFiles::IsWin4Inf(const std::string& bytes) {
  std::string_view text(bytes);
  bool inVersion = false;
  while (!text.empty()) {
    // On the last line, find gives npos and substr takes the rest of the text.
    const size_t end = text.find('\n');
    std::string_view line = Trim(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Everything after a semicolon is dropped, even inside quotes.
    if (const size_t semicolon = line.find(';'); semicolon != std::string_view::npos) {
      line = Trim(line.substr(0, semicolon));
    }
    if (line.empty()) continue;
    if (line.front() == '[') {
      const size_t close = line.find(']');
      // Each section header decides anew; a header with no closing bracket ends the [Version]
      // section.
      inVersion = close != std::string_view::npos && SameName(Trim(line.substr(1, close - 1)), "Version");
      continue;
    }
    const size_t equals = line.find('=');
    // Lines outside [Version], lines without '=' and keys other than Signature are skipped.
    if (!inVersion || equals == std::string_view::npos || !SameName(Trim(line.substr(0, equals)), "Signature")) {
      continue;
    }
    std::string_view value = Trim(line.substr(equals + 1));
    // One pair of outer quotes is removed: "$Chicago$" becomes $Chicago$.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    // The first Signature in [Version] decides; any later one is never read.
    return SameName(value, "$Windows NT$") || SameName(value, "$Chicago$");
  }
  return false;
}

std::string SimSetupFiles::InfFolder() {
  std::string windows;
  files_.GetWindowsDirectory(1024, &windows);
  return windows + "\\INF";
}

WinError SimSetupFiles::LoadSetupLibrary(LibraryHandle* library) {
  if (libraryMissing_) return kErrModNotFound;
  // Handles are 0x10000 apart and never reused; loaded_ holds each one until it is freed.
  const uintptr_t id = nextLibrary_;
  nextLibrary_ += 0x10000;
  loaded_[id] = 1;
  *library = LibraryHandle{id};
  return kErrSuccess;
}

WinError SimSetupFiles::FreeSetupLibrary(LibraryHandle library) {
  // Freeing an unknown handle, or the same handle twice, reports an invalid handle.
  return loaded_.erase(library.value) ? kErrSuccess : kErrInvalidHandle;
}

WinError SimSetupFiles::GetInfFileList(uint32_t styles, uint32_t bufferSize, std::string* list, uint32_t* needed) {
  std::string names;
  std::vector<FindData> found;
  // Only the Windows 4 style is simulated: a legacy NT 3 INF is never listed.
  if ((styles & kInfStyleWin4) && files_.FindFiles(InfFolder() + "\\*.inf", &found) == kErrSuccess) {
    for (const FindData& f : found) {
      if (f.attributes & kFileAttributeDirectory) continue;
      if (!IsWin4Inf(files_.Contents(InfFolder() + "\\" + f.name))) continue;
      names += f.name;
      names += '\0';
    }
  }
  // A second NUL ends the list. Example: a.inf and b.inf give "a.inf\0b.inf\0\0", 13 bytes; no
  // files give one NUL and a size of 1.
  names += '\0';
  *needed = static_cast<uint32_t>(names.size());
  // A buffer size of 0 only asks for the size: needed is set and list is left untouched.
  if (bufferSize == 0) return kErrSuccess;
  if (bufferSize < names.size()) return kErrInsufficientBuffer;
  *list = std::move(names);
  return kErrSuccess;
}

WinError SimSetupFiles::CallSetupUninstallOemInf(const std::string& infFileName, uint32_t flags) {
  (void)flags;  // no simulated device is tied to an INF file, so none holds one back
  if (libraryMissing_) return kErrModNotFound;
  if (uninstallMissing_) return kErrProcNotFound;
  // Only a bare file name is taken; any separator or drive colon is refused.
  if (infFileName.empty() || infFileName.find_first_of("\\/:") != std::string::npos) return kErrInvalidParameter;
  const std::string path = InfFolder() + "\\" + infFileName;
  if (!files_.Exists(path) || files_.IsFolder(path)) return kErrFileNotFound;
  // The precompiled form goes with it.
  const size_t dot = path.find_last_of('.');
  // Example: ...\INF\oem3.inf gives ...\INF\oem3.pnf. A dot before the last backslash belongs to a
  // folder, so the file name keeps its whole text and gets ".pnf" appended.
  const std::string pnf = (dot == std::string::npos || dot < path.find_last_of('\\') ? path : path.substr(0, dot)) + ".pnf";
  // When the .inf file cannot be deleted, its error is returned and the .pnf file is left alone.
  if (const WinError e = files_.DeleteFile(path)) return e;
  if (files_.Exists(pnf)) files_.DeleteFile(pnf);
  return kErrSuccess;
}

std::string SimSetupFiles::Dump() const {
  std::string out = "setup library ";
  out += libraryMissing_ ? "missing" : (uninstallMissing_ ? "without SetupUninstallOEMInfA" : "present");
  out += '\n';
  return out;
}

}  // namespace prunex::platform::sim
