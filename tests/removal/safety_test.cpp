// Whole removals on machines where the family stands beside what is not
// its own: another maker's printer and software, a sibling product of the
// same maker, the parts of Windows a careless script names, look-alike
// names, files and keys. Each run is judged on the whole machine: every
// change is one the case allows, what must stay is still there, nothing the
// report calls kept was touched, and every item a rule left is in the
// report with its reason.
#include <algorithm>
#include <functional>
#include <cctype>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "text/text.h"
#include "removal/removal_report.h"
#include "tests/removal/removal_run.h"
#include "tests/removal/report_checks.h"
#include "tests/removal/safety_checks.h"

namespace prunex::removal_tests {
namespace {

struct SafetyCase {
  const char* name;
  const char* machine;
  std::vector<const char*> keep;       // printers the user leaves unselected
  std::vector<const char*> mayChange;  // parts of the dump lines the removal may change
  std::vector<const char*> mustStay;   // parts of dump lines there before and after
  // (reason, part of the item) the report's left list must hold.
  std::vector<std::pair<const char*, const char*>> left;
};

// What every removal of the look-alike machine may change besides the
// family's own: the sequence's traces (page brought forward, message boxes,
// posts), the default printer handed on (WIN.INI's device line; the new
// default's attributes are among the case's changes), the removed printers'
// per-user traces.
const std::vector<const char*> kSequenceTraces = {
    "message box \"", "\" caption \"", "posted to ", "window foreground ", "broadcast message 0x1A ",
    "win.ini | device=", "registry HKCU\\Printers\\", "registry HKCU\\Software\\Microsoft\\Windows NT\\CurrentVersion\\",
};

const SafetyCase kCases[] = {
    {"OneFamilyPrinterStays",
     "machines/lookalikes.json",
     {"Corvane PS Front Desk"},
     {"printer Corvane PCL6 Office driver=", "printer Corvane PCL6 Lab driver=", "VANTORDRIVER7K type=1",
      "UNIQUEID type=1", "driver Windows x64 VANTORIS Corvane PCL6", "driver Windows NT x86 VANTORIS Corvane PCL6",
      "monitor Windows x64 Corvane Port Monitor ", "print processor Windows x64 VtrProc ", "service CorvaneSvc ",
      "registry HKLM\\SOFTWARE\\VANTORIS\\Corvane\\PCL6", "registry HKCR\\VtrCorvaneLab.1",
      "CurrentVersion\\Run : CorvaneTray =", "file C:\\windows\\system32\\spool\\drivers\\x64\\3\\VTR7KPCL.DLL ",
      "file C:\\windows\\system32\\spool\\drivers\\w32x86\\3\\VTR7KPCL.DLL ",
      "file C:\\Program Files\\VANTORIS\\Corvane\\VTR7KPCL.DLL ", "win.ini | Port=LPT1", "file C:\\windows\\win.ini A",
      "file C:\\windows\\INF\\oem7.inf", "printer Corvane PS Front Desk driver=", "printer Osterby Mono driver="},
     {"printer Osterby Mono driver=Osterby Mono 400", "driver Windows x64 Osterby Mono 400",
      "driver Windows NT x86 Osterby Mono 400", "monitor Windows x64 Osterby Monitor ", "print processor Windows x64 OstProc ",
      "service OsterbySvc running", "registry HKLM\\SOFTWARE\\Osterby\\Mono : Path",
      "Run : OsterbyTray =", "printer Corvane PS Front Desk driver=VANTORIS Corvane PS",
      "driver Windows x64 VANTORIS Corvane PS", "driver Windows NT x86 VANTORIS Corvane PS",
      "x64\\3\\VTR7KPS.DLL A", "x64\\3\\VTR7KPS.PPD A", "x64\\3\\VTR7KUI.DLL A",
      "registry HKLM\\SOFTWARE\\VANTORIS\\Corvane\\PS : Path", "registry HKLM\\SOFTWARE\\VANTORIS\\Corvane\\PS\\Options : Tray",
      // the sibling product of the same maker, its driver, INF and folder
      "printer Corvane PCL6 Fleet 2 driver=VANTORIS Corvane PCL6 Fleet", "driver Windows x64 VANTORIS Corvane PCL6 Fleet",
      "x64\\3\\VTR7KFLT.DLL A", "file C:\\windows\\INF\\oem9.inf A", "registry HKLM\\SOFTWARE\\VANTORIS\\Fleet : Server",
      "file C:\\Program Files\\VANTORIS\\Fleet\\VTR7KPCL.DLL A", "file C:\\Program Files\\Other\\VTR7KPCL.DLL A",
      "file C:\\Osterby\\VTR7KPCL.DLL A", "file C:\\Program Files\\VANTORIS\\Corvane\\Empty\\",
      // Windows' own, named by the script
      "service Spooler running", "monitor Windows x64 Local Port ", "print processor Windows x64 winprint ",
      "x64\\3\\UNIDRV.DLL A", "x64\\3\\UNIDRVUI.DLL A",
      // a shared class key named as UniqueID, an INI key sharing a prefix
      "registry HKCR\\CLSID\\{6C5E0E0A-0000-4F00-8000-00AA00000001}", "win.ini | Ports=shared",
      "win.ini | Settings=1", "file C:\\windows\\INF\\oem8.inf A",
      // the USB printer of a family that still has a printer here
      "device USBPRINT\\VANTORISCORVANE\\8&2C1D&0&USB001", "device USB\\VID_0234&PID_0123\\5&1"},
     {{"part of Windows", "Spooler"},
      {"part of Windows", "Local Port"},
      {"part of Windows", "winprint"},
      {"part of Windows", "UNIDRV.DLL"},
      {"a folder other software shares", "C:\\Program Files"},
      {"a class key other software shares", "CLSID"},
      {"a printer that stays uses it", "USBPRINT\\VANTORISCorvane"}}},
    {"NoFamilyPrinterStays",
     "machines/lookalikes.json",
     {},
     {"printer Corvane PCL6 Office driver=", "printer Corvane PCL6 Lab driver=", "printer Corvane PS Front Desk driver=",
      "VANTORDRIVER7K type=1", "UNIQUEID type=1", "driver Windows x64 VANTORIS Corvane PCL6",
      "driver Windows NT x86 VANTORIS Corvane PCL6", "driver Windows x64 VANTORIS Corvane PS",
      "driver Windows NT x86 VANTORIS Corvane PS", "monitor Windows x64 Corvane Port Monitor ",
      "print processor Windows x64 VtrProc ", "service CorvaneSvc ", "registry HKLM\\SOFTWARE\\VANTORIS\\Corvane",
      "registry HKLM\\SOFTWARE\\VANTORIS\\OEM7K", "registry HKCR\\VtrCorvaneLab.1",
      "CurrentVersion\\Run : CorvaneTray =", "x64\\3\\VTR7KPCL.DLL ", "x64\\3\\VTR7KPS.DLL ", "x64\\3\\VTR7KPS.PPD ",
      "x64\\3\\VTR7KUI.DLL ", "file C:\\windows\\system32\\spool\\drivers\\w32x86\\3\\VTR7KPCL.DLL ",
      "file C:\\Program Files\\VANTORIS\\Corvane\\VTR7KPCL.DLL ", "file C:\\Program Files\\Prunex\\Qunz__7K.unv",
      "win.ini | Port=LPT1", "file C:\\windows\\win.ini A", "file C:\\windows\\INF\\oem7.inf",
      "device USBPRINT\\VANTORISCORVANE\\8&2C1D&0&USB001", "device USB\\VID_0234&PID_0123\\5&1",
      "printer Osterby Mono driver=", "printer Corvane PCL6 Fleet 2 driver="},
     {"printer Osterby Mono driver=Osterby Mono 400", "driver Windows x64 Osterby Mono 400",
      "monitor Windows x64 Osterby Monitor ", "print processor Windows x64 OstProc ", "service OsterbySvc running",
      "registry HKLM\\SOFTWARE\\Osterby\\Mono : Path", "Run : OsterbyTray =",
      "printer Corvane PCL6 Fleet 2 driver=VANTORIS Corvane PCL6 Fleet", "driver Windows x64 VANTORIS Corvane PCL6 Fleet",
      "x64\\3\\VTR7KFLT.DLL A", "file C:\\windows\\INF\\oem9.inf A", "registry HKLM\\SOFTWARE\\VANTORIS\\Fleet : Server",
      "file C:\\Program Files\\VANTORIS\\Fleet\\VTR7KPCL.DLL A", "file C:\\Program Files\\Other\\VTR7KPCL.DLL A",
      "file C:\\Osterby\\VTR7KPCL.DLL A", "file C:\\Program Files\\VANTORIS\\Corvane\\Empty\\",
      "service Spooler running", "monitor Windows x64 Local Port ", "print processor Windows x64 winprint ",
      "x64\\3\\UNIDRV.DLL A", "x64\\3\\UNIDRVUI.DLL A", "registry HKCR\\CLSID\\{6C5E0E0A-0000-4F00-8000-00AA00000001}",
      "win.ini | Ports=shared", "file C:\\windows\\INF\\oem8.inf A", "device USBPRINT\\OSTERBYMONO\\8&3E2F&0&USB002"},
     {{"part of Windows", "Spooler"},
      {"part of Windows", "Local Port"},
      {"part of Windows", "winprint"},
      {"part of Windows", "UNIDRV.DLL"},
      {"a folder other software shares", "C:\\Program Files"},
      {"a class key other software shares", "CLSID"}}},
};

class Safety : public ::testing::TestWithParam<SafetyCase> {};


// The loading's work, with the case's printers left unselected.
void Prepare(Machine& machine, CProfileDatabase& database, const std::vector<const char*>& keep) {
  PrepareDatabase(machine, database);
  for (InstalledPrinterInfo& p : database.printers) {
    p.keepInstalled = 0;
    for (const char* name : keep) p.keepInstalled |= p.printerName.view() == name ? 1 : 0;
  }
}

TEST_P(Safety, RemovesOnlyWhatIsTheFamilysAndSaysWhatItLeft) {
  const SafetyCase& c = GetParam();
  SequenceRun run(kWin7);
  if (auto error = machine::LoadDescriptionText(ReadTestFile(c.machine), run.sim)) FAIL() << error->Text();
  testing::LoadStringTable(run.sim.process);
  Prepare(static_cast<sim::SimMachine&>(run.sim).machine(), run.database, c.keep);
  const std::string before = run.sim.Dump();
  for (const char* part : c.mustStay) ASSERT_TRUE(HasPart(before, part)) << "the machine lacks " << part;

  run.sim.instruments().ClearLog();
  const RemovalRunResult result = RunRemovalToEnd(run.sim.machine(), run.database, {run.page, run.parent});
  ASSERT_TRUE(result.finished);
  const std::string after = run.sim.Dump();
  const std::vector<std::string> changes = testing::DiffDumps(before, after);

  char page[48];
  std::snprintf(page, sizeof page, "window 0x%llX #32770", static_cast<unsigned long long>(run.page.value));
  for (const std::string& change : changes) {
    const bool allowed =
        HasPart(change, page) ||
        std::any_of(c.mayChange.begin(), c.mayChange.end(), [&](const char* p) { return HasPart(change, p); }) ||
        std::any_of(kSequenceTraces.begin(), kSequenceTraces.end(), [&](const char* p) { return HasPart(change, p); });
    EXPECT_TRUE(allowed) << "a change that is not the family's: " << change;
  }
  std::istringstream lines(after);
  std::vector<std::string> afterLines;
  for (std::string line; std::getline(lines, line);) afterLines.push_back(line);
  for (const char* part : c.mustStay) EXPECT_TRUE(AnyHas(afterLines, part)) << "gone: " << part;

  for (const KeptEntry& kept : ReportKeptEntries(run.database)) {
    for (const std::string& change : changes) {
      EXPECT_FALSE(TakesAway(change, kept)) << kept.list << " " << kept.entry << " is kept, yet: " << change;
    }
  }

  const std::vector<LeftEntry> left =
      ReportLeftEntries(run.database.removalPlan, run.sim.instruments().Log(), run.sim.machine(), run.database.leftByRule);
  for (const auto& [reason, item] : c.left) {
    const bool reported = std::any_of(left.begin(), left.end(), [&](const LeftEntry& l) {
      return l.reason == reason && HasPart(l.entry, item);
    });
    EXPECT_TRUE(reported) << "the report does not say that " << item << " was left: " << reason;
  }
  ExpectReportAgreesWithMachine(run.database, run.sim.instruments().Log(), left, changes, afterLines);
}

INSTANTIATE_TEST_SUITE_P(Machines, Safety, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SafetyCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace prunex::removal_tests
