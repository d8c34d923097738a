// The removal sequence state by state: which step each tick runs, the
// progress rows, the busy flag, the wait for the aliasing utility and the
// finish on each platform kind.
#include <functional>

#include "resources/string_ids.h"
#include "resources/window_messages.h"
#include "tests/removal/removal_run.h"

namespace prunex::removal_tests {
namespace {

using platform::instrumented::Operation;

// --- state order -----------------------------------------------------------

// What only one state does on the family machine: the call (and a part of
// its subject) that shows the state ran.
struct Marker {
  int32_t state;
  Operation op;
  const char* subject;
};
constexpr Marker kMarkers[] = {
    {RS_ALIAS_TOOL, Operation::kCreateProcess, "DISGAR32.EXE"},
    {RS_PRINTERS, Operation::kDeletePrinter, "Corvane PCL6 Office"},
    {RS_DRIVERS, Operation::kDeletePrinterDriver, "VANTORIS Corvane PCL6"},
    {RS_MONITORS, Operation::kDeleteMonitor, "Corvane Port Monitor"},
    {RS_PRINT_PROCESSORS, Operation::kDeletePrintProcessor, "VtrProc"},
    {RS_SERVICES, Operation::kDeleteService, "CorvaneSvc"},
    {RS_SPOOLER_STOP, Operation::kControlService, "Spooler"},
    {RS_SHORTCUTS, Operation::kSetForegroundWindow, ""},
    {RS_INI, Operation::kRewriteFile, "win.ini"},
    {RS_LOAD_RUN, Operation::kRegDeleteValue, "CorvaneTray"},
    {RS_FILES, Operation::kDeleteFile, "VTR7KPCL.DLL"},
    {RS_REGISTRY, Operation::kRegDeleteKey, "Corvane PCL6\\Options"},
    {RS_SPOOLER_START, Operation::kStartService, "Spooler"},
    {RS_FINISH, Operation::kPostMessage, ""},
};

bool LoggedIn(const std::vector<platform::instrumented::CallRecord>& log, size_t from, const Marker& m) {
  for (size_t i = from; i < log.size(); ++i) {
    if (log[i].operation == m.op && log[i].subject.find(m.subject) != std::string::npos) return true;
  }
  return false;
}

TEST(RemovalSequence, EachTickRunsItsStateAndNoOther) {
  SequenceRun run(kWin7);
  LoadFamilyMachine(run.sim);
  PrepareDatabase(static_cast<sim::SimMachine&>(run.sim).machine(), run.database);
  RemovalSequence& sequence = run.Sequence();
  sequence.StartRemoval();
  auto& in = run.sim.instruments();

  // The marker of each state must show in the ticks of that state and in no
  // other: two states swapped, or a step run twice or in the wrong state,
  // puts a marker into a tick where it does not belong.
  std::vector<int32_t> statesSeen;
  for (int tick = 0; tick < 100 && !sequence.Finished(); ++tick) {
    const int32_t state = sequence.State();
    statesSeen.push_back(state);
    const size_t from = in.Log().size();
    run.sim.system.Sleep(kRemovalTimerPeriodMs);
    sequence.OnRemovalTimer(IDT_REMOVAL);
    for (const Marker& m : kMarkers) {
      const bool ranHere = LoggedIn(in.Log(), from, m);
      // The utility is started on the first tick of its state only.
      const bool expected = m.state == state && !(state == RS_ALIAS_TOOL && statesSeen.size() > 2 &&
                                                 statesSeen[statesSeen.size() - 2] == RS_ALIAS_TOOL);
      EXPECT_EQ(ranHere, expected) << "tick " << tick << " in state " << state << ", marker of state " << m.state;
    }
    if (state == RS_BUILD_PLAN) {
      EXPECT_TRUE(run.database.removalPlan.files.Contains("VTR7KPCL.DLL")) << "state 0 builds the plan";
      EXPECT_EQ(run.sim.ui.CurrentCursor(), sim::SimUi::SystemCursor(kIdcWait));
    }
  }
  ASSERT_TRUE(sequence.Finished());
  // 0, then 1 while the utility runs (started, two queries still running,
  // then ended), then 2 to 17 once each.
  std::vector<int32_t> expectedStates = {0, 1, 1, 1, 1};
  for (int32_t s = 2; s <= 17; ++s) expectedStates.push_back(s);
  EXPECT_EQ(statesSeen, expectedStates);
  EXPECT_EQ(run.sim.ui.CurrentCursor(), sim::SimUi::SystemCursor(kIdcArrow)) << "the finish puts the cursor back";
  EXPECT_EQ(run.sim.ui.TimerPeriod(run.page, IDT_REMOVAL), 0u);
}

TEST(RemovalSequence, OtherTimersAndTicksAfterTheFinishDoNothing) {
  SequenceRun run(kWin7);
  RemovalSequence& sequence = run.Sequence();
  sequence.StartRemoval();
  EXPECT_EQ(run.sim.ui.TimerPeriod(run.page, IDT_REMOVAL), kRemovalTimerPeriodMs);
  sequence.OnRemovalTimer(IDT_LOADING);
  EXPECT_EQ(sequence.State(), RS_BUILD_PLAN);
  EXPECT_EQ(run.sim.instruments().CallCount(Operation::kLoadCursor), 0);
  while (!sequence.Finished()) sequence.OnRemovalTimer(IDT_REMOVAL);
  const int boxes = static_cast<int>(run.sim.ui.MessageBoxes().size());
  sequence.OnRemovalTimer(IDT_REMOVAL);
  EXPECT_EQ(static_cast<int>(run.sim.ui.MessageBoxes().size()), boxes);
  EXPECT_EQ(run.PostedToParent(), (std::vector<std::string>{"16", "1129"}));
}

// --- rows, repaint and the busy flag -----------------------------------------

// The page as the wizard makes it: a dialog whose procedure paints from the
// sequence and hands it the timer. What it painted is kept as (state, row
// painted current; -1 when no progress is shown).
struct PaintedPage {
  RemovalSequence* sequence = nullptr;
  IUserInterface* ui = nullptr;
  std::vector<std::pair<int32_t, int32_t>> paints;
  std::vector<int32_t> droppedTickStates;
  bool repaintBehindBoxes = false;
};
PaintedPage* g_page = nullptr;

LResult PageProc(IUserInterface& ui, WindowHandle window, MessageId message, WParam wParam, LParam) {
  if (!g_page || !g_page->sequence) return 0;
  RemovalSequence& s = *g_page->sequence;
  if (message == kWmPaint) {
    g_page->paints.emplace_back(s.State(), s.ProgressShown() ? s.RowIndex() : -1);
    return 0;
  }
  if (message == kWmTimer) {
    if (s.Busy()) {
      g_page->droppedTickStates.push_back(s.State());
      // The system repaints the page behind a message box.
      if (g_page->repaintBehindBoxes) ui.RedrawWindow(window, kRdwInvalidate | kRdwUpdateNow);
    }
    s.OnRemovalTimer(wParam);
    return 1;
  }
  return 0;
}

void RunOnPage(SequenceRun& run, PaintedPage& page) {
  g_page = &page;
  sim::SimDialogTemplate tpl;
  tpl.caption = "";
  run.sim.ui.AddTemplate(ResourceName::Named("TEST_PAGE"), tpl);
  run.sim.ui.OnDialog(ResourceName::Named("TEST_PAGE"), [&](sim::SimUi& ui, WindowHandle dialog) {
    RemovalSequence sequence(run.sim.machine(), run.database);
    sequence.Attach(dialog, run.parent);
    page.sequence = &sequence;
    sequence.StartRemoval();
    for (int i = 0; i < 200 && !sequence.Finished(); ++i) ui.AdvanceTime(kRemovalTimerPeriodMs);
    EXPECT_TRUE(sequence.Finished());
    EXPECT_EQ(sequence.RowIndex(), kRemovalRowCount);
    page.sequence = nullptr;
    ui.EndDialog(dialog, 0);
  });
  run.sim.ui.DialogBoxParam(ModuleHandle{0x400000}, ResourceName::Named("TEST_PAGE"), run.parent, PageProc, 0);
  g_page = nullptr;
}

TEST(RemovalSequence, PaintsEachRowCurrentAsTheStatesAdvance) {
  SequenceRun run(kWin7);
  PaintedPage page;
  RunOnPage(run, page);
  // Row 0 then row 1 in state 0 (the second repaint is made once the state
  // has moved on), row 1 in the utility's state, and then each row as its
  // step is done; after the registry step every row is done.
  const std::vector<std::pair<int32_t, int32_t>> expected = {
      {0, -1}, {0, 0}, {1, 1}, {1, 1}, {2, 2}, {3, 3}, {4, 4},
      {5, 5},  {6, 6}, {8, 7}, {13, 8}, {15, 9}};
  EXPECT_EQ(page.paints, expected);
  EXPECT_TRUE(page.droppedTickStates.empty());
}

TEST(RemovalSequence, TicksDuringAStepsMessageBoxAreDroppedAndTheRepaintShowsRowTwo) {
  SequenceRun run(kWin7);
  // The default printer goes and no other is left: the printer step says
  // so, and the box stays open for a second of ticks.
  const char* machine = R"({"printers": [{"name": "Corvane PCL6 Office", "driver": "VANTORIS Corvane PCL6",
                          "default": true}],
                          "drivers": {"Windows x64": ["VANTORIS Corvane PCL6"]}})";
  ASSERT_FALSE(machine::LoadDescriptionText(machine, run.sim).has_value());
  InstalledPrinterInfo printer;
  printer.printerName = "Corvane PCL6 Office";
  printer.driverName = "VANTORIS Corvane PCL6";
  printer.isDefault = 1;
  run.database.printers.push_back(printer);
  run.sim.ui.QueueMessageBoxAnswer(kIdOk, 1000);
  PaintedPage page;
  page.repaintBehindBoxes = true;
  RunOnPage(run, page);

  ASSERT_EQ(run.sim.ui.MessageBoxes().size(), 2u);  // the printer step's, then the finish's
  EXPECT_EQ(run.sim.ui.MessageBoxes()[0].text, testing::AnsiString(IDS_DEFAULT_PRINTER_GONE));
  // Five ticks fell due while the box was open; each found the sequence
  // busy in state 3 and did nothing, and the repaint behind the box showed
  // row 2 as current.
  EXPECT_EQ(page.droppedTickStates, std::vector<int32_t>(5, RS_PRINTERS));
  std::vector<std::pair<int32_t, int32_t>> inStateThree;
  for (const auto& p : page.paints) {
    if (p.first == RS_PRINTERS) inStateThree.push_back(p);
  }
  std::vector<std::pair<int32_t, int32_t>> expected(5, {RS_PRINTERS, 2});
  expected.push_back({RS_PRINTERS, 3});
  EXPECT_EQ(inStateThree, expected);
}

// --- the wait for the aliasing utility ---------------------------------------

struct AliasCase {
  const char* name;
  const Kind* kind;
  bool toolInPlan;        // the plan removes the utility
  const char* folderData;  // the OEM paths value's data; null: no value
  const char* fileName;    // the program file in the folder; null: none
  bool declared;           // the file starts as a program
  int activeQueries;       // how long it runs
  bool openWindow;         // the utility's window is up from the start
  int closeWindowAfter;    // ticks of state 1 after which the test closes it
  int expectedTicks;       // ticks spent in state 1
  int expectedStarts;
  bool expectMarker;       // the Win32s marker was held
};

const AliasCase kAliasCases[] = {
    {"stays: one tick, nothing started", &kWin7, false, kToolFolder, "DISGAR32.EXE", true, 5, false, 0, 1, 0, false},
    {"started: waits while it runs", &kWin7, true, kToolFolder, "DISGAR32.EXE", true, 3, false, 0, 5, 1, false},
    {"second name found", &kWin7, true, kToolFolder, "DISGARA.EXE", true, 1, false, 0, 3, 1, false},
    {"in the plan, no folder holds it", &kWin7, true, kToolFolder, nullptr, false, 0, false, 0, 1, 0, false},
    {"no folder registered", &kWin7, true, nullptr, "DISGAR32.EXE", true, 3, false, 0, 1, 0, false},
    {"empty folder text", &kWin7, true, "", "DISGAR32.EXE", true, 3, false, 0, 1, 0, false},
    {"start fails off Win32s", &kWin7, true, kToolFolder, "DISGAR32.EXE", false, 0, false, 0, 1, 0, false},
    {"Win32s: started, waits for the window", &kWin32s, true, kToolFolder, "DISGARA.EXE", true, 0, true, 3, 4, 1,
     false},
    {"Win32s: start fails, the marker waits for the window", &kWin32s, true, kToolFolder, "DISGARA.EXE", false, 0,
     true, 2, 3, 0, true},
    {"Win32s: start fails, no window", &kWin32s, true, kToolFolder, "DISGARA.EXE", false, 0, false, 0, 2, 0, true},
};

class AliasToolWait : public ::testing::TestWithParam<AliasCase> {};

TEST_P(AliasToolWait, LastsAsLongAsTheUtility) {
  const AliasCase& c = GetParam();
  SequenceRun run(*c.kind);
  const std::string toolName = c.kind->family == PF_WIN32S ? kAliasToolProgramWin32s : kAliasToolProgram;
  if (c.toolInPlan) run.database.completePlan.files.Append(toolName.c_str());
  if (c.folderData) run.sim.registry.SetString(std::string("HKLM\\") + kAliasToolPathsKey, "Tools", c.folderData);
  const std::string file = std::string(kToolFolder) + "\\" + (c.fileName ? c.fileName : "");
  if (c.fileName && c.declared) {
    sim::SimProgram program;
    program.activeQueries = c.activeQueries;
    run.sim.process.DeclareProgram(file, program);
  } else if (c.fileName) {
    run.sim.files.AddFile(file, "not a program");
  }
  WindowHandle window;
  if (c.openWindow) window = run.sim.ui.CreateTopLevel(kAliasToolWindowClass, kAliasToolWindowTitle);

  RemovalSequence& sequence = run.Sequence();
  sequence.StartRemoval();
  sequence.OnRemovalTimer(IDT_REMOVAL);
  ASSERT_EQ(sequence.State(), RS_ALIAS_TOOL);
  int ticks = 0;
  bool sawMarker = false;
  while (sequence.State() == RS_ALIAS_TOOL && ticks < 50) {
    if (c.openWindow && ticks == c.closeWindowAfter) run.sim.ui.SendMessage(window, kWmClose, 0, 0);
    run.sim.system.Sleep(kRemovalTimerPeriodMs);
    sequence.OnRemovalTimer(IDT_REMOVAL);
    ++ticks;
    if (sequence.AliasToolProcess() == kAliasToolMarker) sawMarker = true;
    EXPECT_EQ(sequence.Waiting(), sequence.State() == RS_ALIAS_TOOL);
    EXPECT_EQ(sequence.RowIndex(), 2) << "every tick of state 1 paints row 1";
  }
  EXPECT_EQ(ticks, c.expectedTicks);
  EXPECT_EQ(run.sim.process.StartCount(file), c.expectedStarts);
  EXPECT_EQ(sawMarker, c.expectMarker);
  EXPECT_FALSE(sequence.AliasToolProcess()) << "the wait ends with no process held";
  EXPECT_EQ(run.sim.process.OpenProcessHandleCount(), 0);
  EXPECT_TRUE(run.sim.instruments().OpenHandles().empty());
  if (c.expectedStarts) {
    EXPECT_NE(run.sim.Dump().find(std::string("process started ") + file + " command line \" /d\""), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, AliasToolWait, ::testing::ValuesIn(kAliasCases),
                         [](const auto& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p) {
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           }
                           return name;
                         });

TEST(FindAliasTool, PassesOverValuesThatDoNotFitTheBuffers) {
  struct Case {
    const char* name;
    std::string valueName;
    std::string data;
    bool found;
  };
  // The folder is right in every case; only the buffers decide. Data of 261
  // bytes hold the folder and a NUL: read whole they would name it, cut
  // they are nothing.
  std::string longData = std::string(kToolFolder) + '\0';
  const std::string fitting = longData + std::string(260 - longData.size(), 'x');
  longData += std::string(261 - longData.size(), 'x');
  const Case cases[] = {
      {"fits", "Tools", std::string(kToolFolder) + '\0', true},
      {"data of 260 bytes", "Tools", fitting, true},
      {"data of 261 bytes", "Tools", longData, false},
      {"name of 255", std::string(255, 'n'), std::string(kToolFolder) + '\0', true},
      {"name of 256", std::string(256, 'n'), std::string(kToolFolder) + '\0', false},
      {"folder ending in a backslash", "Tools", std::string(kToolFolder) + "\\" + '\0', true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::InstrumentedSim sim;
    sim.files.AddFile(kToolPath, "MZ");
    KeyHandle key;
    ASSERT_EQ(sim.registry.CreateKey(kHkeyLocalMachine, kAliasToolPathsKey, kKeyAllAccess, &key), kErrSuccess);
    sim.registry.SetValue(key, c.valueName, RegistryValue{kRegSz, c.data});
    // A later value with no tool: the walk goes on past a value passed over.
    sim.registry.SetValue(key, "zz", RegistryValue{kRegSz, std::string("C:\\Nothing") + '\0'});
    sim.registry.CloseKey(key);
    FixedText path;
    EXPECT_EQ(FindAliasTool(sim.machine(), &path, "DISGAR32.EXE"), c.found);
    if (c.found) {
      EXPECT_EQ(path.view(), kToolPath);
    }
    EXPECT_TRUE(sim.instruments().OpenHandles().empty());
  }
}

TEST(FindAliasTool, APathOverTheFieldIsPassedOver) {
  testing::InstrumentedSim sim;
  // 240 + 1 + 12 = 253 characters fit; 250 + 13 do not.
  for (size_t length : {240u, 250u}) {
    const std::string folder = "C:\\" + std::string(length - 3, 'f');
    sim.files.AddFile(folder + "\\DISGAR32.EXE", "MZ");
    sim.registry.SetString(std::string("HKLM\\") + kAliasToolPathsKey, "Tools", folder);
    FixedText path;
    EXPECT_EQ(FindAliasTool(sim.machine(), &path, "DISGAR32.EXE"), length == 240u) << length;
  }
}

// --- the finish --------------------------------------------------------------

struct FinishCase {
  const char* name;
  const Kind* kind;
  int32_t isWin9x, rebootNeeded, uninstallScanner;
  int answer;                   // to the restart question
  bool privilegeHeld;
  bool tokenFails;
  std::vector<uint32_t> texts;  // message boxes, in order
  bool restarted;
  bool privilegeCalls;          // the token was touched
};

const FinishCase kFinishCases[] = {
    {"NT with a restart needed: done, no question", &kWin7, 0, 1, 0, kIdYes, true, false, {IDS_REMOVAL_DONE}, false,
     false},
    {"NT without: done", &kWin7, 0, 0, 0, kIdYes, true, false, {IDS_REMOVAL_DONE}, false, false},
    {"98, yes: restarted without privileges", &kWin98, 1, 1, 0, kIdYes, false, false, {IDS_RESTART_QUESTION}, true,
     false},
    {"95, yes", &kWin95, 1, 1, 0, kIdYes, false, false, {IDS_RESTART_QUESTION}, true, false},
    {"98, no: nothing more", &kWin98, 1, 1, 0, kIdNo, false, false, {IDS_RESTART_QUESTION}, false, false},
    {"NT asked: privilege enabled, restarted", &kNt4, 1, 1, 0, kIdYes, true, false, {IDS_RESTART_QUESTION}, true,
     true},
    {"NT asked: privilege not held (1300)", &kNt4, 1, 1, 0, kIdYes, false, false,
     {IDS_RESTART_QUESTION, IDS_RESTART_FAILED}, false, true},
    {"NT asked: token does not open", &kNt4, 1, 1, 0, kIdYes, true, true, {IDS_RESTART_QUESTION, IDS_RESTART_FAILED},
     false, true},
    {"scanner goes: no message at all", &kWin98, 1, 1, 1, kIdYes, false, false, {}, false, false},
    {"scanner goes on NT", &kWin7, 0, 0, 1, kIdYes, false, false, {}, false, false},
};

class Finish : public ::testing::TestWithParam<FinishCase> {};

TEST_P(Finish, AsksTellsAndPostsPerPlatform) {
  const FinishCase& c = GetParam();
  SequenceRun run(*c.kind);
  run.database.isWin9x = c.isWin9x;
  run.database.rebootNeeded = c.rebootNeeded;
  run.database.uninstallScanner = c.uninstallScanner;
  run.sim.system.SetPrivilegeHeld(kSeShutdownName, c.privilegeHeld);
  run.sim.ui.QueueMessageBoxAnswer(c.answer);
  if (c.tokenFails) run.sim.instruments().Fail(Operation::kOpenProcessToken, kErrAccessDenied);

  const RemovalRunResult result = RunRemovalToEnd(run.sim.machine(), run.database, {run.page, run.parent});
  ASSERT_TRUE(result.finished);
  EXPECT_EQ(result.rowIndex, kRemovalRowCount);

  std::vector<std::string> texts;
  for (const auto& box : run.sim.ui.MessageBoxes()) {
    texts.push_back(box.text);
    EXPECT_EQ(box.caption, testing::AnsiString(IDS_CAPTION));
    EXPECT_EQ(box.owner, run.page);
    EXPECT_TRUE(box.flags & kMbSetForeground);
  }
  std::vector<std::string> expected;
  for (uint32_t id : c.texts) expected.push_back(testing::AnsiString(id));
  EXPECT_EQ(texts, expected);
  if (!c.texts.empty() && c.texts[0] == IDS_RESTART_QUESTION) {
    EXPECT_EQ(run.sim.ui.MessageBoxes()[0].flags, kMbYesNo | kMbIconQuestion | kMbSetForeground);
  }
  EXPECT_EQ(run.sim.system.ExitRequests(), c.restarted ? std::vector<std::string>{"flags 0x2 reason 0x0"}
                                                       : std::vector<std::string>{});
  auto& in = run.sim.instruments();
  EXPECT_EQ(in.CallCount(Operation::kOpenProcessToken) > 0, c.privilegeCalls);
  if (c.kind->family == PF_WIN9X) {
    EXPECT_EQ(in.CallCount(Operation::kAdjustTokenPrivileges), 0);
  }
  EXPECT_EQ(run.PostedToParent(), (std::vector<std::string>{"16", "1129"}));
  EXPECT_TRUE(in.OpenHandles().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, Finish, ::testing::ValuesIn(kFinishCases), [](const auto& info) {
  std::string name;
  for (const char* p = info.param.name; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
});

TEST(RebootWithPrivilege, RestartsOnlyWithTheShutdownPrivilege) {
  struct Case {
    const char* name;
    bool held;
    Operation failing;  // kGetVersionEx: none
    bool restarted;
  };
  const Case cases[] = {
      {"held", true, Operation::kGetVersionEx, true},
      {"not held: 1300", false, Operation::kGetVersionEx, false},
      {"token refused", true, Operation::kOpenProcessToken, false},
      {"lookup fails", true, Operation::kLookupPrivilegeValue, false},
      {"adjust fails", true, Operation::kAdjustTokenPrivileges, false},
      {"restart refused", true, Operation::kExitWindowsEx, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::InstrumentedSim sim;
    sim.system.SetPrivilegeHeld(kSeShutdownName, c.held);
    if (c.failing != Operation::kGetVersionEx) sim.instruments().Fail(c.failing, kErrAccessDenied);
    EXPECT_EQ(RebootWithPrivilege(sim.machine()), c.restarted);
    EXPECT_EQ(sim.system.ExitRequests().size(), c.restarted ? 1u : 0u);
    EXPECT_EQ(sim.system.OpenTokenCount(), 0);
    EXPECT_EQ(sim.system.PrivilegeEnabled(kSeShutdownName), c.held && c.failing != Operation::kOpenProcessToken &&
                                                                 c.failing != Operation::kLookupPrivilegeValue &&
                                                                 c.failing != Operation::kAdjustTokenPrivileges);
  }
}

}  // namespace
}  // namespace prunex::removal_tests
