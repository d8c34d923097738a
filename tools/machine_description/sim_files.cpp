// Files and folders, INI files written with the profile rules, and the
// attributes and holders of files.
#include "tools/machine_description/sim_domains.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "platform/sim/sim_names.h"
#include "tools/machine_description/sim_description.h"

namespace prunex::machine {

namespace p = platform;
using platform::sim::NameKey;

namespace {

std::string ParentPath(const std::string& path) {
  const size_t cut = path.find_last_of('\\');
  return cut == std::string::npos || cut <= 2 ? path.substr(0, 3) : path.substr(0, cut);
}

// Why the file or folder cannot be made at the path on this machine, or "".
std::string FileConflict(SimMachine& sim, const FileDescription& file) {
  if (sim.files.Exists(file.path) && sim.files.IsFolder(file.path) != file.folder) {
    return file.folder ? "a file is there, not a folder" : "a folder is there, not a file";
  }
  // Only the nearest folder or file above that is there counts: what is
  // missing above the path is made as folders, and a folder that is there
  // has folders above it, so a deep path is not walked level by level.
  const std::string up = sim.files.NearestAbove(file.path);
  if (up.size() > 3 && !sim.files.IsFolder(up)) return up + " is a file, not a folder";
  return {};
}


bool IsBelow(const std::string& key, const std::string& ancestorKey) {
  return key.size() > ancestorKey.size() && key.compare(0, ancestorKey.size(), ancestorKey) == 0 &&
         key[ancestorKey.size()] == '\\';
}

// An INI file's entries in order, first of each section and key only, with
// blanks around names and values removed: what the profile functions read.
std::vector<IniSection> ReadIni(const std::string& text) {
  std::vector<IniSection> sections;
  std::map<std::string, size_t> sectionAt;          // folded name -> index
  std::vector<std::set<std::string>> keysOf;        // the folded keys of each section
  IniSection* current = nullptr;
  std::set<std::string>* currentKeys = nullptr;
  size_t pos = 0;
  const auto trim = [](std::string s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.erase(0, 1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
    return s;
  };
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    const std::string line = trim(text.substr(pos, end - pos));
    pos = end;
    if (pos < text.size() && text[pos] == '\r') ++pos;
    if (pos < text.size() && text[pos] == '\n') ++pos;
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      const std::string name = trim(line.substr(1, line.find(']') == std::string::npos ? std::string::npos : line.find(']') - 1));
      const auto [at, fresh] = sectionAt.emplace(FoldAscii(name), sections.size());
      if (fresh) {
        sections.push_back(IniSection{name, {}});
        keysOf.emplace_back();
      }
      current = &sections[at->second];
      currentKeys = &keysOf[at->second];
      continue;
    }
    const size_t eq = line.find('=');
    if (!current || eq == std::string::npos) continue;
    const std::string key = trim(line.substr(0, eq));
    if (key.empty()) continue;
    if (currentKeys->insert(FoldAscii(key)).second) current->entries.push_back(IniEntry{key, trim(line.substr(eq + 1))});
  }
  return sections;
}


// The files of a machine by the folded path.
std::map<std::string, p::sim::SimFiles::Entry> FilesByKey(SimMachine& sim) {
  std::map<std::string, p::sim::SimFiles::Entry> files;
  for (auto& e : sim.files.Entries()) files.emplace(NameKey(e.path), std::move(e));
  return files;
}

}  // namespace

// What is taken away first, then what is there.
std::optional<DescriptionError> LoadFiles(const MachineDescription& d, SimMachine& sim) {
  for (const FileDescription& file : d.files) {
    if (!file.present) sim.files.Remove(file.path);
  }
  for (const FileDescription& file : d.files) {
    if (!file.present) continue;
    if (const std::string conflict = FileConflict(sim, file); !conflict.empty()) return LoadError(Place("files", file.path), conflict);
    if (file.folder) {
      sim.files.AddFolder(file.path);
    } else {
      sim.files.AddFile(file.path, file.bytes);
    }
  }
  return std::nullopt;
}

std::optional<DescriptionError> LoadIni(const MachineDescription& d, SimMachine& sim) {
  for (const IniFileDescription& ini : d.ini) {
    if (ini.path.find('\\') != std::string::npos) {
      FileDescription file;
      file.path = ini.path;
      if (const std::string conflict = FileConflict(sim, file); !conflict.empty()) return LoadError(Place("ini", ini.path), conflict);
      sim.files.AddFolder(ParentPath(ini.path));
    }
    std::vector<p::sim::SimProfile::Entry> entries;
    for (const IniSection& section : ini.sections) {
      for (const IniEntry& entry : section.entries) entries.push_back({section.name, entry.key, entry.value});
    }
    const p::WinError error = sim.profile.WritePrivateProfileStrings(ini.path.c_str(), entries);
    if (error != p::kErrSuccess) return LoadError(Place("ini", ini.path), "cannot write the file (error " + std::to_string(error) + ")");
  }
  return std::nullopt;
}

// After the INI entries: a read-only or held file takes none.
std::optional<DescriptionError> LoadFileAttributesAndHolders(const MachineDescription& d, SimMachine& sim) {
  for (const FileDescription& file : d.files) {
    if (!file.present) continue;
    if (file.attributes) sim.files.SetFileAttributes(file.path, *file.attributes);
    if (file.heldOpenSharing) sim.files.HoldOpen(file.path, *file.heldOpenSharing);
  }
  return std::nullopt;
}

void DescribeFiles(SimMachine& sim, SimMachine& baseline, MachineDescription* out) {
  const std::map<std::string, p::sim::SimFiles::Entry> before = FilesByKey(baseline);
  std::vector<FileDescription> files;
  std::vector<std::string> keys;  // NameKey of each entry of `files`
  for (const auto& e : sim.files.Entries()) {
    const std::string key = NameKey(e.path);
    auto old = before.find(key);
    const uint32_t standardAttributes = e.folder ? p::kFileAttributeDirectory : p::kFileAttributeArchive;
    const bool same = old != before.end() && old->second.folder == e.folder && old->second.attributes == e.attributes &&
                      old->second.bytes == e.bytes && old->second.heldOpen == e.heldOpen &&
                      (!e.heldOpen || old->second.heldShare == e.heldShare);
    if (same) continue;
    FileDescription file;
    file.path = e.path;
    file.folder = e.folder;
    file.bytes = e.bytes;
    // Loading gives a file the archive bit and a folder none.
    if (e.attributes != standardAttributes) file.attributes = e.attributes & ~p::kFileAttributeDirectory;
    if (e.heldOpen) file.heldOpenSharing = e.heldShare;
    files.push_back(std::move(file));
    keys.push_back(key);
  }
  // A new folder with nothing to say of its own is implied by what is below it.
  // The keys in order: whatever lies below a folder comes first among the
  // keys from its key and a backslash on.
  std::vector<std::string> sortedKeys = keys;
  std::sort(sortedKeys.begin(), sortedKeys.end());
  const auto hasBelow = [&sortedKeys](const std::string& folder) {
    const auto it = std::lower_bound(sortedKeys.begin(), sortedKeys.end(), folder + "\\");
    return it != sortedKeys.end() && IsBelow(*it, folder);
  };
  std::vector<FileDescription> kept;
  for (size_t i = 0; i < files.size(); ++i) {
    const bool implied = files[i].folder && !files[i].attributes && !files[i].heldOpenSharing && !before.count(keys[i]) &&
                         hasBelow(keys[i]);
    if (!implied) kept.push_back(std::move(files[i]));
  }
  std::set<std::string> gone;
  for (const auto& [key, e] : before) {
    if (sim.files.Exists(e.path)) continue;
    gone.insert(key);
  }
  for (const auto& [key, e] : before) {
    if (!gone.count(key)) continue;
    const bool parentGone = gone.count(NameKey(ParentPath(e.path))) && NameKey(ParentPath(e.path)) != key;
    if (!parentGone) {
      FileDescription file;
      file.path = e.path;
      file.present = false;
      kept.push_back(std::move(file));
    }
  }

  out->files = std::move(kept);
}

// INI files by their entries where that gives their text exactly.
void DescribeIni(SimMachine& sim, SimMachine& baseline, MachineDescription* out) {
  std::vector<FileDescription> kept = std::move(out->files);
  const std::map<std::string, p::sim::SimFiles::Entry> before = FilesByKey(baseline);
  std::vector<bool> asIni(kept.size(), false);
  for (size_t i = 0; i < kept.size(); ++i) {
    const FileDescription& f = kept[i];
    const bool iniName = f.path.size() > 4 && SameNameAscii(f.path.substr(f.path.size() - 4), ".ini");
    if (!f.present || f.folder || !iniName || f.attributes || f.heldOpenSharing || !IsUtf8(f.bytes) ||
        f.bytes.find('\0') != std::string::npos) {
      continue;
    }
    auto old = before.find(NameKey(f.path));
    const std::vector<IniSection> now = ReadIni(f.bytes);
    const std::vector<IniSection> was = old == before.end() ? std::vector<IniSection>{} : ReadIni(old->second.bytes);
    // What the file held before, by folded section and key (each once: the
    // reader keeps the first).
    std::map<std::string, std::map<std::string, std::string>> previous;
    for (const IniSection& w : was) {
      auto& entries = previous[FoldAscii(w.name)];
      for (const IniEntry& e : w.entries) entries.emplace(FoldAscii(e.key), e.value);
    }
    IniFileDescription ini;
    ini.path = f.path;
    for (const IniSection& s : now) {
      IniSection changed{s.name, {}};
      const auto section = previous.find(FoldAscii(s.name));
      for (const IniEntry& e : s.entries) {
        bool same = false;
        if (section != previous.end()) {
          const auto entry = section->second.find(FoldAscii(e.key));
          same = entry != section->second.end() && entry->second == e.value;
        }
        if (!same) changed.entries.push_back(e);
      }
      if (!changed.entries.empty()) ini.sections.push_back(std::move(changed));
    }
    if (ini.sections.empty()) continue;
    out->ini.push_back(std::move(ini));
    asIni[i] = true;
  }

  // Whatever INI form does not write the file's exact text goes back to its text.
  const auto gatherFiles = [&] {
    out->files.clear();
    for (size_t i = 0; i < kept.size(); ++i) {
      if (!asIni[i]) out->files.push_back(kept[i]);
    }
  };
  gatherFiles();
  if (!out->ini.empty()) {
    SimMachine check;
    LoadDescription(*out, check);
    std::multimap<std::string, size_t> givenAsIni;  // NameKey of the path -> index in `kept`
    for (size_t i = 0; i < kept.size(); ++i) {
      if (asIni[i]) givenAsIni.emplace(NameKey(kept[i].path), i);
    }
    std::vector<IniFileDescription> exact;
    for (IniFileDescription& ini : out->ini) {
      if (check.files.Exists(ini.path) && check.files.Contents(ini.path) == sim.files.Contents(ini.path)) {
        exact.push_back(std::move(ini));
        continue;
      }
      const auto [from, to] = givenAsIni.equal_range(NameKey(ini.path));
      for (auto it = from; it != to; ++it) asIni[it->second] = false;
    }
    out->ini = std::move(exact);
    gatherFiles();
  }
}

}  // namespace prunex::machine
