#include "platform/sim/sim_files.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string_view>
#include <vector>

#include "platform/sim/sim_names.h"

namespace prunex::platform::sim {

namespace {

bool IsSlash(char c) { return c == '\\' || c == '/'; }

// True when `path` ("C:\\...") is already in the form Normalize gives:
// backslashes only, no empty, "." or ".." part, no trailing separator.
bool IsNormal(const std::string& path) {
  if (path.size() < 3 || path[2] != '\\') return false;
  if (path.size() == 3) return true;
  if (path.back() == '\\') return false;
  for (size_t i = 2; i < path.size(); ++i) {
    if (path[i] == '/') return false;
    if (path[i] == '\\' && (path[i + 1] == '\\' || path[i + 1] == '.')) return false;
  }
  return true;
}

// Removes "." and ".." components and repeated separators.
std::string Normalize(const std::string& path) {
  // Most paths the program builds are normal already; the sim looks paths up
  // on every call, so this is worth the scan.
  if (IsNormal(path)) return path;
  std::string drive = path.substr(0, 2);
  std::vector<std::string> parts;
  std::string cur;
  for (size_t i = 2; i <= path.size(); ++i) {
    if (i == path.size() || IsSlash(path[i])) {
      if (cur == "..") {
        if (!parts.empty()) parts.pop_back();
      } else if (!cur.empty() && cur != ".") {
        parts.push_back(cur);
      }
      cur.clear();
    } else {
      cur += path[i];
    }
  }
  std::string out = drive + "\\";
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += '\\';
    out += parts[i];
  }
  return out;
}

// The characters of a name in the ANSI code page, one or two bytes each.
std::vector<std::string_view> Characters(std::string_view text) {
  std::vector<std::string_view> out;
  for (size_t i = 0; i < text.size();) {
    size_t n = IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
    out.push_back(text.substr(i, n));
    i += n;
  }
  return out;
}

bool MatchCharacters(const std::vector<std::string_view>& pattern, size_t p, const std::vector<std::string_view>& name,
                     size_t n) {
  if (p == pattern.size()) return n == name.size();
  if (pattern[p] == "*") {
    for (size_t k = n; k <= name.size(); ++k) {
      if (MatchCharacters(pattern, p + 1, name, k)) return true;
    }
    return false;
  }
  if (n == name.size()) return false;
  return (pattern[p] == "?" || pattern[p] == name[n]) && MatchCharacters(pattern, p + 1, name, n + 1);
}

// Matches a file name against a pattern with "*" and "?" by the platform's
// name rule; "?" stands for one character, double-byte ones included.
// A pattern ending in ".*" also takes names without any dot ("*.*" lists
// everything), as the platform's DOS wildcards do.
bool Matches(const std::string& pattern, const std::string& name) {
  const std::string patternKey = NameKey(pattern);
  const std::string nameKey = NameKey(name);
  if (MatchCharacters(Characters(patternKey), 0, Characters(nameKey), 0)) return true;
  if (patternKey.size() >= 2 && patternKey.compare(patternKey.size() - 2, 2, ".*") == 0 &&
      nameKey.find('.') == std::string::npos) {
    const std::string stem = patternKey.substr(0, patternKey.size() - 2);
    return MatchCharacters(Characters(stem), 0, Characters(nameKey), 0);
  }
  return false;
}

WinError FitInto(const std::string& text, uint32_t size, std::string* out) {
  if (text.size() + 1 > size) return kErrInsufficientBuffer;
  *out = text;
  return kErrSuccess;
}

std::string LeafName(const std::string& absolute) {
  size_t cut = absolute.find_last_of("\\/");
  return cut == std::string::npos ? absolute : absolute.substr(cut + 1);
}

}  // namespace

SimFiles::SimFiles() {
  AddFolder("C:\\");
  AddFolder(windowsDir_);
  AddFolder(systemDir_);
  AddFolder(tempDir_);
  AddFolder(windowsDir_ + "\\INF");
}

std::string SimFiles::Absolute(const std::string& path) const {
  std::string lexical = Lexical(path);
  if (substitutes_.empty()) return lexical;
  const auto it = substitutes_.find(static_cast<char>(std::toupper(static_cast<unsigned char>(lexical[0]))));
  if (it == substitutes_.end()) return lexical;
  return Normalize(it->second + lexical.substr(2));
}

void SimFiles::SubstituteDrive(char letter, const std::string& folder) {
  substitutes_[static_cast<char>(std::toupper(static_cast<unsigned char>(letter)))] = Absolute(folder);
}

uint64_t SimFiles::UsedBytes() const {
  uint64_t used = 0;
  for (const auto& [key, n] : nodes_) used += n.bytes.size();
  return used;
}

void SimFiles::LimitFreeSpace(uint64_t bytes) {
  capacity_ = UsedBytes() + bytes;
  limited_ = true;
}

WinError SimFiles::Room(uint64_t before, uint64_t after) const {
  if (!limited_ || after <= before) return kErrSuccess;
  return UsedBytes() - before + after > capacity_ ? kErrDiskFull : kErrSuccess;
}

std::string SimFiles::Lexical(const std::string& path) const {
  if (path.size() >= 2 && path[1] == ':') {
    if (path.size() == 2 || !IsSlash(path[2])) {
      // "C:name" is relative to the current folder of that drive; the sim has one drive.
      return Normalize(currentDir_ + "\\" + path.substr(2));
    }
    return Normalize(path);
  }
  if (!path.empty() && IsSlash(path[0])) return Normalize(currentDir_.substr(0, 2) + path);
  return Normalize(currentDir_ + "\\" + path);
}

std::string SimFiles::Key(const std::string& absolute) { return NameKey(absolute); }

std::string SimFiles::Parent(const std::string& absolute) {
  size_t cut = absolute.find_last_of('\\');
  if (cut == std::string::npos || cut <= 2) return absolute.substr(0, 3);
  return absolute.substr(0, cut);
}

SimFiles::Node* SimFiles::Find(const std::string& path) {
  auto it = nodes_.find(Key(Absolute(path)));
  return it == nodes_.end() ? nullptr : &it->second;
}

const SimFiles::Node* SimFiles::Find(const std::string& path) const {
  auto it = nodes_.find(Key(Absolute(path)));
  return it == nodes_.end() ? nullptr : &it->second;
}

bool SimFiles::ParentIsFolder(const std::string& absolute) const {
  auto it = nodes_.find(Key(Parent(absolute)));
  return it != nodes_.end() && it->second.folder;
}

// The folders of the path that are missing, top first. The path is folded
// once and its parents are its prefixes at the separators, found from the
// bottom up to the first that exists: a path thousands of folders deep costs
// one fold and the lookups of what is missing, and no call per level.
void SimFiles::MakeFolders(const std::string& absolute) {
  const std::string key = Key(absolute);
  std::vector<size_t> missing;  // lengths of the missing prefixes, bottom first
  // The path as the folder that exists spells it: a folder named again in
  // another case is the same folder, and keeps the name it was made with.
  std::string spelled = absolute;
  for (size_t length = absolute.size();;) {
    const auto found = nodes_.find(std::string_view(key).substr(0, length));
    if (found != nodes_.end()) {
      spelled = found->second.path + absolute.substr(length);
      break;
    }
    missing.push_back(length);
    if (length <= 3) break;
    const size_t cut = absolute.find_last_of('\\', length - 1);
    length = cut == std::string::npos || cut <= 2 ? 3 : cut;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    Node n;
    n.path = spelled.substr(0, *it);
    n.folder = true;
    n.attributes = kFileAttributeDirectory;
    n.index = nextIndex_++;
    nodes_[key.substr(0, *it)] = std::move(n);
  }
}

void SimFiles::AddFolder(const std::string& path) { MakeFolders(Absolute(path)); }

std::string SimFiles::SpelledInParent(const std::string& absolute) const {
  const std::string parent = Parent(absolute);
  const auto it = nodes_.find(Key(parent));
  if (it == nodes_.end() || parent.size() == absolute.size()) return absolute;
  return it->second.path + absolute.substr(parent.size());
}

// Each parent looked up as a prefix of the folded path: no copy of the path
// per level.
std::string SimFiles::NearestAbove(const std::string& path) const {
  const std::string absolute = Absolute(path);
  const std::string key = Key(absolute);
  for (size_t length = absolute.size(); length > 3;) {
    const size_t cut = absolute.find_last_of('\\', length - 1);
    length = cut == std::string::npos || cut <= 2 ? 3 : cut;
    const auto it = nodes_.find(std::string_view(key).substr(0, length));
    if (it != nodes_.end()) return it->second.path;
  }
  return {};
}

void SimFiles::AddFile(const std::string& path, const std::string& bytes, uint32_t attributes) {
  std::string abs = Absolute(path);
  MakeFolders(Parent(abs));
  Node& n = nodes_[Key(abs)];
  if (n.index == 0) n.index = nextIndex_++;
  // A file written again keeps its name; a new one takes its folder's spelling.
  if (n.path.empty()) n.path = SpelledInParent(abs);
  n.folder = false;
  n.attributes = attributes;
  n.bytes = bytes;
}

void SimFiles::HoldOpen(const std::string& path, uint32_t share) {
  if (Node* n = Find(path)) {
    n->heldOpen = true;
    n->heldShare = share;
  }
}

void SimFiles::Release(const std::string& path) {
  if (Node* n = Find(path)) n->heldOpen = false;
}

bool SimFiles::Exists(const std::string& path) const { return Find(path) != nullptr; }

WinError SimFiles::ExistenceError(const std::string& path) const {
  std::string abs = Absolute(path);
  if (Find(abs)) return kErrSuccess;
  return ParentIsFolder(abs) ? kErrFileNotFound : kErrPathNotFound;
}

bool SimFiles::IsFolder(const std::string& path) const {
  const Node* n = Find(path);
  return n && n->folder;
}

std::string SimFiles::Contents(const std::string& path) const {
  const Node* n = Find(path);
  return n ? n->bytes : std::string();
}

std::vector<SimFiles::Entry> SimFiles::Entries() const {
  std::vector<Entry> out;
  for (const auto& [key, n] : nodes_) out.push_back(Entry{n.path, n.folder, n.attributes, n.bytes, n.heldOpen, n.heldShare});
  return out;
}

void SimFiles::Remove(const std::string& path) {
  const std::string key = Key(Absolute(path));
  // Keys below a folder start with its key and a backslash.
  for (auto it = nodes_.begin(); it != nodes_.end();) {
    if (it->first == key || it->first.rfind(key + "\\", 0) == 0) {
      it = nodes_.erase(it);
    } else {
      ++it;
    }
  }
}

std::string SimFiles::Dump() const {
  std::string out;
  out += "folder windows " + windowsDir_ + "\n";
  out += "folder system " + systemDir_ + "\n";
  out += "folder temp " + tempDir_ + "\n";
  out += "folder current " + currentDir_ + "\n";
  for (const auto& [letter, folder] : substitutes_) {
    out += "drive ";
    out += letter;
    out += ": ";
    out += folder;
    out += '\n';
  }
  if (limited_) out += "disk capacity " + std::to_string(capacity_) + " bytes\n";
  for (const auto& [key, n] : nodes_) {
    std::string line = "file " + n.path + (n.folder ? "\\" : "");
    std::string flags;
    for (auto [bit, letter] : {std::pair{kFileAttributeReadOnly, 'R'}, {kFileAttributeHidden, 'H'},
                               {kFileAttributeSystem, 'S'}, {kFileAttributeArchive, 'A'}}) {
      if (n.attributes & bit) flags += letter;
    }
    // Appended piece by piece: GCC 12 warns falsely on "literal" + string at -O2.
    if (!flags.empty()) (line += ' ') += flags;
    if (!n.folder) ((line += ' ') += std::to_string(n.bytes.size())) += " bytes";
    if (n.heldOpen) (line += " held open by another program, sharing ") += std::to_string(n.heldShare);
    out += line + "\n";
    // Text files (INI files, scripts) line by line, so that a changed entry
    // shows as itself; anything else by a checksum of its bytes.
    bool text = std::all_of(n.bytes.begin(), n.bytes.end(), [](char c) {
      return static_cast<unsigned char>(c) >= 0x20 || c == '\r' || c == '\n' || c == '\t';
    });
    if (n.folder || n.bytes.empty()) continue;
    if (!text) {
      uint32_t hash = 2166136261u;
      for (unsigned char c : n.bytes) hash = (hash ^ c) * 16777619u;
      out += "file " + n.path + " | checksum " + std::to_string(hash) + "\n";
      continue;
    }
    size_t start = 0;
    while (start < n.bytes.size()) {
      size_t end = n.bytes.find_first_of("\r\n", start);
      if (end == std::string::npos) end = n.bytes.size();
      out += "file " + n.path + " | " + n.bytes.substr(start, end - start) + "\n";
      start = end;
      if (start < n.bytes.size() && n.bytes[start] == '\r') ++start;
      if (start < n.bytes.size() && n.bytes[start] == '\n') ++start;
    }
  }
  for (const auto& [from, to] : pending_) {
    out += "pending rename " + from + " -> " + (to.empty() ? std::string("(delete)") : to) + "\n";
  }
  return out;
}

WinError SimFiles::CheckSharing(const Node& node, uint32_t access, uint32_t share) const {
  if (!node.heldOpen) return kErrSuccess;
  // An open without data access never conflicts: that is what makes an open
  // with access 0 a pure existence test. Otherwise the other program's
  // sharing must allow our access, and ours must allow its read and write
  // access.
  bool wantRead = access & kGenericRead;
  bool wantWrite = access & kGenericWrite;
  if (!wantRead && !wantWrite) return kErrSuccess;
  if (wantRead && !(node.heldShare & kFileShareRead)) return kErrSharingViolation;
  if (wantWrite && !(node.heldShare & kFileShareWrite)) return kErrSharingViolation;
  if (!(share & kFileShareRead) || !(share & kFileShareWrite)) return kErrSharingViolation;
  return kErrSuccess;
}

WinError SimFiles::GetWindowsDirectory(uint32_t size, std::string* path) {
  return FitInto(windowsDir_, size, path);
}

WinError SimFiles::GetSystemDirectory(uint32_t size, std::string* path) {
  return FitInto(systemDir_, size, path);
}

WinError SimFiles::GetTempPath(uint32_t size, std::string* path) {
  return FitInto(tempDir_, size, path);
}

WinError SimFiles::GetCurrentDirectory(uint32_t size, std::string* path) {
  return FitInto(currentDir_, size, path);
}

WinError SimFiles::SetCurrentDirectory(const std::string& path) {
  std::string abs = Absolute(path);
  const Node* n = Find(abs);
  if (!n) return ParentIsFolder(abs) ? kErrFileNotFound : kErrPathNotFound;
  if (!n->folder) return kErrDirectory;
  currentDir_ = abs;
  return kErrSuccess;
}

WinError SimFiles::GetTempFileName(const std::string& folder, const std::string& prefix, uint32_t unique,
                                   std::string* path) {
  std::string abs = Absolute(folder);
  const Node* dir = Find(abs);
  if (!dir || !dir->folder) return kErrDirectory;
  std::string pre = prefix.substr(0, 3);
  for (uint32_t tries = 0; tries < 0xFFFF; ++tries) {
    uint32_t number = unique ? unique : nextTemp_++;
    char hex[16];
    std::snprintf(hex, sizeof hex, "%X", number & 0xFFFF);
    std::string candidate = abs + (abs.back() == '\\' ? "" : "\\") + pre + hex + ".tmp";
    if (unique) {
      *path = candidate;
      return kErrSuccess;
    }
    if (!Find(candidate)) {
      AddFile(candidate);
      *path = candidate;
      return kErrSuccess;
    }
  }
  return kErrFileExists;
}

WinError SimFiles::CreateDirectory(const std::string& path) {
  std::string abs = Absolute(path);
  if (Find(abs)) return kErrAlreadyExists;
  if (!ParentIsFolder(abs)) return kErrPathNotFound;
  MakeFolders(abs);
  return kErrSuccess;
}

WinError SimFiles::RemoveDirectory(const std::string& path) {
  std::string abs = Absolute(path);
  const Node* n = Find(abs);
  if (!n) return ParentIsFolder(abs) ? kErrFileNotFound : kErrPathNotFound;
  if (!n->folder) return kErrDirectory;
  std::string prefix = Key(abs) + "\\";
  for (const auto& [key, other] : nodes_) {
    if (key.compare(0, prefix.size(), prefix) == 0) return kErrDirNotEmpty;
  }
  if (abs == Absolute(currentDir_)) return kErrSharingViolation;
  nodes_.erase(Key(abs));
  return kErrSuccess;
}

WinError SimFiles::OpenExisting(const std::string& path, uint32_t access, uint32_t share) {
  std::string abs = Absolute(path);
  const Node* n = Find(abs);
  if (!n) return ParentIsFolder(abs) ? kErrFileNotFound : kErrPathNotFound;
  if (n->folder) return kErrAccessDenied;  // folders open only with backup semantics
  return CheckSharing(*n, access, share);
}

WinError SimFiles::ReadWholeFile(const std::string& path, uint32_t share, std::string* bytes) {
  std::string abs = Absolute(path);
  const Node* n = Find(abs);
  if (!n) return ParentIsFolder(abs) ? kErrFileNotFound : kErrPathNotFound;
  if (n->folder) return kErrAccessDenied;
  if (WinError e = CheckSharing(*n, kGenericRead, share)) return e;
  *bytes = n->bytes;
  return kErrSuccess;
}

WinError SimFiles::WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::string abs = Absolute(path);
  if (!ParentIsFolder(abs)) return kErrPathNotFound;
  Node* n = Find(abs);
  if (n) {
    if (n->folder) return kErrAccessDenied;
    if (n->attributes & kFileAttributeReadOnly) return kErrAccessDenied;
    if (WinError e = CheckSharing(*n, kGenericWrite, 0)) return e;
    if (WinError e = Room(n->bytes.size(), bytes.size())) {
      n->bytes.clear();
      return e;
    }
    n->bytes = bytes;
  } else {
    if (WinError e = Room(0, bytes.size())) {
      AddFile(abs, "");
      return e;
    }
    AddFile(abs, bytes);
  }
  return kErrSuccess;
}

// The open of both edits: existing files only, read and write access, so a
// read-only file or a folder is refused before anything is read.
WinError SimFiles::OpenForUpdate(const std::string& path, uint32_t share, Node** node) {
  std::string abs = Absolute(path);
  Node* n = Find(abs);
  if (!n) return ParentIsFolder(abs) ? kErrFileNotFound : kErrPathNotFound;
  if (n->folder) return kErrAccessDenied;
  if (n->attributes & kFileAttributeReadOnly) return kErrAccessDenied;
  if (WinError e = CheckSharing(*n, kGenericRead | kGenericWrite, share)) return e;
  *node = n;
  return kErrSuccess;
}

WinError SimFiles::ReadFileForUpdate(const std::string& path, uint32_t share, std::string* bytes) {
  Node* n = nullptr;
  if (WinError e = OpenForUpdate(path, share, &n)) return e;
  *bytes = n->bytes;
  return kErrSuccess;
}

WinError SimFiles::RewriteFile(const std::string& path, uint32_t share, const std::string& bytes) {
  Node* n = nullptr;
  if (WinError e = OpenForUpdate(path, share, &n)) return e;
  if (WinError e = Room(n->bytes.size(), bytes.size())) return e;
  n->bytes = bytes;
  return kErrSuccess;
}

WinError SimFiles::AppendToFile(const std::string& path, uint32_t share, const std::string& headerIfNew,
                                const std::string& bytes, bool* created) {
  std::string abs = Absolute(path);
  if (Node* n = Find(abs)) {
    if (n->folder) return kErrAccessDenied;
    if (n->attributes & kFileAttributeReadOnly) return kErrAccessDenied;
    // Append access is write access, and no read.
    if (WinError e = CheckSharing(*n, kGenericWrite, share)) return e;
    if (WinError e = Room(n->bytes.size(), n->bytes.size() + bytes.size())) return e;
    n->bytes += bytes;
    *created = false;
    return kErrSuccess;
  }
  if (!ParentIsFolder(abs)) return kErrPathNotFound;
  const std::string first = headerIfNew + bytes;
  if (WinError e = Room(0, first.size())) {
    // The open made the file; the write found no room.
    AddFile(abs, "");
    return e;
  }
  AddFile(abs, first);
  *created = true;
  return kErrSuccess;
}

void SimFiles::CarryOutAtRestart() {
  for (auto& [key, n] : nodes_) n.heldOpen = false;
  const auto pending = std::move(pending_);
  pending_.clear();
  for (const auto& [from, to] : pending) {
    Node* n = Find(from);
    if (!n) continue;
    if (to.empty()) {
      if (n->folder) {
        RemoveDirectory(from);
      } else {
        nodes_.erase(Key(from));
      }
      continue;
    }
    if (Find(to) || !ParentIsFolder(to)) continue;
    Node moved = *n;
    moved.path = SpelledInParent(to);
    nodes_.erase(Key(from));
    nodes_[Key(to)] = moved;
  }
}

WinError SimFiles::DeleteFile(const std::string& path) {
  std::string abs = Absolute(path);
  const Node* n = Find(abs);
  if (!n) return ParentIsFolder(abs) ? kErrFileNotFound : kErrPathNotFound;
  if (n->folder) return kErrAccessDenied;
  if (n->attributes & kFileAttributeReadOnly) return kErrAccessDenied;
  if (n->heldOpen && !(n->heldShare & kFileShareDelete)) return kErrSharingViolation;
  nodes_.erase(Key(abs));
  return kErrSuccess;
}

WinError SimFiles::MoveFileEx(const std::string& from, const std::string* to, uint32_t flags) {
  std::string src = Absolute(from);
  if (flags & kMoveFileDelayUntilReboot) {
    // Recorded for the next start; the source need not exist yet.
    std::string target = to ? Absolute(*to) : std::string();
    pending_.emplace_back(src, target);
    return kErrSuccess;
  }
  Node* n = Find(src);
  if (!n) return ParentIsFolder(src) ? kErrFileNotFound : kErrPathNotFound;
  if (!to) return kErrInvalidParameter;
  std::string dst = Absolute(*to);
  if (Find(dst)) {
    if (!(flags & kMoveFileReplaceExisting)) return kErrAlreadyExists;
  }
  if (!ParentIsFolder(dst)) return kErrPathNotFound;
  if (n->heldOpen && !(n->heldShare & kFileShareDelete)) return kErrSharingViolation;
  Node moved = *n;
  moved.path = SpelledInParent(dst);
  nodes_.erase(Key(src));
  nodes_[Key(dst)] = moved;
  return kErrSuccess;
}

WinError SimFiles::GetFileAttributes(const std::string& path, uint32_t* attributes) {
  std::string abs = Absolute(path);
  const Node* n = Find(abs);
  if (!n) return ParentIsFolder(abs) ? kErrFileNotFound : kErrPathNotFound;
  *attributes = n->attributes ? n->attributes : kFileAttributeNormal;
  return kErrSuccess;
}

WinError SimFiles::SetFileAttributes(const std::string& path, uint32_t attributes) {
  std::string abs = Absolute(path);
  Node* n = Find(abs);
  if (!n) return ParentIsFolder(abs) ? kErrFileNotFound : kErrPathNotFound;
  uint32_t keep = n->attributes & kFileAttributeDirectory;
  n->attributes = keep | (attributes & ~static_cast<uint32_t>(kFileAttributeNormal | kFileAttributeDirectory));
  return kErrSuccess;
}

WinError SimFiles::FindFiles(const std::string& pattern, std::vector<FindData>* found) {
  std::string abs = Absolute(pattern);
  std::string folder = Parent(abs);
  std::string mask = LeafName(abs);
  const Node* dir = Find(folder);
  if (!dir || !dir->folder) return kErrPathNotFound;
  std::vector<FindData> out;
  if (folder.size() > 3) {
    // Every folder but a drive's root lists itself and its parent first.
    for (const char* dots : {".", ".."}) {
      if (Matches(mask.c_str(), dots)) out.push_back({dots, kFileAttributeDirectory, 0});
    }
  }
  std::string prefix = Key(folder);
  if (prefix.back() != '\\') prefix += '\\';
  // The folder's entries sit together in key order, right after its prefix.
  for (auto it = nodes_.upper_bound(prefix); it != nodes_.end() && it->first.compare(0, prefix.size(), prefix) == 0;
       ++it) {
    const auto& [key, n] = *it;
    if (size_t slash = key.find('\\', prefix.size()); slash != std::string::npos) {
      // Deeper down: skip the sub-folder's whole subtree at once, so that
      // listing a folder costs its own entries, not everything below it.
      // Keys compare byte by byte as unsigned, so no key of the subtree
      // sorts past its prefix followed by 0xFF bytes.
      it = nodes_.upper_bound(key.substr(0, slash + 1) + std::string(8, '\xff'));
      if (it == nodes_.end() || it->first.compare(0, prefix.size(), prefix) != 0) break;
      --it;
      continue;
    }
    std::string leaf = LeafName(n.path);
    if (!Matches(mask, leaf)) continue;
    out.push_back({leaf, n.attributes ? n.attributes : kFileAttributeNormal, n.bytes.size()});
  }
  if (out.empty()) return kErrFileNotFound;
  auto firstEntry = out.begin();
  while (firstEntry != out.end() && (firstEntry->name == "." || firstEntry->name == "..")) ++firstEntry;
  // File systems order names by their upper-case form, so "_" follows the letters.
  std::stable_sort(firstEntry, out.end(),
                   [](const FindData& a, const FindData& b) { return NameKey(a.name) < NameKey(b.name); });
  *found = std::move(out);
  return kErrSuccess;
}

WinError SimFiles::SearchPath(const std::string* searchPath, const std::string& name,
                              const std::string* extension, uint32_t size, std::string* found) {
  if (name.empty()) return kErrInvalidParameter;
  std::string file = name;
  // The extension is added only when the name has none of its own.
  size_t slash = file.find_last_of("\\/");
  size_t dot = file.find_last_of('.');
  bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  if (extension && !extension->empty() && !hasExtension) file += *extension;

  std::vector<std::string> folders;
  bool qualified = file.find_first_of("\\/:") != std::string::npos;
  if (qualified) {
    folders.push_back("");
  } else if (searchPath) {
    std::string list = *searchPath;
    size_t start = 0;
    while (start <= list.size()) {
      size_t end = list.find(';', start);
      if (end == std::string::npos) end = list.size();
      if (end > start) folders.push_back(list.substr(start, end - start));
      start = end + 1;
    }
  } else {
    if (!programDir_.empty()) folders.push_back(programDir_);
    folders.push_back(currentDir_);
    folders.push_back(systemDir_);
    folders.push_back(windowsDir_);
  }
  for (const std::string& folder : folders) {
    std::string candidate = folder.empty() ? Absolute(file) : Absolute(folder + "\\" + file);
    const Node* n = Find(candidate);
    if (n && !n->folder) {
      if (candidate.size() + 1 > size) return kErrInsufficientBuffer;
      *found = n->path;
      return kErrSuccess;
    }
  }
  return kErrFileNotFound;
}

WinError SimFiles::GetFileIdentity(const std::string& path, FileIdentity* identity) {
  const std::string abs = Absolute(path);
  const Node* n = Find(abs);
  if (!n) return ParentIsFolder(abs) ? kErrFileNotFound : kErrPathNotFound;
  // One drive, one serial number.
  identity->volume = 0x5EED0C0Du;
  identity->index = n->index;
  return kErrSuccess;
}

WinError SimFiles::GetFullPathName(const std::string& path, uint32_t size, std::string* full,
                                   std::string* filePart) {
  if (path.empty()) return kErrInvalidName;
  // Names are not resolved: a substituted drive keeps its letter.
  std::string abs = Lexical(path);
  // A trailing separator stays and leaves no file-name part.
  const bool folderOnly = IsSlash(path.back());
  if (folderOnly && abs.back() != '\\') abs += '\\';
  if (abs.size() + 1 > size) return kErrInsufficientBuffer;
  *full = abs;
  *filePart = folderOnly ? std::string() : LeafName(abs);
  return kErrSuccess;
}

}  // namespace prunex::platform::sim
