// A whole removal in one call, for tools and tests: the sequence started on
// the windows given and ticked until its finish has told the main window,
// with the timer's 200 ms let pass before every tick.
//
// No message loop runs here: each tick is handed to the sequence directly
// after `Sleep(200)` on the machine, which on the simulated machine moves its
// clock (programs that run until some time end on it) and on a real one
// waits. Message boxes are answered as the machine answers them: the
// simulated one by the default button unless a test queued answers, a
// console tool's by its own rule. What the finish posts stays queued for the
// main window; on the simulated machine the dump shows it.
#pragma once

#include <functional>

#include "platform/machine.h"
#include "removal/removal_sequence.h"
#include "script/profile_database.h"

namespace prunex {

struct RemovalRunOptions {
  // The progress page's window: owner of the message boxes, its timer, the
  // window state 10 brings forward. On the simulated machine any top-level
  // window will do (SimUi::CreateTopLevel); a null one still runs every step.
  platform::WindowHandle page;
  // The main window: WM_CLOSE and then UM_REMOVALDONE are posted to it.
  platform::WindowHandle parent;
  // A run that has not finished after this many ticks is given up (the
  // aliasing utility is waited for without limit otherwise). With a wait
  // limit below, the ticks of that whole wait are allowed on top.
  int maxTicks = 100000;
  // When not 0: the aliasing utility is waited for this long at most, then
  // the removal goes on without it.
  uint32_t aliasWaitLimitMs = 0;
  // Called after every tick with the state that tick ran.
  std::function<void(int32_t state)> afterTick = nullptr;
  // Called right before every tick (after the timer's period has passed)
  // with the state it is about to run.
  std::function<void(int32_t state)> beforeTick = nullptr;
};

struct RemovalRunResult {
  bool finished = false;  // the finish posted its messages
  int ticks = 0;          // ticks handed to the sequence, the first included
  int32_t rowIndex = 0;   // the page's row index after the last tick
  bool aliasWaitGivenUp = false;  // the aliasing utility outlasted aliasWaitLimitMs
};

// The database as the loading sequence leaves it: profiles parsed, the
// complete plan prepared, the printers listed with their `keepInstalled`
// choices. The removal plan is built by the run (state 0).
RemovalRunResult RunRemovalToEnd(platform::Machine& machine, CProfileDatabase& database,
                                 const RemovalRunOptions& options = {});

}  // namespace prunex
