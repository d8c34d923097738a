// A set that is not as the backup wrote it is refused whole, and the
// machine is not touched: a saved file changed or missing, a journal line
// changed, put in or taken out, a record that names a file outside the set.
#include <gtest/gtest.h>

#include <functional>

#include "backup/sha256.h"
#include "tests/backup/backup_run.h"

namespace prunex::backup_tests {
namespace {

struct Tampering {
  const char* name;
  std::function<void(sim::SimMachine&, const std::vector<backup::JournalRecord>&)> change;
  const char* refusal;  // part of the reason given
};

std::string SetFile(const std::string& name) { return std::string(kSetFolder) + "\\" + name; }

// The journal's lines, to be edited and written back.
std::vector<std::string> JournalLines(sim::SimMachine& sim) {
  std::vector<std::string> lines;
  const std::string text = sim.files.Contents(SetFile("journal.txt"));
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}
void WriteJournal(sim::SimMachine& sim, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  sim.files.AddFile(SetFile("journal.txt"), text);
}
const backup::JournalRecord& FirstWith(const std::vector<backup::JournalRecord>& journal, const char* field) {
  for (const backup::JournalRecord& r : journal) {
    if (r.Has(field)) return r;
  }
  throw std::logic_error("no record has the field");
}

// The journal written again, chain and all, with one record edited: what
// someone who knows the format could do. The record's own content must
// still be refused.
void Rewrite(sim::SimMachine& sim, const std::function<void(backup::JournalRecord&)>& edit) {
  std::vector<backup::JournalRecord> records;
  ASSERT_FALSE(backup::ParseJournal(sim.files.Contents(SetFile("journal.txt")), &records));
  for (backup::JournalRecord& r : records) {
    if (r.Has("data")) {
      edit(r);
      break;
    }
  }
  backup::JournalWriter writer;
  std::string text = writer.Start();
  for (const backup::JournalRecord& r : records) text += writer.Line(r);
  sim.files.AddFile(SetFile("journal.txt"), text);
}

const Tampering kTamperings[] = {
    {"DataOutsideTheSet",
     [](sim::SimMachine& sim, const auto&) {
       sim.files.AddFile("C:\\ProgramData\\Prunex\\planted.bin", "MZ planted");
       Rewrite(sim, [](backup::JournalRecord& r) {
         r.Set("data", "..\\planted.bin").Set("sha256", backup::Sha256Hex("MZ planted"));
       });
     },
     "a saved file outside the set"},
    {"NumberThatDoesNotRead",
     [](sim::SimMachine& sim, const auto&) { Rewrite(sim, [](backup::JournalRecord& r) { r.Set("attributes", "0x0000002G"); }); },
     "a bad attributes field"},
    {"RecordLacksAField",
     [](sim::SimMachine& sim, const auto&) {
       Rewrite(sim, [](backup::JournalRecord& r) {
         std::erase_if(r.fields, [](const auto& f) { return f.first == "path" || f.first == "key"; });
       });
     },
     "field"},
    {"SavedFileChanged",
     [](sim::SimMachine& sim, const auto& journal) {
       const std::string name = FirstWith(journal, "data").Get("data");
       sim.files.AddFile(SetFile(name), sim.files.Contents(SetFile(name)) + "planted");
     },
     "does not match its digest"},
    {"SavedFileMissing",
     [](sim::SimMachine& sim, const auto& journal) { sim.files.Remove(SetFile(FirstWith(journal, "data").Get("data"))); },
     "a saved file is missing"},
    {"JournalLineChanged",
     [](sim::SimMachine& sim, const auto&) {
       auto lines = JournalLines(sim);
       const size_t at = lines[3].find("item=");
       lines[3].insert(at + 5, "C:\\elsewhere");
       WriteJournal(sim, lines);
     },
     "line 4: changed"},
    {"JournalLineRemoved",
     [](sim::SimMachine& sim, const auto&) {
       auto lines = JournalLines(sim);
       lines.erase(lines.begin() + 2);
       WriteJournal(sim, lines);
     },
     "line 3: changed"},
    {"DigestChangedWithItsFile",
     // The file and its digest both changed: the line's chain no longer holds.
     [](sim::SimMachine& sim, const auto& journal) {
       const backup::JournalRecord& r = FirstWith(journal, "data");
       const std::string old = sim.files.Contents(SetFile(r.Get("data")));
       sim.files.AddFile(SetFile(r.Get("data")), old + "planted");
       auto lines = JournalLines(sim);
       for (std::string& line : lines) {
         const size_t at = line.find(r.Get("sha256"));
         if (at != std::string::npos) line.replace(at, 64, backup::Sha256Hex(old + "planted"));
       }
       WriteJournal(sim, lines);
     },
     "changed: its chain"},
    {"JournalMissing", [](sim::SimMachine& sim, const auto&) { sim.files.Remove(SetFile("journal.txt")); },
     "the journal cannot be read"},
    {"OtherVersion",
     [](sim::SimMachine& sim, const auto&) {
       auto lines = JournalLines(sim);
       lines[0] = "prunex backup set\t2";
       WriteJournal(sim, lines);
     },
     "line 1: not a journal"},
};

class TamperedSet : public ::testing::TestWithParam<Tampering> {};

TEST_P(TamperedSet, IsRefusedAndNothingChanges) {
  removal_tests::SequenceRun run(removal_tests::kWin7);
  removal_tests::LoadFamilyMachine(run.sim);
  removal_tests::PrepareDatabase(static_cast<sim::SimMachine&>(run.sim).machine(), run.database);
  backup::BackupMachine saving(run.sim.machine(), kSetFolder);
  ASSERT_TRUE(RunRemovalToEnd(saving.machine(), run.database, {run.page, run.parent}).finished);
  GetParam().change(run.sim, saving.journal());
  const std::string tampered = run.sim.Dump();
  const backup::RestoreResult result = backup::RestoreBackupSet(static_cast<sim::SimMachine&>(run.sim).machine(), kSetFolder);
  EXPECT_TRUE(result.refused);
  EXPECT_NE(result.refusal.find(GetParam().refusal), std::string::npos) << result.refusal;
  EXPECT_TRUE(result.items.empty());
  EXPECT_EQ(run.sim.Dump(), tampered);
}

INSTANTIATE_TEST_SUITE_P(Sets, TamperedSet, ::testing::ValuesIn(kTamperings),
                         [](const ::testing::TestParamInfo<Tampering>& info) { return std::string(info.param.name); });

// What a journal may not hold, record by record: a path out of the set, a
// record without what its kind needs, a number out of order, an escape
// that is none.
TEST(JournalParse, RefusesMalformedRecords) {
  struct Case {
    const char* name;
    std::vector<backup::JournalRecord> records;
    std::string raw;  // a line written as is, chained, instead of records
    const char* error;
  };
  auto record = [](uint64_t seq, const char* kind, std::vector<std::pair<std::string, std::string>> fields) {
    backup::JournalRecord r;
    r.seq = seq;
    r.kind = kind;
    r.state = backup::state::kSaved;
    r.fields = std::move(fields);
    return r;
  };
  const Case cases[] = {
      {"out of order", {record(2, backup::kind::kFolderCreate, {{"path", "C:\\a"}}), record(1, backup::kind::kFolderCreate, {{"path", "C:\\b"}})}, "", "out of order"},
      {"bad escape", {}, "1\tfolder created\tsaved\tpath=C:\\q", "a bad escape"},
      {"no name", {}, "1\tfolder created\tsaved\t=x", "without a name"},
      {"too few fields", {}, "1\tfolder created", "fewer than three"},
      {"no number", {}, "x\tfolder created\tsaved", "no record number"},
  };
  for (const Case& c : cases) {
    backup::JournalWriter writer;
    std::string text = writer.Start();
    for (const auto& r : c.records) text += writer.Line(r);
    if (!c.raw.empty()) {
      // Chained as the writer would, so that only the fault itself is wrong.
      const std::string chain = backup::Sha256Hex(backup::Sha256Hex(backup::kJournalVersionLine) + c.raw);
      text += c.raw + "\tchain=" + chain + "\n";
    }
    std::vector<backup::JournalRecord> parsed;
    const auto error = backup::ParseJournal(text, &parsed);
    ASSERT_TRUE(error) << c.name;
    EXPECT_NE(error->find(c.error), std::string::npos) << c.name << ": " << *error;
  }
  // A record's fields come back as written, tabs and line breaks included.
  backup::JournalWriter writer;
  std::string text = writer.Start();
  const backup::JournalRecord odd = record(7, backup::kind::kIniWrite, {{"value", "a\tb\\c\r\nd"}, {"path", "C:\\x.ini"}});
  text += writer.Line(odd);
  std::vector<backup::JournalRecord> parsed;
  ASSERT_FALSE(backup::ParseJournal(text, &parsed));
  ASSERT_EQ(parsed.size(), 1u);
  EXPECT_EQ(parsed[0].Get("value"), "a\tb\\c\r\nd");
  EXPECT_EQ(parsed[0].seq, 7u);
}

}  // namespace
}  // namespace prunex::backup_tests
