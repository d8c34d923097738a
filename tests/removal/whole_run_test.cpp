// A whole removal on a machine with a printer family: what goes is what the
// plan names, and everything else is still there; and the same with every
// fallible call failing in turn.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iostream>
#include <sstream>

#include "resources/string_ids.h"
#include "tests/removal/removal_run.h"
#include "tests/removal/safety_checks.h"

namespace prunex::removal_tests {
namespace {

using platform::instrumented::Operation;

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Registry paths keep the letter case they were made with: compared folded.
bool Contains(const std::string& text, std::string_view part) {
  return Lower(text).find(Lower(std::string(part))) != std::string::npos;
}

// What a removal of the family's PCL6 printers may change, as parts of dump
// lines: the plan's printers with their data, driver, monitor, processor,
// service, keys, Run value, INI line and file (in the folders the file step
// searches, never below them or elsewhere); the default printer handed on to
// the other vendor's printer (its DEFAULT bit, WIN.INI's device line, the
// broadcast); and the sequence's own traces (the page brought forward, its
// message boxes, its posts, the utility started).
const char* const kAllowedParts[] = {
    "printer Corvane PCL6 Office driver=", "printer Corvane PCL6 Lab driver=", "-   data VANTORDRIVER7K type=1",
    "driver Windows x64 VANTORIS Corvane PCL6", "driver Windows NT x86 VANTORIS Corvane PCL6",
    "monitor Windows x64 Corvane Port Monitor ", "print processor Windows x64 VtrProc ", "service CorvaneSvc ",
    "registry HKLM\\SOFTWARE\\VANTORIS\\Corvane PCL6", "CurrentVersion\\Run : CorvaneTray =",
    "file C:\\windows\\system32\\VTR7KPCL.DLL ", "file C:\\windows\\system32\\spool\\drivers\\x64\\3\\VTR7KPCL.DLL ",
    "file C:\\windows\\win.ini A ", "file C:\\windows\\win.ini | Settings=1", "file C:\\windows\\win.ini | device=",
    "printer Osterby Mono driver=Osterby Mono 400 port=LPT1: processor=winprint datatype=RAW attributes=6",
    "broadcast message 0x1A ", "message box \"", "\" caption \"", "posted to ",
    "process started C:\\Program Files\\VANTORIS\\Tools\\DISGAR32.EXE command line \" /d\"",
    "window foreground ",
};

// What must still be there afterwards: the other vendor, the family's kept
// PS printer with its driver and key, the same file name one level too deep
// and in another folder, the other INI lines and Run values.
const char* const kMustStay[] = {
    "printer Osterby Mono driver=Osterby Mono 400", "driver Windows x64 Osterby Mono 400",
    "driver Windows NT x86 Osterby Mono 400", "monitor Windows x64 Osterby Monitor", "print processor Windows x64 OstProc",
    "service OsterbySvc running", "registry HKLM\\SOFTWARE\\Osterby\\Mono : Path", "Run : OsterbyTray =",
    "printer Corvane PS Front Desk driver=", "driver Windows x64 VANTORIS Corvane PS",
    "registry HKLM\\SOFTWARE\\VANTORIS\\Corvane PS : Path", "x64\\3\\a\\b\\VTR7KPCL.DLL A",
    "file C:\\Osterby\\VTR7KPCL.DLL A", "x64\\3\\VTR7KPS.DLL A", "Tools\\DISGAR32.EXE A", "win.ini | Layout=2",
    "win.ini | [Osterby]", "Qunz__7K.unv A",
};

bool Allowed(const std::string& change, WindowHandle page) {
  char window[48];
  std::snprintf(window, sizeof window, "window 0x%llX #32770", static_cast<unsigned long long>(page.value));
  if (Contains(change, window)) return true;
  return std::any_of(std::begin(kAllowedParts), std::end(kAllowedParts),
                     [&](const char* part) { return Contains(change, part); });
}

TEST(WholeRun, ChangesOnlyWhatThePlanNames) {
  SequenceRun run(kWin7);
  LoadFamilyMachine(run.sim);
  PrepareDatabase(static_cast<sim::SimMachine&>(run.sim).machine(), run.database);
  const std::string before = run.sim.Dump();
  for (const char* part : kMustStay) {
    ASSERT_TRUE(Contains(before, part)) << "the machine lacks " << part;
  }
  const RemovalRunResult result = RunRemovalToEnd(run.sim.machine(), run.database, {run.page, run.parent});
  ASSERT_TRUE(result.finished);
  EXPECT_EQ(result.rowIndex, kRemovalRowCount);
  const std::string after = run.sim.Dump();
  const std::vector<std::string> changes = testing::DiffDumps(before, after);
  for (const std::string& c : changes) EXPECT_TRUE(Allowed(c, run.page)) << "a change the plan does not name: " << c;
  for (const char* part : kMustStay) EXPECT_TRUE(Contains(after, part)) << "gone: " << part;
  for (const KeptEntry& kept : ReportKeptEntries(run.database)) {
    for (const std::string& c : changes) EXPECT_FALSE(TakesAway(c, kept)) << kept.list << " " << kept.entry << " is kept, yet: " << c;
  }
  // And what the plan names did go.
  for (const char* gone : {"- printer Corvane PCL6 Office driver=", "- printer Corvane PCL6 Lab driver=",
                           "- driver Windows x64 VANTORIS Corvane PCL6", "- driver Windows NT x86 VANTORIS Corvane PCL6",
                           "- monitor Windows x64 Corvane Port Monitor", "- print processor Windows x64 VtrProc",
                           "+ service CorvaneSvc running, marked for delete", "- registry HKLM\\SOFTWARE\\VANTORIS\\Corvane PCL6\\Options",
                           "Run : CorvaneTray =", "- file C:\\windows\\system32\\VTR7KPCL.DLL A",
                           "- file C:\\windows\\system32\\spool\\drivers\\x64\\3\\VTR7KPCL.DLL A",
                           "- file C:\\windows\\win.ini | Settings=1", "+ posted to "}) {
    EXPECT_TRUE(std::any_of(changes.begin(), changes.end(), [&](const std::string& c) { return Contains(c, gone); }))
        << "not changed: " << gone;
  }
}

// The whole removal with the N-th fallible call failing, once and from then
// on: every run still reaches the finish and tells the main window, closes
// every handle (the utility's process among them) and changes nothing the
// plan does not name.
TEST(WholeRun, FaultLoopEveryRunReachesTheFinish) {
  CProfileDatabase database;
  WindowHandle page, parent;
  int runs = 0;
  testing::FaultLoop loop;
  loop.arrange = [&](sim::SimMachine& sim) {
    LoadFamilyMachine(sim);
    database = CProfileDatabase();
    PrepareDatabase(sim.machine(), database);
    parent = sim.ui.CreateTopLevel("VTRUninstallWindowClass__", "Prunex", ModuleHandle{0x400000});
    page = sim.ui.CreateTopLevel("#32770", "", ModuleHandle{0x400000});
  };
  loop.work = [&](Machine& machine) {
    ++runs;
    const RemovalRunResult result = RunRemovalToEnd(machine, database, {page, parent, 1000});
    return result.finished && result.rowIndex == kRemovalRowCount ? 1 : 0;
  };
  // The lines of the restart question, which the finish asks on any family
  // when the spooler does not run again.
  std::vector<std::string> questionLines;
  {
    std::istringstream text(testing::AnsiString(IDS_RESTART_QUESTION));
    for (std::string line; std::getline(text, line);) questionLines.push_back("+ " + line);
  }
  loop.check = [&](const testing::FaultRun& run) {
    EXPECT_EQ(run.result, 1) << "the run did not reach the finish";
    // A failed call of the spooler's start, or of its status at the end,
    // leaves it not seen running: the finish says so and offers the restart,
    // which the simulated machine's default answer takes.
    const bool spoolerNotSeen = run.Failed(Operation::kOpenSCManager) || run.FailedOn(Operation::kOpenService, "Spooler") ||
                                run.FailedOn(Operation::kStartService, "Spooler") ||
                                run.FailedOn(Operation::kQueryServiceStatus, "Spooler");
    for (const std::string& c : run.changes) {
      // What a failed call leaves behind, and only when that call failed: a
      // timer not killed, the spooler not started again, the colour folder
      // made when its library did not answer, a named file that could not be
      // deleted now scheduled for the restart.
      const bool leftByFault =
          (c.rfind("+ timer ", 0) == 0 && run.Failed(Operation::kKillTimer)) ||
          (Contains(c, "service Spooler ") &&
           (run.Failed(Operation::kOpenSCManager) || run.FailedOn(Operation::kOpenService, "Spooler") ||
            run.FailedOn(Operation::kStartService, "Spooler"))) ||
          (c == "+ file C:\\windows\\system32\\Color\\" &&
           (run.Failed(Operation::kCallGetColorDirectory) || run.Failed(Operation::kGetVersionEx))) ||
          (c.rfind("+ pending rename ", 0) == 0 && run.Failed(Operation::kDeleteFile) &&
           (Contains(c, "\\VTR7KPCL.DLL -> (delete)") || Contains(c, "\\DISGAR32.EXE -> (delete)"))) ||
          (spoolerNotSeen &&
           (std::find(questionLines.begin(), questionLines.end(), c) != questionLines.end() ||
            c == "+ system exit windows flags 0x2 reason 0x0" || c == "- system token privilege 19 held" ||
            c == "+ system token privilege 19 held, enabled"));
      EXPECT_TRUE(leftByFault || Allowed(c, page)) << "a change the plan does not name: " << c;
      // Whichever call failed, what a printer that stays needs stays: the
      // PS printer's driver, file and key are in the report's kept list.
      for (const KeptEntry& kept : ReportKeptEntries(database)) {
        EXPECT_FALSE(TakesAway(c, kept)) << kept.list << " " << kept.entry << " is kept, yet " << run.Describe() << ": " << c;
      }
    }
    // The main window is told unless posting itself was what failed.
    if (!run.Failed(Operation::kPostMessage)) {
      EXPECT_EQ(std::count_if(run.changes.begin(), run.changes.end(),
                              [](const std::string& c) { return c.rfind("+ posted to ", 0) == 0; }),
                2);
    }
    // The machine's own count, beside the instruments': a close that failed
    // for real would leave it up (an injected failure never reaches it).
    if (!run.Failed(Operation::kCloseHandle)) {
      EXPECT_EQ(run.sim->process.OpenProcessHandleCount(), 0);
    }
    if (!run.Failed(Operation::kCloseToken)) {
      EXPECT_EQ(run.sim->system.OpenTokenCount(), 0);
    }
  };
  // Every change is judged by the check above, which knows the page's window.
  loop.allowedChanges = {"- ", "+ "};
  testing::RunOnSimulatedMachine(loop);
  std::cout << "whole-run fault loop: " << runs << " runs\n";
  RecordProperty("fault_loop_runs", runs);
  EXPECT_GT(runs, 100);
}

}  // namespace
}  // namespace prunex::removal_tests
