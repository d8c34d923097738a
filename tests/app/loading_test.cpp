// The loading dialog on the simulated machine, tick by tick: the steps and
// their waits, the progress bar, the stop question, the companion programs,
// and the whole loading with every fallible call failing in turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/loading_dlg.h"
#include "app/loading_sequence.h"
#include "app/printer_rows.h"
#include "app/program.h"
#include "app/quiet_run.h"
#include "removal/removal_run.h"
#include "resources/resource_ids.h"
#include "resources/string_ids.h"
#include "resources/window_messages.h"
#include "tests/support/fault_loop.h"
#include "tests/support/instrumented_sim.h"
#include "tests/support/machine_compare.h"
#include "tests/support/resource_templates.h"
#include "tests/support/test_data.h"
#include "tools/machine_description/sim_description.h"

namespace prunex {
namespace {

using namespace platform;
using platform::instrumented::FaultMode;
using platform::instrumented::Operation;
using platform::sim::SimMachine;
using platform::sim::SimUi;

constexpr char kFamilyMachine[] = "machines/family_removal.json";
constexpr char kDriverScript[] = "C:\\windows\\system32\\spool\\drivers\\x64\\3\\Qunz__7K.unv";
constexpr char kScript[] =
    "[UnPrinterDrivers]\r\n\"VANTORIS Corvane PCL6\",VTR7KPCL,1\r\n\r\n[VTR7KPCL.Files]\r\nVTR7KPCL.DLL\r\n";

using testing::ReadTestFile;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

struct Kind {
  const char* name;
  uint32_t platformId, major, minor;
  bool nt;
};
constexpr Kind kWin7{"7", kVerPlatformWin32Nt, 6, 1, true};
constexpr Kind kNt4{"NT4", kVerPlatformWin32Nt, 4, 0, true};
constexpr Kind kWin98{"98", kVerPlatformWin32Windows, 4, 10, false};
constexpr Kind kWin32s{"Win32s", kVerPlatformWin32s, 3, 11, false};

// What the dialog showed after one tick.
struct Tick {
  int32_t step;
  int32_t position;
};

// The machine the program's resources know, the database the main window
// lends, and a driver that lets one timer period pass at a time and notes
// the step and the bar after every tick.
class LoadingTest : public ::testing::Test {
 protected:
  LoadingTest() {
    testing::LoadStringTable(sim.process);
    testing::AddResourceTemplates(sim.ui);
  }

  void LoadFamilyMachine() {
    if (auto error = machine::LoadDescriptionText(ReadTestFile(kFamilyMachine), sim)) FAIL() << error->Text();
    testing::LoadStringTable(sim.process);
  }

  // `beforeTick` runs before tick number `tick` (1 = the first) is let come.
  intptr_t Run(const std::function<void(SimUi&, WindowHandle, int tick)>& beforeTick = {}) {
    sim.ui.OnDialog(ResourceName::Number(IDD_LOADING), [&](SimUi& ui, WindowHandle dialog) {
      shownDialog = dialog;
      bar = ui.GetDlgItem(dialog, IDC_LOADING_PROGRESS);
      initial = ui.ProgressOf(bar);
      caption = ui.GetWindowText(dialog);
      message = ui.GetWindowText(ui.GetDlgItem(dialog, IDC_LOADING_MSG));
      staticShown = ui.IsVisible(ui.GetDlgItem(dialog, IDC_LOADING_STATIC));
      ui.GetWindowRect(dialog, &rect);
      firstPeriod = ui.TimerPeriod(dialog, IDT_LOADING);
      for (int tick = 1; tick <= 200 && ui.IsVisible(dialog); ++tick) {
        if (beforeTick) beforeTick(ui, dialog, tick);
        if (!ui.IsVisible(dialog)) break;
        const uint32_t period = ui.TimerPeriod(dialog, IDT_LOADING);
        if (period == 0) break;
        ui.AdvanceTime(period);
        ticks.push_back({dialog_->sequence().Step(), ui.ProgressOf(bar).position});
      }
    });
    dialog_ = std::make_unique<CLoadingDlg>(sim.machine());
    dialog_->SetDatabase(&database);
    return dialog_->DoModal(WindowHandle{});
  }

  std::vector<int32_t> Steps() const {
    std::vector<int32_t> out;
    for (const Tick& t : ticks) out.push_back(t.step);
    return out;
  }
  const LoadingSequence& Sequence() const { return dialog_->sequence(); }

  testing::InstrumentedSim sim;
  CProfileDatabase database;
  std::unique_ptr<CLoadingDlg> dialog_;
  std::vector<Tick> ticks;
  WindowHandle shownDialog, bar;
  SimUi::Progress initial;
  std::string caption, message;
  bool staticShown = true;
  Rect rect;
  uint32_t firstPeriod = 0;
};

TEST_F(LoadingTest, OnePassWithPrintersTakesTwentyTwoTicksAndEndsWithOk) {
  LoadFamilyMachine();
  EXPECT_EQ(Run(), kIdOk);
  // Nine ticks in the first wait, four in the second.
  EXPECT_EQ(Steps(), (std::vector<int32_t>{1, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 4, 5, 5, 5, 5, 6, 7, 8, 9, 10, 11}));
  EXPECT_EQ(Sequence().StopWaitTicks(), 8);
  EXPECT_EQ(Sequence().StartWaitTicks(), 3);
  EXPECT_EQ(Sequence().PrinterPasses(), 1);
  EXPECT_EQ(Sequence().Scripts().size(), 1u);
  EXPECT_FALSE(database.profiles.empty()) << "the script was parsed into the database";
  EXPECT_EQ(database.printers.size(), 4u);
  EXPECT_FALSE(database.completePlan.files.empty()) << "the complete plan was prepared";
}

TEST_F(LoadingTest, ProgressStartsAtOneJumpsToTwentyAndEndsAtNinetyFive) {
  LoadFamilyMachine();
  ASSERT_EQ(Run(), kIdOk);
  EXPECT_EQ(initial.low, 0);
  EXPECT_EQ(initial.high, 99);
  EXPECT_EQ(initial.position, 1);
  EXPECT_EQ(initial.step, 2);
  ASSERT_EQ(ticks.size(), 22u);
  // Two steps of 2 per tick until the scripts are found (tick 17 ends the
  // second wait).
  for (size_t i = 0; i < 17; ++i) {
    EXPECT_EQ(ticks[i].position, 1 + 4 * static_cast<int32_t>(i + 1)) << "after tick " << i + 1;
  }
  // One script: 20, then one step of 10 on top.
  EXPECT_EQ(ticks[17].position, 30);
  EXPECT_EQ(ticks[18].position, 50);
  EXPECT_EQ(ticks.back().position, 95);
}

// The progress step once the scripts are known: ten divided by their number.
struct ScriptCountCase {
  std::vector<const char*> folders;
  int32_t step;
};

class ScriptCountTest : public LoadingTest, public ::testing::WithParamInterface<ScriptCountCase> {};

TEST_P(ScriptCountTest, TheStepAfterTheScriptsAreFoundIsTenDividedByTheirNumber) {
  for (const char* folder : GetParam().folders) sim.files.AddFile(std::string(folder) + "\\Qunz__7K.unv", kScript);
  Run();
  ASSERT_GE(ticks.size(), 18u);
  EXPECT_EQ(Sequence().Scripts().size(), GetParam().folders.size());
  EXPECT_EQ(ticks[17].position, 20 + GetParam().step);
  EXPECT_EQ(sim.ui.MessageBoxes().empty() ? 0 : 1, GetParam().folders.empty() ? 1 : 0)
      << "only a run without scripts says so";
}

INSTANTIATE_TEST_SUITE_P(
    Folders, ScriptCountTest,
    ::testing::Values(ScriptCountCase{{}, 10}, ScriptCountCase{{"C:\\windows\\system32\\spool\\drivers\\x64"}, 10},
                      ScriptCountCase{{"C:\\windows\\system32\\spool\\drivers\\x64",
                                       "C:\\windows\\system32\\spool\\drivers\\x64\\3"},
                                      5},
                      ScriptCountCase{{"C:\\windows\\system32\\spool\\drivers\\x64",
                                       "C:\\windows\\system32\\spool\\drivers\\x64\\3", "C:\\windows\\system32"},
                                      3}),
    [](const auto& info) { return std::to_string(info.param.folders.size()) + "Scripts"; });

// Without scripts (and, on this machine, without printers, so twice).
TEST_F(LoadingTest, WithoutScriptsTheWarningShowsAndTheSequenceGoesOn) {
  EXPECT_EQ(Run(), kIdOk);
  ASSERT_EQ(sim.ui.MessageBoxes().size(), 2u);
  for (const sim::SimMessageBox& box : sim.ui.MessageBoxes()) {
    EXPECT_EQ(box.text, testing::AnsiString(IDS_NO_SCRIPTS));
    EXPECT_EQ(box.caption, testing::AnsiString(IDS_CAPTION));
    EXPECT_EQ(box.flags, kMbIconError);
    EXPECT_EQ(box.owner, shownDialog);
  }
  EXPECT_EQ(Sequence().Step(), LS_COMPLETE);
}

// A script found under two spellings of one folder is parsed once.
TEST_F(LoadingTest, AScriptFoundUnderPathsThatDifferOnlyInCaseIsParsedOnce) {
  sim.files.AddFile("C:\\windows\\system32\\Qunz__7K.unv", kScript);
  sim.process.SetModulePath("C:\\WINDOWS\\SYSTEM32\\prunex.exe");
  Run();
  EXPECT_EQ(Sequence().Scripts().size(), 1u);
}

// No printer on the first pass: the sequence runs steps 1 to 9 again, once,
// without its waits, and then completes.
TEST_F(LoadingTest, APrinterlessMachineRunsTheStepsTwiceAndCompletes) {
  sim.files.AddFile(kDriverScript, kScript);
  EXPECT_EQ(Run(), kIdOk);
  EXPECT_EQ(Steps(), (std::vector<int32_t>{1, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 4, 5, 5, 5, 5, 6, 7, 8, 9, 1,
                                           2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
  EXPECT_EQ(Sequence().PrinterPasses(), 2);
  EXPECT_EQ(Sequence().StopWaitTicks(), 8) << "the waits are not counted again";
  EXPECT_EQ(Sequence().StartWaitTicks(), 3);
  ASSERT_EQ(ticks.size(), 31u);
  // Back to 5 after the empty list, then one step of 10 (one script).
  EXPECT_EQ(ticks[20].position, 15);
  EXPECT_EQ(ticks.back().position, 95);
  EXPECT_TRUE(database.printers.empty());
}

// Steps 2 and 4 touch the spooler only on NT; the waits take their ticks on
// every family.
class KindTest : public LoadingTest, public ::testing::WithParamInterface<Kind> {};

TEST_P(KindTest, TheSpoolerIsRestartedOnlyOnNtAndTheWaitsAlwaysTakeTheirTicks) {
  LoadFamilyMachine();
  sim.system.SetVersion(GetParam().platformId, GetParam().major, GetParam().minor);
  EXPECT_EQ(Run(), kIdOk);
  EXPECT_EQ(sim.instruments().CallCount(Operation::kControlService), GetParam().nt ? 1 : 0);
  EXPECT_EQ(sim.instruments().CallCount(Operation::kStartService), GetParam().nt ? 1 : 0);
  EXPECT_EQ(Sequence().StopWaitTicks(), 8);
  EXPECT_EQ(Sequence().StartWaitTicks(), 3);
  EXPECT_TRUE(Contains(sim.Dump(), "service Spooler running")) << "the spooler runs again";
}

INSTANTIATE_TEST_SUITE_P(Families, KindTest, ::testing::Values(kWin7, kNt4, kWin98, kWin32s),
                         [](const auto& info) { return std::string(info.param.name[0] == '7' ? "Win7" : info.param.name); });

TEST_F(LoadingTest, WithoutAdministratorRightsTheRunStopsAtTheFirstTick) {
  LoadFamilyMachine();
  std::erase_if(sim.system.Groups(), [](const TokenGroup& g) { return g.sid == sim::SimSystemInfo::AdministratorsSid(); });
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(ticks.size(), 1u);
  ASSERT_EQ(sim.ui.MessageBoxes().size(), 1u);
  EXPECT_EQ(sim.ui.MessageBoxes()[0].text, testing::AnsiString(IDS_NOT_ADMINISTRATOR));
  EXPECT_EQ(sim.ui.MessageBoxes()[0].flags, kMbIconError);
  EXPECT_TRUE(sim.ui.ForeignMessages().empty());
  EXPECT_EQ(sim.instruments().CallCount(Operation::kControlService), 0);
}

TEST_F(LoadingTest, ASpoolerThatDoesNotStartStopsTheRun) {
  LoadFamilyMachine();
  sim.instruments().Fail(Operation::kStartService, kErrAccessDenied, 1, 0);
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(ticks.size(), 13u) << "step 4 comes after the nine ticks of the first wait";
  ASSERT_EQ(sim.ui.MessageBoxes().size(), 1u);
  EXPECT_EQ(sim.ui.MessageBoxes()[0].text, testing::AnsiString(IDS_SPOOLER_UNSTABLE));
  EXPECT_EQ(sim.ui.MessageBoxes()[0].caption, testing::AnsiString(IDS_CAPTION));
  EXPECT_TRUE(database.profiles.empty()) << "nothing was parsed";
}

// The inventory ends the dialog itself when the spooler does not answer.
TEST_F(LoadingTest, ASpoolerThatDoesNotAnswerTheInventoryEndsTheDialogAtStepNine) {
  LoadFamilyMachine();
  sim.instruments().Fail(Operation::kEnumPrinters, kErrRpcServerUnavailable, 1, 0);
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(ticks.size(), 21u) << "the tick of step 9 is the last";
  ASSERT_EQ(sim.ui.MessageBoxes().size(), 1u);
  EXPECT_EQ(sim.ui.MessageBoxes()[0].text, testing::AnsiString(IDS_SPOOLER_NOT_RESPONDING));
  EXPECT_EQ(sim.ui.MessageBoxes()[0].owner, shownDialog);
  EXPECT_FALSE(Sequence().Ended()) << "the sequence itself did not end the dialog";
}

TEST_F(LoadingTest, TheDialogShowsItsTextsHidesTheStaticAndIsCentred) {
  LoadFamilyMachine();
  Run();
  EXPECT_EQ(caption, testing::AnsiString(IDS_LOADING_TITLE));
  EXPECT_EQ(message, testing::AnsiString(IDS_LOADING_MSG));
  EXPECT_FALSE(staticShown);
  EXPECT_EQ(firstPeriod, 400u);
  EXPECT_NEAR(rect.left + rect.Width() / 2, SimUi::kScreen.Width() / 2, 1);
  EXPECT_NEAR(rect.top + rect.Height() / 2, SimUi::kScreen.Height() / 2, 1);
}

// Enter or Escape asks whether to stop; the timer stands still meanwhile.
struct StopCase {
  const char* name;
  int command;
  int answer;
  intptr_t result;
};

class StopTest : public LoadingTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopTest, TheStopQuestionEndsTheRunOrResumesItAtTwoHundredMilliseconds) {
  LoadFamilyMachine();
  int32_t stepAsked = -1;
  uint32_t periodAfter = 0;
  bool timerDuringQuestion = true;
  const intptr_t result = Run([&](SimUi& ui, WindowHandle dialog, int tick) {
    if (tick != 5) return;
    stepAsked = dialog_->sequence().Step();
    ui.QueueMessageBoxAnswer(GetParam().answer, 1000);
    // The question stays open a second: no tick may come meanwhile.
    const size_t before = ticks.size();
    const int32_t step = dialog_->sequence().Step();
    ui.SendMessage(dialog, kWmCommand, MakeWParam(static_cast<uint16_t>(GetParam().command), 0), 0);
    timerDuringQuestion = dialog_->sequence().Step() != step || ticks.size() != before;
    periodAfter = ui.TimerPeriod(dialog, IDT_LOADING);
  });
  EXPECT_EQ(result, GetParam().result);
  ASSERT_FALSE(sim.ui.MessageBoxes().empty());
  const sim::SimMessageBox& box = sim.ui.MessageBoxes().front();
  EXPECT_EQ(box.text, testing::AnsiString(IDS_STOP_QUESTION));
  EXPECT_EQ(box.caption, testing::AnsiString(IDS_CAPTION));
  EXPECT_EQ(box.flags, kMbYesNo | kMbDefButton2);
  EXPECT_FALSE(timerDuringQuestion);
  if (GetParam().answer == kIdNo) {
    EXPECT_EQ(periodAfter, 200u);
    // The sequence goes on where it stood and completes.
    ASSERT_GT(ticks.size(), 4u);
    EXPECT_EQ(ticks[4].step, stepAsked);
    EXPECT_EQ(Sequence().Step(), LS_COMPLETE);
  } else {
    EXPECT_EQ(periodAfter, 0u);
    EXPECT_EQ(ticks.size(), 4u) << "no tick after the question";
    EXPECT_EQ(Sequence().Step(), stepAsked);
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, StopTest,
                         ::testing::Values(StopCase{"EscapeYes", kIdCancel, kIdYes, 0},
                                           StopCase{"EnterYes", kIdOk, kIdYes, 0},
                                           StopCase{"EscapeNo", kIdCancel, kIdNo, kIdOk},
                                           StopCase{"EnterNo", kIdOk, kIdNo, kIdOk}),
                         [](const auto& info) { return std::string(info.param.name); });

// A tick that arrives while a message box of an earlier tick is open is
// dropped, not queued: the warning about missing scripts stays open for
// three timer periods and the sequence still moves one step.
TEST_F(LoadingTest, ATickArrivingWhileAMessageBoxIsOpenIsDropped) {
  sim.ui.QueueMessageBoxAnswer(kIdOk, 1200);
  Run();
  ASSERT_GE(ticks.size(), 19u);
  EXPECT_EQ(ticks[16].step, LS_FIND_SCRIPTS);
  EXPECT_EQ(ticks[17].step, LS_PARSE_SCRIPTS) << "one step for the tick that showed the box";
  EXPECT_EQ(ticks[18].step, LS_COMPLETE_PLAN);
  EXPECT_EQ(Sequence().Step(), LS_COMPLETE);
}

// The companion programs are asked to close in the table's order, whatever
// order their windows came up in; QPSD7K's close carries lParam 1; then the
// registered message is posted to everyone. Other windows stay.
TEST_F(LoadingTest, CompanionProgramsCloseInTableOrderThenTheBroadcastIsPosted) {
  LoadFamilyMachine();
  for (auto it = std::rbegin(kCompanionPrograms); it != std::rend(kCompanionPrograms); ++it) {
    sim.ui.CreateTopLevel(it->windowClass, "");
  }
  const WindowHandle other = sim.ui.CreateTopLevel("QdStatusWindowClass", "not a companion");
  ASSERT_EQ(Run(), kIdOk);

  const auto& sent = sim.ui.ForeignMessages();
  ASSERT_EQ(sent.size(), std::size(kCompanionPrograms)) << "each once: gone by the second round";
  const std::vector<std::string> order = {"QdStatusWindowClass_", "VTRStatusClass_7K", "VTRInstallClass__",
                                          "QbridgeWClass7K",      "QSPLK6Class",       "QMsgPopClass6J",
                                          "DISGRADEDLGCLASS7K",   "QPSD7K",            "VTRRLMWClass7K"};
  for (size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(sent[i].className, order[i]);
    EXPECT_EQ(sent[i].message, kWmClose);
    EXPECT_EQ(sent[i].wParam, 0u);
    EXPECT_EQ(sent[i].lParam, order[i] == "QPSD7K" ? 1 : 0) << order[i];
  }
  EXPECT_TRUE(sim.ui.IsWindow(other));

  const auto& registered = sim.ui.RegisteredMessages();
  ASSERT_EQ(registered.size(), 1u);
  const MessageId close = registered.begin()->second;
  const auto& broadcasts = sim.ui.Broadcasts();
  ASSERT_EQ(broadcasts.size(), 2u) << "steps 1 and 10";
  for (const sim::SimBroadcast& b : broadcasts) {
    EXPECT_EQ(b.message, close);
    EXPECT_TRUE(b.posted);
    EXPECT_EQ(b.wParam, 0u);
    EXPECT_EQ(b.lParam, 0);
  }
}

TEST(CloseCompanionPrograms, TheMessageIsRegisteredByItsNameAndNothingIsPostedWithoutANumber) {
  testing::InstrumentedSim sim;
  EXPECT_TRUE(CloseCompanionPrograms(sim.machine()));
  ASSERT_EQ(sim.ui.RegisteredMessages().count("PRUNEXCLOSE7K"), 1u);
  EXPECT_EQ(sim.ui.Broadcasts().size(), 1u);

  sim.instruments().Fail(Operation::kRegisterWindowMessage, kErrAccessDenied);
  EXPECT_TRUE(CloseCompanionPrograms(sim.machine()));
  EXPECT_EQ(sim.ui.Broadcasts().size(), 1u) << "message 0 is never posted";
}

// A tool runs the loading without a window.
TEST(RunLoadingToEnd, ATwoPassRunWithoutAWindowCompletes) {
  SimMachine sim;
  testing::LoadStringTable(sim.process);
  sim.files.AddFile(kDriverScript, kScript);
  CProfileDatabase database;
  const LoadingRunResult run = RunLoadingToEnd(sim.machine(), database);
  EXPECT_TRUE(run.ended);
  EXPECT_EQ(run.result, kIdOk);
  EXPECT_EQ(run.ticks, 31);
  EXPECT_EQ(run.printers, 0u);
  EXPECT_FALSE(database.profiles.empty());
}

// A stop request is asked before every tick, and one that comes ends the
// run before the next: the unattended run stops so when its stand-in for the
// window is told to end the dialog. Each tick reports the step it ran.
TEST(RunLoadingToEnd, AStopRequestEndsTheRunBeforeTheNextTick) {
  struct Case {
    int stopAfter;  // ticks after which the stop is requested; -1: never
    int ticks;
    bool ended;
  };
  const Case cases[] = {{-1, 31, true}, {0, 0, false}, {3, 3, false}};
  for (const Case& c : cases) {
    SimMachine sim;
    testing::LoadStringTable(sim.process);
    sim.files.AddFile(kDriverScript, kScript);
    CProfileDatabase database;
    LoadingRunOptions options;
    std::vector<int32_t> steps;
    options.afterTick = [&](int32_t step) { steps.push_back(step); };
    options.stopRequested = [&] { return c.stopAfter >= 0 && static_cast<int>(steps.size()) >= c.stopAfter; };
    const LoadingRunResult run = RunLoadingToEnd(sim.machine(), database, options);
    EXPECT_EQ(run.ticks, c.ticks) << c.stopAfter;
    EXPECT_EQ(run.ended, c.ended) << c.stopAfter;
    EXPECT_EQ(run.stopped, c.stopAfter >= 0) << c.stopAfter;
    EXPECT_EQ(sim.system.SleptMilliseconds(), uint64_t{kLoadingTimerPeriodMs} * static_cast<uint64_t>(c.ticks))
        << c.stopAfter;
    ASSERT_EQ(steps.size(), static_cast<size_t>(c.ticks)) << c.stopAfter;
    if (c.ticks >= 3) {
      EXPECT_EQ(std::vector<int32_t>(steps.begin(), steps.begin() + 3),
                (std::vector<int32_t>{LS_RIGHTS, LS_CLOSE_COMPANIONS, LS_STOP_SPOOLER}))
          << c.stopAfter;
    }
  }
}

// The whole loading with the N-th fallible call failing, once and from then
// on: the dialog always ends with a documented result, nothing escapes,
// every handle is closed, and the machine changes only by what the loading
// may do: the companion programs closed, the close message registered and
// posted, the spooler left running, its own message boxes.
TEST(LoadingFaultLoop, EveryRunEndsTheDialogWithADocumentedResult) {
  int runs = 0;
  CProfileDatabase database;
  testing::FaultLoop loop;
  loop.arrange = [&](SimMachine& sim) {
    if (auto error = machine::LoadDescriptionText(ReadTestFile(kFamilyMachine), sim)) FAIL() << error->Text();
    testing::LoadStringTable(sim.process);
    testing::AddResourceTemplates(sim.ui);
    for (const CompanionProgram& program : kCompanionPrograms) sim.ui.CreateTopLevel(program.windowClass, "");
    sim.ui.CreateTopLevel("Osterby Tray", "stays");
    sim.ui.OnEveryDialog(ResourceName::Number(IDD_LOADING), [](SimUi& ui, WindowHandle dialog) {
      for (int tick = 0; tick < 200 && ui.IsVisible(dialog); ++tick) ui.AdvanceTime(kLoadingTimerPeriodMs);
    });
    database = CProfileDatabase();
  };
  loop.work = [&](Machine& machine) {
    ++runs;
    CLoadingDlg dialog(machine);
    dialog.SetDatabase(&database);
    return static_cast<int>(dialog.DoModal(WindowHandle{}));
  };
  // A dialog whose EndDialog fails cannot be closed by anyone; the sim says
  // so rather than hang.
  loop.acceptEscape = [](const testing::FaultRun& run) {
    return run.Failed(Operation::kEndDialog) && Contains(run.escaped, "left open");
  };
  loop.check = [&](const testing::FaultRun& run) {
    const intptr_t result = run.result;
    EXPECT_TRUE(result == kIdOk || result == 0 || result == -1) << result;
    if (result == -1) {
      EXPECT_TRUE(run.Failed(Operation::kDialogBoxParam));
    }
    if (!run.Injected()) {
      EXPECT_EQ(result, kIdOk);
      EXPECT_EQ(database.printers.size(), 4u);
    }
    if (result == kIdOk && !run.Failed(Operation::kFindWindow) && !run.Failed(Operation::kSendMessage)) {
      // A complete run asked every companion program to close.
      EXPECT_EQ(std::count_if(run.changes.begin(), run.changes.end(),
                              [](const std::string& c) { return c.rfind("- window ", 0) == 0; }),
                static_cast<long>(std::size(kCompanionPrograms)));
    }
    // Only the loading's own messages are shown; their lines in the dump
    // (one per line of text) are the changes they may make.
    const std::vector<std::string> ownTexts = {
        testing::AnsiString(IDS_NO_SCRIPTS), testing::AnsiString(IDS_NOT_ADMINISTRATOR),
        testing::AnsiString(IDS_SPOOLER_UNSTABLE), testing::AnsiString(IDS_SPOOLER_NOT_RESPONDING),
        testing::AnsiString(IDS_STOP_QUESTION)};
    std::vector<std::string> boxLines;
    for (const sim::SimMessageBox& box : run.sim->ui.MessageBoxes()) {
      EXPECT_NE(std::find(ownTexts.begin(), ownTexts.end(), box.text), ownTexts.end()) << "shown: " << box.text;
      char tail[96];
      std::snprintf(tail, sizeof tail, "\" flags 0x%X", static_cast<unsigned>(box.flags));
      std::string line = "message box \"" + box.text + "\" caption \"" + box.caption + tail;
      if (box.owner) {
        std::snprintf(tail, sizeof tail, " owner 0x%llX", static_cast<unsigned long long>(box.owner.value));
        line += tail;
      }
      std::istringstream lines(line);
      for (std::string part; std::getline(lines, part);) boxLines.push_back("+ " + part);
    }
    const auto isBoxLine = [&](const std::string& c) {
      return std::find(boxLines.begin(), boxLines.end(), c) != boxLines.end();
    };
    const std::string spooler = "service Spooler ";
    for (const std::string& c : run.changes) {
      const bool allowed =
          // Another program's windows: only the companions' go.
          (c.rfind("- window ", 0) == 0 &&
           std::any_of(std::begin(kCompanionPrograms), std::end(kCompanionPrograms),
                       [&](const CompanionProgram& p) { return Contains(c, std::string(" ") + p.windowClass + " \""); })) ||
          c == "+ registered message \"PRUNEXCLOSE7K\" 0xC000" ||
          // Finding the scripts leaves the current folder at the program's,
          // or where the search ended when that folder was not known.
          c == "- folder current C:\\" || c == "+ folder current C:\\Program Files\\Prunex" ||
          (c.rfind("+ folder current ", 0) == 0 &&
           (run.Failed(Operation::kGetModuleFileName) || run.Failed(Operation::kSetCurrentDirectory))) ||
          (c.rfind("+ broadcast message 0xC000 wParam 0x0 lParam 0x0 posted", 0) == 0) ||
          (c.rfind("+ ", 0) == 0 && isBoxLine(c)) ||
          // The spooler stays stopped only when starting it failed.
          (Contains(c, spooler) && (run.Failed(Operation::kOpenSCManager) || run.FailedOn(Operation::kOpenService, "Spooler") ||
                                    run.FailedOn(Operation::kStartService, "Spooler") ||
                                    run.Failed(Operation::kQueryServiceStatus)));
      EXPECT_TRUE(allowed) << "a change the loading may not make: " << c;
    }
    // The stop question is asked only when the timer could not be driven.
    if (!run.Failed(Operation::kSetTimer) && !run.Failed(Operation::kEndDialog)) {
      EXPECT_FALSE(std::any_of(run.changes.begin(), run.changes.end(), [](const std::string& c) {
        return Contains(c, testing::AnsiString(IDS_STOP_QUESTION));
      }));
    }
  };
  loop.allowedChanges = {"- ", "+ "};
  testing::RunOnSimulatedMachine(loop);
  std::cout << "loading fault loop: " << runs << " runs\n";
  RecordProperty("fault_loop_runs", runs);
  EXPECT_GT(runs, 50);
}

// --- a first printer list that fails part-way ---

// What one loading, selection and removal left: the records listed, the
// rows the user selected, and the machine afterwards.
struct ChosenRun {
  bool injected = false;
  std::string failure;  // the failed call, when one was
  intptr_t loadingResult = 0;
  std::vector<std::string> records;
  std::vector<std::string> selected;
  std::string machineAfter;
};

// The family machine loaded without a window, the `failAt`-th fallible call
// of the first printer list failing once (0: none); then every row whose
// name `choose` picks is selected, the rest not, and the removal runs.
ChosenRun LoadChooseAndRemove(int failAt, const std::function<bool(const std::string&)>& choose) {
  ChosenRun out;
  testing::InstrumentedSim sim;
  if (auto error = machine::LoadDescriptionText(ReadTestFile(kFamilyMachine), sim)) {
    ADD_FAILURE() << error->Text();
    return out;
  }
  testing::LoadStringTable(sim.process);
  CProfileDatabase database;
  LoadingSequence loading(sim.machine());
  loading.SetDatabase(&database);
  loading.Attach(WindowHandle{}, sim.process.GetModuleHandle());
  const auto tick = [&] {
    sim.machine().system.Sleep(kLoadingTimerPeriodMs);
    loading.OnTimer(IDT_LOADING);
  };
  for (int i = 0; i < 100 && loading.Step() != LS_PRINTERS; ++i) tick();
  if (failAt > 0) sim.instruments().FailNthCall(failAt, kErrAccessDenied, FaultMode::kOnce);
  tick();
  out.injected = !sim.instruments().Injected().empty();
  if (out.injected) out.failure = platform::instrumented::Describe(sim.instruments().Injected().front());
  sim.instruments().ClearFaults();
  for (int i = 0; i < 100 && !loading.Ended(); ++i) tick();
  out.loadingResult = loading.Result();

  std::vector<ListRowSelection> rows;
  for (const PrinterRow& row : BuildPrinterRows(database, loading.Strings())) {
    const bool selected = choose(row.cells[0]);
    rows.push_back({row.cells[0], selected});
    if (selected) out.selected.push_back(row.cells[0]);
  }
  ApplySelection(database, rows);
  for (const InstalledPrinterInfo& printer : database.printers) out.records.push_back(printer.printerName.str());
  RunRemovalToEnd(sim.machine(), database);
  out.machineAfter = testing::DescribedText(sim);
  return out;
}

// The list is made again from nothing when the first pass failed after
// some records were made, so each printer has one record and the user's
// choice holds for all of it: the two PCL6 printers go; the PS printer of
// the same maker, left unselected, and the other maker's printer stay. A
// failure that hides a printer from the list leaves it where it is: each
// run's machine is compared with a clean run of the same selection.
TEST(LoadingRetry, AFirstPrinterListFailingAtAnyCallLeavesWhatTheUserDidNotChoose) {
  const auto chooseThePcl6Printers = [](const std::string& name) {
    return name == "Corvane PCL6 Office" || name == "Corvane PCL6 Lab";
  };
  const ChosenRun clean = LoadChooseAndRemove(0, chooseThePcl6Printers);
  const std::string expected = testing::ExpectedText(ReadTestFile("machines/family_removal.two_pcl6_removed.json"));
  ASSERT_EQ(clean.machineAfter, expected) << testing::MachineDifferences(expected, clean.machineAfter);
  ASSERT_EQ(clean.selected.size(), 2u);

  int n = 1;
  for (;; ++n) {
    const ChosenRun run = LoadChooseAndRemove(n, chooseThePcl6Printers);
    if (!run.injected) break;
    SCOPED_TRACE("first printer list, call " + std::to_string(n) + ": " + run.failure);
    EXPECT_EQ(run.loadingResult, kIdOk);
    std::vector<std::string> folded;
    for (const std::string& name : run.records) {
      std::string lower = name;
      std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
      EXPECT_EQ(std::count(folded.begin(), folded.end(), lower), 0) << "a second record of " << name;
      folded.push_back(lower);
    }
    const ChosenRun reference =
        run.selected == clean.selected
            ? clean
            : LoadChooseAndRemove(0, [&](const std::string& name) {
                return std::find(run.selected.begin(), run.selected.end(), name) != run.selected.end();
              });
    EXPECT_TRUE(run.machineAfter == reference.machineAfter)
        << "- only after a clean run of the same choice, + only after this one:\n"
        << testing::MachineDifferences(reference.machineAfter, run.machineAfter);
  }
  EXPECT_GT(n, 20) << "every printer's calls were failed in turn";
}

// --- the stop question, and other early ends, leave the spooler running ---

enum class EarlyEnd { kStopQuestionYes, kIntThrown, kExceptionThrown };

struct EarlyEndCase {
  const char* name;
  int ticksBefore;  // loading ticks let pass before the end
  EarlyEnd end;
  bool spoolerStoppedBefore;
};

// Tick 3 asks the spooler to stop; tick 13 starts it.
const EarlyEndCase kEarlyEnds[] = {
    {"BeforeTheRightsCheck", 0, EarlyEnd::kStopQuestionYes, false},
    {"BeforeTheSpoolerStops", 2, EarlyEnd::kStopQuestionYes, false},
    {"RightAfterTheStop", 3, EarlyEnd::kStopQuestionYes, false},
    {"InTheStopWait", 8, EarlyEnd::kStopQuestionYes, false},
    {"LastTickOfTheStopWait", 11, EarlyEnd::kStopQuestionYes, false},
    {"BeforeTheStart", 12, EarlyEnd::kStopQuestionYes, false},
    {"RightAfterTheStart", 13, EarlyEnd::kStopQuestionYes, false},
    {"InTheStartWait", 14, EarlyEnd::kStopQuestionYes, false},
    {"BeforeTheScripts", 16, EarlyEnd::kStopQuestionYes, false},
    {"BeforeThePlan", 18, EarlyEnd::kStopQuestionYes, false},
    {"BeforeThePrinters", 19, EarlyEnd::kStopQuestionYes, false},
    {"BeforeTheLastStep", 20, EarlyEnd::kStopQuestionYes, false},
    {"IntThrownInTheStopWait", 8, EarlyEnd::kIntThrown, false},
    {"ExceptionThrownInTheStopWait", 8, EarlyEnd::kExceptionThrown, false},
    // A spooler the run did not stop is not started.
    {"SpoolerFoundStopped", 8, EarlyEnd::kStopQuestionYes, true},
};

class EarlyEndTest : public ::testing::TestWithParam<EarlyEndCase> {};

TEST_P(EarlyEndTest, TheSpoolerIsAsTheRunFoundItAndNothingElseChanged) {
  const EarlyEndCase& c = GetParam();
  testing::InstrumentedSim sim;
  if (auto error = machine::LoadDescriptionText(ReadTestFile(kFamilyMachine), sim)) FAIL() << error->Text();
  testing::LoadStringTable(sim.process);
  testing::AddResourceTemplates(sim.ui);
  testing::AddResourceMenus(sim.menus);
  testing::AddResourceImages(sim.graphics);
  if (c.spoolerStoppedBefore) sim.services.AddService("Spooler", kServiceStopped);
  sim.ui.OnDialog(ResourceName::Number(IDD_LOADING), [&](SimUi& ui, WindowHandle dialog) {
    for (int tick = 0; tick < c.ticksBefore; ++tick) ui.AdvanceTime(kLoadingTimerPeriodMs);
    switch (c.end) {
      case EarlyEnd::kStopQuestionYes:
        ui.QueueMessageBoxAnswer(kIdYes);
        ui.SendMessage(dialog, kWmCommand, MakeWParam(static_cast<uint16_t>(kIdCancel), 0), 0);
        break;
      case EarlyEnd::kIntThrown:
        throw 7;
      case EarlyEnd::kExceptionThrown:
        throw std::runtime_error("out of memory");
    }
  });
  const std::string describedBefore = testing::DescribedText(sim);
  const std::string dumpBefore = sim.Dump();

  int exitCode = -100;
  try {
    exitCode = WinMain(sim.machine(), ModuleHandle{0x400000}, "");
  } catch (const std::runtime_error&) {
    exitCode = -200;
  }
  switch (c.end) {
    case EarlyEnd::kStopQuestionYes: EXPECT_EQ(exitCode, 1) << "the wizard's regular end"; break;
    case EarlyEnd::kIntThrown: EXPECT_EQ(exitCode, 7); break;
    case EarlyEnd::kExceptionThrown: EXPECT_EQ(exitCode, -200) << "the exception is not swallowed"; break;
  }
  const bool stoppedByTheRun = c.ticksBefore >= 3 && !c.spoolerStoppedBefore;
  EXPECT_EQ(sim.instruments().Logged(Operation::kControlService, "Spooler"), stoppedByTheRun);
  if (c.spoolerStoppedBefore) {
    EXPECT_EQ(sim.instruments().CallCount(Operation::kStartService), 0) << "a spooler this run did not stop";
  }

  // Finding the scripts leaves the current folder at the program's.
  std::istringstream differences(testing::MachineDifferences(describedBefore, testing::DescribedText(sim)));
  for (std::string line; std::getline(differences, line);) {
    EXPECT_TRUE(c.ticksBefore > 16 && line == "+ \"folders\".\"current\" = \"C:\\Program Files\\Prunex\"") << line;
  }
  for (const std::string& change : testing::DiffDumps(dumpBefore, sim.Dump())) {
    EXPECT_FALSE(Contains(change, "service ")) << change;
  }
  EXPECT_EQ(sim.services.State("Spooler"), c.spoolerStoppedBefore ? kServiceStopped : kServiceRunning);
}

INSTANTIATE_TEST_SUITE_P(Ends, EarlyEndTest, ::testing::ValuesIn(kEarlyEnds),
                         [](const auto& info) { return std::string(info.param.name); });

// The unattended run that cannot go on after the loading stopped the
// spooler (it refused the loading's start once) ends with 1603, removes
// nothing, and leaves the spooler running again, as its log says.
TEST(QuietLoadingEnd, TheSpoolerStoppedByAFailedLoadingRunsAgainAtTheEnd) {
  testing::InstrumentedSim sim;
  if (auto error = machine::LoadDescriptionText(ReadTestFile(kFamilyMachine), sim)) FAIL() << error->Text();
  testing::LoadStringTable(sim.process);
  sim.instruments().Fail(Operation::kStartService, kErrServiceDisabled, 1, 1);
  const std::string describedBefore = testing::DescribedText(sim);

  EXPECT_EQ(WinMain(sim.machine(), ModuleHandle{0x400000}, "/QUIET /LOG:C:\\quiet.log"), kQuietCouldNotRun);

  EXPECT_EQ(sim.services.State("Spooler"), kServiceRunning);
  EXPECT_EQ(sim.instruments().CallCount(Operation::kStartService), 2) << "the loading's, then the end's";
  std::string log;
  ASSERT_EQ(sim.files.ReadWholeFile("C:\\quiet.log", 0, &log), kErrSuccess);
  EXPECT_TRUE(Contains(log, "Spooler\tstarted again at the end")) << log;
  EXPECT_LT(log.find("exit code 1603"), log.find("started again")) << log;
  // The log is the only new thing on the machine.
  const std::string describedAfter = testing::DescribedText(sim);
  const std::string differences = testing::MachineDifferences(describedBefore, describedAfter);
  std::istringstream lines(differences);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_TRUE(Contains(line, "quiet.log")) << line;
  }
}

}  // namespace
}  // namespace prunex
