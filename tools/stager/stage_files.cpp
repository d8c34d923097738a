// Files and folders with their contents and attributes, files held open by
// another program, and INI entries through the profile functions.
#include <set>

#include "tools/stager/stager.h"

namespace prunex::stager {

using machine::FileDescription;
using machine::IniFileDescription;
using machine::MachineDescription;

namespace {

// Default handed to the profile functions, so a key that is not there reads back as this marker
// rather than as an empty value; DescribeIni drops entries that read back as it.
constexpr char kAbsent[] = "\x01prunex-stage-absent\x01";

// The folder above `path`, or empty once only a drive root would be left: "C:\a\b" gives "C:\a",
// while "C:\a" (last backslash at index 2) gives empty, which ends MakeFolders' climb.
std::string Parent(const std::string& path) {
  const size_t cut = path.find_last_of('\\');
  return cut == std::string::npos || cut < 3 ? std::string() : path.substr(0, cut);
}

bool IsFolder(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Creates `path` and any missing folders above it, climbing through Parent first; a path already
// there counts only if it is a folder, and a folder that appears between the check and the create
// still counts.
bool MakeFolders(const std::string& path) {
  const DWORD a = ::GetFileAttributesA(path.c_str());
  if (a != INVALID_FILE_ATTRIBUTES) return IsFolder(a);
  const std::string up = Parent(path);
  if (!up.empty() && !MakeFolders(up)) return false;
  return ::CreateDirectoryA(path.c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS;
}

// Deletes a file, or a folder with everything below it, read-only or not.
bool DeleteTree(const std::string& path) {
  const DWORD a = ::GetFileAttributesA(path.c_str());
  // Nothing there is already the wanted result.
  if (a == INVALID_FILE_ATTRIBUTES) return true;
  ::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  // The attributes were reset just above, so a read-only, hidden or system file deletes too.
  if (!IsFolder(a)) return ::DeleteFileA(path.c_str());
  WIN32_FIND_DATAA found{};
  HANDLE search = ::FindFirstFileA((path + "\\*").c_str(), &found);
  bool ok = true;
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = found.cFileName;
      // The recursive call comes first in the && so every entry is tried even after one has
      // failed; RemoveDirectoryA below then fails by itself if anything under the folder is left.
      if (name != "." && name != "..") ok = DeleteTree(path + "\\" + name) && ok;
    } while (::FindNextFileA(search, &found));
    ::FindClose(search);
  }
  return ::RemoveDirectoryA(path.c_str()) && ok;
}

// Replaces the file's content with `bytes`; the read-only, hidden and system bits are cleared
// first because CreateFileA with CREATE_ALWAYS refuses such a file, and
// StageFileAttributesAndHolders sets the wanted attributes afterwards.
bool WriteBytes(const std::string& path, const std::string& bytes) {
  const DWORD a = ::GetFileAttributesA(path.c_str());
  if (a != INVALID_FILE_ATTRIBUTES && (a & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))) {
    ::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  HANDLE h = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = ::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                  written == bytes.size();
  ::CloseHandle(h);
  return ok;
}

// Reads the whole file while sharing everything, so a file another process holds open can still be
// read if its holder allows reading; the loop stops at the first zero-byte read, and a failed read
// makes the result false.
bool ReadBytes(const std::string& path, std::string* bytes) {
  HANDLE h = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bytes->clear();
  char chunk[65536];
  DWORD got = 0;
  bool ok = true;
  while ((ok = ::ReadFile(h, chunk, sizeof chunk, &got, nullptr)) && got > 0) bytes->append(chunk, got);
  ::CloseHandle(h);
  return ok;
}

// Attributes a description leaves out: archive for a file, none for a folder; DescribePath records
// attributes only when they differ from these.
uint32_t DefaultAttributes(const FileDescription& f) { return f.folder ? 0 : FILE_ATTRIBUTE_ARCHIVE; }

// The attribute bits a description carries (no folder bit; "normal" is none).
uint32_t OwnAttributes(DWORD a) { return a & ~(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_NORMAL); }

std::string FileWhat(const FileDescription& f) { return (f.folder ? "folder " : "file ") + Quoted(f.path); }

// Whether `path` names win.ini, by bare name or inside the Windows folder; that file goes through
// the non-private profile functions. A Windows folder name that does not fit MAX_PATH is taken as
// empty.
bool IsWinIni(const std::string& path) {
  char windows[MAX_PATH] = {};
  const UINT n = ::GetWindowsDirectoryA(windows, MAX_PATH);
  return SameName(path, "win.ini") || SameName(path, std::string(windows, n < MAX_PATH ? n : 0) + "\\win.ini");
}

// Reads one value into a 64 KiB buffer and trims it to the length the profile function returns; a
// missing key yields kAbsent.
std::string ReadIni(const std::string& path, const std::string& section, const std::string& key) {
  std::string value(65536, '\0');
  const DWORD n = IsWinIni(path) ? ::GetProfileStringA(section.c_str(), key.c_str(), kAbsent, value.data(),
                                                       static_cast<DWORD>(value.size()))
                                 : ::GetPrivateProfileStringA(section.c_str(), key.c_str(), kAbsent, value.data(),
                                                              static_cast<DWORD>(value.size()), path.c_str());
  value.resize(n);
  return value;
}

bool WriteIni(const std::string& path, const std::string& section, const std::string& key, const std::string& value) {
  return IsWinIni(path) ? ::WriteProfileStringA(section.c_str(), key.c_str(), value.c_str())
                        : ::WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), path.c_str());
}

// A file or folder as it is, with what lies below a folder; `path` is in the
// description's terms.
void DescribePath(const std::string& path, std::set<std::string>* seen, std::vector<FileDescription>* out) {
  // One set, keyed by FoldAscii of the path, spans all scope entries, so a path reached twice, as
  // its own entry and below a described folder, is described once.
  if (!seen->insert(machine::FoldAscii(path)).second) return;
  const std::string real = ToMachinePath(path);
  const DWORD a = ::GetFileAttributesA(real.c_str());
  FileDescription f;
  f.path = path;
  // A path that is not there is described as absent, so staging that description takes it away.
  if (a == INVALID_FILE_ATTRIBUTES) {
    f.present = false;
    out->push_back(f);
    return;
  }
  f.folder = IsFolder(a);
  // Only attributes other than the default are kept: a file whose attributes are just archive
  // leaves f.attributes unset.
  if (OwnAttributes(a) != DefaultAttributes(f)) f.attributes = OwnAttributes(a);
  if (!f.folder) {
    // A file that cannot be read is described with no bytes rather than left out.
    if (!ReadBytes(real, &f.bytes)) f.bytes.clear();
    // Records the share mode another process holds the file open with, when the probes can detect
    // one.
    f.heldOpenSharing = ProbeSharing(real);
    out->push_back(f);
    return;
  }
  // The size before the recursion tells whether anything below this folder was described.
  const size_t before = out->size();
  WIN32_FIND_DATAA found{};
  HANDLE search = ::FindFirstFileA((real + "\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = found.cFileName;
      if (name != "." && name != "..") DescribePath(path + "\\" + name, seen, out);
    } while (::FindNextFileA(search, &found));
    ::FindClose(search);
  }
  // A folder is given only when nothing below it says it is there.
  if (out->size() == before || f.attributes) out->push_back(f);
}

}  // namespace

// Opens the file once each for read, write and delete access while sharing all three; a sharing
// violation means a handle elsewhere denies that access, so its share bit stays clear. A file held
// with FILE_SHARE_READ only gives 1 (the read probe opens, write and delete are refused); a file
// nobody holds gives all three bits, which returns nullopt.
std::optional<uint32_t> ProbeSharing(const std::string& path) {
  const std::pair<DWORD, uint32_t> probes[] = {
      {GENERIC_READ, FILE_SHARE_READ}, {GENERIC_WRITE, FILE_SHARE_WRITE}, {DELETE, FILE_SHARE_DELETE}};
  uint32_t shared = 0;
  for (const auto& [access, bit] : probes) {
    HANDLE h = ::CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      ::CloseHandle(h);
      shared |= bit;
    } else if (::GetLastError() != ERROR_SHARING_VIOLATION) {
      shared |= bit;  // refused for another reason (a read-only file): nothing says it is held
    }
  }
  if (shared == (FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE)) return std::nullopt;
  return shared;
}

// All removals run before any creation, so taking away an absent folder cannot remove a file this
// pass writes below it. A path already there as the other kind (a file for a folder, or the
// reverse) is reported and left alone; a file's content is rewritten even when it already matches.
void StageFiles(const MachineDescription& d, Report& report) {
  for (const FileDescription& f : d.files) {
    if (f.present) continue;
    if (DeleteTree(ToMachinePath(f.path))) {
      report.Staged(std::string("file ") + Quoted(f.path) + " (taken away)");
    } else {
      report.Failed(std::string("file ") + Quoted(f.path), std::string("cannot be taken away: ") + ErrorText(::GetLastError()));
    }
  }
  for (const FileDescription& f : d.files) {
    if (!f.present) continue;
    const std::string real = ToMachinePath(f.path);
    const DWORD a = ::GetFileAttributesA(real.c_str());
    if (a != INVALID_FILE_ATTRIBUTES && IsFolder(a) != f.folder) {
      report.Failed(FileWhat(f), f.folder ? "a file is there, not a folder" : "a folder is there, not a file");
      continue;
    }
    const bool ok = f.folder ? MakeFolders(real) : MakeFolders(Parent(real)) && WriteBytes(real, f.bytes);
    if (ok) {
      report.Staged(FileWhat(f));
    } else {
      report.Failed(FileWhat(f), ErrorText(::GetLastError()));
    }
  }
}

// Each entry is written and then read back; a value the ANSI code page cannot carry is noted as
// not stageable here, and a value that reads back different is a failure that quotes what was
// read.
void StageIni(const MachineDescription& d, Report& report) {
  for (const IniFileDescription& file : d.ini) {
    const std::string real = ToMachinePath(file.path);
    for (const auto& section : file.sections) {
      for (const auto& entry : section.entries) {
        const std::string what = std::string("ini ") + Quoted(file.path) + " " + Quoted(section.name) + " " + Quoted(entry.key);
        if (const std::string loss = AnsiLoss(REG_SZ, entry.value); !loss.empty()) {
          report.NotHere(what, loss);
          continue;
        }
        if (!WriteIni(real, section.name, entry.key, entry.value)) {
          report.Failed(what, ErrorText(::GetLastError()));
        } else if (ReadIni(real, section.name, entry.key) != entry.value) {
          report.Failed(what, std::string("reads back as ") + Quoted(ReadIni(real, section.name, entry.key)));
        } else {
          report.Staged(what);
        }
      }
    }
  }
}

// Runs after the files are written: each present path gets its wanted attributes (the default when
// none are described), and 0 is written as FILE_ATTRIBUTE_NORMAL. OwnAttributes ignores the folder
// and normal bits, so a folder with want 0 reads back as 0 and matches.
void StageFileAttributesAndHolders(const MachineDescription& d, Report& report) {
  for (const FileDescription& f : d.files) {
    if (!f.present) continue;
    const std::string real = ToMachinePath(f.path);
    const uint32_t want = f.attributes.value_or(DefaultAttributes(f));
    ::SetFileAttributesA(real.c_str(), want ? want : FILE_ATTRIBUTE_NORMAL);
    const uint32_t got = OwnAttributes(::GetFileAttributesA(real.c_str()));
    // A file system that drops an attribute bit is only noted, not failed.
    if (got != want) {
      report.NotHere(FileWhat(f) + " attributes", std::string("this file system keeps ") + std::to_string(got) + " of " +
                                                      std::to_string(want));
    }
    if (!f.heldOpenSharing) continue;
    const std::string mode = ShareWords(*f.heldOpenSharing);
    // ProbeSharing returns nullopt for share mode 7 (read, write and delete), so that mode never
    // matches here and always starts a holder; any other mode already in place is left as it is.
    if (*f.heldOpenSharing != 7 && ProbeSharing(real) == *f.heldOpenSharing) {
      report.Staged(FileWhat(f) + " held open (" + mode + ", already)");
      continue;
    }
    // Manual-reset event named after the file and created unset; the wait below counts its being
    // set within 10 seconds as the file being held.
    HANDLE ready = ::CreateEventA(nullptr, TRUE, FALSE, HeldEventName(real).c_str());
    if (ready) ::ResetEvent(ready);  // a holder of an earlier run may have set it
    // The holder is this program started again as `hold PATH MODE`, detached from the stager.
    const bool started = StartDetached(std::string("hold ") + QuoteArgument(real) + " " + mode);
    const bool held = started && ready && ::WaitForSingleObject(ready, 10000) == WAIT_OBJECT_0;
    if (ready) ::CloseHandle(ready);
    if (held) {
      report.Staged(FileWhat(f) + " held open (" + mode + ")");
    } else {
      report.Failed(FileWhat(f) + " held open", started ? "the holder did not open it" : "the holder did not start");
    }
  }
}

// One seen set for the whole scope, so overlapping scope paths add each file once, in the order it
// is first reached.
void DescribeFiles(const MachineDescription& scope, MachineDescription* out) {
  std::set<std::string> seen;
  for (const FileDescription& f : scope.files) DescribePath(f.path, &seen, &out->files);
}

// Reads only the keys the scope names; missing keys are dropped, and so are sections and files
// left with none.
void DescribeIni(const MachineDescription& scope, MachineDescription* out) {
  for (const IniFileDescription& file : scope.ini) {
    IniFileDescription got{file.path, {}};
    const std::string real = ToMachinePath(file.path);
    for (const auto& section : file.sections) {
      machine::IniSection s{section.name, {}};
      for (const auto& entry : section.entries) {
        const std::string value = ReadIni(real, section.name, entry.key);
        if (value != kAbsent) s.entries.push_back(machine::IniEntry{entry.key, value});
      }
      if (!s.entries.empty()) got.sections.push_back(s);
    }
    if (!got.sections.empty()) out->ini.push_back(got);
  }
}

}  // namespace prunex::stager
