// Whole removals on the family machine where the profile of the printer that
// stays names, in its own words, what the removed printer's profile names:
// the same file, key, value, monitor, service or INI entry spelled
// otherwise, and a key below a tree the removed profile deletes. Each run is
// compared, over the whole machine, with the run in which the staying
// profile names none of it: what it names stays, nothing else differs.
#include <algorithm>
#include <map>

#include "removal/removal_report.h"
#include "tests/removal/removal_run.h"
#include "tests/support/platform_families.h"

namespace prunex::removal_tests {
namespace {

constexpr char kScriptPath[] = "C:\\windows\\system32\\spool\\drivers\\x64\\3\\Qunz__7K.unv";

using Sections = std::map<std::string, std::vector<std::string>>;

// The family's script with the PCL6 profile naming a shared file, a shared
// key tree and a user value besides its own items, and the PS profile (whose
// printer stays) naming what `psExtra` adds.
std::string Script(const Sections& psExtra) {
  Sections pcl = {
      {"Files", {"VTR7KPCL.DLL", "DISGAR32.EXE", "VTRSHARE.DLL"}},
      {"Monitors", {"Corvane Port Monitor"}},
      {"PrintProcessors", {"VtrProc"}},
      {"Services", {"CorvaneSvc"}},
      {"DeleteIni", {"win.ini,Corvane,Settings"}},
      {"DeleteLoadRun", {"\"CorvaneTray\",\"vtrtray.exe\""}},
      {"RegistryKeys",
       {"HKLM,\"SOFTWARE\\VANTORIS\\Corvane PCL6\",\"\",1", "HKLM,\"SOFTWARE\\VANTORIS\\Shared\",\"\",1",
        "HKCU,\"Software\\VANTORIS\\Corvane\",\"Layout\",0"}},
  };
  Sections ps = {{"Files", {"VTR7KPS.DLL"}}, {"RegistryKeys", {"HKLM,\"SOFTWARE\\VANTORIS\\Corvane PS\",\"\",1"}}};
  for (const auto& [section, lines] : psExtra) ps[section].insert(ps[section].end(), lines.begin(), lines.end());
  std::string text =
      "[UnPrinterMfgs]\r\nVANTORIS,VTRMFG,1\r\n\r\n[UnPrinterDrivers]\r\n\"VANTORIS Corvane PCL6\",VTR7KPCL,1\r\n"
      "\"VANTORIS Corvane PS\",VTR7KPS,1\r\n";
  for (const auto& [base, sections] : {std::pair<const char*, const Sections*>{"VTR7KPCL", &pcl}, {"VTR7KPS", &ps}}) {
    for (const auto& [section, lines] : *sections) {
      text += std::string("\r\n[") + base + "." + section + "]\r\n";
      for (const std::string& line : lines) text += line + "\r\n";
    }
  }
  return text;
}

// The family machine with the shared items the PCL6 profile names.
void Stage(sim::SimMachine& sim, const Sections& psExtra) {
  LoadFamilyMachine(sim);
  sim.files.AddFile(kScriptPath, Script(psExtra));
  sim.files.AddFile("C:\\windows\\system32\\VTRSHARE.DLL", "MZ");
  sim.registry.SetString("HKLM\\SOFTWARE\\VANTORIS\\Shared", "Path", "C:\\Program Files\\VANTORIS");
  sim.registry.SetString("HKLM\\SOFTWARE\\VANTORIS\\Shared\\Fonts", "Count", "3");
  sim.registry.SetString("HKLM\\SOFTWARE\\VANTORIS\\Corvane PCL6\\Cache", "Size", "12");
  sim.registry.SetString("HKCU\\Software\\VANTORIS\\Corvane", "Layout", "2");
  sim.registry.SetString("HKCU\\Software\\VANTORIS\\Corvane", "Paper", "A4");
}

struct Outcome {
  std::vector<std::string> changes;  // the whole machine's, sorted
  std::vector<KeptEntry> kept;
  LeftItems left;
};

Outcome Remove(const Sections& psExtra) {
  SequenceRun run(kWin7);
  Stage(run.sim, psExtra);
  PrepareDatabase(static_cast<sim::SimMachine&>(run.sim).machine(), run.database);
  const std::string before = run.sim.Dump();
  const RemovalRunResult result = RunRemovalToEnd(run.sim.machine(), run.database, {run.page, run.parent});
  EXPECT_TRUE(result.finished);
  return {testing::Sorted(testing::DiffDumps(before, run.sim.Dump())), ReportKeptEntries(run.database),
          run.database.leftByRule};
}

// A part that begins with "=" is a whole line of the dump; any other part
// is a piece of one.
bool Mentions(const std::string& change, const std::vector<std::string>& parts) {
  return std::any_of(parts.begin(), parts.end(), [&](const std::string& p) {
    return p.rfind('=', 0) == 0 ? change.substr(2) == p.substr(1) : change.find(p) != std::string::npos;
  });
}

TEST(KeepSet, WhatAStayingPrinterNamesInOtherWordsStays) {
  struct Case {
    const char* name;
    Sections psExtra;
    std::vector<std::string> stays;  // parts of the changes the staying profile prevents
    std::vector<std::string> extra;  // changes it makes instead
    const char* keptList;            // the kept entry the report lists (null: none)
    const char* keptEntry;
    const char* noted;               // a registry entry left by the keep set (null: none)
  } cases[] = {
      {"a file with a folder and a value", {{"Files", {"System32\\vtrshare.dll=1"}}}, {"VTRSHARE.DLL"}, {}, "files",
       "VTRSHARE.DLL", nullptr},
      {"a key tree in other letters and separators",
       {{"RegistryKeys", {"hklm,software\\vantoris\\SHARED\\,\"\",0"}}}, {"VANTORIS\\Shared"}, {}, "registryKeys",
       "HKLM,\"SOFTWARE\\VANTORIS\\Shared\",\"\",1", nullptr},
      {"a value under the root's full name",
       {{"RegistryKeys", {"HKEY_CURRENT_USER, \"software\\vantoris\\corvane\" , \"LAYOUT\""}}}, {": Layout ="}, {},
       "registryKeys", "HKCU,\"Software\\VANTORIS\\Corvane\",\"Layout\",0", nullptr},
      {"a monitor in quotes", {{"Monitors", {"\"corvane port monitor\""}}}, {"Corvane Port Monitor"}, {}, "monitors",
       "Corvane Port Monitor", nullptr},
      {"a service with blanks", {{"Services", {"corvanesvc "}}}, {"service CorvaneSvc"}, {}, "services", "CorvaneSvc",
       nullptr},
      {"an INI entry with the file's folder", {{"DeleteIni", {"C:\\WINDOWS\\WIN.INI, corvane ,SETTINGS"}}},
       {"win.ini | Settings=1", "win.ini A "},
       {"- file C:\\windows\\win.ini A 111 bytes", "+ file C:\\windows\\win.ini A 103 bytes"}, "deleteIni", "win.ini,Corvane,Settings", nullptr},
      // The PCL6 tree goes but for the kept sub-key and the key above it.
      {"a tree over a kept sub-key",
       {{"RegistryKeys", {"HKLM,\"SOFTWARE\\VANTORIS\\Corvane PCL6\\Options\",\"\",0"}}},
       {"=registry HKLM\\Software\\VANTORIS\\Corvane PCL6", "Corvane PCL6 :", "Corvane PCL6\\Options"}, {}, nullptr,
       nullptr, "HKLM,\"SOFTWARE\\VANTORIS\\Corvane PCL6\",\"\",1"},
      {"a tree over a key whose value is kept",
       {{"RegistryKeys", {"HKLM,\"SOFTWARE\\VANTORIS\\Corvane PCL6\\Options\",\"Duplex\",0"}}},
       {"=registry HKLM\\Software\\VANTORIS\\Corvane PCL6", "Corvane PCL6 :", "Corvane PCL6\\Options"}, {}, nullptr,
       nullptr, "HKLM,\"SOFTWARE\\VANTORIS\\Corvane PCL6\",\"\",1"},
      // Names that only look alike keep nothing.
      {"look-alikes",
       {{"Files", {"VTRSHARE.DL", "VTRSHARE.DLL2"}},
        {"RegistryKeys", {"HKLM,\"SOFTWARE\\VANTORIS\\Shared2\",\"\",1", "HKCU,\"Software\\VANTORIS\\Corvane\",\"Layou\",0",
                          "HKCU,\"SOFTWARE\\VANTORIS\\Shared\",\"\",1"}},
        {"Monitors", {"Corvane Port Monitor 2"}},
        {"DeleteIni", {"win.ini,Corvane,Setting"}}},
       {}, {}, nullptr, nullptr, nullptr},
  };

  const Outcome baseline = Remove({});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> expected;
    for (const std::string& change : baseline.changes) {
      if (!Mentions(change, c.stays)) expected.push_back(change);
    }
    // The run without the staying profile's entries does remove each.
    for (const std::string& part : c.stays) {
      EXPECT_TRUE(std::any_of(baseline.changes.begin(), baseline.changes.end(),
                              [&](const std::string& change) { return Mentions(change, {part}); }))
          << part;
    }
    expected.insert(expected.end(), c.extra.begin(), c.extra.end());
    expected = testing::Sorted(expected);

    const Outcome outcome = Remove(c.psExtra);
    EXPECT_EQ(outcome.changes, expected);
    const bool listed = std::any_of(outcome.kept.begin(), outcome.kept.end(), [&](const KeptEntry& k) {
      return c.keptList && std::string_view(k.list) == c.keptList && k.entry == c.keptEntry;
    });
    EXPECT_EQ(listed, c.keptList != nullptr);
    const LeftItem* note = c.noted ? outcome.left.Find("registryKeys", c.noted) : nullptr;
    if (c.noted) {
      ASSERT_NE(note, nullptr);
      EXPECT_EQ(note->reason, leave_reason::kKeptByTheKeepSet);
    }
  }
  // The staying profile's own items stay in every run.
  for (const std::string& change : baseline.changes) {
    EXPECT_FALSE(Mentions(change, {"VTR7KPS.DLL", "Corvane PS"})) << change;
  }
}

}  // namespace
}  // namespace prunex::removal_tests
