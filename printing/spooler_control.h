// The print spooler as a whole: the "Spooler" service of the NT family
// stopped and started, the Windows 95 spooler window closed.
//
// StopSpoolerService and StartSpoolerService only ask and do not wait; the
// removal uses the waiting forms, which poll the service's status with the
// machine's own sleep and clock until it has reached the state asked for or
// the bound has passed.
#pragma once

#include <cstdint>

#include "platform/machine.h"

namespace prunex {

// True when the service accepted the stop request. An accepted stop is
// remembered for the end of the run (RestartSpoolerStoppedByThisRun).
bool StopSpoolerService(platform::Machine& machine);
// True when the service was started or was already running.
bool StartSpoolerService(platform::Machine& machine);
// True when a window of class "SpoolProcessClass" was found and told to
// close; then a second passes for it to go.
bool CloseSpoolerWindow(platform::Machine& machine);

// How long the removal waits for the spooler to stop, and to run again.
// The service manager itself gives a service 30 seconds to answer a start
// before it reports it as hung (1053), and a spooler that has not stopped
// after as long has jobs or drivers that hold it; waiting longer only keeps
// the page still. A status is asked for every kSpoolerPollMs.
inline constexpr uint32_t kSpoolerStopWaitMs = 30000;
inline constexpr uint32_t kSpoolerStartWaitMs = 30000;
inline constexpr uint32_t kSpoolerPollMs = 250;

struct SpoolerStop {
  // The spooler ran (or was stopping) when it was asked to stop: the
  // removal owes it a start at the end.
  bool wasRunning = false;
  // It is stopped now (also when it was stopped before).
  bool stopped = false;
};

// Asks the spooler to stop and waits until its status says stopped, at most
// `waitMs`; an accepted stop is remembered as above. A spooler that cannot be reached (manager, service or status)
// gives {false, false}.
SpoolerStop StopSpoolerAndWait(platform::Machine& machine, uint32_t waitMs = kSpoolerStopWaitMs);

enum class SpoolerStart {
  kRunning,     // its status said running within the wait
  kNotRunning,  // the start was refused, failed, or did not end within the wait
  kUnknown,     // the manager, the service or its status could not be had
};

// Starts the spooler and waits until its status says running, at most
// `waitMs`. "Already running" (1056) is believed only when the status says
// so: a spooler still stopping answers it too, and is started once it has
// stopped. A start that ends with the service stopped again is not retried.
// Seeing it run settles an earlier stop of this run.
SpoolerStart StartSpoolerAndWait(platform::Machine& machine, uint32_t waitMs = kSpoolerStartWaitMs);

enum class SpoolerRestart {
  kNotStopped,   // the manager or the service could not be had, or the stop was refused
  kStarted,      // stopped, and the start request accepted
  kStartFailed,  // stopped (or still stopping when the wait ended), and the start refused
};

// Stops the spooler and starts it again, with stop, start and status access
// only: once the stop request is accepted its status is awaited until it
// says stopped, at most `waitMs`, and one start request follows. Only a start
// accepted outright counts: a spooler still stopping answers "already
// running" (1056) and has not restarted. The start is not waited for, and
// the stop is not remembered for the end of the run: this restart answers
// for its own start.
SpoolerRestart RestartSpoolerService(platform::Machine& machine, uint32_t waitMs = kSpoolerStopWaitMs);

// --- the run's promise: a spooler it stopped runs again when it ends ---
//
// The process remembers whether a stop request of its own was accepted and
// the spooler has not been seen running since. A run (the program from its
// entry to its exit code) forgets what an earlier one did when it begins,
// and at its end, however it ends, starts a spooler it stopped again. A
// spooler the run never stopped is left as it is.

// A new run: no stop of this run is known.
void ForgetSpoolerStop();
// A stop of this run has not yet been followed by the spooler running.
bool SpoolerStoppedByThisRun();

enum class SpoolerAtEnd {
  kNotStoppedByThisRun,  // nothing to do
  kRunning,              // stopped by this run, running again by now
  kStartedAgain,         // it was not running; started here and running
  kNotStarted,           // it was not running, and did not run within the wait
};

// Once the run is over: when this run stopped the spooler and its status
// does not say running, starts it and waits at most `waitMs`.
SpoolerAtEnd RestartSpoolerStoppedByThisRun(platform::Machine& machine, uint32_t waitMs = kSpoolerStartWaitMs);

}  // namespace prunex
