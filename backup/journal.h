// The journal of a backup set: one record per change, in change order, as
// lines of text (see docs/backup.md for the format). Each line carries a
// SHA-256 chained over the lines before it, so that a line changed, put in
// or taken out anywhere but at the end breaks the chain; a journal cut
// short by a run that stopped is still whole up to its last line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace prunex::backup {

inline constexpr char kJournalName[] = "journal.txt";
inline constexpr char kJournalVersionLine[] = "prunex backup set\t1";

// What a record's change was. The text is the journal's own word for it.
namespace kind {
inline constexpr char kRegDeleteKey[] = "registry key deleted";
inline constexpr char kRegDeleteValue[] = "registry value deleted";
inline constexpr char kRegSetValue[] = "registry value set";
inline constexpr char kRegCreateKey[] = "registry key created";
inline constexpr char kFileDelete[] = "file deleted";
inline constexpr char kFilePendingDelete[] = "file deleted at the restart";
inline constexpr char kFileMove[] = "file moved";
inline constexpr char kFileWrite[] = "file written";
inline constexpr char kFileCreate[] = "file created";
inline constexpr char kFileAttributes[] = "file attributes set";
inline constexpr char kFolderRemove[] = "folder removed";
inline constexpr char kFolderCreate[] = "folder created";
inline constexpr char kIniWrite[] = "INI entry written";
// The file a change left, for a restore that puts back only what nothing
// changed since: names the record it follows up.
inline constexpr char kAfter[] = "after";
}  // namespace kind

namespace state {
inline constexpr char kSaved[] = "saved";
// Changed without a backup: this kind of item cannot be saved yet.
inline constexpr char kNotSaved[] = "not saved";
// Its backup could not be written, so the change was not made.
inline constexpr char kBackupFailed[] = "backup failed";
}  // namespace state

struct JournalRecord {
  uint64_t seq = 0;
  std::string kind;
  std::string state;
  std::vector<std::pair<std::string, std::string>> fields;

  // The field's value, or empty.
  std::string Get(std::string_view name) const;
  bool Has(std::string_view name) const;
  JournalRecord& Set(std::string name, std::string value);
};

// Tabs, line breaks and backslashes in a field as \t, \n, \r and \\.
std::string EscapeField(std::string_view text);
// Null when the text holds a backslash that starts no known escape.
std::optional<std::string> UnescapeField(std::string_view text);

// Writes lines in order, carrying the chain.
class JournalWriter {
 public:
  // The first line's text, with its line break.
  std::string Start();
  // The record's line, with its line break.
  std::string Line(const JournalRecord& record);

 private:
  std::string chain_;
};

// The records of a journal's text, or what is wrong with it (the line's
// number and the fault).
std::optional<std::string> ParseJournal(std::string_view text, std::vector<JournalRecord>* records);

}  // namespace prunex::backup
