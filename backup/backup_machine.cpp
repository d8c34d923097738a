#include "backup/backup_machine.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <utility>

#include "backup/reg_file.h"
#include "backup/sha256.h"
#include "backup/set_paths.h"
#include "text/text.h"

namespace prunex::backup {
namespace {

using namespace platform;

constexpr uint32_t kShareAll = kFileShareRead | kFileShareWrite | kFileShareDelete;
constexpr uint32_t kViewFlags = kKeyWow64_32Key | kKeyWow64_64Key;
constexpr char kNotSavedReason[] = "this kind of item cannot be saved yet";

std::string Hex32(uint32_t value) {
  char text[12];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

std::string SeqName(uint64_t seq, const char* suffix) {
  char text[32];
  std::snprintf(text, sizeof text, "%06llu%s", static_cast<unsigned long long>(seq), suffix);
  return text;
}

// What the set has written and the one way a change gets past it.
class SetWriter {
 public:
  SetWriter(Machine& inner, std::string folder)
      : in(inner), folder_(std::move(folder)), journalPath_(JoinPath(folder_, kJournalName)) {}

  Machine& in;

  const std::string& folder() const { return folder_; }
  const std::vector<JournalRecord>& records() const { return records_; }
  const std::vector<BackupFailure>& failures() const { return failures_; }

  WinError Start() {
    if (status_ == Status::kStarted) return kErrSuccess;
    if (status_ == Status::kBroken) return startError_;
    startError_ = Begin();
    status_ = startError_ == kErrSuccess ? Status::kStarted : Status::kBroken;
    return startError_;
  }

  // The data under the record's number, its name and digest in the record.
  WinError SaveData(JournalRecord& record, const std::string& field, const char* suffix, const std::string& bytes) {
    const std::string name = SeqName(record.seq, suffix);
    if (WinError e = in.files.WriteWholeFile(JoinPath(folder_, name), bytes)) return e;
    record.Set(field + "data", name);
    record.Set(field + "sha256", Sha256Hex(bytes));
    return kErrSuccess;
  }

  // The change is made only when `save` (which may find nothing to lose:
  // then no record is written) and the journal's line succeed.
  template <typename Save, typename Forward>
  WinError Saved(JournalRecord record, Save&& save, Forward&& forward) {
    if (WinError e = Start()) return Refuse(std::move(record), "the backup set could not be started", e);
    record.seq = ++seq_;
    record.state = state::kSaved;
    std::string why = "its backup could not be read";
    bool nothingToLose = false;
    if (WinError e = save(record, &why, &nothingToLose)) return Refuse(std::move(record), why, e);
    if (nothingToLose) return forward();
    if (WinError e = Append(record)) return Refuse(std::move(record), "the journal could not be written", e);
    return forward();
  }

  // A change of a kind that cannot be saved: journaled, then made.
  template <typename Forward>
  WinError NotSaved(JournalRecord record, Forward&& forward) {
    if (WinError e = Start()) return Refuse(std::move(record), "the backup set could not be started", e);
    record.seq = ++seq_;
    record.state = state::kNotSaved;
    record.Set("reason", kNotSavedReason);
    if (WinError e = Append(record)) return Refuse(std::move(record), "the journal could not be written", e);
    return forward();
  }

  // Something the change made that loses nothing (a new file); a restore
  // takes it away again when it is still as made.
  void Made(JournalRecord record) {
    if (Start() != kErrSuccess) return;
    record.seq = ++seq_;
    record.state = state::kSaved;
    Append(record);
  }

  // The file as the change left it, so that a restore can tell whether
  // anything changed it since. Best effort: without it a restore goes by
  // the entry or leaves the file.
  void After(uint64_t of, const std::string& path) {
    std::string bytes;
    const WinError e = in.files.ReadWholeFile(path, kShareAll, &bytes);
    if (e != kErrSuccess && e != kErrFileNotFound) return;
    JournalRecord record;
    record.kind = kind::kAfter;
    record.seq = ++seq_;
    record.state = state::kSaved;
    record.Set("of", std::to_string(of));
    record.Set("exists", e == kErrSuccess ? "1" : "0");
    if (e == kErrSuccess) record.Set("sha256", Sha256Hex(bytes));
    Append(record);
  }

 private:
  enum class Status { kNotStarted, kStarted, kBroken };

  WinError Begin() {
    // Every folder on the way, then the journal's first line.
    for (size_t at = folder_.find('\\'); at != std::string::npos || !folder_.empty();
         at = folder_.find('\\', at + 1)) {
      const std::string part = at == std::string::npos ? folder_ : folder_.substr(0, at);
      if (part.size() > 2 || (part.size() == 2 && part[1] != ':')) {
        uint32_t attributes = 0;
        const WinError e = in.files.GetFileAttributes(part, &attributes);
        if (e == kErrFileNotFound || e == kErrPathNotFound) {
          if (WinError made = in.files.CreateDirectory(part)) return made;
        } else if (e != kErrSuccess) {
          return e;
        } else if (!(attributes & kFileAttributeDirectory)) {
          return kErrDirectory;
        }
      }
      if (at == std::string::npos) break;
    }
    uint32_t attributes = 0;
    if (in.files.GetFileAttributes(journalPath_, &attributes) == kErrSuccess) return kErrAlreadyExists;
    std::string first = writer_.Start();
    return in.files.WriteWholeFile(journalPath_, first);
  }

  WinError Append(const JournalRecord& record) {
    JournalWriter next = writer_;
    const std::string line = next.Line(record);
    bool created = false;
    if (WinError e = in.files.AppendToFile(journalPath_, kFileShareRead, "", line, &created)) return e;
    writer_ = next;
    records_.push_back(record);
    return kErrSuccess;
  }

  WinError Refuse(JournalRecord record, const std::string& reason, WinError error) {
    failures_.push_back({record.kind, record.Get("item"), reason, error});
    // The journal says so too, when it can: only the item, not what a
    // partial save may have named.
    JournalRecord refused;
    refused.kind = record.kind;
    refused.seq = record.seq != 0 ? record.seq : ++seq_;
    if (refused.seq > seq_) seq_ = refused.seq;
    refused.state = state::kBackupFailed;
    refused.Set("item", record.Get("item"));
    refused.Set("reason", reason);
    refused.Set("error", std::to_string(error));
    if (status_ == Status::kStarted) Append(refused);
    return kErrBackupFailed;
  }

  std::string folder_;
  std::string journalPath_;
  JournalWriter writer_;
  std::vector<JournalRecord> records_;
  std::vector<BackupFailure> failures_;
  uint64_t seq_ = 0;
  Status status_ = Status::kNotStarted;
  WinError startError_ = kErrSuccess;
};

JournalRecord Record(const char* kindText, std::string item) {
  JournalRecord record;
  record.kind = kindText;
  record.Set("item", std::move(item));
  return record;
}

// --- files ---

// The full path, its spelling on the disk, attributes; `exists` false when
// there is nothing of that name.
struct Probe {
  std::string path;
  bool exists = false;
  uint32_t attributes = 0;
};

WinError ProbePath(IFileSystem& files, const std::string& given, Probe* probe) {
  std::string full, part;
  if (WinError e = files.GetFullPathName(given, 32768, &full, &part)) return e;
  probe->path = full;
  probe->exists = false;
  const WinError e = files.GetFileAttributes(full, &probe->attributes);
  if (e == kErrFileNotFound || e == kErrPathNotFound) return kErrSuccess;
  if (e != kErrSuccess) return e;
  probe->exists = true;
  // The name as the disk spells it, so that a restore makes it again so.
  const size_t slash = full.find_last_of('\\');
  if (slash == std::string::npos || slash + 1 == full.size()) return kErrSuccess;
  std::vector<FindData> found;
  if (WinError f = files.FindFiles(full, &found)) return f;
  for (const FindData& d : found) {
    if (EqualsNoCase(d.name, std::string_view(full).substr(slash + 1))) {
      probe->path = full.substr(0, slash + 1) + d.name;
      break;
    }
  }
  return kErrSuccess;
}

// Saves a file's bytes and attributes under `field` ("" or "target-").
WinError SaveFile(SetWriter& set, JournalRecord& record, const std::string& field, const Probe& probe) {
  std::string bytes;
  if (WinError e = set.in.files.ReadWholeFile(probe.path, kShareAll, &bytes)) return e;
  record.Set(field + "attributes", Hex32(probe.attributes));
  return set.SaveData(record, field, ".bin", bytes);
}

class BackupFiles : public IFileSystem {
 public:
  explicit BackupFiles(SetWriter& set) : set_(set), in_(set.in.files) {}

  WinError GetWindowsDirectory(uint32_t size, std::string* path) override { return in_.GetWindowsDirectory(size, path); }
  WinError GetSystemDirectory(uint32_t size, std::string* path) override { return in_.GetSystemDirectory(size, path); }
  WinError GetTempPath(uint32_t size, std::string* path) override { return in_.GetTempPath(size, path); }
  WinError GetCurrentDirectory(uint32_t size, std::string* path) override { return in_.GetCurrentDirectory(size, path); }
  WinError SetCurrentDirectory(const std::string& path) override { return in_.SetCurrentDirectory(path); }
  WinError GetTempFileName(const std::string& folder, const std::string& prefix, uint32_t unique,
                           std::string* path) override {
    const WinError e = in_.GetTempFileName(folder, prefix, unique, path);
    if (e == kErrSuccess && unique == 0) {
      Probe probe;
      if (ProbePath(in_, *path, &probe) == kErrSuccess) set_.Made(Record(kind::kFileCreate, probe.path).Set("path", probe.path));
    }
    return e;
  }
  WinError CreateDirectory(const std::string& path) override {
    Probe probe;
    if (WinError e = ProbePath(in_, path, &probe)) {
      return set_.Saved(Record(kind::kFolderCreate, path), [e](JournalRecord&, std::string*, bool*) -> WinError { return e; },
                        [] { return kErrSuccess; });
    }
    if (probe.exists) return in_.CreateDirectory(path);
    return set_.Saved(Record(kind::kFolderCreate, probe.path).Set("path", probe.path),
                      [](JournalRecord&, std::string*, bool*) -> WinError { return kErrSuccess; },
                      [&] { return in_.CreateDirectory(path); });
  }
  WinError RemoveDirectory(const std::string& path) override {
    return set_.Saved(
        Record(kind::kFolderRemove, path),
        [&](JournalRecord& r, std::string*, bool* nothing) -> WinError {
          Probe probe;
          if (WinError e = ProbePath(in_, path, &probe)) return e;
          *nothing = !probe.exists || !(probe.attributes & kFileAttributeDirectory);
          r.Set("item", probe.path).Set("path", probe.path).Set("attributes", Hex32(probe.attributes));
          return kErrSuccess;
        },
        [&] { return in_.RemoveDirectory(path); });
  }
  WinError OpenExisting(const std::string& path, uint32_t access, uint32_t share) override {
    return in_.OpenExisting(path, access, share);
  }
  WinError ReadWholeFile(const std::string& path, uint32_t share, std::string* bytes) override {
    return in_.ReadWholeFile(path, share, bytes);
  }
  WinError WriteWholeFile(const std::string& path, const std::string& bytes) override {
    return Written(path, "write", nullptr, [&] { return in_.WriteWholeFile(path, bytes); });
  }
  WinError ReadFileForUpdate(const std::string& path, uint32_t share, std::string* bytes) override {
    return in_.ReadFileForUpdate(path, share, bytes);
  }
  WinError RewriteFile(const std::string& path, uint32_t share, const std::string& bytes) override {
    return Written(path, "rewrite", &bytes, [&] { return in_.RewriteFile(path, share, bytes); });
  }
  WinError AppendToFile(const std::string& path, uint32_t share, const std::string& headerIfNew,
                        const std::string& bytes, bool* created) override {
    if (headerIfNew.empty() && bytes.empty()) {
      // Only opens, making a missing file: an empty new file is all it can change.
      Probe probe;
      if (ProbePath(in_, path, &probe) == kErrSuccess && probe.exists) {
        return in_.AppendToFile(path, share, headerIfNew, bytes, created);
      }
    }
    return Written(path, "append", nullptr, [&] { return in_.AppendToFile(path, share, headerIfNew, bytes, created); });
  }
  WinError DeleteFile(const std::string& path) override {
    return set_.Saved(Record(kind::kFileDelete, path), [&](JournalRecord& r, std::string*, bool* nothing) -> WinError { return SaveWhole(path, r, nothing); },
                      [&] { return in_.DeleteFile(path); });
  }
  WinError MoveFileEx(const std::string& from, const std::string* to, uint32_t flags) override {
    if (to == nullptr) {
      const char* k = (flags & kMoveFileDelayUntilReboot) ? kind::kFilePendingDelete : kind::kFileDelete;
      return set_.Saved(Record(k, from), [&](JournalRecord& r, std::string*, bool* nothing) -> WinError { return SaveWhole(from, r, nothing); }, [&] { return in_.MoveFileEx(from, to, flags); });
    }
    return set_.Saved(
        Record(kind::kFileMove, from),
        [&](JournalRecord& r, std::string*, bool* nothing) -> WinError {
          if (WinError e = SaveWhole(from, r, nothing)) return e;
          if (*nothing) return kErrSuccess;
          Probe target;
          if (WinError e = ProbePath(in_, *to, &target)) return e;
          r.Set("target", target.path).Set("target-existed", target.exists ? "1" : "0");
          r.Set("at-restart", (flags & kMoveFileDelayUntilReboot) ? "1" : "0");
          if (target.exists && !(target.attributes & kFileAttributeDirectory)) return SaveFile(set_, r, "target-", target);
          return kErrSuccess;
        },
        [&] { return in_.MoveFileEx(from, to, flags); });
  }
  WinError GetFileAttributes(const std::string& path, uint32_t* attributes) override {
    return in_.GetFileAttributes(path, attributes);
  }
  WinError SetFileAttributes(const std::string& path, uint32_t attributes) override {
    return set_.Saved(
        Record(kind::kFileAttributes, path),
        [&](JournalRecord& r, std::string*, bool* nothing) -> WinError {
          Probe probe;
          if (WinError e = ProbePath(in_, path, &probe)) return e;
          *nothing = !probe.exists || probe.attributes == attributes;
          r.Set("item", probe.path).Set("path", probe.path);
          r.Set("previous", Hex32(probe.attributes)).Set("attributes", Hex32(attributes));
          return kErrSuccess;
        },
        [&] { return in_.SetFileAttributes(path, attributes); });
  }
  WinError FindFiles(const std::string& pattern, std::vector<FindData>* found) override {
    return in_.FindFiles(pattern, found);
  }
  WinError SearchPath(const std::string* searchPath, const std::string& name, const std::string* extension,
                      uint32_t size, std::string* found) override {
    return in_.SearchPath(searchPath, name, extension, size, found);
  }
  WinError GetFileIdentity(const std::string& path, FileIdentity* identity) override {
    return in_.GetFileIdentity(path, identity);
  }
  WinError GetFullPathName(const std::string& path, uint32_t size, std::string* full, std::string* filePart) override {
    return in_.GetFullPathName(path, size, full, filePart);
  }

  // The previous bytes of a file a call writes (or that there was none),
  // then the call, then the file as it left it.
  template <typename Forward>
  WinError Written(const std::string& path, const char* how, const std::string* rewritten, Forward&& forward) {
    std::string full;
    uint64_t seq = 0;
    const WinError e = set_.Saved(
        Record(kind::kFileWrite, path),
        [&](JournalRecord& r, std::string* why, bool* nothing) -> WinError {
          r.Set("how", how);
          const WinError saved = SavePrevious(set_, r, path, rewritten, why, nothing);
          full = r.Get("path");
          seq = r.seq;
          return saved;
        },
        forward);
    if (e == kErrSuccess && seq != 0 && !full.empty()) set_.After(seq, full);
    return e;
  }

  // Saves what a change of a file's contents loses: its bytes and
  // attributes, or that it was not there; for a rewrite that cuts one span,
  // also the span and where it stood.
  static WinError SavePrevious(SetWriter& set, JournalRecord& r, const std::string& path, const std::string* rewritten,
                               std::string* why, bool* nothing) {
    Probe probe;
    if (WinError e = ProbePath(set.in.files, path, &probe)) return e;
    r.Set("item", probe.path).Set("path", probe.path);
    if (!probe.exists) {
      r.Set("existed", "0");
      return kErrSuccess;
    }
    if (probe.attributes & kFileAttributeDirectory) {
      *nothing = true;  // the write fails on a folder
      return kErrSuccess;
    }
    std::string bytes;
    if (WinError e = set.in.files.ReadWholeFile(probe.path, kShareAll, &bytes)) return e;
    r.Set("existed", "1").Set("attributes", Hex32(probe.attributes));
    *why = "its backup could not be written";
    if (WinError e = set.SaveData(r, "", ".bin", bytes)) return e;
    if (rewritten != nullptr && rewritten->size() < bytes.size()) {
      size_t prefix = 0;
      while (prefix < rewritten->size() && (*rewritten)[prefix] == bytes[prefix]) ++prefix;
      size_t suffix = 0;
      while (suffix < rewritten->size() - prefix &&
             (*rewritten)[rewritten->size() - 1 - suffix] == bytes[bytes.size() - 1 - suffix]) {
        ++suffix;
      }
      if (prefix + suffix == rewritten->size()) {
        // A cut of "Port=1\r\n" before "Ports=2" matches from "Port" on as
        // well; the span that begins a line is the one a person would name.
        const size_t length = bytes.size() - rewritten->size();
        while (prefix > 0 && bytes[prefix - 1] != '\n' && bytes[prefix - 1] == bytes[prefix + length - 1]) --prefix;
        r.Set("span-offset", std::to_string(prefix));
        if (WinError e = set.SaveData(r, "span-", "-span.bin", bytes.substr(prefix, length))) {
          return e;
        }
      }
    }
    return kErrSuccess;
  }

 private:
  // Saves a file a call deletes or moves away.
  WinError SaveWhole(const std::string& path, JournalRecord& r, bool* nothing) {
    Probe probe;
    if (WinError e = ProbePath(in_, path, &probe)) return e;
    *nothing = !probe.exists || (probe.attributes & kFileAttributeDirectory);
    if (*nothing) return kErrSuccess;
    r.Set("item", probe.path).Set("path", probe.path);
    return SaveFile(set_, r, "", probe);
  }

  SetWriter& set_;
  IFileSystem& in_;
};

// --- registry ---

class BackupRegistry : public IRegistry {
 public:
  explicit BackupRegistry(SetWriter& set) : set_(set), in_(set.in.registry) {}

  WinError OpenKey(KeyHandle root, const std::string& subKey, uint32_t access, KeyHandle* key) override {
    const WinError e = in_.OpenKey(root, subKey, access, key);
    if (e == kErrSuccess) Track(root, subKey, access, *key);
    return e;
  }
  WinError CreateKey(KeyHandle root, const std::string& subKey, uint32_t access, KeyHandle* key) override {
    const std::string base = PathOf(root);
    const uint32_t view = ViewOf(root, access);
    const WinError e = set_.Saved(
        Record(kind::kRegCreateKey, Join(base, subKey)),
        [&](JournalRecord& r, std::string*, bool* nothing) -> WinError {
          if (base.empty()) return kErrInvalidHandle;
          KeyHandle probe;
          const WinError open = in_.OpenKey(root, subKey, kKeyRead | view, &probe);
          if (open == kErrSuccess) {
            in_.CloseKey(probe);
            *nothing = true;
            return kErrSuccess;
          }
          if (open != kErrFileNotFound) return open;
          r.Set("key", Join(base, subKey)).Set("view", ViewText(view));
          return kErrSuccess;
        },
        [&] { return in_.CreateKey(root, subKey, access, key); });
    if (e == kErrSuccess) Track(root, subKey, access, *key);
    return e;
  }
  WinError CloseKey(KeyHandle key) override {
    handles_.erase(key.value);
    return in_.CloseKey(key);
  }
  WinError QueryValue(KeyHandle key, const std::string& name, RegistryValue* value) override {
    return in_.QueryValue(key, name, value);
  }
  WinError SetValue(KeyHandle key, const std::string& name, const RegistryValue& value) override {
    const std::string path = PathOf(key);
    return set_.Saved(
        Record(kind::kRegSetValue, path + " : " + name),
        [&](JournalRecord& r, std::string*, bool*) -> WinError {
          if (path.empty()) return kErrInvalidHandle;
          RegKey saved{path, {}};
          std::string spelled = name;
          const WinError e = ReadValue(key, name, &spelled, &saved);
          if (e != kErrSuccess && e != kErrFileNotFound) return e;
          r.Set("key", path).Set("view", ViewText(ViewOf(key, 0))).Set("name", spelled);
          r.Set("written-type", std::to_string(value.type)).Set("written-sha256", Sha256Hex(value.data));
          if (e == kErrFileNotFound) {
            r.Set("previous", "none");
            return kErrSuccess;
          }
          return SaveReg(r, saved);
        },
        [&] { return in_.SetValue(key, name, value); });
  }
  WinError DeleteValue(KeyHandle key, const std::string& name) override {
    const std::string path = PathOf(key);
    return set_.Saved(
        Record(kind::kRegDeleteValue, path + " : " + name),
        [&](JournalRecord& r, std::string*, bool* nothing) -> WinError {
          if (path.empty()) return kErrInvalidHandle;
          RegKey saved{path, {}};
          std::string spelled = name;
          const WinError e = ReadValue(key, name, &spelled, &saved);
          if (e == kErrFileNotFound) {
            *nothing = true;
            return kErrSuccess;
          }
          if (e != kErrSuccess) return e;
          r.Set("item", path + " : " + spelled);
          r.Set("key", path).Set("view", ViewText(ViewOf(key, 0))).Set("name", spelled);
          return SaveReg(r, saved);
        },
        [&] { return in_.DeleteValue(key, name); });
  }
  WinError DeleteKey(KeyHandle key, const std::string& subKey) override {
    const std::string base = PathOf(key);
    return set_.Saved(
        Record(kind::kRegDeleteKey, Join(base, subKey)),
        [&](JournalRecord& r, std::string*, bool* nothing) -> WinError {
          if (base.empty()) return kErrInvalidHandle;
          const uint32_t view = ViewOf(key, 0);
          KeyHandle opened;
          const WinError open = in_.OpenKey(key, subKey, kKeyRead | view, &opened);
          if (open == kErrFileNotFound) {
            *nothing = true;
            return kErrSuccess;
          }
          if (open != kErrSuccess) return open;
          RegKey saved;
          WinError e = ReadAllValues(opened, &saved);
          in_.CloseKey(opened);
          if (e != kErrSuccess) return e;
          std::string spelled;
          if ((e = SpelledPath(key, subKey, view, &spelled)) != kErrSuccess) return e;
          saved.path = Join(base, spelled);
          r.Set("item", saved.path).Set("key", saved.path).Set("view", ViewText(view));
          return SaveReg(r, saved);
        },
        [&] { return in_.DeleteKey(key, subKey); });
  }
  WinError EnumKey(KeyHandle key, uint32_t index, std::string* name) override { return in_.EnumKey(key, index, name); }
  WinError EnumValue(KeyHandle key, uint32_t index, std::string* name) override {
    return in_.EnumValue(key, index, name);
  }

 private:
  struct Opened {
    std::string path;
    uint32_t view = 0;
  };

  static std::string Join(const std::string& base, const std::string& sub) {
    if (base.empty()) return sub;
    return sub.empty() ? base : base + "\\" + sub;
  }
  static std::string ViewText(uint32_t view) {
    if (view & kKeyWow64_32Key) return "32";
    if (view & kKeyWow64_64Key) return "64";
    return "";
  }
  std::string PathOf(KeyHandle key) const {
    if (key == kHkeyClassesRoot) return "HKCR";
    if (key == kHkeyCurrentUser) return "HKCU";
    if (key == kHkeyLocalMachine) return "HKLM";
    if (key == kHkeyUsers) return "HKU";
    auto it = handles_.find(key.value);
    return it == handles_.end() ? std::string() : it->second.path;
  }
  uint32_t ViewOf(KeyHandle key, uint32_t access) const {
    if (access & kViewFlags) return access & kViewFlags;
    auto it = handles_.find(key.value);
    return it == handles_.end() ? 0 : it->second.view;
  }
  void Track(KeyHandle root, const std::string& subKey, uint32_t access, KeyHandle key) {
    const std::string base = PathOf(root);
    handles_[key.value] = {base.empty() ? std::string() : Join(base, subKey), ViewOf(root, access)};
  }

  WinError ReadAllValues(KeyHandle opened, RegKey* saved) {
    for (uint32_t i = 0;; ++i) {
      std::string name;
      const WinError e = in_.EnumValue(opened, i, &name);
      if (e == kErrNoMoreItems) return kErrSuccess;
      if (e != kErrSuccess) return e;
      RegistryValue value;
      if (WinError q = in_.QueryValue(opened, name, &value)) return q;
      saved->values.emplace_back(name, value);
    }
  }

  // One value of the key behind `key`, under the name the key spells it
  // with; kErrFileNotFound when it has none of that name.
  WinError ReadValue(KeyHandle key, const std::string& name, std::string* spelled, RegKey* saved) {
    KeyHandle opened;
    if (WinError e = in_.OpenKey(key, "", kKeyRead | ViewOf(key, 0), &opened)) return e;
    RegistryValue value;
    WinError e = in_.QueryValue(opened, name, &value);
    for (uint32_t i = 0; e == kErrSuccess; ++i) {
      std::string enumerated;
      const WinError n = in_.EnumValue(opened, i, &enumerated);
      if (n == kErrNoMoreItems) break;
      if (n != kErrSuccess) {
        e = n;
        break;
      }
      if (EqualsNoCase(enumerated, name)) {
        *spelled = enumerated;
        break;
      }
    }
    in_.CloseKey(opened);
    if (e == kErrSuccess) saved->values.emplace_back(*spelled, value);
    return e;
  }

  // The sub-key's path with its last name as its parent spells it.
  WinError SpelledPath(KeyHandle key, const std::string& subKey, uint32_t view, std::string* spelled) {
    const size_t cut = subKey.find_last_of('\\');
    const std::string parentSub = cut == std::string::npos ? std::string() : subKey.substr(0, cut);
    const std::string leaf = cut == std::string::npos ? subKey : subKey.substr(cut + 1);
    *spelled = subKey;
    KeyHandle parent;
    if (WinError e = in_.OpenKey(key, parentSub, kKeyRead | view, &parent)) return e;
    WinError result = kErrSuccess;
    for (uint32_t i = 0;; ++i) {
      std::string name;
      const WinError e = in_.EnumKey(parent, i, &name);
      if (e == kErrNoMoreItems) break;
      if (e != kErrSuccess) {
        result = e;
        break;
      }
      if (EqualsNoCase(name, leaf)) {
        *spelled = parentSub.empty() ? name : parentSub + "\\" + name;
        break;
      }
    }
    in_.CloseKey(parent);
    return result;
  }

  WinError SaveReg(JournalRecord& r, const RegKey& saved) {
    std::string bytes;
    if (WriteRegFile({saved}, &bytes)) return kErrInvalidName;
    return set_.SaveData(r, "", ".reg", bytes);
  }

  SetWriter& set_;
  IRegistry& in_;
  std::map<uintptr_t, Opened> handles_;
};

// --- INI entries ---

class BackupProfile : public IProfile {
 public:
  explicit BackupProfile(SetWriter& set) : set_(set), in_(set.in.profile) {}

  uint32_t GetPrivateProfileString(const char* section, const char* key, const char* defaultValue, char* buffer,
                                   uint32_t size, const char* file) override {
    return in_.GetPrivateProfileString(section, key, defaultValue, buffer, size, file);
  }
  uint32_t GetPrivateProfileInt(const char* section, const char* key, int32_t defaultValue, const char* file) override {
    return in_.GetPrivateProfileInt(section, key, defaultValue, file);
  }
  uint32_t GetPrivateProfileSection(const char* section, char* buffer, uint32_t size, const char* file) override {
    return in_.GetPrivateProfileSection(section, buffer, size, file);
  }
  WinError WritePrivateProfileString(const char* section, const char* key, const char* value,
                                     const char* file) override {
    if (section == nullptr || file == nullptr) return in_.WritePrivateProfileString(section, key, value, file);
    return Write(section, key, value, file, [&] { return in_.WritePrivateProfileString(section, key, value, file); });
  }
  uint32_t GetProfileString(const char* section, const char* key, const char* defaultValue, char* buffer,
                            uint32_t size) override {
    return in_.GetProfileString(section, key, defaultValue, buffer, size);
  }
  WinError WriteProfileString(const char* section, const char* key, const char* value) override {
    // A call without a section only flushes the cache.
    if (section == nullptr) return in_.WriteProfileString(section, key, value);
    return Write(section, key, value, nullptr, [&] { return in_.WriteProfileString(section, key, value); });
  }

 private:
  template <typename Forward>
  WinError Write(const char* section, const char* key, const char* value, const char* file, Forward&& forward) {
    std::string path;
    uint64_t seq = 0;
    const WinError e = set_.Saved(
        Record(kind::kIniWrite, std::string(file ? file : "win.ini") + " [" + section + "]" + (key ? std::string(" ") + key : "")),
        [&](JournalRecord& r, std::string* why, bool* nothing) -> WinError {
          if (WinError f = FilePath(file, &path)) return f;
          if (WinError f = BackupFiles::SavePrevious(set_, r, path, nullptr, why, nothing)) return f;
          path = r.Get("path");
          seq = r.seq;
          r.Set("item", path + " [" + section + "]" + (key ? std::string(" ") + key : ""));
          r.Set("how", file ? "private" : "win.ini").Set("section", section);
          if (key == nullptr) return kErrSuccess;  // the whole section goes
          r.Set("key", key);
          if (value != nullptr) r.Set("value", value);
          std::string previous;
          if (Entry(section, key, file, &previous)) {
            r.Set("previous", "value").Set("previous-value", previous);
          } else {
            r.Set("previous", "none");
          }
          return kErrSuccess;
        },
        forward);
    if (e == kErrSuccess && seq != 0) set_.After(seq, path);
    return e;
  }

  WinError FilePath(const char* file, std::string* path) {
    std::string windows;
    if (WinError e = set_.in.files.GetWindowsDirectory(32768, &windows)) return e;
    if (file == nullptr) {
      *path = JoinPath(windows, "win.ini");
      return kErrSuccess;
    }
    const std::string name = file;
    *path = name.find_first_of("\\/:") == std::string::npos ? JoinPath(windows, name) : name;
    return kErrSuccess;
  }

  // The entry's value as the profile reads it, when the section has a key
  // of that name.
  bool Entry(const char* section, const char* key, const char* file, std::string* value) {
    std::vector<char> buffer(65536);
    const uint32_t size = static_cast<uint32_t>(buffer.size());
    const uint32_t n = file ? in_.GetPrivateProfileString(section, nullptr, "", buffer.data(), size, file)
                            : in_.GetProfileString(section, nullptr, "", buffer.data(), size);
    bool found = false;
    for (size_t at = 0; at < n && at < buffer.size() && buffer[at] != '\0';) {
      const std::string name(buffer.data() + at);
      if (EqualsNoCase(name, key)) found = true;
      at += name.size() + 1;
    }
    if (!found) return false;
    const uint32_t m = file ? in_.GetPrivateProfileString(section, key, "", buffer.data(), size, file)
                            : in_.GetProfileString(section, key, "", buffer.data(), size);
    value->assign(buffer.data(), std::min<size_t>(m, buffer.size()));
    return true;
  }

  SetWriter& set_;
  IProfile& in_;
};

// --- the kinds that cannot be saved yet ---

class BackupPrinters : public IPrinters {
 public:
  explicit BackupPrinters(SetWriter& set) : set_(set), in_(set.in.printers) {}
  WinError EnumPrinters(uint32_t flags, uint32_t level, uint32_t bufferSize, std::vector<PrinterInfo2>* printers,
                        uint32_t* needed) override {
    return in_.EnumPrinters(flags, level, bufferSize, printers, needed);
  }
  WinError OpenPrinter(const std::string& name, uint32_t access, PrinterHandle* printer) override {
    const WinError e = in_.OpenPrinter(name, access, printer);
    if (e == kErrSuccess) names_[printer->value] = name;
    return e;
  }
  WinError ClosePrinter(PrinterHandle printer) override {
    names_.erase(printer.value);
    return in_.ClosePrinter(printer);
  }
  WinError GetPrinter(PrinterHandle printer, uint32_t bufferSize, PrinterInfo2* info, uint32_t* needed) override {
    return in_.GetPrinter(printer, bufferSize, info, needed);
  }
  WinError SetPrinter(PrinterHandle printer, const PrinterInfo2& info) override {
    return set_.NotSaved(Record("printer settings set", Name(printer)), [&] { return in_.SetPrinter(printer, info); });
  }
  WinError DeletePrinter(PrinterHandle printer) override {
    return set_.NotSaved(Record("printer deleted", Name(printer)), [&] { return in_.DeletePrinter(printer); });
  }
  WinError DeletePrinterConnection(const std::string& name) override {
    return set_.NotSaved(Record("printer connection deleted", name), [&] { return in_.DeletePrinterConnection(name); });
  }
  WinError GetPrinterData(PrinterHandle printer, const std::string& valueName, uint32_t bufferSize, uint32_t* type,
                          std::string* data, uint32_t* needed) override {
    return in_.GetPrinterData(printer, valueName, bufferSize, type, data, needed);
  }
  WinError EnumJobs(PrinterHandle printer, uint32_t firstJob, uint32_t count, uint32_t bufferSize,
                    std::vector<JobInfo1>* jobs, uint32_t* needed) override {
    return in_.EnumJobs(printer, firstJob, count, bufferSize, jobs, needed);
  }
  WinError SetJob(PrinterHandle printer, uint32_t jobId, uint32_t command) override {
    return set_.NotSaved(Record("print job changed", "job " + std::to_string(jobId) + " of " + Name(printer)),
                         [&] { return in_.SetJob(printer, jobId, command); });
  }

 private:
  std::string Name(PrinterHandle printer) const {
    auto it = names_.find(printer.value);
    return it == names_.end() ? std::string("(a printer)") : it->second;
  }
  SetWriter& set_;
  IPrinters& in_;
  std::map<uintptr_t, std::string> names_;
};

std::string InEnvironment(const std::string* environment, const std::string& name) {
  return environment ? name + " (" + *environment + ")" : name;
}

class BackupDrivers : public IPrinterDrivers {
 public:
  explicit BackupDrivers(SetWriter& set) : set_(set), in_(set.in.drivers) {}
  WinError EnumPrinterDrivers(const std::string* environment, uint32_t bufferSize, std::vector<DriverInfo2>* drivers,
                              uint32_t* needed) override {
    return in_.EnumPrinterDrivers(environment, bufferSize, drivers, needed);
  }
  WinError EnumPrinterDriversLevel3(const std::string* environment, uint32_t bufferSize,
                                    std::vector<DriverInfo3>* drivers, uint32_t* needed) override {
    return in_.EnumPrinterDriversLevel3(environment, bufferSize, drivers, needed);
  }
  WinError GetPrinterDriver(PrinterHandle printer, uint32_t bufferSize, DriverInfo2* driver,
                            uint32_t* needed) override {
    return in_.GetPrinterDriver(printer, bufferSize, driver, needed);
  }
  WinError DeletePrinterDriver(const std::string* environment, const std::string& name) override {
    return set_.NotSaved(Record("driver deleted", InEnvironment(environment, name)),
                         [&] { return in_.DeletePrinterDriver(environment, name); });
  }

 private:
  SetWriter& set_;
  IPrinterDrivers& in_;
};

class BackupMonitors : public IPrintMonitors {
 public:
  explicit BackupMonitors(SetWriter& set) : set_(set), in_(set.in.monitors) {}
  WinError EnumMonitors(uint32_t bufferSize, std::vector<MonitorInfo2>* monitors, uint32_t* needed) override {
    return in_.EnumMonitors(bufferSize, monitors, needed);
  }
  WinError DeleteMonitor(const std::string* environment, const std::string& name) override {
    return set_.NotSaved(Record("monitor deleted", InEnvironment(environment, name)),
                         [&] { return in_.DeleteMonitor(environment, name); });
  }
  WinError EnumPrintProcessors(const std::string* environment, uint32_t bufferSize,
                               std::vector<std::string>* processors, uint32_t* needed) override {
    return in_.EnumPrintProcessors(environment, bufferSize, processors, needed);
  }
  WinError DeletePrintProcessor(const std::string* environment, const std::string& name) override {
    return set_.NotSaved(Record("print processor deleted", InEnvironment(environment, name)),
                         [&] { return in_.DeletePrintProcessor(environment, name); });
  }

 private:
  SetWriter& set_;
  IPrintMonitors& in_;
};

// Starting and stopping a service changes what runs, not what is
// installed: those calls pass unjournaled.
class BackupServices : public IServiceManager {
 public:
  explicit BackupServices(SetWriter& set) : set_(set), in_(set.in.services) {}
  WinError OpenSCManager(uint32_t access, ServiceHandle* manager) override { return in_.OpenSCManager(access, manager); }
  WinError OpenService(ServiceHandle manager, const std::string& name, uint32_t access,
                       ServiceHandle* service) override {
    const WinError e = in_.OpenService(manager, name, access, service);
    if (e == kErrSuccess) names_[service->value] = name;
    return e;
  }
  WinError ControlService(ServiceHandle service, uint32_t control, ServiceStatus* status) override {
    return in_.ControlService(service, control, status);
  }
  WinError StartService(ServiceHandle service) override { return in_.StartService(service); }
  WinError QueryServiceStatus(ServiceHandle service, ServiceStatus* status) override {
    return in_.QueryServiceStatus(service, status);
  }
  WinError DeleteService(ServiceHandle service) override {
    auto it = names_.find(service.value);
    return set_.NotSaved(Record("service deleted", it == names_.end() ? std::string("(a service)") : it->second),
                         [&] { return in_.DeleteService(service); });
  }
  WinError CloseServiceHandle(ServiceHandle handle) override {
    names_.erase(handle.value);
    return in_.CloseServiceHandle(handle);
  }

 private:
  SetWriter& set_;
  IServiceManager& in_;
  std::map<uintptr_t, std::string> names_;
};

class BackupDevices : public IDeviceTree {
 public:
  explicit BackupDevices(SetWriter& set) : set_(set), in_(set.in.devices) {}
  WinError GetAllClassDevices(DeviceSetHandle* set) override { return in_.GetAllClassDevices(set); }
  WinError EnumDeviceInfo(DeviceSetHandle set, uint32_t index, DeviceInfo* device) override {
    return in_.EnumDeviceInfo(set, index, device);
  }
  WinError GetDeviceHardwareIds(DeviceSetHandle set, const DeviceInfo& device, uint32_t bufferSize,
                                std::string* ids) override {
    return in_.GetDeviceHardwareIds(set, device, bufferSize, ids);
  }
  WinError RemoveDevice(DeviceSetHandle set, const DeviceInfo& device) override {
    // The node's hardware ids name it for a person; the number alone would not.
    std::string ids;
    std::string item = "device node " + std::to_string(device.node);
    if (in_.GetDeviceHardwareIds(set, device, 65536, &ids) == kErrSuccess) {
      for (size_t at = 0; at < ids.size() && ids[at] != '\0';) {
        const std::string id(ids.c_str() + at);
        item += (at == 0 ? ", hardware ids " : " ") + id;
        at += id.size() + 1;
      }
    }
    return set_.NotSaved(Record("device removed", item), [&] { return in_.RemoveDevice(set, device); });
  }
  WinError DestroyDeviceInfoList(DeviceSetHandle set) override { return in_.DestroyDeviceInfoList(set); }
  uint32_t GetParent(DeviceNode node, DeviceNode* parent) override { return in_.GetParent(node, parent); }
  uint32_t GetChild(DeviceNode node, DeviceNode* child) override { return in_.GetChild(node, child); }
  uint32_t GetNodeHardwareIds(DeviceNode node, uint32_t bufferSize, std::string* ids) override {
    return in_.GetNodeHardwareIds(node, bufferSize, ids);
  }

 private:
  SetWriter& set_;
  IDeviceTree& in_;
};

class BackupSetupFiles : public ISetupFiles {
 public:
  explicit BackupSetupFiles(SetWriter& set) : set_(set), in_(set.in.setup) {}
  WinError LoadSetupLibrary(LibraryHandle* library) override { return in_.LoadSetupLibrary(library); }
  WinError FreeSetupLibrary(LibraryHandle library) override { return in_.FreeSetupLibrary(library); }
  WinError GetInfFileList(uint32_t styles, uint32_t bufferSize, std::string* list, uint32_t* needed) override {
    return in_.GetInfFileList(styles, bufferSize, list, needed);
  }
  WinError CallSetupUninstallOemInf(const std::string& infFileName, uint32_t flags) override {
    return set_.NotSaved(Record("OEM INF package removed", infFileName),
                         [&] { return in_.CallSetupUninstallOemInf(infFileName, flags); });
  }

 private:
  SetWriter& set_;
  ISetupFiles& in_;
};

class BackupDde : public IDdeClient {
 public:
  explicit BackupDde(SetWriter& set) : set_(set), in_(set.in.dde) {}
  WinError Initialize(uint32_t commands, DdeInstance* instance) override { return in_.Initialize(commands, instance); }
  WinError Uninitialize(DdeInstance instance) override { return in_.Uninitialize(instance); }
  WinError CreateStringHandle(DdeInstance instance, const std::string& text, DdeString* handle) override {
    return in_.CreateStringHandle(instance, text, handle);
  }
  WinError FreeStringHandle(DdeInstance instance, DdeString handle) override {
    return in_.FreeStringHandle(instance, handle);
  }
  WinError Connect(DdeInstance instance, DdeString service, DdeString topic, DdeConversation* conversation) override {
    return in_.Connect(instance, service, topic, conversation);
  }
  WinError Disconnect(DdeInstance instance, DdeConversation conversation) override {
    return in_.Disconnect(instance, conversation);
  }
  WinError Execute(DdeInstance instance, DdeConversation conversation, const std::string& command, uint32_t format,
                   uint32_t timeoutMs) override {
    return set_.NotSaved(Record("program group command", command),
                         [&] { return in_.Execute(instance, conversation, command, format, timeoutMs); });
  }

 private:
  SetWriter& set_;
  IDdeClient& in_;
};

class BackupLibraries : public ILibraries {
 public:
  explicit BackupLibraries(SetWriter& set) : set_(set), in_(set.in.libraries) {}
  WinError CallGetColorDirectory(uint32_t size, std::string* folder) override {
    return in_.CallGetColorDirectory(size, folder);
  }
  WinError LoadLibrary(const std::string& path, LibraryHandle* library) override { return in_.LoadLibrary(path, library); }
  WinError GetProcAddress(LibraryHandle library, const std::string& name, ProcAddress* proc) override {
    return in_.GetProcAddress(library, name, proc);
  }
  // The export's own changes are out of sight; without a journal line it is
  // not called at all.
  void CallCommandExport(ProcAddress proc, WindowHandle window, ModuleHandle instance, const std::string& commandLine,
                         int show) override {
    set_.NotSaved(Record("installer code called", commandLine), [&] {
      in_.CallCommandExport(proc, window, instance, commandLine, show);
      return kErrSuccess;
    });
  }
  WinError FreeLibrary(LibraryHandle library) override { return in_.FreeLibrary(library); }

 private:
  SetWriter& set_;
  ILibraries& in_;
};

class BackupProcess : public IProcess {
 public:
  explicit BackupProcess(SetWriter& set) : set_(set), in_(set.in.process) {}
  ModuleHandle GetModuleHandle() override { return in_.GetModuleHandle(); }
  WinError GetModuleFileName(ModuleHandle module, uint32_t size, std::string* path) override {
    return in_.GetModuleFileName(module, size, path);
  }
  const char* GetCommandLine() override { return in_.GetCommandLine(); }
  WinError CreateProcess(const std::string& applicationName, const std::string& commandLine,
                         ProcessHandle* process) override {
    return set_.NotSaved(Record("program started", applicationName + " " + commandLine),
                         [&] { return in_.CreateProcess(applicationName, commandLine, process); });
  }
  WinError GetExitCodeProcess(ProcessHandle process, uint32_t* exitCode) override {
    return in_.GetExitCodeProcess(process, exitCode);
  }
  WinError CloseHandle(ProcessHandle process) override { return in_.CloseHandle(process); }
  WinError ClaimInstanceName(const std::string& name) override { return in_.ClaimInstanceName(name); }
  WinError WriteErrorStream(const std::string& text) override { return in_.WriteErrorStream(text); }

 private:
  SetWriter& set_;
  IProcess& in_;
};

}  // namespace

struct BackupMachine::Parts {
  Parts(Machine& inner, std::string folder)
      : set(inner, std::move(folder)),
        files(set),
        registry(set),
        profile(set),
        printers(set),
        drivers(set),
        monitors(set),
        services(set),
        devices(set),
        setup(set),
        dde(set),
        libraries(set),
        process(set) {}
  SetWriter set;
  BackupFiles files;
  BackupRegistry registry;
  BackupProfile profile;
  BackupPrinters printers;
  BackupDrivers drivers;
  BackupMonitors monitors;
  BackupServices services;
  BackupDevices devices;
  BackupSetupFiles setup;
  BackupDde dde;
  BackupLibraries libraries;
  BackupProcess process;
};

BackupMachine::BackupMachine(Machine& inner, std::string folder)
    : parts_(std::make_unique<Parts>(inner, std::move(folder))),
      machine_{inner.system,       parts_->process,  inner.resources,   inner.text,        parts_->libraries,
               parts_->files,      parts_->registry, parts_->services,  inner.shell,       inner.spooler,
               parts_->printers,   parts_->drivers,  parts_->devices,   parts_->profile,   inner.ui,
               parts_->setup,      parts_->monitors, parts_->dde,       inner.menus,       inner.graphics,
               inner.listViews} {}

BackupMachine::~BackupMachine() = default;

const std::string& BackupMachine::folder() const { return parts_->set.folder(); }
WinError BackupMachine::Start() { return parts_->set.Start(); }
const std::vector<JournalRecord>& BackupMachine::journal() const { return parts_->set.records(); }
const std::vector<BackupFailure>& BackupMachine::failures() const { return parts_->set.failures(); }

}  // namespace prunex::backup
