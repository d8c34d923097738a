// The simulated machine's one clock, shared by every domain that tells time:
// the tick count, sleeps, timers and the message loops that deliver them.
// Nothing waits for real; time moves only when something advances it.
#pragma once

#include <cstdint>

namespace prunex::platform::sim {

class SimClock {
 public:
  // Milliseconds since the simulated machine was built.
  uint64_t Now() const { return now_; }
  void Advance(uint64_t milliseconds) { now_ += milliseconds; }
  // What one reading of the tick count costs. A program that polls the
  // clock in a loop, with nothing else to wait on, sees it move only if
  // readings take time; 0 (the default) leaves every reading where the
  // machine's own moves put it.
  void SetReadingCost(uint64_t milliseconds) { readingCost_ = milliseconds; }
  // A reading of the tick count: the clock after the reading's cost.
  uint64_t Read() {
    now_ += readingCost_;
    return now_;
  }
  // Time never runs backwards: an instant already passed leaves the clock.
  void AdvanceTo(uint64_t instant) {
    if (instant > now_) now_ = instant;
  }

 private:
  uint64_t now_ = 0;
  uint64_t readingCost_ = 0;
};

}  // namespace prunex::platform::sim
