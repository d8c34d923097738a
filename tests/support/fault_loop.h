// The fault loop: a piece of work run again and again, the N-th fallible
// platform call failing, once or from then on, for N = 1 until the work
// makes fewer than N calls. After every run it checks what must always
// hold: the work finished (nothing escaped it), every handle it opened is
// closed, nothing changed on the machine beyond what the caller allows; then
// the caller's own check for that run (the exit code the failed call leads
// to, which changes it must have made).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/instrumented/instruments.h"
#include "platform/machine.h"
#include "platform/sim/sim_machine.h"

namespace prunex::testing {

using platform::instrumented::FaultMode;
using platform::instrumented::Operation;

// What one run saw.
struct FaultRun {
  int n = 0;
  FaultMode mode = FaultMode::kOnce;
  int result = 0;           // the work's answer
  std::string escaped;      // what escaped the work, if anything did
  const platform::instrumented::Instruments* instruments = nullptr;
  const platform::sim::SimMachine* sim = nullptr;  // null on a real machine
  std::vector<std::string> changes;                // "- line" / "+ line" of the machine's dump

  // A call was failed; otherwise the work made fewer than n fallible calls.
  bool Injected() const { return !instruments->Injected().empty(); }
  // Some call of `op` was failed in this run.
  bool Failed(Operation op) const;
  // Some call of `op` whose subject contains `subjectPart` was failed.
  bool FailedOn(Operation op, std::string_view subjectPart) const;
  // The run changed this dump line ("- ..." gone, "+ ..." new).
  bool Changed(std::string_view change) const;
  // "call 4, once: RegOpenKey HKLM\... -> failed 5 (injected)"
  std::string Describe() const;
};

struct FaultLoop {
  // The piece of work, handed the instrumented machine.
  std::function<int(platform::Machine&)> work;
  // The error every failed call gives.
  platform::WinError error = platform::kErrAccessDenied;
  // What must hold after the run; called for runs where nothing escaped.
  std::function<void(const FaultRun&)> check;
  // Dump lines that may change, as prefixes with "- " or "+ " in front.
  std::vector<std::string> allowedChanges;
  // Whether what escaped is the right end of this run; by default nothing may.
  std::function<bool(const FaultRun&)> acceptEscape;
  // The simulated machine's set-up, before every run.
  std::function<void(platform::sim::SimMachine&)> arrange;
};

// A fresh simulated machine for every run.
void RunOnSimulatedMachine(const FaultLoop& loop);
// Any machine, `prepare` bringing it to the starting state before each run;
// without a dump, changes are the caller's check to judge.
void RunOnMachine(const FaultLoop& loop, platform::Machine& machine, const std::function<void()>& prepare);

// Lines of `before` missing from `after` ("- ") and new in it ("+ "),
// counted as multisets.
std::vector<std::string> DiffDumps(const std::string& before, const std::string& after);

}  // namespace prunex::testing
