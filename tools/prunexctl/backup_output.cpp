/*
 * Renders a backup set and a restore's result as text or JSON for prunexctl. DumpDifferences
 * compares the machine dumps taken before and after as multisets of lines. SortDifferences then
 * drops lines of the set's own folder and files each remaining difference under "not saved" or
 * "others", using the journal's not-saved records. The print and JSON functions turn machine text
 * from the ANSI code page into UTF-8 before output; the JSON forms also pass it through ValidUtf8.
 */
#include "tools/prunexctl/backup_output.h"

#include <map>
#include <nlohmann/json.hpp>

#include "removal/run_report.h"
#include "text/text.h"

namespace prunex::tools {
namespace {

using Json = nlohmann::ordered_json;

// Splits on '\n' only. A final newline adds no empty line, but "a\n\nb" gives "a", "", "b", and
// empty text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// The name a not-saved record gives its item, without the environment:
// "VtrProc (Windows NT x86)" is VtrProc.
std::string ItemName(const backup::JournalRecord& r) {
  std::string item = r.Get("item");
  // The suffix is cut at the last " (", so "A (b) (c)" becomes "A (b)". A name not ending in ')'
  // is kept whole.
  if (!item.empty() && item.back() == ')') {
    const size_t open = item.rfind(" (");
    if (open != std::string::npos) item.resize(open);
  }
  return item;
}

Json RecordJson(const backup::JournalRecord& r, const TextEncoding& encoding) {
  Json record;
  record["seq"] = r.seq;
  record["change"] = r.kind;
  record["state"] = r.state;
  Json fields = Json::object();
  // Every field value goes through the code page and ValidUtf8. The ordered JSON keeps the
  // record's own field order.
  for (const auto& [name, value] : r.fields) fields[name] = ValidUtf8(encoding.AnsiToUtf8(value));
  record["fields"] = fields;
  return record;
}

}  // namespace

// Removed lines come first, then added lines. For example, before "a a b" and after "a c" give "-
// a", "- b", "+ c". Each pass uses its own counts, so a repeated line is reported once per surplus
// copy.
std::vector<std::string> DumpDifferences(const std::string& before, const std::string& after) {
  std::map<std::string, int> count;
  for (const std::string& line : Lines(after)) ++count[line];
  std::vector<std::string> gone;
  for (const std::string& line : Lines(before)) {
    if (count[line] > 0) {
      --count[line];
    } else {
      gone.push_back("- " + line);
    }
  }
  std::map<std::string, int> left;
  for (const std::string& line : Lines(before)) ++left[line];
  std::vector<std::string> out = gone;
  for (const std::string& line : Lines(after)) {
    if (left[line] > 0) {
      --left[line];
    } else {
      out.push_back("+ " + line);
    }
  }
  return out;
}

RestoreDifferences SortDifferences(const std::vector<std::string>& differences, const std::string& before,
                                   const std::vector<backup::JournalRecord>& journal) {
  RestoreDifferences sorted;
  // An indented line is mapped to the nearest unindented line above it. emplace keeps the first
  // owner when the same indented text appears under several lines. Indented lines before any
  // unindented line get an empty owner.
  std::map<std::string, std::string> owner;  // indented line: the line above it
  std::string above;
  for (const std::string& line : Lines(before)) {
    if (line.rfind("  ", 0) == 0) {
      owner.emplace(line, above);
    } else {
      above = line;
    }
  }
  const std::string ownFolder = FoldedKey(std::string("file ") + kSimulatedSetFolder);
  for (const std::string& d : differences) {
    const auto it = owner.find(d.substr(2));
    // substr(2) drops the "- " or "+ " marker. A data line is prefixed with its owner's line, so
    // an item name in the owner can still match it.
    const std::string line = FoldedKey(it == owner.end() ? d.substr(2) : it->second + " " + d.substr(2));
    // This skips lines inside the set's own folder. It also skips added file lines that the
    // folder's line begins with, such as the parent folders made to hold it.
    if (line.rfind(ownFolder, 0) == 0 || (d.rfind("+ file ", 0) == 0 && ownFolder.rfind(line, 0) == 0)) continue;
    bool notSaved = false;
    // Every not-saved record is tried. A record whose item name is empty is skipped, because an
    // empty name would be found in every line.
    for (const backup::JournalRecord& r : journal) {
      if (r.state != backup::state::kNotSaved) continue;
      const std::string name = FoldedKey(ItemName(r));
      notSaved = notSaved || (!name.empty() && line.find(name) != std::string::npos);
    }
    (notSaved ? sorted.ofNotSaved : sorted.others).push_back(d);
  }
  return sorted;
}

std::string BackupJson(const backup::BackupMachine& set, const TextEncoding& encoding) {
  Json json;
  json["folder"] = set.folder();
  json["journal"] = Json::array();
  for (const backup::JournalRecord& r : set.journal()) json["journal"].push_back(RecordJson(r, encoding));
  json["notChanged"] = Json::array();
  for (const backup::BackupFailure& f : set.failures()) {
    json["notChanged"].push_back({{"change", f.kind},
                                  {"item", ValidUtf8(encoding.AnsiToUtf8(f.item))},
                                  {"why", "its backup could not be written: " + f.reason},
                                  {"error", f.error}});
  }
  // Both JSON forms are indented by two spaces and keep keys in insertion order.
  return json.dump(2);
}

std::string RestoreJson(const backup::RestoreResult& result, const RestoreDifferences& differences,
                        const TextEncoding& encoding) {
  Json json;
  json["refused"] = result.refused;
  // The refusal text appears only when the restore was refused; the items array is written either
  // way.
  if (result.refused) json["refusal"] = ValidUtf8(encoding.AnsiToUtf8(result.refusal));
  json["items"] = Json::array();
  for (const backup::RestoreItem& i : result.items) {
    json["items"].push_back({{"seq", i.seq},
                             {"change", i.kind},
                             {"item", ValidUtf8(encoding.AnsiToUtf8(i.item))},
                             {"outcome", backup::OutcomeText(i.outcome)},
                             {"why", ValidUtf8(encoding.AnsiToUtf8(i.why))}});
  }
  Json differs;
  differs["ofItemsNotSaved"] = Json::array();
  for (const std::string& d : differences.ofNotSaved) differs["ofItemsNotSaved"].push_back(ValidUtf8(encoding.AnsiToUtf8(d)));
  differs["others"] = Json::array();
  for (const std::string& d : differences.others) differs["others"].push_back(ValidUtf8(encoding.AnsiToUtf8(d)));
  json["differsFromBefore"] = differs;
  return json.dump(2);
}

void PrintBackup(const backup::BackupMachine& set, const TextEncoding& encoding, std::ostream& out) {
  out << "Backup set " << set.folder() << ", in change order:\n";
  if (set.journal().empty()) out << "  nothing changed\n";
  for (const backup::JournalRecord& r : set.journal()) {
    // kAfter records are left out. A journal holding only those prints the header and no lines,
    // since "nothing changed" appears only for an empty journal.
    if (r.kind == backup::kind::kAfter) continue;
    out << "  " << r.seq << " " << r.kind << ", " << r.state << ": " << encoding.AnsiToUtf8(r.Get("item"));
    if (r.Has("data")) out << " (" << r.Get("data") << ")";
    out << "\n";
  }
  for (const backup::BackupFailure& f : set.failures()) {
    out << "  not removed: " << encoding.AnsiToUtf8(f.item) << ": its backup could not be written (" << f.reason
        << ", error " << f.error << ")\n";
  }
}

void PrintRestore(const backup::RestoreResult& result, const RestoreDifferences& differences,
                  const TextEncoding& encoding, std::ostream& out) {
  // A refused restore prints only its reason, with no items and no differences.
  if (result.refused) {
    out << "Restore refused: " << encoding.AnsiToUtf8(result.refusal) << "\n";
    return;
  }
  out << "Restore, in reverse change order:\n";
  for (const backup::RestoreItem& i : result.items) {
    out << "  " << backup::OutcomeText(i.outcome) << ": " << i.kind << ": " << encoding.AnsiToUtf8(i.item);
    if (!i.why.empty()) out << " (" << encoding.AnsiToUtf8(i.why) << ")";
    out << "\n";
  }
  out << "Differs from the machine before, of items that could not be saved:\n";
  if (differences.ofNotSaved.empty()) out << "  nothing\n";
  for (const std::string& d : differences.ofNotSaved) out << "  " << encoding.AnsiToUtf8(d) << "\n";
  out << "Differs from the machine before, otherwise (the set's own folder left out):\n";
  if (differences.others.empty()) out << "  nothing\n";
  for (const std::string& d : differences.others) out << "  " << encoding.AnsiToUtf8(d) << "\n";
}

}  // namespace prunex::tools
