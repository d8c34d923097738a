/*
 * Turns the program's folder codes into paths held by CFileSpec as drive, directory, name and
 * extension. SetFolder clears the record and asks FolderText for the raw folder from the process,
 * file system, spooler, colour library or shell. It then adds a trailing backslash when FolderText
 * asks for one, appends INF for FC_INF and drops texts that are too long before splitting.
 * GetFolderPath and GetFullPath both compose into the one fullPath field, so each call overwrites
 * the text the previous one pointed to.
 */
#include "foundation/path_record.h"

#include <cstring>
#include <string>

#include "text/path_parts.h"
#include "text/text.h"

namespace prunex {

using platform::kErrSuccess;

namespace {

// Buffer size passed to each platform path call.
constexpr uint32_t kPathSize = 260;

void EnsureBackslash(std::string& text) {
  if (!text.empty() && text.back() != '\\') text += '\\';
}

// Maps folder codes to shell CSIDL numbers for GetShellFolder; -1 marks a code with no shell
// folder, which FolderText turns into an empty text.
int CsidlOf(int code) {
  switch (code) {
    case FC_DESKTOP: return 0;
    case FC_FAVORITES: return 6;
    case FC_APPDATA: return 26;
    case FC_INTERNET_CACHE: return 32;
    case FC_COOKIES: return 33;
    case FC_FONTS: return 20;
    case FC_HISTORY: return 34;
    case FC_NETHOOD: return 19;
    case FC_PERSONAL: return 5;
    case FC_PRINTHOOD: return 27;
    case FC_PROGRAMS: return 2;
    case FC_RECENT: return 8;
    case FC_SENDTO: return 9;
    case FC_STARTMENU: return 11;
    case FC_STARTUP: return 7;
    case FC_ALTSTARTUP: return 29;
    case FC_COMMON_STARTUP: return 24;
    case FC_COMMON_ALTSTARTUP: return 30;
    case FC_TEMPLATES: return 21;
    case FC_PROGRAM_FILES: return 38;
    case FC_PRINTERS: return 4;
    case FC_COMMON_PROGRAMS: return 23;
    default: return -1;
  }
}

// The text of a folder code before the backslash rule; empty when the
// platform call behind it failed or the code names nothing.
std::string FolderText(platform::Machine& machine, int code, bool* ensureBackslash) {
  std::string text;
  *ensureBackslash = false;
  switch (code) {
    case FC_PROGRAM_FILE:
    case FC_PROGRAM_DIR: {
      if (machine.process.GetModuleFileName(machine.process.GetModuleHandle(), kPathSize, &text) != kErrSuccess) return {};
      // FC_PROGRAM_DIR splits the module path and keeps only drive and directory, so
      // C:\Tools\run.exe yields the C:\Tools folder, which the backslash rule then closes with a
      // separator.
      if (code == FC_PROGRAM_DIR) {
        CFileSpec program;
        program.SetPath(text.c_str());
        text = program.GetFolderPath();
        *ensureBackslash = true;
      }
      return text;
    }
    case FC_WINDOWS:
    case FC_INF:
      *ensureBackslash = true;
      if (machine.files.GetWindowsDirectory(kPathSize, &text) != kErrSuccess) return {};
      return text;
    case FC_SYSTEM:
      *ensureBackslash = true;
      if (machine.files.GetSystemDirectory(kPathSize, &text) != kErrSuccess) return {};
      return text;
    case FC_TEMP:
      *ensureBackslash = true;
      if (machine.files.GetTempPath(kPathSize, &text) != kErrSuccess) return {};
      return text;
    case FC_CURRENT:
      *ensureBackslash = true;
      if (machine.files.GetCurrentDirectory(kPathSize, &text) != kErrSuccess) return {};
      return text;
    case FC_TEMP_FILE: {
      std::string folder;
      if (machine.files.GetTempPath(kPathSize, &folder) != kErrSuccess) return {};
      // A temporary file name of 260 characters or more counts as failure instead of being cut.
      if (machine.files.GetTempFileName(folder, "~~", 0, &text) != kErrSuccess || text.size() >= kPathSize) return {};
      return text;
    }
    case FC_PRINTER_DRIVERS:
    case FC_PRINTER_DRIVERS_W40: {
      *ensureBackslash = true;
      const std::string w40 = "Windows 4.0";
      // Only FC_PRINTER_DRIVERS_W40 names the "Windows 4.0" environment; null asks for the running
      // one.
      if (machine.spooler.GetPrinterDriverDirectory(code == FC_PRINTER_DRIVERS_W40 ? &w40 : nullptr, &text) != kErrSuccess) return {};
      return text.size() < kPathSize ? text : std::string();
    }
    case FC_PRINT_PROCESSORS:
    case FC_PRINT_PROCESSORS_W40:
      // Both ask for the running environment: print processors keep no
      // separate folder for the old environment.
      *ensureBackslash = true;
      if (machine.spooler.GetPrintProcessorDirectory(nullptr, &text) != kErrSuccess) return {};
      return text.size() < kPathSize ? text : std::string();
    case FC_COLOR: {
      *ensureBackslash = true;
      char buffer[kPathSize] = {};
      // This lookup may create the system folder's Color sub-folder as a side effect.
      if (!GetColorFolder(machine, buffer, sizeof buffer)) return {};
      return buffer;
    }
    default: {
      // Codes without a CSIDL, FC_NONE and unknown numbers among them, yield an empty text.
      int csidl = CsidlOf(code);
      if (csidl < 0) return {};
      char buffer[kPathSize] = {};
      if (!GetShellFolder(machine, csidl, buffer, sizeof buffer)) return {};
      return buffer;
    }
  }
}

}  // namespace

void CFileSpec::Clear() {
  drive.Clear();
  directory.Clear();
  name.Clear();
  extension.Clear();
  fullPath.Clear();
}

void CFileSpec::SetPath(const char* path) { SplitPath(path, &drive, &directory, &name, &extension); }

bool CFileSpec::SetFolder(platform::Machine& machine, int code) {
  Clear();
  bool ensureBackslash = false;
  std::string text = FolderText(machine, code, &ensureBackslash);
  if (ensureBackslash) EnsureBackslash(text);
  if (code == FC_INF && !text.empty()) text += "INF\\";
  // A folder text that does not fit the record is treated as not found
  // rather than cut into a different folder.
  if (text.size() > FixedText::kMaxLength) text.clear();
  SetPath(text.c_str());
  return true;
}

const char* CFileSpec::GetFolderPath() {
  MakePath(fullPath, drive.c_str(), directory.c_str(), nullptr, nullptr);
  return fullPath.c_str();
}

const char* CFileSpec::GetFullPath() {
  MakePath(fullPath, drive.c_str(), directory.c_str(), name.c_str(), extension.c_str());
  return fullPath.c_str();
}

const char* CFileSpec::AppendSubfolder(const char* subfolder) {
  // A null or empty subfolder leaves the directory as it is and only recomposes the full path.
  if (!IsEmptyText(subfolder)) {
    std::string folder = directory.str();
    // A separator is forced on both sides, so the directory \Tools plus Sub gives \Tools\Sub\; a
    // subfolder that already ends in a backslash gets no second one.
    if (folder.empty() || folder.back() != '\\') folder += '\\';
    folder += subfolder;
    if (folder.back() != '\\') folder += '\\';
    // Cut, the folder would be its parent or a sibling with a shorter name,
    // and the steps would look for files, or delete them, in the wrong
    // place: an over-long folder leaves the record empty, as SetFolder does.
    if (folder.size() > FixedText::kMaxLength) {
      Clear();
    } else {
      directory.Assign(folder);
    }
  }
  return GetFullPath();
}

bool CFileSpec::FileExists(platform::Machine& machine) {
  GetFullPath();
  return machine.files.OpenExisting(fullPath.str(), 0, 0) == kErrSuccess;
}

bool CFileSpec::SearchFile(platform::Machine& machine, const char* searchPath) {
  // A null searchPath reaches the platform as null, not as an empty string; the record's extension
  // goes along with the name.
  std::string path = searchPath ? searchPath : "";
  std::string ext = extension.str();
  std::string found;
  if (machine.files.SearchPath(searchPath ? &path : nullptr, name.str(), &ext, kPathSize, &found) != kErrSuccess) return false;
  // On success both fullPath and the split parts come from the path found; on failure the record
  // is left untouched.
  fullPath.Assign(found);
  SetPath(found.c_str());
  return true;
}

bool GetShellFolder(platform::Machine& machine, int csidl, char* out, int size) {
  platform::OsVersionInfo version;
  machine.system.GetVersionEx(&version);
  if (version.platformId == platform::kVerPlatformWin32s || size <= 0 || out == nullptr) return false;
  std::string path;
  if (machine.shell.GetSpecialFolderPath(csidl, &path) != kErrSuccess) return false;
  // The shell hands the path over in a 260-byte buffer.
  if (path.size() >= kPathSize) return false;
  // The first test leaves room for the NUL and a backslash that may be added: with size 10, an
  // 8-character path grows to 9 and fits with its NUL, while a 9-character path is refused even
  // when it already ends in a backslash.
  if (static_cast<int>(path.size()) + 1 >= size) return false;
  EnsureBackslash(path);
  if (static_cast<int>(path.size()) + 1 > size) return false;
  std::memcpy(out, path.c_str(), path.size() + 1);
  return true;
}

bool GetColorFolder(platform::Machine& machine, char* out, int size) {
  if (out == nullptr || size <= 0) return false;
  platform::OsVersionInfo version;
  if (machine.system.GetVersionEx(&version) != kErrSuccess) version = platform::OsVersionInfo{};
  std::string folder;
  // The colour library is tried first, with the caller's size as its limit, unless the version
  // answer says Win32s.
  if (version.platformId != platform::kVerPlatformWin32s &&
      machine.libraries.CallGetColorDirectory(static_cast<uint32_t>(size), &folder) == kErrSuccess) {
    std::memcpy(out, folder.c_str(), folder.size() + 1);
    return true;
  }
  // The fallback is the system folder plus Color, so C:\WINDOWS\SYSTEM gives
  // C:\WINDOWS\SYSTEM\Color, without a trailing backslash. It is copied out before the folder is
  // checked on disk.
  if (machine.files.GetSystemDirectory(kPathSize, &folder) != kErrSuccess) return false;
  EnsureBackslash(folder);
  folder += "Color";
  if (static_cast<int>(folder.size()) + 1 > size) return false;
  std::memcpy(out, folder.c_str(), folder.size() + 1);

  // Make sure the folder exists without moving the current folder for good.
  std::string current;
  bool haveCurrent = machine.files.GetCurrentDirectory(kPathSize, &current) == kErrSuccess;
  // Entering the folder tests whether it exists. When that fails the folder is created; when it
  // succeeds, the earlier current folder is restored if it could be read.
  if (machine.files.SetCurrentDirectory(folder) != kErrSuccess) {
    machine.files.CreateDirectory(folder);
  } else if (haveCurrent) {
    machine.files.SetCurrentDirectory(current);
  }
  return true;
}

FixedText DirectoryVariableFolder(platform::Machine& machine, FolderCode code) {
  CFileSpec record;
  record.SetFolder(machine, code);
  return FixedText(record.GetFolderPath());
}

}  // namespace prunex
