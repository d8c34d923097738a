// /LOG and /REPORT as outside input: every target that cannot be written,
// and every second spelling of one file, refused before anything changes,
// with its exit code and a message (on the error stream unattended, in a
// message box in the wizard), the earlier log intact; relative names that
// stay in the folder they were given in; writes that fail later in the
// exit code and in whichever file still works; and runs appending to one
// log at once losing nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/program.h"
#include "app/quiet_run.h"
#include "app/run_record.h"
#include "text/text.h"
#include "platform/sim/sim_machine.h"
#include "resources/resource_ids.h"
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

constexpr ModuleHandle kInstance{0x400000};
// The family beside a printer that stays, a sibling product and another
// maker's files of the same names.
constexpr char kMachine[] = "machines/lookalikes.json";
constexpr char kToolPath[] = "C:\\Program Files\\VANTORIS\\Tools\\DISGAR32.EXE";
// The family with its aliasing utility, which starts in the middle of the
// removal, beside a printer that stays and another maker's.
constexpr char kFamily[] = "machines/family_removal.json";
constexpr char kHeldDriverFile[] = "C:\\windows\\system32\\VTR7KPCL.DLL";
constexpr char kLog[] = "C:\\prunex\\a.log";
constexpr char kReport[] = "C:\\prunex\\r.json";
constexpr char kEarlierLines[] =
    "+0.000s\tstart\t/QUIET /LOG:C:\\prunex\\a.log\tunattended run\r\n"
    "+9.500s\tend\texit code 0\tdone\r\n";

// The machine with an earlier run's log, the program's texts and dialogs,
// and log files of the same name in other folders.
void Load(SimMachine& sim, const std::string& arguments, const char* description = kMachine) {
  if (auto error = machine::LoadDescriptionText(testing::ReadTestFile(description), sim)) FAIL() << error->Text();
  testing::LoadStringTable(sim.process);
  testing::AddResourceTemplates(sim.ui);
  sim.process.SetCommandLine("prunex.exe " + arguments);
  sim.files.AddFile(kLog, kEarlierLines);
  sim.files.AddFile("C:\\prunex\\other\\a.log", "another program's log\r\n");
  sim.files.AddFile("C:\\windows\\temp\\a.log", "another program's log\r\n");
  sim.files.AddFolder("C:\\prunex\\reports");
}

std::string ReadSimFile(SimMachine& sim, const std::string& path) {
  std::string bytes;
  if (sim.files.ReadWholeFile(path, kFileShareRead | kFileShareWrite, &bytes) != kErrSuccess) return "(missing)";
  return bytes;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The machine's changes but those of the files named (dump lines of the
// file itself and of its contents).
std::vector<std::string> ChangesBut(const std::vector<std::string>& changes, const std::vector<std::string>& files) {
  std::vector<std::string> rest;
  for (const std::string& change : changes) {
    const std::string line = FoldedKey(change);
    const bool ofFile = std::any_of(files.begin(), files.end(), [&](const std::string& file) {
      const std::string head = FoldedKey("file " + file);
      const size_t at = line.find(head);
      // A folder's line ends in a backslash.
      return at == 2 && (line.size() == at + head.size() || line[at + head.size()] == ' ' ||
                         line.substr(at + head.size()) == "\\");
    });
    if (!ofFile) rest.push_back(change);
  }
  return rest;
}

// A control character other than the line breaks and the log's tabs.
bool HasRawControls(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) < 0x20 && c != '\r' && c != '\n' && c != '\t') || c == '\x7f';
  });
}

struct TargetCase {
  const char* name;
  std::string targets;  // the /LOG: and /REPORT: options
  std::function<void(SimMachine&)> arrange;
  int exitCode;
  std::string message;               // what the error stream and the log or report say
  std::vector<std::string> written;  // the files the refusal may write: the usable log, the report
};

const std::string kLongFolder = "C:\\" + std::string(240, 'd');

std::vector<TargetCase> TargetCases() {
  auto none = [](SimMachine&) {};
  const std::string oneFile = "/LOG and /REPORT name the same file: ";
  return {
      {"one file, \".\" and \"/\" spellings", "/LOG:C:\\prunex\\.\\a.log /REPORT:c:/PRUNEX/a.log", none,
       kQuietBadOption, oneFile + kLog, {kLog}},
      {"one file, a relative name", "/LOG:a.log /REPORT:C:\\PRUNEX\\A.LOG",
       [](SimMachine& s) { s.files.SetCurrentDirectory("C:\\prunex"); }, kQuietBadOption, oneFile + kLog, {kLog}},
      {"one file, through \"..\"", "/LOG:C:\\prunex\\other\\..\\a.log /REPORT:C:\\prunex\\a.log", none,
       kQuietBadOption, oneFile + kLog, {kLog}},
      {"one file, quoted and not", "/LOG:\"C:\\prunex\\a.log\" /REPORT:C:\\prunex\\a.log", none, kQuietBadOption,
       oneFile + kLog, {kLog}},
      // No spelling rule joins these: only the file's identity does.
      {"one file, a substituted drive", "/LOG:S:\\a.log /REPORT:C:\\prunex\\a.log",
       [](SimMachine& s) { s.files.SubstituteDrive('S', "C:\\prunex"); }, kQuietBadOption,
       oneFile + "S:\\a.log and C:\\prunex\\a.log", {kLog}},
      {"one new file, a substituted drive", "/LOG:S:\\new.log /REPORT:C:\\prunex\\new.log",
       [](SimMachine& s) { s.files.SubstituteDrive('S', "C:\\prunex"); }, kQuietBadOption,
       oneFile + "S:\\new.log and C:\\prunex\\new.log", {"C:\\prunex\\new.log"}},
      {"the report is a folder", "/LOG:C:\\prunex\\a.log /REPORT:C:\\prunex\\other", none, kOutputUnusable,
       "the report C:\\prunex\\other cannot be written: it is a folder", {kLog}},
      {"the log names a folder", "/LOG:C:\\prunex\\ /REPORT:C:\\prunex\\r.json", none, kOutputUnusable,
       "the log C:\\prunex\\ cannot be written: it names a folder", {kReport}},
      {"the log is a folder", "/LOG:C:\\prunex\\other /REPORT:C:\\prunex\\r.json", none, kOutputUnusable,
       "the log C:\\prunex\\other cannot be written: it is a folder", {kReport}},
      {"the log on a missing drive", "/LOG:Q:\\prunex.log /REPORT:C:\\prunex\\r.json", none, kOutputUnusable,
       "the log Q:\\prunex.log cannot be written: the folder or the drive it is in is missing", {kReport}},
      {"the report in a missing folder", "/LOG:C:\\prunex\\a.log /REPORT:C:\\nowhere\\r.json", none,
       kOutputUnusable, "the report C:\\nowhere\\r.json cannot be written: the folder or the drive it is in is missing",
       {kLog}},
      {"a read-only log", "/LOG:C:\\prunex\\ro.log /REPORT:C:\\prunex\\r.json",
       [](SimMachine& s) { s.files.AddFile("C:\\prunex\\ro.log", "kept\r\n", kFileAttributeReadOnly); },
       kOutputUnusable, "the log C:\\prunex\\ro.log cannot be written: it is read-only", {kReport}},
      {"a read-only report", "/LOG:C:\\prunex\\a.log /REPORT:C:\\prunex\\ro.json",
       [](SimMachine& s) { s.files.AddFile("C:\\prunex\\ro.json", "{}\n", kFileAttributeReadOnly); },
       kOutputUnusable, "the report C:\\prunex\\ro.json cannot be written: it is read-only", {kLog}},
      {"a log held open without sharing", "/LOG:C:\\prunex\\a.log /REPORT:C:\\prunex\\r.json",
       [](SimMachine& s) { s.files.HoldOpen(kLog, 0); }, kOutputUnusable,
       "the log C:\\prunex\\a.log cannot be written: error 32: The process cannot access the file because it is "
       "being used by another process.",
       {kReport}},
      // The log opens; its first line finds no room. The report's write at
      // the end finds none either: the error stream is all that is left.
      {"a full disk", "/LOG:C:\\prunex\\a.log /REPORT:C:\\prunex\\r.json",
       [](SimMachine& s) { s.files.LimitFreeSpace(0); }, kOutputUnusable,
       "the log C:\\prunex\\a.log cannot be written: the disk is full", {kReport}},
      {"an escape sequence in the log's name", "/LOG:C:\\prunex\\a\x1b[2J.log /REPORT:C:\\prunex\\r.json", none,
       kOutputUnusable,
       "the log C:\\prunex\\a\\x1b[2J.log cannot be written: a file name cannot hold control characters or any of "
       "< > \" | ? *",
       {kReport}},
      {"a bell in the report's name", "/LOG:C:\\prunex\\a.log /REPORT:C:\\prunex\\r\x07.json", none,
       kOutputUnusable, "the report C:\\prunex\\r\\x07.json cannot be written: a file name cannot hold", {kLog}},
      // 0xFC leads a double-byte character in the simulated code page (936):
      // it must not hide the line break after it.
      {"a line break after a lead byte", "/LOG:C:\\prunex\\a.log /REPORT:C:\\prunex\\r\xfc\n.json", none,
       kOutputUnusable, "the report C:\\prunex\\r\xfc\\x0a.json cannot be written: a file name cannot hold", {kLog}},
      {"a wildcard", "/LOG:C:\\prunex\\a.log /REPORT:C:\\prunex\\*.json", none, kOutputUnusable,
       "the report C:\\prunex\\*.json cannot be written: a file name cannot hold", {kLog}},
      {"a device with an extension", "/LOG:C:\\prunex\\LPT1.log /REPORT:C:\\prunex\\r.json", none, kOutputUnusable,
       "the log C:\\prunex\\LPT1.log cannot be written: it names a device, not a file", {kReport}},
      {"the null device", "/LOG:C:\\prunex\\a.log /REPORT:nul", none, kOutputUnusable,
       "the report C:\\nul cannot be written: it names a device, not a file", {kLog}},
      {"a full path over 259 characters", "/LOG:" + std::string(30, 'n') + ".log /REPORT:C:\\prunex\\r.json",
       [](SimMachine& s) {
         s.files.AddFolder(kLongFolder);
         s.files.SetCurrentDirectory(kLongFolder);
       },
       kOutputUnusable, "the log " + std::string(30, 'n') + ".log cannot be written: its full path is longer than 259",
       {kReport}},
  };
}

// Every hostile target refuses the unattended run before it changes
// anything: the exit code, the message on the error stream and in whichever
// file can be written, the earlier log's lines as they were, and no other
// change on the whole machine. The table of outcomes is printed.
TEST(RunOutput, HostileTargetsRefuseTheUnattendedRunBeforeAnythingChanges) {
  std::cout << "| /LOG and /REPORT | exit code | error stream |\n|---|---|---|\n";
  for (const TargetCase& c : TargetCases()) {
    InstrumentedSim sim;
    const std::string arguments = "/QUIET " + c.targets;
    Load(sim, arguments);
    c.arrange(sim);
    const std::string before = sim.Dump();
    const int exitCode = WinMain(sim.machine(), kInstance, arguments.c_str());
    const std::string errors = sim.process.ErrorStream();
    std::cout << "| " << c.name << ": `" << ShownControls(c.targets) << "` | " << exitCode << " | "
              << errors.substr(0, errors.find('\r')) << " |\n";

    EXPECT_EQ(exitCode, c.exitCode) << c.name;
    EXPECT_NE(errors.find("prunex: " + c.message), std::string::npos) << c.name << ":\n" << errors;
    EXPECT_FALSE(HasRawControls(errors)) << c.name;
    // Refused before the run began: no instance name, no window.
    EXPECT_FALSE(sim.process.HoldsInstanceName(kRemovalInstanceName)) << c.name;
    EXPECT_EQ(sim.ui.WindowCount(), 0) << c.name;
    EXPECT_TRUE(sim.ui.MessageBoxes().empty()) << c.name;
    EXPECT_EQ(ChangesBut(testing::DiffDumps(before, sim.Dump()), c.written), std::vector<std::string>{}) << c.name;
    sim.files.Release(kLog);
    EXPECT_EQ(ReadSimFile(sim, kLog).rfind(kEarlierLines, 0), 0u) << c.name << ":\n" << ReadSimFile(sim, kLog);

    // Whichever file could be written says why.
    const std::string& usable = c.written.front();
    const std::string text = ReadSimFile(sim, usable);
    if (usable == kReport) {
      if (c.name == std::string("a full disk")) {
        EXPECT_EQ(text, "") << "the report's write found no room";
        continue;
      }
      const nlohmann::json report = nlohmann::json::parse(text, nullptr, false);
      ASSERT_FALSE(report.is_discarded()) << c.name << ":\n" << text;
      EXPECT_EQ(report["exitCode"], c.exitCode) << c.name;
      ASSERT_FALSE(report["messages"].empty()) << c.name;
      EXPECT_NE(report["messages"][0].get<std::string>().find(c.message), std::string::npos) << c.name;
    } else {
      const std::vector<std::string> lines = Lines(text);
      // As the log writes a text: line breaks and tabs as blanks, other
      // control characters shown.
      std::string logged = arguments;
      std::replace_if(logged.begin(), logged.end(), [](char ch) { return ch == '\r' || ch == '\n' || ch == '\t'; }, ' ');
      EXPECT_NE(text.find("\tstart\t" + ShownControls(logged) + "\tunattended run\r\n"), std::string::npos)
          << c.name;
      EXPECT_NE(text.find(c.message), std::string::npos) << c.name << ":\n" << text;
      ASSERT_FALSE(lines.empty()) << c.name;
      EXPECT_NE(lines.back().find("\tend\texit code " + std::to_string(c.exitCode) + "\t"), std::string::npos)
          << c.name << ":\n" << text;
      EXPECT_FALSE(HasRawControls(text)) << c.name;
    }
  }
}

// The wizard refuses the same targets before its window: a message box
// says why, nothing else is shown or changed.
TEST(RunOutput, HostileTargetsRefuseTheWizardBeforeItsWindow) {
  for (const TargetCase& c : TargetCases()) {
    InstrumentedSim sim;
    Load(sim, c.targets);
    c.arrange(sim);
    const std::string before = sim.Dump();
    EXPECT_EQ(WinMain(sim.machine(), kInstance, c.targets.c_str()), c.exitCode) << c.name;
    EXPECT_EQ(sim.instruments().CallCount(Operation::kDialogBoxParam), 0) << c.name;
    EXPECT_FALSE(sim.process.HoldsInstanceName(kRemovalInstanceName)) << c.name;
    ASSERT_EQ(sim.ui.MessageBoxes().size(), 1u) << c.name;
    const sim::SimMessageBox& box = sim.ui.MessageBoxes()[0];
    EXPECT_NE(box.text.find("nothing was changed"), std::string::npos) << box.text;
    EXPECT_NE(box.text.find(c.message), std::string::npos) << c.name << ":\n" << box.text;
    EXPECT_FALSE(HasRawControls(box.text)) << c.name;
    // The message box is the one other change (its text spans lines).
    const std::string boxDump = "message box \"" + box.text + "\" caption \"" + box.caption + "\" flags ";
    std::vector<std::string> changes = ChangesBut(testing::DiffDumps(before, sim.Dump()), c.written);
    std::erase_if(changes, [&](const std::string& change) {
      return change.rfind("+ ", 0) == 0 && boxDump.find(change.substr(2, change.rfind(" flags ") - 2)) != std::string::npos;
    });
    EXPECT_EQ(changes, std::vector<std::string>{}) << c.name;
    sim.files.Release(kLog);
    EXPECT_EQ(ReadSimFile(sim, kLog).rfind(kEarlierLines, 0), 0u) << c.name;
  }
}

// The user selects the printer on the wizard's page and removes it.
void SelectAndRemove(sim::SimUi& ui, WindowHandle main, const std::string& printer) {
  const WindowHandle list = ui.FindDescendant(main, IDC_LIST);
  const auto rows = ui.RowsOf(list);
  for (size_t i = 0; i < rows.size(); ++i) {
    if (!rows[i].cells.empty() && rows[i].cells[0] == printer) ui.ClickListRow(list, static_cast<int>(i), true);
  }
  ui.ClickDlgItem(main, IDC_BTN_UNINSTALL);
  ui.AdvanceTime(60000);
}

// Relative names are taken against the folder the run starts in, though
// the run moves its current folder (to the scripts' and the program's):
// every line lands in one log, the report beside it.
TEST(RunOutput, RelativeNamesStayInTheFolderTheRunStartedIn) {
  for (const bool quiet : {true, false}) {
    const std::string name = quiet ? "unattended" : "wizard";
    InstrumentedSim sim;
    const std::string arguments = std::string(quiet ? "/QUIET " : "") + "/LOG:rel.log /REPORT:rel.json";
    Load(sim, arguments);
    sim.files.SetCurrentDirectory("C:\\prunex");
    sim.ui.OnDialog(ResourceName::Number(IDD_LOADING), [](sim::SimUi& ui, WindowHandle) { ui.AdvanceTime(120000); });
    sim.ui.OnDialog(ResourceName::Named("IDD_MAIN_NOBMP"), [](sim::SimUi& ui, WindowHandle main) {
      SelectAndRemove(ui, main, "Corvane PCL6 Office");
      ui.SendMessage(main, kWmClose, 0, 0);
    });
    const std::string before = sim.Dump();
    const int exitCode = WinMain(sim.machine(), kInstance, arguments.c_str());
    EXPECT_EQ(exitCode, quiet ? kQuietRestartNeeded : 1) << name;
    // The run did move: a name resolved late would have followed it.
    std::string current;
    sim.files.GetCurrentDirectory(260, &current);
    EXPECT_FALSE(EqualsNoCase(current, "C:\\prunex")) << name;

    const std::vector<std::string> lines = Lines(ReadSimFile(sim, "C:\\prunex\\rel.log"));
    ASSERT_GT(lines.size(), 10u) << name;
    EXPECT_NE(lines.front().find("\tstart\t"), std::string::npos) << name;
    EXPECT_NE(lines.back().find("\tend\texit code " + std::to_string(exitCode)), std::string::npos) << name;
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
      return l.find("printer deleted: Corvane PCL6 Office") != std::string::npos;
    })) << name;
    const nlohmann::json report = nlohmann::json::parse(ReadSimFile(sim, "C:\\prunex\\rel.json"), nullptr, false);
    ASSERT_FALSE(report.is_discarded()) << name;
    EXPECT_EQ(report["exitCode"], exitCode) << name;
    // No other log or report anywhere.
    for (const std::string& change : testing::DiffDumps(before, sim.Dump())) {
      if (change.find("rel.log") == std::string::npos && change.find("rel.json") == std::string::npos) continue;
      EXPECT_TRUE(change.rfind("+ file C:\\prunex\\rel.", 0) == 0) << name << ": " << change;
    }
  }
}

struct LaterCase {
  const char* name;
  std::string arguments;
  // Done as the aliasing utility starts, in the middle of the removal.
  std::function<void(SimMachine&)> midRun;
  bool restartNeeded;  // a file held open, so that the removal needs a restart
  int exitCode;
  const char* errorStream;  // part of the error stream
  const char* logSays;      // part of the log, or null when the log is what failed
  const char* reportSays;   // part of the report's messages, or null when the report failed
};

// A write that fails after the start: the run goes on to its end, and ends
// as the same run without the failure does but for the log and the report;
// its exit code says the record is incomplete (but a restart under way
// keeps 1641), the error stream says which file, and the file that still
// works says so.
TEST(RunOutput, WritesThatFailLaterAreReported) {
  const std::string targets = " /LOG:C:\\prunex\\a.log /REPORT:C:\\prunex\\reports\\r.json";
  const LaterCase cases[] = {
      {"the log taken away", "/QUIET" + targets, [](SimMachine& s) { s.files.HoldOpen(kLog, 0); }, false,
       kOutputIncomplete, "prunex: lines of the log C:\\prunex\\a.log could not be written: error 32", nullptr,
       "lines of the log C:\\prunex\\a.log could not be written: error 32"},
      {"the report's folder taken away", "/QUIET" + targets,
       [](SimMachine& s) { s.files.Remove("C:\\prunex\\reports"); }, false, kOutputIncomplete,
       "prunex: the report C:\\prunex\\reports\\r.json could not be written: the folder or the drive it is in is "
       "missing",
       "\treport\tC:\\prunex\\reports\\r.json\tcould not be written: the folder or the drive it is in is missing",
       nullptr},
      {"the report's folder taken away, the restart started", "/QUIET /RESTART" + targets,
       [](SimMachine& s) { s.files.Remove("C:\\prunex\\reports"); }, true, kQuietRestartStarted,
       "prunex: the report C:\\prunex\\reports\\r.json could not be written", "\treport\tC:\\prunex\\reports\\r.json",
       nullptr},
  };
  for (const LaterCase& c : cases) {
    std::string afterWithout;
    for (const bool fault : {false, true}) {
      InstrumentedSim sim;
      Load(sim, c.arguments, kFamily);
      if (c.restartNeeded) sim.files.HoldOpen(kHeldDriverFile, kFileShareRead);
      sim::SimProgram tool;
      tool.runsForMs = 1000;
      tool.onStart = [&] {
        if (fault) c.midRun(sim);
      };
      sim.process.DeclareProgram(kToolPath, tool);
      const int exitCode = WinMain(sim.machine(), kInstance, c.arguments.c_str());
      ASSERT_EQ(sim.process.StartCount(kToolPath), 1) << c.name;
      if (!fault) {
        EXPECT_EQ(exitCode, c.restartNeeded ? kQuietRestartStarted : kQuietRestartNeeded) << c.name;
        afterWithout = sim.Dump();
        continue;
      }
      EXPECT_EQ(exitCode, c.exitCode) << c.name;
      sim.files.Release(kLog);
      EXPECT_EQ(ChangesBut(testing::DiffDumps(afterWithout, sim.Dump()),
                           {kLog, "C:\\prunex\\reports", "C:\\prunex\\reports\\r.json"}),
                std::vector<std::string>{})
          << c.name;
      EXPECT_NE(sim.process.ErrorStream().find(c.errorStream), std::string::npos) << c.name << ":\n"
                                                                                 << sim.process.ErrorStream();
      const std::string log = ReadSimFile(sim, kLog);
      EXPECT_EQ(log.rfind(kEarlierLines, 0), 0u) << c.name;
      if (c.logSays != nullptr) {
        EXPECT_NE(log.find(c.logSays), std::string::npos) << c.name << ":\n" << log;
        EXPECT_NE(Lines(log).back().find("\tend\texit code " + std::to_string(c.exitCode)), std::string::npos)
            << c.name << ":\n" << log;
      } else {
        // The log stops where it was taken away, with no end line.
        EXPECT_EQ(log.find("\tend\t", sizeof kEarlierLines - 1), std::string::npos) << c.name << ":\n" << log;
      }
      if (c.reportSays != nullptr) {
        const nlohmann::json report =
            nlohmann::json::parse(ReadSimFile(sim, "C:\\prunex\\reports\\r.json"), nullptr, false);
        ASSERT_FALSE(report.is_discarded()) << c.name;
        EXPECT_EQ(report["exitCode"], c.exitCode) << c.name;
        const auto& messages = report["messages"];
        EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [&](const nlohmann::json& m) {
          return m.get<std::string>().find(c.reportSays) != std::string::npos;
        })) << c.name << ":\n" << messages.dump();
      }
    }
  }
}

// The wizard writes everything when it ends: a report that cannot be
// written then is logged, told in a message box, and in the exit code.
TEST(RunOutput, WizardWhoseReportFailsAtTheEndSaysSo) {
  InstrumentedSim sim;
  const std::string arguments = "/LOG:C:\\prunex\\a.log /REPORT:C:\\prunex\\reports\\r.json";
  Load(sim, arguments);
  sim.ui.OnDialog(ResourceName::Number(IDD_LOADING), [](sim::SimUi& ui, WindowHandle) { ui.AdvanceTime(120000); });
  sim.ui.OnDialog(ResourceName::Named("IDD_MAIN_NOBMP"), [&](sim::SimUi& ui, WindowHandle main) {
    SelectAndRemove(ui, main, "Corvane PCL6 Office");
    sim.files.Remove("C:\\prunex\\reports");
    ui.SendMessage(main, kWmClose, 0, 0);
  });
  EXPECT_EQ(WinMain(sim.machine(), kInstance, arguments.c_str()), kOutputIncomplete);
  EXPECT_FALSE(sim.printers.HasPrinter("Corvane PCL6 Office"));
  const std::string log = ReadSimFile(sim, kLog);
  EXPECT_EQ(log.rfind(kEarlierLines, 0), 0u);
  EXPECT_NE(log.find("\treport\tC:\\prunex\\reports\\r.json\tcould not be written"), std::string::npos) << log;
  EXPECT_NE(Lines(log).back().find("\tend\texit code 29\twizard ended"), std::string::npos) << log;
  ASSERT_FALSE(sim.ui.MessageBoxes().empty());
  const sim::SimMessageBox& last = sim.ui.MessageBoxes().back();
  EXPECT_NE(last.text.find("its record is incomplete"), std::string::npos) << last.text;
  EXPECT_NE(last.text.find("the report C:\\prunex\\reports\\r.json could not be written"), std::string::npos)
      << last.text;
}

// The file system of one machine appending to the shared log: before each
// append of its own, the other machine's run writes one of its lines, so a
// line written in more than one call would be cut by the other's.
class InterleavingFiles : public IFileSystem {
 public:
  InterleavingFiles(IFileSystem& inner, std::function<void()> other) : inner_(inner), other_(std::move(other)) {}

  WinError AppendToFile(const std::string& path, uint32_t share, const std::string& headerIfNew,
                        const std::string& bytes, bool* created) override {
    if (other_) other_();
    shares_.push_back(share);
    return inner_.AppendToFile(path, share, headerIfNew, bytes, created);
  }
  const std::vector<uint32_t>& Shares() const { return shares_; }

  WinError GetWindowsDirectory(uint32_t size, std::string* path) override { return inner_.GetWindowsDirectory(size, path); }
  WinError GetSystemDirectory(uint32_t size, std::string* path) override { return inner_.GetSystemDirectory(size, path); }
  WinError GetTempPath(uint32_t size, std::string* path) override { return inner_.GetTempPath(size, path); }
  WinError GetCurrentDirectory(uint32_t size, std::string* path) override { return inner_.GetCurrentDirectory(size, path); }
  WinError SetCurrentDirectory(const std::string& path) override { return inner_.SetCurrentDirectory(path); }
  WinError GetTempFileName(const std::string& folder, const std::string& prefix, uint32_t unique,
                           std::string* path) override {
    return inner_.GetTempFileName(folder, prefix, unique, path);
  }
  WinError CreateDirectory(const std::string& path) override { return inner_.CreateDirectory(path); }
  WinError RemoveDirectory(const std::string& path) override { return inner_.RemoveDirectory(path); }
  WinError OpenExisting(const std::string& path, uint32_t access, uint32_t share) override {
    return inner_.OpenExisting(path, access, share);
  }
  WinError ReadWholeFile(const std::string& path, uint32_t share, std::string* bytes) override {
    return inner_.ReadWholeFile(path, share, bytes);
  }
  WinError WriteWholeFile(const std::string& path, const std::string& bytes) override {
    return inner_.WriteWholeFile(path, bytes);
  }
  WinError ReadFileForUpdate(const std::string& path, uint32_t share, std::string* bytes) override {
    return inner_.ReadFileForUpdate(path, share, bytes);
  }
  WinError RewriteFile(const std::string& path, uint32_t share, const std::string& bytes) override {
    return inner_.RewriteFile(path, share, bytes);
  }
  WinError DeleteFile(const std::string& path) override { return inner_.DeleteFile(path); }
  WinError MoveFileEx(const std::string& from, const std::string* to, uint32_t flags) override {
    return inner_.MoveFileEx(from, to, flags);
  }
  WinError GetFileAttributes(const std::string& path, uint32_t* attributes) override {
    return inner_.GetFileAttributes(path, attributes);
  }
  WinError SetFileAttributes(const std::string& path, uint32_t attributes) override {
    return inner_.SetFileAttributes(path, attributes);
  }
  WinError FindFiles(const std::string& pattern, std::vector<FindData>* found) override {
    return inner_.FindFiles(pattern, found);
  }
  WinError SearchPath(const std::string* searchPath, const std::string& name, const std::string* extension,
                      uint32_t size, std::string* found) override {
    return inner_.SearchPath(searchPath, name, extension, size, found);
  }
  WinError GetFileIdentity(const std::string& path, FileIdentity* identity) override {
    return inner_.GetFileIdentity(path, identity);
  }
  WinError GetFullPathName(const std::string& path, uint32_t size, std::string* full, std::string* filePart) override {
    return inner_.GetFullPathName(path, size, full, filePart);
  }

 private:
  IFileSystem& inner_;
  std::function<void()> other_;
  std::vector<uint32_t> shares_;
};

Machine WithFiles(Machine& m, IFileSystem& files) {
  return Machine{m.system,   m.process, m.resources, m.text,     m.libraries, files,     m.registry,
                 m.services, m.shell,   m.spooler,   m.printers, m.drivers,   m.devices, m.profile,
                 m.ui,       m.setup,   m.monitors,  m.dde,      m.menus,     m.graphics, m.listViews};
}

// Two runs on two machines append to one shared log at once, a third
// machine's run holding it open for writing all the while: every line of
// both arrives whole, each run's in its order, after the earlier lines.
TEST(RunOutput, TwoRunsAppendingToOneLogLoseNoLine) {
  SimMachine sim;
  sim.files.AddFile(kLog, kEarlierLines);
  // As a run appending elsewhere holds it: reading and writing, shared.
  sim.files.HoldOpen(kLog, kFileShareRead | kFileShareWrite);
  constexpr int kLines = 200;
  InterleavingFiles plainFiles(sim.machine().files, nullptr);
  Machine second = WithFiles(sim.machine(), plainFiles);
  RunRecorder other(second, {kLog, ""}, "/QUIET /LOG:C:\\prunex\\a.log", nullptr);
  int otherWritten = 0;
  bool otherStarted = false;
  InterleavingFiles interleaving(sim.machine().files, [&] {
    if (!otherStarted || otherWritten >= kLines) return;
    other.Line("B", "line " + std::to_string(otherWritten++), "of the second run");
  });
  Machine first = WithFiles(sim.machine(), interleaving);
  RunRecorder recorder(first, {kLog, ""}, "/QUIET /LOG:C:\\prunex\\a.log", nullptr);
  ASSERT_EQ(other.Start("unattended run"), OutputCheck::kUsable);
  otherStarted = true;
  ASSERT_EQ(recorder.Start("unattended run"), OutputCheck::kUsable);
  for (int i = 0; i < kLines; ++i) recorder.Line("A", "line " + std::to_string(i), "of the first run");
  EXPECT_FALSE(recorder.WriteFailed());
  EXPECT_FALSE(other.WriteFailed());
  EXPECT_EQ(otherWritten, kLines);
  for (const uint32_t share : interleaving.Shares()) EXPECT_EQ(share, kFileShareRead | kFileShareWrite);

  const std::string text = ReadSimFile(sim, kLog);
  ASSERT_EQ(text.rfind(kEarlierLines, 0), 0u);
  const std::vector<std::string> lines = Lines(text.substr(sizeof kEarlierLines - 1));
  int nextA = 0;
  int nextB = 0;
  for (const std::string& line : lines) {
    const std::vector<std::string> fields = [&] {
      std::vector<std::string> f;
      std::istringstream in(line);
      for (std::string field; std::getline(in, field, '\t');) f.push_back(field);
      return f;
    }();
    ASSERT_EQ(fields.size(), 4u) << line;
    if (fields[1] == "start") continue;
    if (fields[1] == "A") {
      EXPECT_EQ(fields[2], "line " + std::to_string(nextA++)) << line;
      EXPECT_EQ(fields[3], "of the first run") << line;
    } else {
      ASSERT_EQ(fields[1], "B") << line;
      EXPECT_EQ(fields[2], "line " + std::to_string(nextB++)) << line;
      EXPECT_EQ(fields[3], "of the second run") << line;
    }
  }
  EXPECT_EQ(nextA, kLines);
  EXPECT_EQ(nextB, kLines);
}

// Lines that cannot be written are counted, and the next line that can be
// says how many are missing before it, in the same write.
TEST(RunOutput, AGapInTheLogIsNamedWhereItEnds) {
  InstrumentedSim sim;
  sim.files.AddFile(kLog, kEarlierLines);
  RunRecorder recorder(sim.machine(), {kLog, ""}, "/QUIET", nullptr);
  ASSERT_EQ(recorder.Start("unattended run"), OutputCheck::kUsable);
  sim.instruments().Fail(Operation::kAppendToFile, kErrSharingViolation, 1, 2);
  for (const char* item : {"first", "second", "third"}) recorder.Line("step", item, "done");
  const std::vector<std::string> lines = Lines(ReadSimFile(sim, kLog));
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_NE(lines[3].find("\tlog\t2 lines before this one could not be written\terror 32: "), std::string::npos)
      << lines[3];
  EXPECT_NE(lines[4].find("\tstep\tthird\tdone"), std::string::npos) << lines[4];
  EXPECT_TRUE(recorder.WriteFailed());
  EXPECT_EQ(recorder.WriteFailures(),
            std::vector<std::string>{"lines of the log C:\\prunex\\a.log could not be written: error 32: The process "
                                     "cannot access the file because it is being used by another process."});
}

}  // namespace
}  // namespace prunex
