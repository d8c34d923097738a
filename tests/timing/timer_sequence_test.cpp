// Simulated time: the machine's clock, the timers and posted messages its
// message loops deliver, and a timer-driven sequence run on it the way the
// loading and removal sequences run: the dialog only turns its timer into
// ticks, each tick does one step under a busy flag.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/sim_machine.h"

namespace prunex {
namespace {

using platform::IUserInterface;
using platform::LParam;
using platform::LResult;
using platform::MessageId;
using platform::ResourceName;
using platform::WindowHandle;
using platform::WParam;
using platform::sim::SimMachine;
using platform::sim::SimUi;

constexpr uint16_t kTemplate = 300;

// What a dialog procedure saw, with the simulated time it saw it at.
struct Seen {
  uint64_t at;
  MessageId message;
  WParam wParam;
  friend bool operator==(const Seen&, const Seen&) = default;
};

void PrintTo(const Seen& s, std::ostream* os) { *os << "{" << s.at << " ms, 0x" << std::hex << s.message << std::dec << ", " << s.wParam << "}"; }

class SimTime : public ::testing::Test {
 protected:
  SimTime() {
    platform::sim::SimDialogTemplate tpl;
    tpl.caption = "Timing";
    sim.ui.AddTemplate(ResourceName::Number(kTemplate), tpl);
  }

  // Runs the template's dialog with a procedure that records every timer
  // and user message and hands WM_INITDIALOG to `init`.
  using Init = void (*)(IUserInterface& ui, WindowHandle dialog);
  void Run(Init init, SimUi::DialogDriver driver) {
    sim.ui.OnDialog(ResourceName::Number(kTemplate), std::move(driver));
    current = this;
    initHook = init;
    sim.ui.DialogBoxParam(sim.process.GetModuleHandle(), ResourceName::Number(kTemplate), WindowHandle{}, Record, 0);
  }

  static LResult Record(IUserInterface& ui, WindowHandle dialog, MessageId message, WParam wParam, LParam) {
    if (message == platform::kWmInitDialog) {
      current->dialog = dialog;
      current->initHook(ui, dialog);
    }
    if (message == platform::kWmTimer || message >= platform::kWmUser) {
      current->seen.push_back({current->sim.clock.Now(), message, wParam});
    }
    if (message == platform::kWmUser + 9) ui.EndDialog(dialog, 1);
    return 1;
  }

  SimMachine sim;
  std::vector<Seen> seen;
  WindowHandle dialog;
  Init initHook = nullptr;
  static SimTime* current;
};

SimTime* SimTime::current = nullptr;

constexpr MessageId kTimer = platform::kWmTimer;
constexpr MessageId kUser = platform::kWmUser;

TEST_F(SimTime, PostedMessagesComeFirstThenTimersInTheOrderTheyFallDue) {
  Run(
      [](IUserInterface& ui, WindowHandle d) {
        ui.SetTimer(d, 1, 30);
        ui.SetTimer(d, 2, 20);
        ui.SetTimer(d, 3, 30);  // due with timer 1, set after it
        ui.SetTimer(d, 4, 3);   // raised to the 10 ms minimum
      },
      [](SimUi& ui, WindowHandle d) {
        ui.PostMessage(d, kUser + 1, 0, 0);
        ui.AdvanceTime(30);
        ui.KillTimer(d, 4);
        ui.AdvanceTime(30);
        ui.EndDialog(d, 1);
      });
  const std::vector<Seen> expected = {
      {0, kUser + 1, 0}, {10, kTimer, 4}, {20, kTimer, 2}, {20, kTimer, 4}, {30, kTimer, 1},
      {30, kTimer, 3},   {30, kTimer, 4}, {40, kTimer, 2}, {60, kTimer, 1}, {60, kTimer, 2},
      {60, kTimer, 3},
  };
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(sim.clock.Now(), 60u);
}

TEST_F(SimTime, SleepMovesTheClockAndAnOverdueTimerFiresOnce) {
  const uint32_t start = sim.system.GetTickCount();
  Run([](IUserInterface& ui, WindowHandle d) { ui.SetTimer(d, 1, 100); },
      [this](SimUi& ui, WindowHandle d) {
        sim.system.Sleep(450);
        EXPECT_TRUE(seen.empty()) << "a sleep runs no message loop";
        ui.PumpPosted();
        ui.AdvanceTime(100);
        ui.EndDialog(d, 1);
      });
  EXPECT_EQ(sim.system.GetTickCount() - start, 550u);
  // Four periods missed, one WM_TIMER; the next period counts from then.
  EXPECT_EQ(seen, (std::vector<Seen>{{450, kTimer, 1}, {550, kTimer, 1}}));
}

TEST_F(SimTime, TheModalLoopEndsWithItsDialogAndTheDialogsTimersGo) {
  Run(
      [](IUserInterface& ui, WindowHandle d) {
        ui.SetTimer(d, 1, 100);
        ui.PostMessage(d, kUser + 9, 0, 0);  // ends the dialog once its loop runs
      },
      [](SimUi& ui, WindowHandle) { ui.AdvanceTime(60'000); });
  EXPECT_EQ(sim.clock.Now(), 0u) << "the driver's wait ended with the dialog";
  EXPECT_FALSE(sim.ui.IsWindow(dialog));
  EXPECT_EQ(sim.ui.TimerPeriod(dialog, 1), 0u);
  sim.AdvanceTime(1000);
  EXPECT_EQ(seen, (std::vector<Seen>{{0, kUser + 9, 0}}));
}

TEST_F(SimTime, AMessageBoxLeftOpenRunsTheLoopForItsOwner) {
  Run([](IUserInterface& ui, WindowHandle d) { ui.SetTimer(d, 1, 100); },
      [](SimUi& ui, WindowHandle d) {
        ui.QueueMessageBoxAnswer(platform::kIdNo, 250);
        EXPECT_EQ(ui.MessageBox(d, "wait", "caption", platform::kMbYesNo), platform::kIdNo);
        EXPECT_EQ(ui.MessageBox(d, "at once", "caption", platform::kMbYesNo), platform::kIdYes);
        ui.EndDialog(d, 1);
      });
  EXPECT_EQ(seen, (std::vector<Seen>{{100, kTimer, 1}, {200, kTimer, 1}}));
  EXPECT_EQ(sim.clock.Now(), 250u);
}

// --- a sequence as the program's dialogs run them ----------------------------

constexpr uintptr_t kSequenceTimer = 1126;
constexpr uint32_t kPeriodMs = 400;

// Three steps, one per tick: the second asks a question, the third ends the
// dialog. Only the sequence's own timer counts.
class CToySequence {
 public:
  explicit CToySequence(bool guarded) : guarded_(guarded) {}

  void OnTick(IUserInterface& ui, WindowHandle dialog, uintptr_t timerId, uint32_t now) {
    if (timerId != kSequenceTimer) return;
    if (guarded_ && busy_) {
      dropped.push_back(now);
      return;
    }
    busy_ = true;
    steps.push_back(step_);
    switch (step_) {
      case 0: ++step_; break;
      case 1:
        ui.MessageBox(dialog, "Go on?", "Toy", platform::kMbYesNo);
        ++step_;
        break;
      default:
        ui.KillTimer(dialog, kSequenceTimer);
        ui.EndDialog(dialog, platform::kIdOk);
        ++step_;
        break;
    }
    busy_ = false;
  }

  std::vector<int> steps;       // the step each handled tick ran
  std::vector<uint32_t> dropped;  // tick counts of ticks the busy flag dropped

 private:
  bool guarded_;
  bool busy_ = false;
  int step_ = 0;
};

struct ToyRun {
  CToySequence* sequence;
  platform::ISystemInfo* system;
};

LResult ToyDialogProc(IUserInterface& ui, WindowHandle dialog, MessageId message, WParam wParam, LParam lParam) {
  if (message == platform::kWmInitDialog) {
    ui.SetWindowLongPtr(dialog, platform::kDwlpUser, lParam);
    return 1;
  }
  auto* run = reinterpret_cast<ToyRun*>(ui.GetWindowLongPtr(dialog, platform::kDwlpUser));
  if (!run) return 0;
  if (message == platform::kWmShowWindow && wParam) ui.SetTimer(dialog, kSequenceTimer, kPeriodMs);
  if (message == platform::kWmTimer) run->sequence->OnTick(ui, dialog, wParam, run->system->GetTickCount());
  return 0;
}

struct SequenceCase {
  const char* name;
  bool guarded;
  std::vector<int> steps;
  size_t questions;
  std::vector<uint32_t> droppedAfterStart;  // ms after the dialog opened
  uint32_t endsAfter;
};

class ToySequence : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(ToySequence, TicksWhileTheQuestionIsOpen) {
  const SequenceCase& c = GetParam();
  SimMachine sim;
  platform::sim::SimDialogTemplate tpl;
  sim.ui.AddTemplate(ResourceName::Number(kTemplate), tpl);
  // The question stays open for a second: two ticks fall due meanwhile.
  sim.ui.QueueMessageBoxAnswer(platform::kIdYes, 1000);
  sim.ui.OnDialog(ResourceName::Number(kTemplate), [](SimUi& ui, WindowHandle) { ui.AdvanceTime(60'000); });

  CToySequence sequence(c.guarded);
  ToyRun run{&sequence, &sim.system};
  const uint32_t start = sim.system.GetTickCount();
  EXPECT_EQ(sim.ui.DialogBoxParam(sim.process.GetModuleHandle(), ResourceName::Number(kTemplate), WindowHandle{},
                                  ToyDialogProc, reinterpret_cast<LParam>(&run)),
            platform::kIdOk);
  EXPECT_EQ(sequence.steps, c.steps);
  EXPECT_EQ(sim.ui.MessageBoxes().size(), c.questions);
  std::vector<uint32_t> dropped;
  for (uint32_t t : sequence.dropped) dropped.push_back(t - start);
  EXPECT_EQ(dropped, c.droppedAfterStart);
  EXPECT_EQ(sim.system.GetTickCount() - start, c.endsAfter);
}

const SequenceCase kSequenceCases[] = {
    // Ticks at 400 and 800 ms; the question is open from 800 to 1800 ms, so
    // the ticks of 1200 and 1600 ms are dropped; the last step runs at 2000.
    {"BusyFlagDropsReenteringTicks", true, {0, 1, 2}, 1, {1200, 1600}, 2000},
    // Without the flag the tick of 1200 ms runs step 1 again inside the open
    // question and asks a second time; the one of 1600 ms ends the dialog
    // under the first question.
    {"WithoutTheFlagATickReenters", false, {0, 1, 1, 2}, 2, {}, 1800},
};

INSTANTIATE_TEST_SUITE_P(Cases, ToySequence, ::testing::ValuesIn(kSequenceCases),
                         [](const ::testing::TestParamInfo<SequenceCase>& info) { return info.param.name; });

}  // namespace
}  // namespace prunex
