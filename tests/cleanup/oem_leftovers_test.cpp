// The OEM paths the installer registered, and the OEM INF files that carry
// the scripts' text on the scripts' line. The INF cases compare the whole
// machine before and after: only the matching files and their companions
// go, every other vendor's INF files stay.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "cleanup/oem_leftovers.h"
#include "tests/support/fault_loop.h"
#include "tests/support/instrumented_sim.h"

namespace prunex {
namespace {

using namespace platform;
using platform::instrumented::FaultMode;
using platform::instrumented::Operation;
using platform::sim::SimMachine;
using testing::InstrumentedSim;

// The simulated registry is addressed by full path, so the hive prefix is joined to kOemPathsKey
// here and every value below is written under this one key.
const std::string kKey = std::string("HKLM\\") + kOemPathsKey;
// The trailing backslash lets a bare file name be appended directly, as in kInf + "oem1.inf".
const std::string kInf = "C:\\windows\\INF\\";

// This turns the list into plain strings so EXPECT_EQ can compare it with a vector literal and
// print both sides when it fails.
std::vector<std::string> Texts(const EntryList& list) {
  std::vector<std::string> out;
  for (const FixedText& t : list) out.push_back(t.str());
  return out;
}

TEST(OemPaths, ValuesAreAppendedThenAdjacentDuplicatesDroppedAndSorted) {
  // Each case gets an empty machine. arrange may be null, meaning the key is absent. planBefore is
  // appended to the plan before the read. expected is the whole list afterwards, in order.
  struct Case {
    const char* name;
    std::function<void(InstrumentedSim&)> arrange;
    std::vector<const char*> planBefore;
    std::vector<std::string> expected;
  } cases[] = {
      {"no key: the list is only sorted", nullptr, {"C:\\B\\", "C:\\A\\"}, {"C:\\A\\", "C:\\B\\"}},
      {"the same folder in two letter cases, next to each other, is kept once",
       [](InstrumentedSim& sim) {
         sim.registry.SetString(kKey, "Path1", "C:\\Vantoris\\7K\\");
         // This value comes right after Path1 and differs from it only in letter case, so the
         // duplicate check ignores case. The spelling kept is the first one, "C:\Vantoris\7K\".
         sim.registry.SetString(kKey, "Path2", "c:\\vantoris\\7k\\");
         sim.registry.SetString(kKey, "Path3", "C:\\Vantoris\\Common\\");
       },
       {}, {"C:\\Vantoris\\7K\\", "C:\\Vantoris\\Common\\"}},
      {"duplicates apart from each other survive the drop and meet in the sort",
       [](InstrumentedSim& sim) {
         sim.registry.SetString(kKey, "Path1", "C:\\A\\");
         sim.registry.SetString(kKey, "Path2", "C:\\B\\");
         // Path3 is not next to Path1, so the adjacent-duplicate drop keeps both. In the expected
         // order both "A" entries come before "C:\B\", although lowercase 'c' sorts after 'B'
         // bytewise, so the sort ignores case.
         sim.registry.SetString(kKey, "Path3", "c:\\a\\");
       },
       {}, {"C:\\A\\", "c:\\a\\", "C:\\B\\"}},
      {"entries already in the plan stay, the values follow them",
       [](InstrumentedSim& sim) { sim.registry.SetString(kKey, "Path1", "C:\\A\\"); }, {"D:\\Old\\"},
       {"C:\\A\\", "D:\\Old\\"}},
      {"empty data gives an empty entry; data longer than its 260 bytes is passed over",
       [](InstrumentedSim& sim) {
         sim.registry.SetString(kKey, "Empty", "");
         // Here the data is 3 + 300 + 1 = 304 characters, far past the 260-byte buffer, so the
         // value is skipped rather than cut short.
         sim.registry.SetString(kKey, "Long", "C:\\" + std::string(300, 'x') + "\\");
         // Here the data is 3 + 255 + 1 = 259 characters plus the terminator, exactly 260 bytes,
         // so this is the longest data that is still read. The empty value sorts first as "".
         sim.registry.SetString(kKey, "Longest fitting", "C:\\" + std::string(255, 'y') + "\\");
       },
       {}, {"", "C:\\" + std::string(255, 'y') + "\\"}},
      {"a value name longer than its 260 bytes is passed over",
       [](InstrumentedSim& sim) {
         // The 260-character name needs 261 bytes with its terminator, one more than the name
         // buffer. Only "Short" is read.
         sim.registry.SetString(kKey, std::string(260, 'n'), "C:\\Named\\");
         sim.registry.SetString(kKey, "Short", "C:\\Short\\");
       },
       {}, {"C:\\Short\\"}},
      {"a walk that cannot go on ends",
       [](InstrumentedSim& sim) {
         sim.registry.SetString(kKey, "Path1", "C:\\A\\");
         sim.registry.SetString(kKey, "Path2", "C:\\B\\");
         // The injected access-denied on value enumeration stops the walk. As the expected list
         // shows, only Path1 is appended, and the read ends without error.
         sim.instruments().Fail(Operation::kRegEnumValue, kErrAccessDenied, 2, 0);
       },
       {}, {"C:\\A\\"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh machine for each case keeps one case's values and injected faults out of the next.
    InstrumentedSim sim;
    if (c.arrange) c.arrange(sim);
    CProfileDatabase database;
    for (const char* p : c.planBefore) database.removalPlan.oemPaths.Append(p);
    // This snapshot proves ReadOemPaths only reads: the dump after the read must be identical.
    const std::string before = sim.Dump();
    ReadOemPaths(sim.machine(), database);
    EXPECT_EQ(Texts(database.removalPlan.oemPaths), c.expected);
    EXPECT_EQ(sim.Dump(), before) << "reading changes nothing";
    // Every key handle opened during the read must be closed again, including on the path where
    // enumeration fails.
    EXPECT_TRUE(sim.instruments().OpenHandles().empty());
  }
}

// The INF folder of every case: files of this vendor and of others.
void StageInfFolder(SimMachine& sim) {
  sim.files.AddFile(kInf + "oem1.inf", "[Version]\r\nCorvane PCL6\r\n");
  sim.files.AddFile(kInf + "oem1.PNF", "PNF");
  sim.files.AddFile(kInf + "oem2.inf", "[Version]\r\ncorvane PCL6\r\n");  // letter case differs
  sim.files.AddFile(kInf + "oem3.inf", "[Version]\r\n");                  // ends before line 2
  sim.files.AddFile(kInf + "oem4.inf", "[Version]\nCorvane\n",
                    kFileAttributeReadOnly | kFileAttributeHidden | kFileAttributeArchive);
  sim.files.AddFile(kInf + "oem5.inf", "[Version]\r\nCorvan\r\n");          // shorter than the text
  sim.files.AddFile(kInf + "oem6.inf", "[Version]\r\nOther Laser\r\n");     // another vendor
  sim.files.AddFile(kInf + "oem6.PNF", "PNF");
  sim.files.AddFile(kInf + "avela.inf", "[Version]\r\nCorvane\r\n");       // no OEM file
}

// This scans the dump one line at a time and keeps the lines that describe the given file. Each is
// prefixed "- ", the form DiffDumps gives a removed line, so they serve directly as expected
// removals.
std::vector<std::string> DumpLinesOf(const std::string& dump, const std::string& path) {
  std::vector<std::string> out;
  size_t pos = 0;
  while (pos < dump.size()) {
    size_t end = dump.find('\n', pos);
    // The last line may lack a newline. Taking the end of the dump keeps it and ends the loop.
    if (end == std::string::npos) end = dump.size();
    const std::string line = dump.substr(pos, end - pos);
    // rfind at position 0 is a starts-with test. The space after the path keeps "oem1.inf" from
    // also matching a longer name that begins with it.
    if (line.rfind("file " + path + " ", 0) == 0) out.push_back("- " + line);
    pos = end + 1;
  }
  return out;
}

TEST(OemInfFiles, OnlyFilesWithTheTextOnTheLineGoWithTheirCompanions) {
  struct Case {
    const char* name;
    // removeOemInf is an int switch: 0 turns the INF check off, so nothing goes.
    int removeOemInf;
    int32_t line;
    std::string text;
    std::function<void(InstrumentedSim&)> arrange;
    std::vector<std::string> gone;
  } cases[] = {
      {"the line begins with the text: more text after it still matches", 1, 2, "Corvane", nullptr,
       {"oem1.inf", "oem1.PNF", "oem4.inf"}},
      {"read-only and hidden files go; a missing companion is no matter", 1, 2, "Corvane\n", nullptr, {"oem4.inf"}},
      {"the check is off", 0, 2, "Corvane", nullptr, {}},
      {"line 0 matches nothing", 1, 0, "[Version]", nullptr, {}},
      {"a negative line matches nothing", 1, -1, "[Version]", nullptr, {}},
      {"an empty text matches nothing: every vendor's file would reach line 2", 1, 2, "", nullptr, {}},
      {"a line past every file's end matches nothing", 1, 3, "Corvane", nullptr, {}},
      {"a line longer than 259 characters is read in pieces, each a line of its own", 1, 3, "Corvane",
       [](InstrumentedSim& sim) { sim.files.AddFile(kInf + "oem7.inf", std::string(300, 'x') + "\r\nCorvane\r\n"); },
       {"oem7.inf"}},
      {"Ctrl-Z ends the text", 1, 2, "Corvane",
       [](InstrumentedSim& sim) { sim.files.AddFile(kInf + "oem8.inf", "[Version]\x1A\r\nCorvane\r\n"); },
       {"oem1.inf", "oem1.PNF", "oem4.inf"}},
      {"a matching file held by another program stays and is not scheduled; its companion goes", 1, 2, "Corvane",
       [](InstrumentedSim& sim) { sim.files.HoldOpen(kInf + "oem1.inf", kFileShareRead | kFileShareWrite); },
       {"oem1.PNF", "oem4.inf"}},
      {"a file that cannot be read stays, and so does its companion", 1, 2, "Corvane",
       [](InstrumentedSim& sim) { sim.files.HoldOpen(kInf + "oem1.inf", 0); }, {"oem4.inf"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InstrumentedSim sim;
    StageInfFolder(sim);
    if (c.arrange) c.arrange(sim);
    CPlatformInfo platform(sim.machine().system);
    FileSearchFolders folders;
    CProfileDatabase database;
    // Known, with an empty driversStillInstalled, means no installed driver can keep a matching
    // file, so only the line decides.
    database.driversStillInstalledKnown = true;
    database.keptPrinterCount = 1;
    database.removeOemInf = c.removeOemInf;
    database.oemInfMatchLineNumber = c.line;
    // c lives for the whole iteration, so the pointer from c_str stays valid while RemoveFiles
    // runs.
    database.oemInfMatchLineString = c.text.c_str();
    const std::string before = sim.Dump();
    FileRemovalContext context{sim.machine(), platform, database, folders};
    RemoveFiles(context);
    std::vector<std::string> expected;
    for (const std::string& name : c.gone) {
      const std::vector<std::string> lines = DumpLinesOf(before, kInf + name);
      // A name missing from the dump would add no expected lines and hide a mismatch, so each name
      // in gone must be present beforehand.
      EXPECT_FALSE(lines.empty()) << name;
      expected.insert(expected.end(), lines.begin(), lines.end());
    }
    std::vector<std::string> changes = testing::DiffDumps(before, sim.Dump());
    // Diff order is not part of the contract, so both sides are sorted before they are compared.
    std::sort(changes.begin(), changes.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(changes, expected);
    // This holds even where a matching file is held open: such a file stays in place and no reboot
    // is set for it.
    EXPECT_EQ(database.rebootNeeded, 0) << "INF files are never scheduled";
  }
}

TEST(OemInfFiles, CheckOemInfDeletesWithTheAttributesOfTheFindRecord) {
  InstrumentedSim sim;
  StageInfFolder(sim);
  CProfileDatabase database;
  database.driversStillInstalledKnown = true;
  database.oemInfMatchLineNumber = 2;
  database.oemInfMatchLineString = "Corvane";
  // The find record says read-only: the file's own attributes are not asked.
  sim.files.HoldOpen(kInf + "oem1.PNF", 0);
  const std::string before = sim.Dump();
  // The attributes come only from this FindData record, not from the file, which is staged with
  // none but archive.
  CheckOemInf(sim.machine(), database, FindData{"oem1.inf", kFileAttributeReadOnly | kFileAttributeSystem, 0},
              kInf.c_str());
  std::vector<std::string> changes = testing::DiffDumps(before, sim.Dump());
  std::sort(changes.begin(), changes.end());
  // The companion in use stays, with the attributes set on it.
  std::vector<std::string> expected = DumpLinesOf(before, kInf + "oem1.inf");
  // The companion survives, but the attribute change made before its delete took effect. Its
  // archive flag is gone, so the "A" drops from its dump line.
  expected.push_back("- file " + kInf + "oem1.PNF A 3 bytes held open by another program, sharing 0");
  expected.push_back("+ file " + kInf + "oem1.PNF 3 bytes held open by another program, sharing 0");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(changes, expected);
}

// The line says the file is the family's; the drivers still installed say
// whether some printer still needs it. The files all carry the scripts'
// line: one of a driver that is gone (whose name a driver that stays begins
// with), one of a family driver a staying printer keeps (once more in other
// letters), one naming another maker's driver in its model list.
TEST(OemInfFiles, AFileNamingADriverStillInstalledStaysWhateverItsLine) {
  const std::string head = "[Version]\r\n; Corvane 7K\r\nSignature=\"$Windows NT$\"\r\n";
  auto stage = [&](SimMachine& sim) {
    // The installed "Corvane PCL6 Fleet" only begins with this name. The file still goes, so
    // driver names are matched whole.
    sim.files.AddFile(kInf + "oem1.inf", head + "[Strings]\r\nPrinterName1=\"Corvane PCL6\"\r\n");
    sim.files.AddFile(kInf + "oem1.PNF", "PNF");
    sim.files.AddFile(kInf + "oem2.inf", head + "[Strings]\r\nPrinterName1=\"Corvane PS\"\r\n");
    sim.files.AddFile(kInf + "oem2.PNF", "PNF");
    // This is the same driver as oem2's name in lower case. It is kept too, so the driver-name
    // match ignores case.
    sim.files.AddFile(kInf + "oem3.inf", head + "[Strings]\r\nPrinterName1=\"corvane ps\"\r\n");
    // The installed driver is named in the [Models] list rather than under [Strings], and the file
    // is kept just the same.
    sim.files.AddFile(kInf + "oem4.inf", head + "[Models]\r\n\"Osterby Mono 400\" = OSTMONO.GPD\r\n");
  };
  const std::vector<std::string> installed = {"Corvane PS", "Osterby Mono 400", "Corvane PCL6 Fleet"};
  // Named by the path the check built, from the Windows folder.
  auto note = [](const char* file, const char* why) {
    return std::string("OEM INF files: C:\\windows\\inf\\") + file + ": " + why;
  };
  struct Case {
    const char* name;
    std::vector<std::string> installed;
    // false stands for a driver step that could not tell what remains. Every matching file is then
    // left, each with its own note.
    bool known;
    std::vector<std::string> gone;
    std::vector<std::string> left;
  } cases[] = {
      {"with no driver left every matching file goes", {}, true,
       {"oem1.inf", "oem1.PNF", "oem2.inf", "oem2.PNF", "oem3.inf", "oem4.inf"}, {}},
      {"the drivers that stay keep the files that name them", installed, true, {"oem1.inf", "oem1.PNF"},
       {note("oem2.inf", leave_reason::kNamesAnInstalledDriver), note("oem3.inf", leave_reason::kNamesAnInstalledDriver),
        note("oem4.inf", leave_reason::kNamesAnInstalledDriver)}},
      {"when the driver step could not tell, every matching file stays", {}, false, {},
       {note("oem1.inf", leave_reason::kInstalledDriversUnknown), note("oem2.inf", leave_reason::kInstalledDriversUnknown),
        note("oem3.inf", leave_reason::kInstalledDriversUnknown), note("oem4.inf", leave_reason::kInstalledDriversUnknown)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InstrumentedSim sim;
    StageInfFolder(sim);
    stage(sim);
    CPlatformInfo platform(sim.machine().system);
    FileSearchFolders folders;
    CProfileDatabase database;
    database.keptPrinterCount = 1;
    database.removeOemInf = 1;
    database.oemInfMatchLineNumber = 2;
    database.oemInfMatchLineString = "; Corvane 7K";
    database.driversStillInstalled = c.installed;
    database.driversStillInstalledKnown = c.known;
    const std::string before = sim.Dump();
    FileRemovalContext context{sim.machine(), platform, database, folders};
    RemoveFiles(context);
    std::vector<std::string> expected;
    for (const std::string& name : c.gone) {
      const std::vector<std::string> lines = DumpLinesOf(before, kInf + name);
      EXPECT_FALSE(lines.empty()) << name;
      expected.insert(expected.end(), lines.begin(), lines.end());
    }
    std::vector<std::string> changes = testing::DiffDumps(before, sim.Dump());
    std::sort(changes.begin(), changes.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(changes, expected);
    std::vector<std::string> left;
    // Each note is flattened to "list: item: reason" and compared in order against the case's
    // expected notes.
    for (const LeftItem& i : database.leftByRule.items()) left.push_back(i.list + ": " + i.item + ": " + i.reason);
    EXPECT_EQ(left, c.left);
  }
}

}  // namespace
}  // namespace prunex
