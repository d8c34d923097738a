#include "removal/removal_run.h"

#include <cstdint>

#include "resources/window_messages.h"

namespace prunex {

RemovalRunResult RunRemovalToEnd(platform::Machine& machine, CProfileDatabase& database,
                                 const RemovalRunOptions& options) {
  RemovalSequence sequence(machine, database);
  sequence.Attach(options.page, options.parent);
  sequence.StartRemoval();
  RemovalRunResult result;
  uint32_t waitedMs = 0;
  // The longest accepted wait for the aliasing utility comes on top of the
  // tick limit, so that a long wait ends by giving the utility up, not the
  // whole run.
  const int64_t tickLimit =
      static_cast<int64_t>(options.maxTicks) +
      (options.aliasWaitLimitMs == 0 ? 0 : static_cast<int64_t>(options.aliasWaitLimitMs / kRemovalTimerPeriodMs) + 1);
  while (!sequence.Finished() && result.ticks < tickLimit) {
    machine.system.Sleep(kRemovalTimerPeriodMs);
    const int32_t state = sequence.State();
    if (options.beforeTick) options.beforeTick(state);
    sequence.OnRemovalTimer(IDT_REMOVAL);
    ++result.ticks;
    if (sequence.Waiting()) {
      waitedMs += kRemovalTimerPeriodMs;
      if (options.aliasWaitLimitMs != 0 && waitedMs >= options.aliasWaitLimitMs && sequence.GiveUpAliasTool()) {
        result.aliasWaitGivenUp = true;
      }
    }
    if (options.afterTick) options.afterTick(state);
  }
  result.finished = sequence.Finished();
  result.rowIndex = sequence.RowIndex();
  // A run given up leaves the wait cursor; the page would put it back as it
  // goes, and so does this.
  if (!result.finished) sequence.RestoreCursor();
  return result;
}

}  // namespace prunex
