// The unattended run from WinMain on described machines: its exit codes, no
// window and no question, the log and the report checked against the
// machine afterwards, the aliasing utility's wait limit, and the run with
// every fallible call failing in turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/loading_sequence.h"
#include "app/program.h"
#include "app/quiet_run.h"
#include "resources/resource_ids.h"
#include "platform/sim/sim_machine.h"
#include "tests/support/fault_loop.h"
#include "tests/support/instrumented_sim.h"
#include "tests/support/resource_templates.h"
#include "tests/support/test_data.h"
#include "tools/machine_description/sim_description.h"

namespace prunex {
namespace {

using namespace platform;
using platform::instrumented::Operation;
using platform::sim::SimMachine;
using testing::InstrumentedSim;
using testing::ReadTestFile;

constexpr ModuleHandle kInstance{0x400000};
constexpr char kFamily[] = "machines/family_removal.json";
constexpr char kHeldDriverFile[] = "C:\\windows\\system32\\VTR7KPCL.DLL";
constexpr char kScript[] = "C:\\windows\\system32\\spool\\drivers\\x64\\3\\Qunz__7K.unv";
constexpr char kToolPath[] = "C:\\Program Files\\VANTORIS\\Tools\\DISGAR32.EXE";
constexpr char kLogFile[] = "C:\\windows\\temp\\prunex.log";
constexpr char kReportFile[] = "C:\\windows\\temp\\prunex.json";

// The described machine with the program's texts and dialogs (which quiet
// mode must never use), the process command line set as the program would
// find it.
void Load(SimMachine& sim, const std::string& description, const std::string& arguments) {
  if (auto error = machine::LoadDescriptionText(description, sim)) FAIL() << error->Text();
  testing::LoadStringTable(sim.process);
  testing::AddResourceTemplates(sim.ui);
  sim.process.SetCommandLine("prunex.exe " + arguments);
  sim.files.CreateDirectory("C:\\windows\\temp");
}

std::string WithSystem(const std::string& description, const std::string& systemJson) {
  // Every description here starts with "{" and has no "system" object yet.
  return "{\"system\": " + systemJson + ",\n" + description.substr(1);
}

std::string ReadSimFile(SimMachine& sim, const std::string& path) {
  std::string bytes;
  if (sim.files.ReadWholeFile(path, kFileShareRead | kFileShareWrite, &bytes) != kErrSuccess) return "(missing)";
  return bytes;
}

std::vector<std::vector<std::string>> LogLines(SimMachine& sim) {
  std::vector<std::vector<std::string>> lines;
  std::istringstream text(ReadSimFile(sim, kLogFile));
  for (std::string line; std::getline(text, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
      fields.push_back(line.substr(start, tab - start));
    }
    fields.push_back(line.substr(start));
    lines.push_back(std::move(fields));
  }
  return lines;
}

bool HasLine(const std::vector<std::vector<std::string>>& lines, std::string_view step, std::string_view item,
             std::string_view outcome) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::vector<std::string>& f) {
    return f.size() == 4 && f[1] == step && f[2].find(item) != std::string::npos && f[3] == outcome;
  });
}

// Neither a window nor a question: nothing made, nothing shown.
void ExpectNothingShown(InstrumentedSim& sim, int windowsBefore, const std::string& name) {
  EXPECT_EQ(sim.ui.WindowCount(), windowsBefore) << name;
  EXPECT_TRUE(sim.ui.MessageBoxes().empty()) << name;
  EXPECT_EQ(sim.instruments().CallCount(Operation::kDialogBoxParam), 0) << name;
  EXPECT_EQ(sim.instruments().CallCount(Operation::kCreateDialogParam), 0) << name;
  // Without a window of its own nothing is repainted (a null window would
  // be the desktop) and no timer is set (it would be the thread's).
  EXPECT_EQ(sim.instruments().CallCount(Operation::kRedrawWindow), 0) << name;
  EXPECT_EQ(sim.instruments().CallCount(Operation::kSetTimer), 0) << name;
}

struct ExitCase {
  const char* name;
  const char* machine;
  const char* system;  // a "system" object for the description, or null
  const char* arguments;
  void (*arrange)(InstrumentedSim&);
  int exitCode;
  const char* logged;  // part of a line the log must have
};

const ExitCase kExitCases[] = {
    {"done", "machines/printer_road.json", nullptr, "/QUIET", [](InstrumentedSim&) {}, kQuietDone, "exit code 0"},
    {"held-open file", kFamily, nullptr, "/QUIET",
     [](InstrumentedSim& s) { s.files.HoldOpen(kHeldDriverFile, kFileShareRead); }, kQuietRestartNeeded,
     "scheduled for the restart"},
    {"restart started", kFamily, nullptr, "/quiet /restart",
     [](InstrumentedSim& s) { s.files.HoldOpen(kHeldDriverFile, kFileShareRead); }, kQuietRestartStarted,
     "started"},
    // The 9x line finds the script in the system folder.
    {"restart started on 98", kFamily, "{\"version\": \"98\", \"environment\": \"Windows 4.0\"}", "/QUIET /RESTART",
     [](InstrumentedSim& s) {
       std::string script;
       s.files.ReadWholeFile(kScript, kFileShareRead, &script);
       s.files.WriteWholeFile("C:\\windows\\system32\\Qunz__7K.unv", script);
       s.files.HoldOpen(kHeldDriverFile, kFileShareRead);
     },
     kQuietRestartStarted, "started"},
    {"restart refused", kFamily, nullptr, "/QUIET /RESTART",
     [](InstrumentedSim& s) {
       s.files.HoldOpen(kHeldDriverFile, kFileShareRead);
       s.instruments().Fail(Operation::kExitWindowsEx, kErrPrivilegeNotHeld);
     },
     kQuietRestartNeeded, "refused"},
    // The loading's start is the first; the removal's, refused, the second.
    {"spooler not running again", kFamily, nullptr, "/QUIET",
     [](InstrumentedSim& s) { s.instruments().Fail(Operation::kStartService, kErrServiceDisabled, 2); },
     kQuietRestartNeeded, "Spooler\tnot running at the end: a restart brings it back"},
    {"spooler not running again, restart", kFamily, nullptr, "/QUIET /RESTART",
     [](InstrumentedSim& s) { s.instruments().Fail(Operation::kStartService, kErrServiceDisabled, 2); },
     kQuietRestartStarted, "Spooler\tnot running at the end: a restart brings it back"},
    {"spooler slow to stop", kFamily, nullptr, "/QUIET",
     [](InstrumentedSim& s) {
       // The loading waits for no stop; the removal's is the spooler's second.
       s.instruments().Fail(Operation::kControlService, kErrServiceCannotAcceptCtrl, 2);
     },
     kQuietRestartNeeded, "Spooler\tdid not stop within 30 s: the removal went on"},
    {"another instance", kFamily, nullptr, "/QUIET",
     [](InstrumentedSim& s) { s.ui.CreateTopLevel(kMainWindowClass, "Prunex"); }, kQuietAlreadyRunning,
     "another instance is running"},
    // Another unattended run holds the instance name; it has no window.
    {"another unattended run", kFamily, nullptr, "/QUIET",
     [](InstrumentedSim& s) { s.process.HoldInstanceNameElsewhere(kRemovalInstanceName); }, kQuietAlreadyRunning,
     "another run is running"},
    {"no script", kFamily, nullptr, "/QUIET", [](InstrumentedSim& s) { s.files.DeleteFile(kScript); },
     kQuietCouldNotRun, "no uninstall script found"},
    {"not administrator", kFamily, "{\"administrator\": false}", "/QUIET", [](InstrumentedSim&) {},
     kQuietCouldNotRun, "could not run"},
    {"spooler not answering", "machines/spooler_stopped.json", nullptr, "/QUIET", [](InstrumentedSim&) {},
     kQuietCouldNotRun, "could not run"},
    // The inventory's end of the dialog stops the loading: a second pass
    // would list the printers the spooler has just failed to give.
    {"printer list not answered once", kFamily, nullptr, "/QUIET",
     [](InstrumentedSim& s) { s.instruments().Fail(Operation::kEnumPrinters, kErrRpcServerUnavailable); },
     kQuietCouldNotRun, "could not run"},
    {"unknown option", kFamily, nullptr, "/QUIET /SILENT", [](InstrumentedSim&) {}, kQuietBadOption,
     "unknown option /SILENT"},
    {"wait not a number", kFamily, nullptr, "/QUIET /ALIASWAIT:soon", [](InstrumentedSim&) {}, kQuietBadOption,
     "/ALIASWAIT needs a whole number"},
    {"wait too long", kFamily, nullptr, "/QUIET /ALIASWAIT:86401", [](InstrumentedSim&) {}, kQuietBadOption,
     "/ALIASWAIT needs a whole number"},
    {"wait without value", kFamily, nullptr, "/QUIET /ALIASWAIT", [](InstrumentedSim&) {}, kQuietBadOption,
     "/ALIASWAIT needs one value"},
    {"value on a flag", kFamily, nullptr, "/QUIET:yes", [](InstrumentedSim&) {}, kQuietBadOption,
     "/QUIET takes no value"},
    {"report twice", kFamily, nullptr, "/QUIET /REPORT:a.json /REPORT:b.json", [](InstrumentedSim&) {},
     kQuietBadOption, "/REPORT given more than once"},
};

TEST(QuietRun, ExitCodes) {
  for (const ExitCase& c : kExitCases) {
    InstrumentedSim sim;
    const std::string description = ReadTestFile(c.machine);
    Load(sim, c.system ? WithSystem(description, c.system) : description,
         std::string(c.arguments) + " /LOG:" + kLogFile);
    c.arrange(sim);
    const int windowsBefore = sim.ui.WindowCount();
    const std::string arguments = std::string(c.arguments) + " /LOG:" + kLogFile;
    EXPECT_EQ(WinMain(sim.machine(), kInstance, arguments.c_str()), c.exitCode) << c.name;
    ExpectNothingShown(sim, windowsBefore, c.name);
    const std::string log = ReadSimFile(sim, kLogFile);
    EXPECT_NE(log.find(c.logged), std::string::npos) << c.name << ":\n" << log;
    EXPECT_NE(log.find("exit code " + std::to_string(c.exitCode)), std::string::npos) << c.name << ":\n" << log;
    const bool restarted = sim.Dump().find("system exit windows") != std::string::npos;
    EXPECT_EQ(restarted, c.exitCode == kQuietRestartStarted) << c.name;
    // Nothing is removed by a run that could not run or was refused.
    if (c.exitCode == kQuietBadOption || c.exitCode == kQuietAlreadyRunning || c.exitCode == kQuietCouldNotRun) {
      EXPECT_EQ(sim.instruments().CallCount(Operation::kDeletePrinter), 0) << c.name;
    }
  }
}

// Without /QUIET the same options change nothing of the wizard's exit codes:
// an unknown option is the wizard's to ignore.
TEST(QuietRun, OnlyQuietSelectsTheUnattendedRun) {
  InstrumentedSim sim;
  testing::AddResourceTemplates(sim.ui);
  sim.ui.CreateTopLevel(kMainWindowClass, "Prunex");
  EXPECT_EQ(WinMain(sim.machine(), kInstance, "/SILENT /ALIASWAIT:soon"), 0);
  EXPECT_EQ(WinMain(sim.machine(), kInstance, "/RESTART"), 0);
}

// The log of a run with a held-open file, line by line against the machine
// afterwards, and the report in the simulation's schema.
TEST(QuietRun, LogAndReportTellWhatTheMachineShows) {
  InstrumentedSim sim;
  const std::string arguments = std::string("/QUIET /PRN:\"VANTORIS Corvane PCL6\" /LOG:") + kLogFile +
                                " /REPORT:" + kReportFile;
  Load(sim, ReadTestFile(kFamily), arguments);
  sim.files.HoldOpen(kHeldDriverFile, kFileShareRead);
  // An earlier run's log is kept: the file is appended to.
  sim.files.WriteWholeFile(kLogFile, "earlier run\r\n");
  ASSERT_EQ(WinMain(sim.machine(), kInstance, arguments.c_str()), kQuietRestartNeeded);

  const std::string text = ReadSimFile(sim, kLogFile);
  ASSERT_EQ(text.rfind("earlier run\r\n", 0), 0u) << text;
  const auto lines = LogLines(sim);
  ASSERT_GT(lines.size(), 10u);
  for (size_t i = 1; i < lines.size(); ++i) {
    ASSERT_EQ(lines[i].size(), 4u) << "line " << i << " of\n" << text;
    EXPECT_EQ(lines[i][0].front(), '+') << lines[i][0];
    EXPECT_EQ(lines[i][0].back(), 's') << lines[i][0];
  }
  // The PCL6 printers went; the PS printer was not offered and stays.
  EXPECT_TRUE(HasLine(lines, "printers", "printer deleted: Corvane PCL6 Office", "removed")) << text;
  EXPECT_TRUE(HasLine(lines, "printers", "printer deleted: Corvane PCL6 Lab", "removed")) << text;
  EXPECT_TRUE(HasLine(lines, "printers", "Corvane PS Front Desk", "kept")) << text;
  EXPECT_TRUE(HasLine(lines, "printers", "Osterby Mono", "another maker's")) << text;
  // The held file waits for the restart, the rest of what the log calls
  // removed is gone from the machine.
  EXPECT_TRUE(HasLine(lines, "files", kHeldDriverFile, "scheduled for the restart")) << text;
  const std::string dump = sim.Dump();
  EXPECT_NE(dump.find(std::string("pending rename ") + kHeldDriverFile), std::string::npos);
  int removedFiles = 0;
  for (const auto& f : lines) {
    if (f.size() == 4 && f[1] == "files" && f[3] == "removed" && f[2].rfind("file deleted: ", 0) == 0) {
      ++removedFiles;
      EXPECT_FALSE(sim.files.Exists(f[2].substr(14))) << f[2];
    }
  }
  EXPECT_GT(removedFiles, 0) << text;
  EXPECT_EQ(lines.back()[2], "exit code 3010");

  const nlohmann::json report = nlohmann::json::parse(ReadSimFile(sim, kReportFile), nullptr, false);
  ASSERT_FALSE(report.is_discarded()) << ReadSimFile(sim, kReportFile);
  std::vector<std::string> keys;
  for (auto it = report.begin(); it != report.end(); ++it) keys.push_back(it.key());
  // prunexctl simulate --json's keys, and the exit code.
  EXPECT_EQ(keys, (std::vector<std::string>{"changes", "commandLine", "exitCode", "keptForStayingPrinters", "left",
                                            "machine", "machineAfter", "messages", "printers", "rebootNeeded",
                                            "removalPlan", "scripts"}));
  EXPECT_EQ(report["exitCode"], kQuietRestartNeeded);
  EXPECT_EQ(report["rebootNeeded"], true);
  EXPECT_EQ(report["machine"], "PRUNEX-SIM");
  EXPECT_EQ(report["commandLine"], arguments);
  ASSERT_EQ(report["scripts"].size(), 1u);
  EXPECT_EQ(report["scripts"][0]["path"], kScript);
  EXPECT_EQ(report["scripts"][0]["loaded"], true);
  std::vector<std::string> removed;
  for (const auto& p : report["printers"]) {
    if (p["outcome"] == "removed") removed.push_back(p["name"]);
    // What the report says of each printer, the spooler says too.
    EXPECT_EQ(dump.find("printer " + p["name"].get<std::string>() + " driver=") != std::string::npos,
              p["outcome"] != "removed")
        << p.dump();
  }
  std::sort(removed.begin(), removed.end());
  EXPECT_EQ(removed, (std::vector<std::string>{"Corvane PCL6 Lab", "Corvane PCL6 Office"}));
  bool heldFileAtRestart = false;
  for (const auto& c : report["changes"]) {
    if (c["what"] == "file deleted at the restart" && c["when"] == "restart" &&
        c["where"].get<std::string>().rfind(kHeldDriverFile, 0) == 0) {
      heldFileAtRestart = true;
    }
  }
  EXPECT_TRUE(heldFileAtRestart) << report["changes"].dump(1);
  EXPECT_TRUE(report["removalPlan"]["drivers"].is_array());
  // The family's PS driver is no part of what went.
  for (const auto& d : report["removalPlan"]["drivers"]) EXPECT_EQ(d.get<std::string>().find("Corvane PS"), std::string::npos);
  // The finish message of the removal was logged, not shown.
  EXPECT_FALSE(report["messages"].empty());
  EXPECT_TRUE(sim.ui.MessageBoxes().empty());
}

// The aliasing utility that never ends is waited for as long as /ALIASWAIT
// says, then the removal goes on; the log says so.
TEST(QuietRun, AliasWaitHasALimit) {
  struct Case {
    const char* wait;
    uint32_t seconds;
  } cases[] = {{" /ALIASWAIT:5", 5},
               {"", kDefaultAliasWaitSeconds},
               {" /ALIASWAIT:0", 0},
               // The longest wait accepted is honoured whole: the removal's
               // own tick limit makes room for it.
               {" /ALIASWAIT:86400", kMaxAliasWaitSeconds}};
  for (const Case& c : cases) {
    InstrumentedSim sim;
    const std::string arguments = std::string("/QUIET /LOG:") + kLogFile + c.wait;
    Load(sim, ReadTestFile(kFamily), arguments);
    sim::SimProgram tool;
    tool.runsUntilEnded = true;
    sim.process.DeclareProgram(kToolPath, tool);
    const uint32_t start = sim.system.GetTickCount();
    // The family's service goes, which asks for a restart.
    EXPECT_EQ(WinMain(sim.machine(), kInstance, arguments.c_str()), kQuietRestartNeeded) << c.wait;
    const uint32_t elapsedMs = sim.system.GetTickCount() - start;
    EXPECT_GE(elapsedMs, c.seconds * 1000) << c.wait;
    // The loading and the removal's own steps take well under a minute.
    EXPECT_LT(elapsedMs, c.seconds * 1000 + 60000) << c.wait;
    EXPECT_TRUE(HasLine(LogLines(sim), "aliasing utility", "still running after " + std::to_string(c.seconds) + " s",
                        "the removal went on without it"))
        << ReadSimFile(sim, kLogFile);
    EXPECT_EQ(sim.process.OpenProcessHandleCount(), 0) << c.wait;
  }
}

constexpr char kScanUninstaller[] = "C:\\Program Files\\Corvane Scan\\unscan.exe";

// The family's script names the scanner driver, whose uninstall entry starts
// kScanUninstaller; the test declares that program as it needs it.
void AddScannerDriver(InstrumentedSim& sim) {
  constexpr char kProduct[] = "{5C4A1E22-CORVANE-SCAN}";
  constexpr char kUninstallKey[] =
      "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{5C4A1E22-CORVANE-SCAN}";
  std::string script;
  ASSERT_EQ(sim.files.ReadWholeFile(kScript, 0, &script), kErrSuccess);
  script += std::string("\r\n[UnScannerDriver]\r\nUninstallScanner=1\r\nProductGUID_VISTA=") + kProduct + "\r\n";
  ASSERT_EQ(sim.files.WriteWholeFile(kScript, script), kErrSuccess);
  sim.registry.SetString(kUninstallKey, "UninstallString", std::string("\"") + kScanUninstaller + "\" /remove");
}

// The scanner driver stays unless /SCANNER is given; then its uninstaller
// is started after the removal, as the wizard's first choice does.
TEST(QuietRun, ScannerOnlyWithItsOption) {
  for (const bool scanner : {false, true}) {
    InstrumentedSim sim;
    const std::string arguments = std::string("/QUIET /LOG:") + kLogFile + (scanner ? " /SCANNER" : "");
    Load(sim, ReadTestFile(kFamily), arguments);
    ASSERT_NO_FATAL_FAILURE(AddScannerDriver(sim));
    sim.process.DeclareProgram(kScanUninstaller, sim::SimProgram{0, 0, 0, true, {}});

    EXPECT_EQ(WinMain(sim.machine(), kInstance, arguments.c_str()), kQuietRestartNeeded) << scanner;
    EXPECT_EQ(sim.process.StartCount(kScanUninstaller), scanner ? 1 : 0);
    EXPECT_TRUE(HasLine(LogLines(sim), "scanner", "scanner driver", scanner ? "removed too" : "kept"))
        << ReadSimFile(sim, kLogFile);
    ExpectNothingShown(sim, 0, scanner ? "with /SCANNER" : "without");
  }
}

// Command lines an unattended run must refuse before it changes anything: a
// word that lost its slash would otherwise be passed over and every printer
// removed. The machine has the family beside a printer that stays and
// another maker's; none of it may change, byte for byte.
TEST(QuietRun, HostileCommandLinesChangeNothing) {
  const std::string longText(260, 'V');
  const struct {
    std::string arguments;
    const char* logged;
  } cases[] = {
      {"/QUIET PRN:\"VANTORIS Corvane PCL6\"", "not an option, or too long to keep: PRN:\"VANTORIS Corvane PCL6\""},
      {"PRN:\"VANTORIS Corvane PCL6\" /QUIET", "not an option, or too long to keep: PRN:"},
      {"RestartSpooler /QUIET", "not an option, or too long to keep: RestartSpooler"},
      {"/QUIET now", "not an option, or too long to keep: now"},
      {"/QUIET /PRN", "/PRN needs values"},
      {"/QUIET /PRN:", "/PRN needs values"},
      {"/QUIET /PRN:\"\"", "/PRN needs values"},
      {"/QUIET /MFG:VANTORIS,", "/MFG needs values"},
      {"/QUIET /UNDISG:yes", "/UNDISG takes no value"},
      {"/QUIET /NOPICK:1", "/NOPICK takes no value"},
      {"/QUIET /PRN:" + longText, "not an option, or too long to keep: VVVV"},
      {"/QUIET /" + longText, "not an option, or too long to keep: /VVVV"},
      {"/QUIET /", "unknown option /"},
      {"/QUIET /ALIASWAIT:-1", "/ALIASWAIT needs a whole number"},
      {"/QUIET /ALIASWAIT:86401", "/ALIASWAIT needs a whole number"},
      {"/QUIET /ALIASWAIT:4294967296", "/ALIASWAIT needs a whole number"},
  };
  for (const auto& c : cases) {
    const std::string name = c.arguments.substr(0, 60);
    // Without a log: then nothing at all may change.
    {
      InstrumentedSim sim;
      Load(sim, ReadTestFile(kFamily), c.arguments);
      const std::string before = sim.Dump();
      EXPECT_EQ(WinMain(sim.machine(), kInstance, c.arguments.c_str()), kQuietBadOption) << name;
      EXPECT_EQ(testing::DiffDumps(before, sim.Dump()), std::vector<std::string>{}) << name;
      ExpectNothingShown(sim, 0, name);
    }
    // With one, it tells why.
    InstrumentedSim sim;
    const std::string arguments = c.arguments + " /LOG:" + kLogFile;
    Load(sim, ReadTestFile(kFamily), arguments);
    EXPECT_EQ(WinMain(sim.machine(), kInstance, arguments.c_str()), kQuietBadOption) << name;
    EXPECT_NE(ReadSimFile(sim, kLogFile).find(c.logged), std::string::npos) << name << ":\n"
                                                                            << ReadSimFile(sim, kLogFile);
    EXPECT_TRUE(sim.printers.HasPrinter("Corvane PCL6 Office")) << name;
  }
}

// One removal at a time on the machine, the wizard and the unattended run
// alike, whichever came first; a failure to claim the name is no go-ahead.
TEST(ConcurrentRuns, OneRemovalAtATime) {
  enum Other { kNone, kWizardWindow, kNameHeldElsewhere, kClaimFails };
  const struct {
    const char* name;
    const char* arguments;
    Other other;
    int exitCode;
    const char* logged;  // for the unattended run
  } cases[] = {
      {"unattended while a wizard shows its window", "/QUIET", kWizardWindow, kQuietAlreadyRunning,
       "another instance is running"},
      {"unattended while another run holds the name", "/QUIET", kNameHeldElsewhere, kQuietAlreadyRunning,
       "another run is running"},
      {"unattended when the name cannot be claimed", "/QUIET", kClaimFails, kQuietCouldNotRun,
       "could not be claimed"},
      {"wizard while an unattended run holds the name", "/PRN:x", kNameHeldElsewhere, 0, nullptr},
      {"wizard while another wizard shows its window", "", kWizardWindow, 0, nullptr},
      {"wizard when the name cannot be claimed", "", kClaimFails, kWizardCouldNotClaim, nullptr},
  };
  for (const auto& c : cases) {
    InstrumentedSim sim;
    const std::string arguments =
        c.logged ? std::string(c.arguments) + " /LOG:" + kLogFile : std::string(c.arguments);
    Load(sim, ReadTestFile(kFamily), arguments);
    WindowHandle window;
    if (c.other == kWizardWindow) window = sim.ui.CreateTopLevel(kMainWindowClass, "Prunex");
    if (c.other == kNameHeldElsewhere) sim.process.HoldInstanceNameElsewhere(kRemovalInstanceName);
    if (c.other == kClaimFails) sim.instruments().Fail(Operation::kClaimInstanceName, kErrAccessDenied);
    const int windowsBefore = sim.ui.WindowCount();
    const std::string before = sim.Dump();
    EXPECT_EQ(WinMain(sim.machine(), kInstance, arguments.c_str()), c.exitCode) << c.name;
    std::vector<std::string> changes = testing::DiffDumps(before, sim.Dump());
    // The log is the one change allowed, and a wizard's window brought
    // forward by a second wizard.
    std::erase_if(changes, [&](const std::string& line) {
      const bool broughtForward = window && !c.logged &&
                                  (line.find(kMainWindowClass) != std::string::npos ||
                                   line.find("window foreground") != std::string::npos);
      return broughtForward || line.find(kLogFile) != std::string::npos;
    });
    EXPECT_EQ(changes, std::vector<std::string>{}) << c.name;
    EXPECT_EQ(sim.ui.WindowCount(), windowsBefore) << c.name;
    EXPECT_EQ(sim.instruments().CallCount(Operation::kDialogBoxParam), 0) << c.name;
    EXPECT_TRUE(sim.ui.MessageBoxes().empty()) << c.name;
    EXPECT_FALSE(sim.process.HoldsInstanceName(kRemovalInstanceName)) << c.name;
    // A wizard that is there is brought forward.
    if (window) {
      EXPECT_EQ(sim.ui.IsForeground(window), c.logged == nullptr) << c.name;
    }
    if (c.logged) {
      EXPECT_NE(ReadSimFile(sim, kLogFile).find(c.logged), std::string::npos) << c.name;
    }
  }
}

// Started while the other one works: a wizard during an unattended run
// (from the aliasing utility's start, mid-removal) is refused without a
// window and changes nothing; an unattended run during a wizard's removal
// answers 1618. Each run holds the name while it works.
TEST(ConcurrentRuns, StartedWhileTheOtherWorks) {
  {
    InstrumentedSim sim;
    Load(sim, ReadTestFile(kFamily), "/QUIET");
    int wizardExit = -2;
    std::vector<std::string> wizardChanges{"(not started)"};
    bool nameHeld = false;
    sim::SimProgram tool;
    tool.runsForMs = 1000;
    tool.onStart = [&] {
      nameHeld = sim.process.HoldsInstanceName(kRemovalInstanceName);
      const std::string before = sim.Dump();
      wizardExit = WinMain(sim.machine(), kInstance, "");
      wizardChanges = testing::DiffDumps(before, sim.Dump());
    };
    sim.process.DeclareProgram(kToolPath, tool);
    EXPECT_EQ(WinMain(sim.machine(), kInstance, "/QUIET"), kQuietRestartNeeded);
    EXPECT_TRUE(nameHeld);
    EXPECT_EQ(wizardExit, 0);
    EXPECT_EQ(wizardChanges, std::vector<std::string>{});
    EXPECT_EQ(sim.ui.WindowCount(), 0);
    EXPECT_EQ(sim.instruments().CallCount(Operation::kDialogBoxParam), 0);
    // The unattended run went on to its end.
    EXPECT_FALSE(sim.printers.HasPrinter("Corvane PCL6 Office"));
  }
  {
    InstrumentedSim sim;
    Load(sim, ReadTestFile(kFamily), "");
    int quietExit = -2;
    bool nameHeld = false;
    std::vector<std::string> quietChanges{"(not started)"};
    sim.ui.OnDialog(ResourceName::Number(IDD_LOADING), [](sim::SimUi& ui, WindowHandle) { ui.AdvanceTime(120000); });
    sim.ui.OnDialog(ResourceName::Named("IDD_MAIN_NOBMP"), [&](sim::SimUi& ui, WindowHandle main) {
      nameHeld = sim.process.HoldsInstanceName(kRemovalInstanceName);
      const std::string before = sim.Dump();
      quietExit = WinMain(sim.machine(), kInstance, "/QUIET");
      quietChanges = testing::DiffDumps(before, sim.Dump());
      ui.SendMessage(main, kWmClose, 0, 0);
    });
    EXPECT_EQ(WinMain(sim.machine(), kInstance, ""), 1);
    EXPECT_TRUE(nameHeld);
    EXPECT_EQ(quietExit, kQuietAlreadyRunning);
    EXPECT_EQ(quietChanges, std::vector<std::string>{});
  }
}

// /SCANNER /RESTART: the restart waits for the scanner's uninstaller, up to
// its bound; one still running then, or one that cannot be asked, means no
// restart and 3010.
TEST(QuietRun, RestartWaitsForTheScannerUninstaller) {
  const struct {
    const char* name;
    uint64_t runsForMs;
    bool forever;
    bool askFails;
    int exitCode;
    const char* logged;
  } cases[] = {
      {"ends at once", 0, false, false, kQuietRestartStarted, "ended"},
      {"ends within the bound", kScannerWaitMs - 2000, false, false, kQuietRestartStarted, "ended"},
      {"ends after the bound", kScannerWaitMs + 5000, false, false, kQuietRestartNeeded, "still running after 600 s"},
      {"never ends", 0, true, false, kQuietRestartNeeded, "still running after 600 s"},
      {"cannot be asked", 0, true, true, kQuietRestartNeeded, "cannot tell whether it ended"},
  };
  for (const auto& c : cases) {
    InstrumentedSim sim;
    const std::string arguments = std::string("/QUIET /SCANNER /RESTART /LOG:") + kLogFile;
    Load(sim, ReadTestFile(kFamily), arguments);
    ASSERT_NO_FATAL_FAILURE(AddScannerDriver(sim));
    sim::SimProgram uninstaller;
    uninstaller.runsForMs = c.runsForMs;
    uninstaller.runsUntilEnded = c.forever;
    uint64_t startedAt = 0;
    uninstaller.onStart = [&] {
      startedAt = sim.clock.Now();
      // The aliasing utility's waits are over: every exit-code query from
      // now on is the scanner's.
      if (c.askFails) sim.instruments().Fail(Operation::kGetExitCodeProcess, kErrAccessDenied);
    };
    sim.process.DeclareProgram(kScanUninstaller, uninstaller);
    sim.files.HoldOpen(kHeldDriverFile, kFileShareRead);

    EXPECT_EQ(WinMain(sim.machine(), kInstance, arguments.c_str()), c.exitCode) << c.name;
    const bool restarted = sim.Dump().find("system exit windows") != std::string::npos;
    EXPECT_EQ(restarted, c.exitCode == kQuietRestartStarted) << c.name;
    EXPECT_EQ(sim.process.StartCount(kScanUninstaller), 1) << c.name;
    if (restarted) {
      // Not before the uninstaller had ended.
      EXPECT_GE(sim.clock.Now(), startedAt + c.runsForMs) << c.name;
    } else if (!c.askFails) {
      EXPECT_GE(sim.clock.Now(), startedAt + kScannerWaitMs) << c.name;
      EXPECT_LT(sim.clock.Now(), startedAt + kScannerWaitMs + 60000) << c.name;
    }
    EXPECT_NE(ReadSimFile(sim, kLogFile).find(std::string("\tscanner\tscanner uninstaller\t") + c.logged),
              std::string::npos)
        << c.name << ":\n" << ReadSimFile(sim, kLogFile);
    EXPECT_EQ(sim.process.OpenProcessHandleCount(), 0) << c.name;
    ExpectNothingShown(sim, 0, c.name);
  }
}

// A companion program that has stopped answering holds neither run for
// ever: the unattended run asks with a time-out, logs it and goes on; the
// wizard keeps its plain close request.
TEST(QuietRun, CompanionThatDoesNotAnswerIsPassedOver) {
  {
    InstrumentedSim sim;
    const std::string arguments = std::string("/QUIET /LOG:") + kLogFile;
    Load(sim, ReadTestFile(kFamily), arguments);
    const WindowHandle hung = sim.ui.CreateTopLevel(kCompanionPrograms[0].windowClass, "status");
    sim.ui.StopAnswering(hung);
    sim.ui.CreateTopLevel(kCompanionPrograms[1].windowClass, "answers");
    EXPECT_EQ(WinMain(sim.machine(), kInstance, arguments.c_str()), kQuietRestartNeeded);
    EXPECT_EQ(sim.ui.SendsThatWouldHang(), 0);
    const auto lines = LogLines(sim);
    EXPECT_TRUE(HasLine(lines, "companion program", kCompanionPrograms[0].windowClass,
                        "did not answer the close request in 5 s: passed over"))
        << ReadSimFile(sim, kLogFile);
    EXPECT_FALSE(HasLine(lines, "companion program", kCompanionPrograms[1].windowClass,
                         "did not answer the close request in 5 s: passed over"));
    EXPECT_FALSE(sim.printers.HasPrinter("Corvane PCL6 Office"));
  }
  for (const bool quiet : {false, true}) {
    InstrumentedSim sim;
    sim.process.SetCommandLine(quiet ? "prunex.exe /QUIET" : "prunex.exe");
    const WindowHandle hung = sim.ui.CreateTopLevel(kCompanionPrograms[0].windowClass, "status");
    sim.ui.StopAnswering(hung);
    const uint64_t start = sim.clock.Now();
    EXPECT_TRUE(CloseCompanionPrograms(sim.machine()));
    EXPECT_EQ(sim.ui.SendsThatWouldHang(), quiet ? 0 : 1) << quiet;
    EXPECT_EQ(sim.clock.Now() - start, quiet ? kCompanionAnswerLimitMs : 0u) << quiet;
  }
}

// A hook is called in this process and cannot be cut off; its start is in
// the log before the call, so a run that hangs in one names it, and a slow
// one is named when it returns.
TEST(QuietRun, HooksAreLoggedAroundTheCall) {
  constexpr char kHook[] = "C:\\windows\\system32\\spool\\drivers\\x64\\VTRHOOK.DLL";
  for (const uint32_t hookMs : {0u, 90000u}) {
    InstrumentedSim sim;
    const std::string arguments = std::string("/QUIET /LOG:") + kLogFile;
    Load(sim, ReadTestFile(kFamily), arguments);
    std::string script;
    ASSERT_EQ(sim.files.ReadWholeFile(kScript, 0, &script), kErrSuccess);
    script += "\r\n[VTR7KPCL.Hooks]\r\nVTRHOOK.DLL,Cleanup\r\n";
    ASSERT_EQ(sim.files.WriteWholeFile(kScript, script), kErrSuccess);
    sim.process.DeclareLibrary(kHook, {"Cleanup"});
    std::string logWhileInHook;
    sim.process.SetExportAction(kHook, "Cleanup", [&] {
      logWhileInHook = ReadSimFile(sim, kLogFile);
      sim.clock.Advance(hookMs);
    });
    EXPECT_EQ(WinMain(sim.machine(), kInstance, arguments.c_str()), kQuietRestartNeeded) << hookMs;
    const std::string hook = std::string(kHook) + ",Cleanup";
    EXPECT_NE(logWhileInHook.find("hook\t" + hook + "\tstarted"), std::string::npos) << logWhileInHook;
    EXPECT_TRUE(HasLine(LogLines(sim), "hook", hook, hookMs == 0 ? "returned" : "returned after 90 s"))
        << ReadSimFile(sim, kLogFile);
  }
}

// The wizard itself writes the log and the report when asked, and its exit
// code stays the wizard's.
TEST(RecordedWizard, WritesTheLogAndTheReportWhenItEnds) {
  InstrumentedSim sim;
  const std::string arguments = std::string("/LOG:") + kLogFile + " /REPORT:" + kReportFile;
  Load(sim, ReadTestFile(kFamily), arguments);
  sim.ui.OnDialog(ResourceName::Number(IDD_LOADING), [](sim::SimUi& ui, WindowHandle) { ui.AdvanceTime(120000); });
  sim.ui.OnDialog(ResourceName::Named("IDD_MAIN_NOBMP"), [](sim::SimUi& ui, WindowHandle main) {
    // The user selects "Corvane PCL6 Lab" and removes it, then closes.
    const WindowHandle list = ui.FindDescendant(main, IDC_LIST);
    const auto rows = ui.RowsOf(list);
    for (size_t i = 0; i < rows.size(); ++i) {
      if (!rows[i].cells.empty() && rows[i].cells[0] == "Corvane PCL6 Lab") ui.ClickListRow(list, static_cast<int>(i), true);
    }
    ui.ClickDlgItem(main, IDC_BTN_UNINSTALL);
    ui.AdvanceTime(60000);
    ui.SendMessage(main, kWmClose, 0, 0);
  });
  EXPECT_EQ(WinMain(sim.machine(), kInstance, arguments.c_str()), 1);
  const auto lines = LogLines(sim);
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(HasLine(lines, "start", arguments, "wizard")) << ReadSimFile(sim, kLogFile);
  EXPECT_TRUE(HasLine(lines, "printers", "printer deleted: Corvane PCL6 Lab", "removed")) << ReadSimFile(sim, kLogFile);
  EXPECT_TRUE(HasLine(lines, "printers", "Corvane PCL6 Office", "kept")) << ReadSimFile(sim, kLogFile);
  // The other PCL6 printer stays, and so does what it needs.
  EXPECT_TRUE(HasLine(lines, "drivers", "VANTORIS Corvane PCL6", "kept because a printer that stays needs it"))
      << ReadSimFile(sim, kLogFile);
  EXPECT_FALSE(sim.printers.HasPrinter("Corvane PCL6 Lab"));
  EXPECT_TRUE(HasLine(lines, "end", "exit code 1", "wizard ended")) << ReadSimFile(sim, kLogFile);
  const nlohmann::json report = nlohmann::json::parse(ReadSimFile(sim, kReportFile), nullptr, false);
  ASSERT_FALSE(report.is_discarded()) << ReadSimFile(sim, kReportFile);
  EXPECT_EQ(report["exitCode"], 1);
  EXPECT_EQ(report["rebootNeeded"], false);
  EXPECT_EQ(report["keptForStayingPrinters"]["drivers"],
            nlohmann::json::array({"VANTORIS Corvane PCL6", "VANTORIS Corvane PS"}));
  // The wizard's messages were shown as always, and reported too.
  EXPECT_EQ(report["messages"].size(), sim.ui.MessageBoxes().size());
  EXPECT_FALSE(sim.ui.MessageBoxes().empty());
}

// Every fallible call failing in turn, once and from then on: the run never
// shows anything, never hangs, and ends with one of its exit codes.
TEST(QuietRun, FaultLoopAlwaysEndsWithADocumentedCode) {
  const std::string description = ReadTestFile(kFamily);
  const std::string arguments = std::string("/QUIET /RESTART /LOG:") + kLogFile + " /REPORT:" + kReportFile;
  int runs = 0;
  testing::FaultLoop loop;
  loop.arrange = [&](SimMachine& sim) {
    Load(sim, description, arguments);
    sim.files.HoldOpen(kHeldDriverFile, kFileShareRead);
    sim::SimProgram tool;
    tool.runsUntilEnded = true;
    sim.process.DeclareProgram(kToolPath, tool);
  };
  loop.work = [&](Machine& machine) {
    ++runs;
    return WinMain(machine, kInstance, arguments.c_str());
  };
  loop.check = [&](const testing::FaultRun& run) {
    static constexpr int kCodes[] = {kQuietDone,        kQuietRestartNeeded, kQuietRestartStarted,
                                     kQuietCouldNotRun, kOutputUnusable,     kOutputIncomplete};
    EXPECT_NE(std::find(std::begin(kCodes), std::end(kCodes), run.result), std::end(kCodes))
        << "exit code " << run.result;
    const bool outputCallFailed = run.Failed(Operation::kGetFullPathName) || run.Failed(Operation::kGetFileAttributes) ||
                                  run.Failed(Operation::kAppendToFile) || run.Failed(Operation::kGetFileIdentity) ||
                                  run.Failed(Operation::kWriteWholeFile);
    // The log and the report fail a run only through their own calls, and
    // a refusal at the start comes before any change but theirs.
    if (run.result == kOutputUnusable || run.result == kOutputIncomplete) {
      EXPECT_TRUE(outputCallFailed) << "exit code " << run.result;
      EXPECT_TRUE(!run.sim->process.ErrorStream().empty() || run.Failed(Operation::kWriteErrorStream))
          << "exit code " << run.result << " told nobody";
    }
    if (run.result == kOutputUnusable) {
      for (const std::string& change : run.changes) {
        EXPECT_TRUE(change.find(kLogFile) != std::string::npos || change.find(kReportFile) != std::string::npos)
            << change;
      }
    }
    EXPECT_TRUE(run.sim->ui.MessageBoxes().empty());
    EXPECT_EQ(run.sim->ui.WindowCount(), 0);
    EXPECT_EQ(run.instruments->CallCount(Operation::kDialogBoxParam), 0);
    EXPECT_EQ(run.instruments->CallCount(Operation::kCreateDialogParam), 0);
  };
  // The removal's changes are the whole-run test's to judge.
  loop.allowedChanges = {"- ", "+ "};
  testing::RunOnSimulatedMachine(loop);
  std::cout << "quiet fault loop: " << runs << " runs\n";
  EXPECT_GT(runs, 100);
}

}  // namespace
}  // namespace prunex
