/*
 * Undoes the changes a backup set's journal records, after checking the whole set first.
 * Restorer::Run calls Check, which reads and chain-verifies the journal, confirms each saved
 * record has the fields its kind needs, loads and digest-checks every saved file into data_,
 * parses registry files into regs_ and indexes follow-up records into after_; any problem refuses
 * the restore before anything on the machine is changed. Records are then undone from last to
 * first by a handler chosen on the kind, and each handler compares what is there now with what the
 * journal says the change found and left, so an item changed since is left alone and reported.
 */
#include "backup/restore.h"

#include <algorithm>
#include <map>
#include <optional>

#include "backup/journal.h"
#include "backup/reg_file.h"
#include "backup/set_paths.h"
#include "backup/sha256.h"
#include "text/text.h"

namespace prunex::backup {
namespace {

using namespace platform;

// Lets Look read a file that others hold open for reading, writing or deletion.
constexpr uint32_t kShareAll = kFileShareRead | kFileShareWrite | kFileShareDelete;

// What a record's kind needs in it, checked before anything is changed.
struct Needs {
  const char* kind;
  std::vector<const char*> fields;
};
// Fields are checked here only for presence; their forms are checked further down in Check.
// Records whose state is not "saved" skip this table.
const Needs kNeeds[] = {
    {kind::kRegDeleteKey, {"key", "data"}},
    {kind::kRegDeleteValue, {"key", "name", "data"}},
    {kind::kRegSetValue, {"key", "name", "written-type", "written-sha256"}},
    {kind::kRegCreateKey, {"key"}},
    {kind::kFileDelete, {"path", "data", "attributes"}},
    {kind::kFilePendingDelete, {"path", "data", "attributes"}},
    {kind::kFileMove, {"path", "data", "attributes", "target", "target-existed"}},
    {kind::kFileWrite, {"path", "existed"}},
    {kind::kFileCreate, {"path"}},
    {kind::kFileAttributes, {"path", "previous", "attributes"}},
    {kind::kFolderRemove, {"path", "attributes"}},
    {kind::kFolderCreate, {"path"}},
    {kind::kIniWrite, {"path", "existed", "how", "section"}},
    {kind::kAfter, {"of", "exists"}},
};

std::optional<uint32_t> ParseHex32(const std::string& text) {
  // Exactly "0x" and eight hex digits of either case, so "0x00000021" reads as 0x21; anything
  // shorter, longer or without the prefix gives null.
  if (text.size() != 10 || text[0] != '0' || text[1] != 'x') return std::nullopt;
  uint32_t value = 0;
  for (size_t i = 2; i < text.size(); ++i) {
    const char c = text[i];
    const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (d < 0) return std::nullopt;
    value = (value << 4) | static_cast<uint32_t>(d);
  }
  return value;
}

class Restorer {
 public:
  Restorer(Machine& machine, std::string folder) : m_(machine), folder_(std::move(folder)) {}

  RestoreResult Run() {
    RestoreResult result;
    if (auto refusal = Check()) {
      result.refused = true;
      result.refusal = *refusal;
      return result;
    }
    // Last to first, so each change is undone after the ones made later: values set in a created
    // key are handled before the key, which is removed only when empty. Follow-up records only
    // describe a state and yield no item.
    for (auto it = records_.rbegin(); it != records_.rend(); ++it) {
      if (it->kind == kind::kAfter) continue;
      RestoreItem item;
      item.seq = it->seq;
      item.kind = it->kind;
      item.item = it->Get("item");
      Restore(*it, &item);
      result.items.push_back(std::move(item));
    }
    return result;
  }

 private:
  // --- the check ---

  std::optional<std::string> Check() {
    std::string text;
    if (WinError e = m_.files.ReadWholeFile(JoinPath(folder_, kJournalName), kFileShareRead, &text)) {
      return "the journal cannot be read (error " + std::to_string(e) + ")";
    }
    // records_ must not change after this, since after_ keeps pointers into it.
    if (auto error = ParseJournal(text, &records_)) return "the journal is damaged: " + *error;
    for (const JournalRecord& r : records_) {
      const std::string where = "record " + std::to_string(r.seq) + ": ";
      if (r.state != state::kSaved) {
        if (r.state != state::kNotSaved && r.state != state::kBackupFailed) return where + "an unknown state";
        continue;
      }
      const Needs* needs = nullptr;
      // r.kind is a std::string, so this compares text; the loop keeps the last match, and each
      // kind appears once in kNeeds.
      for (const Needs& n : kNeeds) needs = r.kind == n.kind ? &n : needs;
      if (needs == nullptr) return where + "a kind this program does not know: " + r.kind;
      for (const char* field : needs->fields) {
        if (!r.Has(field)) return where + "no " + field + " field";
      }
      // A record can name up to three saved files: its own previous data, a move target's previous
      // bytes and a cut INI line. Each must pass IsPlainName, be readable in the set folder and
      // match the sha256 field of the same prefix; its bytes are kept by name for the restore.
      for (const char* prefix : {"", "target-", "span-"}) {
        const std::string name = r.Get(std::string(prefix) + "data");
        if (!r.Has(std::string(prefix) + "data")) continue;
        if (!IsPlainName(name)) return where + "a saved file outside the set: " + name;
        std::string bytes;
        if (m_.files.ReadWholeFile(JoinPath(folder_, name), kFileShareRead, &bytes) != kErrSuccess) {
          return "a saved file is missing: " + name;
        }
        if (Sha256Hex(bytes) != r.Get(std::string(prefix) + "sha256")) {
          return "a saved file does not match its digest: " + name;
        }
        data_[name] = std::move(bytes);
      }
      // Numbers are checked here, so that putting back never meets one
      // that does not read.
      std::vector<const char*> hex = {"attributes", "target-attributes"};
      if (r.kind == kind::kFileAttributes) hex.push_back("previous");
      // A written file that existed and was saved needs its attributes to be put back with its
      // bytes; the same holds below for a saved move target.
      if ((r.kind == kind::kFileWrite || r.kind == kind::kIniWrite) && r.Get("existed") == "1" && r.Has("data") &&
          !r.Has("attributes")) {
        return where + "no attributes field";
      }
      if (r.Get("target-existed") == "1" && r.Has("target-data") && !r.Has("target-attributes")) {
        return where + "no target-attributes field";
      }
      for (const char* field : hex) {
        if (r.Has(field) && !ParseHex32(r.Get(field))) return where + "a bad " + field + " field";
      }
      if (r.Has("span-data")) {
        const std::string offset = r.Get("span-offset");
        if (offset.empty() || offset.size() > 18 || offset.find_first_not_of("0123456789") != std::string::npos) {
          return where + "a bad span-offset field";
        }
      }
      // Keyed by the "of" field, the seq text of the record it follows up, which AsLeft looks up
      // with std::to_string(r.seq).
      if (r.kind == kind::kAfter) after_[r.Get("of")] = &r;
      if (r.kind == kind::kRegDeleteKey || r.kind == kind::kRegDeleteValue ||
          (r.kind == kind::kRegSetValue && r.Has("data"))) {
        std::vector<RegKey> keys;
        if (auto error = ReadRegFile(data_[r.Get("data")], &keys)) return where + "its registry file: " + *error;
        // A deleted key's file holds that one key with any count of values; a value record's file
        // must hold exactly one value.
        if (keys.size() != 1 || (r.kind != kind::kRegDeleteKey && keys[0].values.size() != 1)) {
          return where + "its registry file holds other than the one key or value";
        }
        // Checking the root here lets OpenRecordKey and RestoreCreatedKey ignore RootOf's result.
        if (!RootOf(r.Get("key"), nullptr, nullptr)) return where + "a key under no known root";
        regs_[r.seq] = keys[0];
      }
    }
    return std::nullopt;
  }

  // --- registry ---

  static bool RootOf(const std::string& path, KeyHandle* root, std::string* sub) {
    // Either out-pointer may be null, which Check uses to test the root alone; the sub-key is
    // everything after the first backslash, empty for a bare root.
    const size_t cut = path.find('\\');
    const std::string name = path.substr(0, cut);
    KeyHandle found;
    if (EqualsNoCase(name, "HKCR")) found = kHkeyClassesRoot;
    else if (EqualsNoCase(name, "HKCU")) found = kHkeyCurrentUser;
    else if (EqualsNoCase(name, "HKLM")) found = kHkeyLocalMachine;
    else if (EqualsNoCase(name, "HKU")) found = kHkeyUsers;
    else return false;
    if (root) *root = found;
    if (sub) *sub = cut == std::string::npos ? std::string() : path.substr(cut + 1);
    return true;
  }
  static uint32_t View(const JournalRecord& r) {
    // "32" and "64" select the WOW64 registry view the change was made in; any other text, or no
    // field, uses the default view.
    const std::string v = r.Get("view");
    if (v == "32") return kKeyWow64_32Key;
    if (v == "64") return kKeyWow64_64Key;
    return 0;
  }

  // The key's handle, made when `create`; kErrFileNotFound when absent.
  WinError OpenRecordKey(const JournalRecord& r, bool create, uint32_t access, KeyHandle* key) {
    KeyHandle root;
    std::string sub;
    RootOf(r.Get("key"), &root, &sub);
    return create ? m_.registry.CreateKey(root, sub, access | View(r), key)
                  : m_.registry.OpenKey(root, sub, access | View(r), key);
  }

  // An outcome without a failure keeps the default error 0.
  static void Set(RestoreItem* item, RestoreOutcome outcome, std::string why = {}, WinError error = 0) {
    item->outcome = outcome;
    item->why = std::move(why);
    item->error = error;
  }
  static void Failed(RestoreItem* item, const std::string& what, WinError error) {
    // The error number goes into the reason text as well as into the item's error field.
    Set(item, RestoreOutcome::kCouldNot, what + " (error " + std::to_string(error) + ")", error);
  }

  void RestoreDeletedKey(const JournalRecord& r, RestoreItem* item) {
    // A key that is there again keeps every value it has; only the values
    // it lacks are put back (a restore cut short, or a key made again for
    // a sub-key, left it without them).
    KeyHandle key;
    // This first open only learns whether the key was there; any failure other than not-found
    // stops before anything is made.
    const WinError open = OpenRecordKey(r, false, kKeyRead, &key);
    if (open != kErrSuccess && open != kErrFileNotFound) return Failed(item, "the key cannot be opened", open);
    const bool existed = open == kErrSuccess;
    if (existed) m_.registry.CloseKey(key);
    if (WinError e = OpenRecordKey(r, true, kKeyRead | kKeyWrite, &key)) return Failed(item, "the key cannot be made", e);
    WinError failed = kErrSuccess;
    int written = 0;
    for (const auto& [name, value] : regs_[r.seq].values) {
      RegistryValue now;
      const WinError query = m_.registry.QueryValue(key, name, &now);
      // A value already present, whatever its data, is left as it is; a read or write error stops
      // the loop, leaving the values written before it in place.
      if (query == kErrSuccess) continue;
      if (query != kErrFileNotFound) {
        failed = query;
        break;
      }
      if (WinError e = m_.registry.SetValue(key, name, value)) {
        failed = e;
        break;
      }
      ++written;
    }
    m_.registry.CloseKey(key);
    if (failed) return Failed(item, "a value cannot be read or written", failed);
    // Example: a key there with all five saved values gives written == 0 and already there; the
    // same key missing two gets those two and is reported restored with "the values it lacked".
    if (existed && written == 0) return Set(item, RestoreOutcome::kAlreadyThere, "the key is there with every saved value");
    Set(item, RestoreOutcome::kRestored, existed ? "the values it lacked" : "");
  }

  void RestoreValue(const JournalRecord& r, RestoreItem* item) {
    KeyHandle key;
    // Opening with create makes the key again if it is gone.
    if (WinError e = OpenRecordKey(r, true, kKeyRead | kKeyWrite, &key)) return Failed(item, "the key cannot be opened", e);
    RegistryValue now;
    const WinError query = m_.registry.QueryValue(key, r.Get("name"), &now);
    // previous is the saved value: always for a deleted value, and for a set value only when the
    // set replaced one.
    const bool hadValue = r.kind == kind::kRegDeleteValue || r.Has("data");
    const RegistryValue* previous = hadValue ? &regs_[r.seq].values[0].second : nullptr;
    // The value counts as still the change's own when its type, compared as decimal text, and the
    // SHA-256 of its data both match the journal.
    const bool isWritten = query == kErrSuccess && std::to_string(now.type) == r.Get("written-type") &&
                           Sha256Hex(now.data) == r.Get("written-sha256");
    WinError e = kErrSuccess;
    if (query != kErrSuccess && query != kErrFileNotFound) {
      e = query;
      Failed(item, "the value cannot be read", e);
    } else if (previous != nullptr && query == kErrSuccess && now.type == previous->type && now.data == previous->data) {
      Set(item, RestoreOutcome::kAlreadyThere, "the value is as saved");
    } else if (previous == nullptr && query == kErrFileNotFound) {
      Set(item, RestoreOutcome::kAlreadyThere, "there is no value, as before");
    } else if (query == kErrSuccess && (r.kind == kind::kRegDeleteValue || !isWritten)) {
      Set(item, RestoreOutcome::kAlreadyThere, "the value is there again, changed since");
    } else if (previous == nullptr) {
      if ((e = m_.registry.DeleteValue(key, r.Get("name"))) != kErrSuccess) {
        Failed(item, "the value cannot be deleted", e);
      } else {
        Set(item, RestoreOutcome::kRestored);
      }
    } else if ((e = m_.registry.SetValue(key, regs_[r.seq].values[0].first, *previous)) != kErrSuccess) {
      Failed(item, "the value cannot be written", e);
    } else {
      Set(item, RestoreOutcome::kRestored);
    }
    m_.registry.CloseKey(key);
  }

  void RestoreCreatedKey(const JournalRecord& r, RestoreItem* item) {
    KeyHandle key;
    const WinError open = OpenRecordKey(r, false, kKeyRead, &key);
    if (open == kErrFileNotFound) return Set(item, RestoreOutcome::kAlreadyThere, "the key is gone, as before");
    if (open != kErrSuccess) return Failed(item, "the key cannot be opened", open);
    std::string name;
    // EnumKey and EnumValue at index 0 both reporting no more items means the key holds neither
    // sub-keys nor values, the only case in which it is deleted.
    const bool empty = m_.registry.EnumKey(key, 0, &name) == kErrNoMoreItems && m_.registry.EnumValue(key, 0, &name) == kErrNoMoreItems;
    m_.registry.CloseKey(key);
    if (!empty) return Set(item, RestoreOutcome::kCouldNot, "the key holds keys or values now");
    KeyHandle root;
    std::string sub;
    RootOf(r.Get("key"), &root, &sub);
    if (WinError e = m_.registry.DeleteKey(root, sub)) return Failed(item, "the key cannot be deleted", e);
    Set(item, RestoreOutcome::kRestored);
  }

  // --- files ---

  struct Now {
    bool exists = false;
    uint32_t attributes = 0;
    std::string bytes;
  };
  WinError Look(const std::string& path, Now* now, bool readBytes = true) {
    const WinError e = m_.files.GetFileAttributes(path, &now->attributes);
    // Not found and path not found both mean absent and count as success, with exists left false.
    if (e == kErrFileNotFound || e == kErrPathNotFound) return kErrSuccess;
    if (e != kErrSuccess) return e;
    now->exists = true;
    // Folders, and calls with readBytes false, get only their attributes.
    if (!readBytes || (now->attributes & kFileAttributeDirectory)) return kErrSuccess;
    return m_.files.ReadWholeFile(path, kShareAll, &now->bytes);
  }

  // Writes the bytes and then the attributes, a read-only file made
  // writable first.
  WinError PutFile(const std::string& path, const std::string& bytes, uint32_t attributes, const Now& now) {
    // A read-only file cannot be written, so the bit is cleared first; the saved attributes set
    // afterwards may make it read-only again.
    if (now.exists && (now.attributes & kFileAttributeReadOnly)) {
      if (WinError e = m_.files.SetFileAttributes(path, kFileAttributeNormal)) return e;
    }
    if (WinError e = m_.files.WriteWholeFile(path, bytes)) return e;
    return m_.files.SetFileAttributes(path, attributes);
  }

  // The change's file is still as the change left it.
  bool AsLeft(const JournalRecord& r, const Now& now) const {
    // With no follow-up record, the state the change left is unknown, so the file counts as
    // changed since.
    auto it = after_.find(std::to_string(r.seq));
    if (it == after_.end()) return false;
    const JournalRecord& a = *it->second;
    // A follow-up with exists=0 says the change left no file; otherwise the file must be there,
    // not a folder, and match the follow-up's digest.
    if (a.Get("exists") == "0") return !now.exists;
    return now.exists && !(now.attributes & kFileAttributeDirectory) && Sha256Hex(now.bytes) == a.Get("sha256");
  }

  void RestoreDeletedFile(const JournalRecord& r, RestoreItem* item, bool pending) {
    const std::string path = r.Get("path");
    const std::string& saved = data_[r.Get("data")];
    Now now;
    if (WinError e = Look(path, &now)) return Failed(item, "the file cannot be read", e);
    // Any file now at the path is kept, even one with other bytes.
    if (now.exists) {
      // For a deletion pending the restart, the saved bytes still at the path mean the file has
      // not gone yet.
      if (pending && now.bytes == saved) {
        return Set(item, RestoreOutcome::kCouldNot,
                   "its deletion waits for the restart and the platform has no call to take it back; "
                   "restore again after the restart");
      }
      return Set(item, RestoreOutcome::kAlreadyThere, "a file of that name is there");
    }
    // ParseHex32 yields a value here because Check refused records whose attributes field does not
    // read.
    if (WinError e = PutFile(path, saved, *ParseHex32(r.Get("attributes")), now)) {
      return Failed(item, "the file cannot be written", e);
    }
    Set(item, RestoreOutcome::kRestored);
  }

  void RestoreMovedFile(const JournalRecord& r, RestoreItem* item) {
    const std::string& moved = data_[r.Get("data")];
    const std::string target = r.Get("target");
    Now atTarget;
    // The target is looked at before the source is put back, and only a restored source goes on to
    // the target.
    if (WinError e = Look(target, &atTarget)) return Failed(item, "the target cannot be read", e);
    RestoreDeletedFile(r, item, r.Get("at-restart") == "1");
    // The target is touched only while it holds exactly the moved bytes.
    if (item->outcome != RestoreOutcome::kRestored || !atTarget.exists || atTarget.bytes != moved) return;
    // The moved bytes at the target go, or give way to what was there.
    WinError e = kErrSuccess;
    // A target that existed but whose bytes were not saved takes neither branch, so the copy
    // stays.
    if (r.Get("target-existed") == "1" && r.Has("target-data")) {
      e = PutFile(target, data_[r.Get("target-data")], *ParseHex32(r.Get("target-attributes")), atTarget);
    } else if (r.Get("target-existed") == "0") {
      // Read-only is cleared so that the delete can go through.
      if (atTarget.attributes & kFileAttributeReadOnly) m_.files.SetFileAttributes(target, kFileAttributeNormal);
      e = m_.files.DeleteFile(target);
    }
    if (e != kErrSuccess) Failed(item, "the file is back, but its copy at " + target + " cannot be taken away", e);
  }

  // A file the change wrote: its previous bytes back when nothing changed
  // it since; `changedSince` decides otherwise.
  template <typename ChangedSince>
  void RestoreWrittenFile(const JournalRecord& r, RestoreItem* item, ChangedSince&& changedSince) {
    const std::string path = r.Get("path");
    Now now;
    if (WinError e = Look(path, &now)) return Failed(item, "the file cannot be read", e);
    const bool existed = r.Get("existed") == "1";
    // A file that existed but whose bytes were not saved cannot be put back.
    if (existed && !r.Has("data")) return Set(item, RestoreOutcome::kAlreadyThere, "nothing was saved of it");
    const std::string* previous = existed ? &data_[r.Get("data")] : nullptr;
    if (!existed && !now.exists) return Set(item, RestoreOutcome::kAlreadyThere, "there is no file, as before");
    if (existed && now.exists && now.bytes == *previous) return Set(item, RestoreOutcome::kAlreadyThere, "the file is as saved");
    // A file that existed and is gone now is written back without the AsLeft test, since nothing
    // there would be overwritten.
    if (existed && !now.exists) {
      if (WinError e = PutFile(path, *previous, *ParseHex32(r.Get("attributes")), now)) {
        return Failed(item, "the file cannot be written", e);
      }
      return Set(item, RestoreOutcome::kRestored);
    }
    // changedSince receives the current state and sets the item's outcome itself.
    if (!AsLeft(r, now)) return changedSince(now);
    if (!existed) {
      if (now.attributes & kFileAttributeReadOnly) m_.files.SetFileAttributes(path, kFileAttributeNormal);
      if (WinError e = m_.files.DeleteFile(path)) return Failed(item, "the file cannot be deleted", e);
      return Set(item, RestoreOutcome::kRestored);
    }
    if (WinError e = PutFile(path, *previous, *ParseHex32(r.Get("attributes")), now)) {
      return Failed(item, "the file cannot be written", e);
    }
    Set(item, RestoreOutcome::kRestored);
  }

  // A line the INI step cut goes back into its section of a file that
  // changed since: after the section's name, unless the section has that
  // key again.
  void PutBackLine(const JournalRecord& r, const Now& now, RestoreItem* item) {
    // Without the cut line saved, a changed file is left as it is.
    if (!r.Has("span-data")) return Set(item, RestoreOutcome::kAlreadyThere, "the file changed since");
    const std::string& previous = data_[r.Get("data")];
    const std::string& line = data_[r.Get("span-data")];
    // std::stoull cannot throw here, since Check accepted only one to 18 digits.
    const size_t offset = std::stoull(r.Get("span-offset"));
    if (offset > previous.size()) return Set(item, RestoreOutcome::kCouldNot, "the journal's offset lies past the file");
    // The section the line stood in: the last "[...]" line before it.
    std::string section;
    // Scans whole lines up to the offset and keeps the name inside the last one that, after
    // blanks, starts with '[' and holds a ']'; previous "[a]\r\nx=1\r\n" with offset 5 gives
    // section "a".
    for (size_t at = 0; at < offset;) {
      size_t end = previous.find('\n', at);
      if (end == std::string::npos || end >= offset) end = offset;
      std::string_view text(previous.data() + at, end - at);
      while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
      if (!text.empty() && text.front() == '[' && text.find(']') != std::string_view::npos) {
        section = std::string(text.substr(1, text.find(']') - 1));
      }
      at = end + 1;
    }
    // The key is the saved line's text before its first '=', or the whole line when it has none.
    const std::string key = line.substr(0, line.find('='));
    const std::string& current = now.bytes;
    size_t insertAt = std::string::npos;
    bool inSection = false;
    // insertAt becomes the start of the line after the first header matching the section
    // case-insensitively; every matching section is searched for a key of the same name, compared
    // case-insensitively after trimming blanks.
    for (size_t at = 0; at < current.size();) {
      size_t end = current.find('\n', at);
      const size_t next = end == std::string::npos ? current.size() : end + 1;
      std::string_view text(current.data() + at, next - at);
      while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
      if (!text.empty() && text.front() == '[') {
        const size_t close = text.find(']');
        inSection = close != std::string_view::npos && EqualsNoCase(text.substr(1, close - 1), section);
        if (inSection && insertAt == std::string::npos) insertAt = next;
      } else if (inSection) {
        std::string_view name = text.substr(0, text.find('='));
        while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
        std::string_view wanted(key);
        while (!wanted.empty() && (wanted.back() == ' ' || wanted.back() == '\t')) wanted.remove_suffix(1);
        while (!wanted.empty() && (wanted.front() == ' ' || wanted.front() == '\t')) wanted.remove_prefix(1);
        if (text.find('=') != std::string_view::npos && EqualsNoCase(name, wanted)) {
          return Set(item, RestoreOutcome::kAlreadyThere, "the section has that key again");
        }
      }
      at = next;
    }
    // A line that stood before any header has an empty section and is not put back.
    if (section.empty() || insertAt == std::string::npos) {
      return Set(item, RestoreOutcome::kCouldNot, "the file changed since and has no section [" + section + "] now");
    }
    std::string rewritten = current;
    std::string text = line;
    if (text.empty() || text.back() != '\n') text += "\r\n";
    // Example: a file ending in "[a]" with no break gives insertAt 3, and the line "x=1" becomes
    // "\r\nx=1\r\n" so it lands on a line of its own.
    if (insertAt > 0 && rewritten[insertAt - 1] != '\n') text = "\r\n" + text;
    rewritten.insert(insertAt, text);
    if (WinError e = m_.files.RewriteFile(r.Get("path"), kFileShareRead, rewritten)) {
      return Failed(item, "the file cannot be written", e);
    }
    Set(item, RestoreOutcome::kRestored, "put back into its section: the file had changed since");
  }

  // An INI entry the profile wrote, when its file changed since: the entry
  // alone, by the profile's own calls.
  void RestoreEntry(const JournalRecord& r, RestoreItem* item) {
    // Without a key field the record wrote a whole section, which this step does not put back
    // entry by entry.
    if (!r.Has("key")) return Set(item, RestoreOutcome::kCouldNot, "the file changed since, and a whole section cannot be put back alone");
    const bool winIni = r.Get("how") == "win.ini";
    const std::string section = r.Get("section"), key = r.Get("key"), file = r.Get("path");
    std::vector<char> buffer(65536);
    const uint32_t size = static_cast<uint32_t>(buffer.size());
    auto read = [&](const char* k) {
      const uint32_t n = winIni ? m_.profile.GetProfileString(section.c_str(), k, "", buffer.data(), size)
                                : m_.profile.GetPrivateProfileString(section.c_str(), k, "", buffer.data(), size, file.c_str());
      // n is the count of characters the call reports, cut to the buffer's size.
      return std::string(buffer.data(), std::min<size_t>(n, buffer.size()));
    };
    bool present = false;
    // A null key name asks for every key name of the section, NUL-separated, which the loop walks
    // to see case-insensitively whether the key is there.
    const std::string keys = read(nullptr);
    for (size_t at = 0; at < keys.size();) {
      const std::string name(keys.c_str() + at);
      present = present || EqualsNoCase(name, key);
      at += name.size() + 1;
    }
    const std::string current = present ? read(key.c_str()) : std::string();
    // isWritten: the entry still holds exactly the value the change wrote.
    const bool isWritten = present && r.Has("value") && current == r.Get("value");
    const bool hadValue = r.Get("previous") == "value";
    if (!present && !hadValue) return Set(item, RestoreOutcome::kAlreadyThere, "there is no such entry, as before");
    if (present && !isWritten) return Set(item, RestoreOutcome::kAlreadyThere, "the entry has a value again");
    const std::string previous = r.Get("previous-value");
    // With no previous value recorded, null is passed, as the Windows profile calls take for
    // removing an entry.
    const char* value = hadValue ? previous.c_str() : nullptr;
    const WinError e = winIni ? m_.profile.WriteProfileString(section.c_str(), key.c_str(), value)
                              : m_.profile.WritePrivateProfileString(section.c_str(), key.c_str(), value, file.c_str());
    if (e != kErrSuccess) return Failed(item, "the entry cannot be written", e);
    Set(item, RestoreOutcome::kRestored, "the entry alone: the file had changed since");
  }

  void Restore(const JournalRecord& r, RestoreItem* item) {
    // A not-saved change cannot be undone; its reason field is passed on, empty when absent.
    if (r.state == state::kNotSaved) return Set(item, RestoreOutcome::kCouldNot, r.Get("reason"));
    if (r.state == state::kBackupFailed) {
      // The change was never made, so nothing needs undoing.
      return Set(item, RestoreOutcome::kAlreadyThere, "not changed: its backup could not be written");
    }
    const std::string& k = r.kind;
    if (k == kind::kRegDeleteKey) return RestoreDeletedKey(r, item);
    if (k == kind::kRegDeleteValue || k == kind::kRegSetValue) return RestoreValue(r, item);
    if (k == kind::kRegCreateKey) return RestoreCreatedKey(r, item);
    if (k == kind::kFileDelete) return RestoreDeletedFile(r, item, false);
    if (k == kind::kFilePendingDelete) return RestoreDeletedFile(r, item, true);
    if (k == kind::kFileMove) return RestoreMovedFile(r, item);
    if (k == kind::kFileWrite) {
      return RestoreWrittenFile(r, item, [&](const Now& now) {
        // A file rewritten to cut an INI line can take that line back by itself; other written
        // files changed since are left.
        if (r.Get("how") == "rewrite" && now.exists) return PutBackLine(r, now, item);
        Set(item, RestoreOutcome::kAlreadyThere, "the file changed since");
      });
    }
    if (k == kind::kIniWrite) return RestoreWrittenFile(r, item, [&](const Now&) { RestoreEntry(r, item); });
    const std::string path = r.Get("path");
    Now now;
    // Bytes are read only for a created file, which is deleted only while still empty.
    if (WinError e = Look(path, &now, k == kind::kFileCreate)) return Failed(item, "it cannot be read", e);
    if (k == kind::kFileAttributes) {
      if (!now.exists) return Set(item, RestoreOutcome::kCouldNot, "the file is not there");
      // Attributes are put back only while they are still the ones the change set.
      if (now.attributes == *ParseHex32(r.Get("previous"))) return Set(item, RestoreOutcome::kAlreadyThere, "as saved");
      if (now.attributes != *ParseHex32(r.Get("attributes"))) {
        return Set(item, RestoreOutcome::kAlreadyThere, "its attributes changed since");
      }
      if (WinError e = m_.files.SetFileAttributes(path, *ParseHex32(r.Get("previous")))) {
        return Failed(item, "the attributes cannot be set", e);
      }
      return Set(item, RestoreOutcome::kRestored);
    }
    if (k == kind::kFolderRemove) {
      if (now.exists) return Set(item, RestoreOutcome::kAlreadyThere, "the folder is there");
      if (WinError e = m_.files.CreateDirectory(path)) return Failed(item, "the folder cannot be made", e);
      uint32_t made = 0;
      const uint32_t wanted = *ParseHex32(r.Get("attributes"));
      // The new folder's attributes are set only when they differ from the saved ones; a failing
      // read of them skips the set.
      if (m_.files.GetFileAttributes(path, &made) == kErrSuccess && made != wanted) {
        if (WinError e = m_.files.SetFileAttributes(path, wanted)) return Failed(item, "the folder's attributes cannot be set", e);
      }
      return Set(item, RestoreOutcome::kRestored);
    }
    if (k == kind::kFolderCreate) {
      if (!now.exists) return Set(item, RestoreOutcome::kAlreadyThere, "there is no folder, as before");
      const WinError e = m_.files.RemoveDirectory(path);
      // A folder that holds anything now is not removed; the error is kept in the item.
      if (e == kErrDirNotEmpty) return Set(item, RestoreOutcome::kCouldNot, "the folder holds files now", e);
      if (e != kErrSuccess) return Failed(item, "the folder cannot be removed", e);
      return Set(item, RestoreOutcome::kRestored);
    }
    if (k == kind::kFileCreate) {
      if (!now.exists) return Set(item, RestoreOutcome::kAlreadyThere, "there is no file, as before");
      if (!now.bytes.empty()) return Set(item, RestoreOutcome::kAlreadyThere, "the file holds data now");
      if (WinError e = m_.files.DeleteFile(path)) return Failed(item, "the file cannot be deleted", e);
      return Set(item, RestoreOutcome::kRestored);
    }
    Set(item, RestoreOutcome::kCouldNot, "a kind this program does not know");
  }

  Machine& m_;
  std::string folder_;
  std::vector<JournalRecord> records_;
  // data_ holds saved file bytes by file name, after_ follow-up records by the seq text they name,
  // and regs_ each parsed registry file by its record's seq.
  std::map<std::string, std::string> data_;
  std::map<std::string, const JournalRecord*> after_;
  std::map<uint64_t, RegKey> regs_;
};

}  // namespace

const char* OutcomeText(RestoreOutcome outcome) {
  switch (outcome) {
    case RestoreOutcome::kRestored: return "restored";
    case RestoreOutcome::kAlreadyThere: return "already there";
    case RestoreOutcome::kCouldNot: return "could not";
  }
  // Returned for a value outside the three enumerators.
  return "could not";
}

RestoreResult RestoreBackupSet(Machine& machine, const std::string& folder) {
  // Each call builds a fresh Restorer, so no state carries over from one restore to the next.
  return Restorer(machine, folder).Run();
}

}  // namespace prunex::backup
