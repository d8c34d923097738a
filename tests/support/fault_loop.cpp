/*
 * Runs the fault loop: for each fault mode, N counts up from 1 and RunOnce fails the N-th fallible
 * call of a freshly wrapped machine, until a run injects nothing or N reaches kMaxCalls. RunOnce
 * records what the run saw in a FaultRun, then reports escapes, open handles and dump changes
 * outside allowedChanges, before the caller's check. Changes come from DiffDumps over the
 * simulated machine's dump, taken before and after the run.
 */
#include "tests/support/fault_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <sstream>

#include "platform/instrumented/instrumented_machine.h"

namespace prunex::testing {

using platform::instrumented::InstrumentedMachine;

namespace {

// A work that never ends its loop is a fault of its own.
constexpr int kMaxCalls = 100000;

// Counts each line's occurrences, so a line repeated in a dump is compared as often as it appears.
std::map<std::string, int> CountLines(const std::string& text) {
  std::map<std::string, int> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) ++lines[line];
  return lines;
}

// One run; false when the work made fewer than n fallible calls.
bool RunOnce(const FaultLoop& loop, platform::Machine& inner, int n, FaultMode mode,
             const platform::sim::SimMachine* sim, const std::string& before) {
  InstrumentedMachine wrapped(inner);
  wrapped.instruments().FailNthCall(n, loop.error, mode);
  FaultRun run;
  run.n = n;
  run.mode = mode;
  run.instruments = &wrapped.instruments();
  run.sim = sim;
  try {
    run.result = loop.work(wrapped.machine());
  } catch (const std::exception& e) {
    run.escaped = e.what();
    // An empty escaped means nothing escaped, so an exception with an empty message still needs a
    // non-empty text.
    if (run.escaped.empty()) run.escaped = "an exception";
  } catch (int code) {
    run.escaped = std::string("int ") + std::to_string(code);
  } catch (...) {
    run.escaped = "an exception of unknown type";
  }
  if (sim) run.changes = DiffDumps(before, sim->Dump());

  SCOPED_TRACE(run.Describe());
  if (!run.escaped.empty() && !(loop.acceptEscape && loop.acceptEscape(run))) {
    ADD_FAILURE() << "escaped the work: " << run.escaped;
  }
  for (const std::string& handle : wrapped.instruments().OpenHandles()) ADD_FAILURE() << "left open: " << handle;
  for (const std::string& change : run.changes) {
    bool allowed = std::any_of(loop.allowedChanges.begin(), loop.allowedChanges.end(),
                               [&](const std::string& prefix) { return change.rfind(prefix, 0) == 0; });
    if (!allowed) ADD_FAILURE() << "changed beyond what is allowed: " << change;
  }
  if (run.escaped.empty() && loop.check) loop.check(run);
  if (n == 1 && !run.Injected()) ADD_FAILURE() << "the work made no fallible call: the loop tests nothing";
  // Returning false ends the loop for this mode: either no call was failed, so the work has fewer
  // than n fallible calls, or n reached the cap.
  return run.Injected() && n < kMaxCalls;
}

}  // namespace

bool FaultRun::Failed(Operation op) const {
  const auto& injected = instruments->Injected();
  return std::any_of(injected.begin(), injected.end(), [&](const auto& r) { return r.operation == op; });
}

bool FaultRun::FailedOn(Operation op, std::string_view subjectPart) const {
  const auto& injected = instruments->Injected();
  return std::any_of(injected.begin(), injected.end(), [&](const auto& r) {
    return r.operation == op && r.subject.find(subjectPart) != std::string::npos;
  });
}

bool FaultRun::Changed(std::string_view change) const {
  return std::find(changes.begin(), changes.end(), change) != changes.end();
}

std::string FaultRun::Describe() const {
  std::string text = std::string("call ") + std::to_string(n) + (mode == FaultMode::kOnce ? ", once: " : ", from then on: ");
  const auto& injected = instruments->Injected();
  text += injected.empty() ? std::string("no call left to fail") : platform::instrumented::Describe(injected.front());
  if (injected.size() > 1) text += std::string(" and ") + std::to_string(injected.size() - 1) + " later calls";
  return text;
}

std::vector<std::string> DiffDumps(const std::string& before, const std::string& after) {
  std::map<std::string, int> lines = CountLines(before);
  // Positive counts are lines lost and negative ones are new: before "a a b" and after "a c" leave
  // a 1, b 1, c -1, giving "- a", "- b", "+ c".
  for (auto& [line, count] : CountLines(after)) lines[line] -= count;
  std::vector<std::string> out;
  for (const auto& [line, count] : lines) {
    for (int i = 0; i < count; ++i) out.push_back(std::string("- ") + line);
    for (int i = 0; i < -count; ++i) out.push_back(std::string("+ ") + line);
  }
  return out;
}

void RunOnSimulatedMachine(const FaultLoop& loop) {
  for (FaultMode mode : {FaultMode::kOnce, FaultMode::kFromThenOn}) {
    for (int n = 1;; ++n) {
      // A fresh machine per run keeps what a failed run left behind from reaching the next; before
      // is dumped after arrange, so the set-up counts as no change.
      auto sim = std::make_unique<platform::sim::SimMachine>();
      if (loop.arrange) loop.arrange(*sim);
      const std::string before = sim->Dump();
      if (!RunOnce(loop, sim->machine(), n, mode, sim.get(), before)) break;
    }
  }
}

void RunOnMachine(const FaultLoop& loop, platform::Machine& machine, const std::function<void()>& prepare) {
  for (FaultMode mode : {FaultMode::kOnce, FaultMode::kFromThenOn}) {
    for (int n = 1;; ++n) {
      // The same machine serves every run, so prepare must bring it back to the starting state
      // each time.
      if (prepare) prepare();
      if (!RunOnce(loop, machine, n, mode, nullptr, "")) break;
    }
  }
}

}  // namespace prunex::testing
