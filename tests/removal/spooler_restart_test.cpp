// The spooler through a whole removal on the family machine: stopped and
// waited for before the steps that need it stopped, started and waited for
// at the end; when it does not run again the finish says so and offers the
// restart. Each run is compared, over the whole machine, with the run whose
// spooler stops and starts at once.
#include <algorithm>

#include "printing/spooler_control.h"
#include "resources/string_ids.h"
#include "tests/removal/removal_run.h"
#include "tests/support/platform_families.h"

namespace prunex::removal_tests {
namespace {

using platform::instrumented::Operation;

constexpr int kNever = 1000000;

struct SpoolerCase {
  const char* name;
  int stopDelay, startDelay;  // in status queries, as the simulated spooler counts them
  bool startFails;
  platform::WinError startRefused;  // the start request answers this (0: accepted)
  int answer;                       // to the restart question
  // After state 8, and at the end: the spooler's state as the dump writes it.
  const char* afterStop;
  const char* atEnd;
  bool stopTimedOut, notBack;
  std::vector<uint32_t> texts;  // the finish's message boxes
  bool restarted;
};

const SpoolerCase kCases[] = {
    {"stops and starts at once", 0, 0, false, 0, kIdNo, "stopped", "running", false, false, {IDS_REMOVAL_DONE}, false},
    {"stops slowly", 20, 0, false, 0, kIdNo, "stopped", "running", false, false, {IDS_REMOVAL_DONE}, false},
    {"starts slowly", 0, 40, false, 0, kIdNo, "stopped", "running", false, false, {IDS_REMOVAL_DONE}, false},
    // Stopped at last while the start waits: started then, and back.
    {"stops after the stop's wait", 200, 0, false, 0, kIdNo, "stop pending", "running", true, false,
     {IDS_REMOVAL_DONE}, false},
    // Its "already running" is not believed.
    {"never stops", kNever, 0, false, 0, kIdNo, "stop pending", "stop pending", true, true,
     {IDS_SPOOLER_NOT_BACK, IDS_RESTART_QUESTION}, false},
    {"never starts again", 0, 3, true, 0, kIdNo, "stopped", "stopped", false, true,
     {IDS_SPOOLER_NOT_BACK, IDS_RESTART_QUESTION}, false},
    {"hangs while starting, restarted", 0, kNever, false, 0, kIdYes, "stopped", "start pending", false, true,
     {IDS_SPOOLER_NOT_BACK, IDS_RESTART_QUESTION}, true},
    {"its start refused", 0, 0, false, platform::kErrServiceDisabled, kIdNo, "stopped", "stopped", false, true,
     {IDS_SPOOLER_NOT_BACK, IDS_RESTART_QUESTION}, false},
};

struct Seen {
  std::vector<std::string> changes;  // sorted, message boxes apart
  std::vector<int32_t> states;       // the state each tick ran
  std::string afterStop;
  uint64_t stopTickMs = 0;  // the time the stop's tick took on the machine's clock
  std::vector<std::string> texts;
  std::vector<uint32_t> flags;
  bool restarted = false;
  int32_t stopTimedOut = 0, notBack = 0, rebootNeeded = 0;
};

std::string StateText(uint32_t state) {
  switch (state) {
    case kServiceStopped: return "stopped";
    case kServiceStartPending: return "start pending";
    case kServiceStopPending: return "stop pending";
    case kServiceRunning: return "running";
    default: return std::to_string(state);
  }
}

// The dump without its message boxes (a box's text may run over several
// lines, up to its caption); they are compared one by one instead.
std::string WithoutMessageBoxes(const std::string& dump) {
  std::string out;
  bool inBox = false;
  for (size_t start = 0; start < dump.size();) {
    size_t end = dump.find('\n', start);
    end = end == std::string::npos ? dump.size() : end + 1;
    const std::string_view line(dump.data() + start, end - start);
    start = end;
    if (!inBox && line.rfind("message box \"", 0) == 0) inBox = true;
    if (!inBox) out += line;
    if (inBox && line.find("\" caption \"") != std::string_view::npos) inBox = false;
  }
  return out;
}

Seen Remove(const SpoolerCase& c) {
  SequenceRun run(kWin7);
  LoadFamilyMachine(run.sim);
  PrepareDatabase(static_cast<sim::SimMachine&>(run.sim).machine(), run.database);
  run.sim.services.SetStopDelay("Spooler", c.stopDelay);
  run.sim.services.SetStartDelay("Spooler", c.startDelay, c.startFails);
  if (c.startRefused != 0) run.sim.instruments().Fail(Operation::kStartService, c.startRefused);
  run.sim.system.SetPrivilegeHeld(kSeShutdownName, true);
  const std::string before = WithoutMessageBoxes(run.sim.Dump());

  Seen seen;
  uint64_t slept = 0;
  size_t boxesBefore = 0;
  RemovalRunOptions options{run.page, run.parent};
  options.afterTick = [&](int32_t state) {
    seen.states.push_back(state);
    const uint64_t now = run.sim.system.SleptMilliseconds();
    if (state == RS_SPOOLER_STOP) {
      seen.afterStop = StateText(run.sim.services.State("Spooler"));
      seen.stopTickMs = now - slept;
    }
    // The finish's boxes come next; the steps' own (the default printer
    // handed on) came before.
    if (state == RS_SPOOLER_START) {
      boxesBefore = run.sim.ui.MessageBoxes().size();
      run.sim.ui.QueueMessageBoxAnswer(kIdOk);
      run.sim.ui.QueueMessageBoxAnswer(c.answer);
    }
    slept = now;
  };
  EXPECT_TRUE(RunRemovalToEnd(run.sim.machine(), run.database, options).finished);
  seen.changes = testing::Sorted(testing::DiffDumps(before, WithoutMessageBoxes(run.sim.Dump())));
  const auto& boxes = run.sim.ui.MessageBoxes();
  for (size_t i = boxesBefore; i < boxes.size(); ++i) {
    seen.texts.push_back(boxes[i].text);
    seen.flags.push_back(boxes[i].flags);
  }
  seen.restarted = !run.sim.system.ExitRequests().empty();
  seen.stopTimedOut = run.database.spoolerStopTimedOut;
  seen.notBack = run.database.spoolerNotBack;
  seen.rebootNeeded = run.database.rebootNeeded;
  return seen;
}

TEST(SpoolerRestart, WaitedForAndSaidWhenItDoesNotComeBack) {
  const Seen baseline = Remove(kCases[0]);
  ASSERT_FALSE(baseline.changes.empty());
  // The states in their fixed order, each once but the aliasing utility's.
  std::vector<int32_t> order = baseline.states;
  order.erase(std::unique(order.begin(), order.end()), order.end());
  std::vector<int32_t> expectedOrder;
  for (int32_t s = RS_BUILD_PLAN; s <= RS_FINISH; ++s) expectedOrder.push_back(s);

  for (const SpoolerCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const Seen seen = Remove(c);
    EXPECT_EQ(seen.states, baseline.states) << "the states and their ticks do not change";
    EXPECT_EQ(seen.afterStop, c.afterStop) << "the steps after the stop see it so";
    // Waited within the stop's tick: to the end of its bound when it never
    // came, not at all when it stopped at once.
    if (c.stopTimedOut) {
      EXPECT_EQ(seen.stopTickMs, kRemovalTimerPeriodMs + kSpoolerStopWaitMs);
    } else {
      EXPECT_EQ(seen.stopTickMs, kRemovalTimerPeriodMs + (c.stopDelay > 0 ? (c.stopDelay - 1) * kSpoolerPollMs : 0));
    }
    EXPECT_EQ(seen.stopTimedOut, c.stopTimedOut ? 1 : 0);
    EXPECT_EQ(seen.notBack, c.notBack ? 1 : 0);
    EXPECT_EQ(seen.rebootNeeded, c.notBack ? 1 : baseline.rebootNeeded);

    // The whole machine: what the baseline run changed, and the spooler's
    // own state at the end.
    std::vector<std::string> expected = baseline.changes;
    if (std::string(c.atEnd) != "running") {
      expected.push_back("- service Spooler running");
      expected.push_back(std::string("+ service Spooler ") + c.atEnd);
    }
    if (c.restarted) {
      expected.push_back("+ system exit windows flags 0x2 reason 0x0");
      // The shutdown privilege enabled for it.
      expected.push_back("- system token privilege 19 held");
      expected.push_back("+ system token privilege 19 held, enabled");
    }
    EXPECT_EQ(seen.changes, testing::Sorted(expected));

    std::vector<std::string> texts;
    for (uint32_t id : c.texts) texts.push_back(testing::AnsiString(id));
    EXPECT_EQ(seen.texts, texts);
    if (c.notBack) {
      EXPECT_EQ(seen.flags[0], kMbOk | kMbIconWarning | kMbSetForeground);
      EXPECT_EQ(seen.flags[1], kMbYesNo | kMbIconQuestion | kMbSetForeground);
    }
    EXPECT_EQ(seen.restarted, c.restarted);
  }
  EXPECT_EQ(order, expectedOrder);
}

}  // namespace
}  // namespace prunex::removal_tests
