#include "printing/spooler_control.h"

#include <atomic>

namespace prunex {

using namespace platform;

namespace {

// Set when a stop request of this process was accepted; cleared when the
// spooler is seen running after a start, or when a new run begins.
std::atomic<bool> stoppedByThisRun{false};

constexpr const char* kSpoolerService = "Spooler";
constexpr const char* kSpoolerWindowClass = "SpoolProcessClass";
constexpr uint32_t kWindowCloseWaitMs = 1000;

// Opens the manager and the spooler service with `access`, runs `request`
// on the service and closes both handles again.
template <typename Request>
bool WithSpoolerService(Machine& machine, Request request, uint32_t access = kServiceAllAccess) {
  IServiceManager& services = machine.services;
  ServiceHandle manager;
  if (services.OpenSCManager(kScManagerAllAccess, &manager) != kErrSuccess) return false;
  ServiceHandle spooler;
  if (services.OpenService(manager, kSpoolerService, access, &spooler) != kErrSuccess) {
    services.CloseServiceHandle(manager);
    return false;
  }
  const bool done = request(services, spooler);
  services.CloseServiceHandle(spooler);
  services.CloseServiceHandle(manager);
  return done;
}

}  // namespace

bool StopSpoolerService(Machine& machine) {
  return WithSpoolerService(machine, [](IServiceManager& services, ServiceHandle spooler) {
    ServiceStatus status{};
    const bool accepted = services.ControlService(spooler, kServiceControlStop, &status) == kErrSuccess;
    if (accepted) stoppedByThisRun = true;
    return accepted;
  });
}

bool StartSpoolerService(Machine& machine) {
  return WithSpoolerService(machine, [](IServiceManager& services, ServiceHandle spooler) {
    const WinError e = services.StartService(spooler);
    return e == kErrSuccess || e == kErrServiceAlreadyRunning;
  });
}

namespace {

// Polls the status until `done` says so or `waitMs` has passed, by the
// machine's clock and by the time slept (a clock that does not move cannot
// hold the wait open). False when the status cannot be read or time is up.
template <typename Done>
bool PollStatus(Machine& machine, ServiceHandle service, uint32_t waitMs, Done done) {
  const uint32_t start = machine.system.GetTickCount();
  for (uint32_t slept = 0;; slept += kSpoolerPollMs) {
    ServiceStatus status;
    if (machine.services.QueryServiceStatus(service, &status) != kErrSuccess) return false;
    if (done(status.currentState)) return true;
    if (slept >= waitMs || machine.system.GetTickCount() - start >= waitMs) return false;
    machine.system.Sleep(kSpoolerPollMs);
  }
}

}  // namespace

SpoolerStop StopSpoolerAndWait(Machine& machine, uint32_t waitMs) {
  SpoolerStop result;
  WithSpoolerService(machine, [&](IServiceManager& services, ServiceHandle spooler) {
    ServiceStatus before;
    const bool known = services.QueryServiceStatus(spooler, &before) == kErrSuccess;
    if (known && before.currentState == kServiceStopped) {
      result.stopped = true;
      return true;
    }
    // A refused request (one already under way, or the spooler stopping by
    // itself meanwhile) may still end in the stopped state; the status says.
    ServiceStatus status{};
    const bool accepted = services.ControlService(spooler, kServiceControlStop, &status) == kErrSuccess;
    if (accepted) stoppedByThisRun = true;
    result.wasRunning = known || accepted;
    result.stopped = PollStatus(machine, spooler, waitMs, [](uint32_t state) { return state == kServiceStopped; });
    return true;
  });
  return result;
}

SpoolerStart StartSpoolerAndWait(Machine& machine, uint32_t waitMs) {
  SpoolerStart result = SpoolerStart::kUnknown;
  WithSpoolerService(machine, [&](IServiceManager& services, ServiceHandle spooler) {
    bool started = false;  // a start request of ours was accepted
    // False when the spooler refused the start for a reason of its own.
    auto requestStart = [&] {
      const WinError e = services.StartService(spooler);
      started = started || e == kErrSuccess;
      return e == kErrSuccess || e == kErrServiceAlreadyRunning;
    };
    result = SpoolerStart::kNotRunning;
    if (!requestStart()) return true;
    const uint32_t start = machine.system.GetTickCount();
    for (uint32_t slept = 0;; slept += kSpoolerPollMs) {
      ServiceStatus status;
      if (services.QueryServiceStatus(spooler, &status) != kErrSuccess) {
        result = SpoolerStart::kUnknown;
        return true;
      }
      if (status.currentState == kServiceRunning) {
        result = SpoolerStart::kRunning;
        stoppedByThisRun = false;
        return true;
      }
      if (status.currentState == kServiceStopped) {
        // Stopped after our start: the start failed. Stopped after
        // "already running": the stop has ended, and now it can start.
        if (started || !requestStart()) return true;
      }
      if (slept >= waitMs || machine.system.GetTickCount() - start >= waitMs) return true;
      machine.system.Sleep(kSpoolerPollMs);
    }
  });
  return result;
}

SpoolerRestart RestartSpoolerService(Machine& machine, uint32_t waitMs) {
  SpoolerRestart result = SpoolerRestart::kNotStopped;
  WithSpoolerService(
      machine,
      [&](IServiceManager& services, ServiceHandle spooler) {
        ServiceStatus status{};
        if (services.ControlService(spooler, kServiceControlStop, &status) != kErrSuccess) return false;
        // A start request while the stop is still under way would fail. A
        // status that cannot be read ends the wait; the start then says.
        PollStatus(machine, spooler, waitMs, [](uint32_t state) { return state == kServiceStopped; });
        result = services.StartService(spooler) == kErrSuccess ? SpoolerRestart::kStarted : SpoolerRestart::kStartFailed;
        return true;
      },
      kServiceStop | kServiceStart | kServiceQueryStatus);
  return result;
}

void ForgetSpoolerStop() { stoppedByThisRun = false; }

bool SpoolerStoppedByThisRun() { return stoppedByThisRun; }

SpoolerAtEnd RestartSpoolerStoppedByThisRun(Machine& machine, uint32_t waitMs) {
  if (!stoppedByThisRun) return SpoolerAtEnd::kNotStoppedByThisRun;
  // Asked first, so that a spooler already back is not sent a start it
  // would refuse (which a log would show as a failure).
  bool running = false;
  WithSpoolerService(machine, [&](IServiceManager& services, ServiceHandle spooler) {
    ServiceStatus status;
    running = services.QueryServiceStatus(spooler, &status) == kErrSuccess && status.currentState == kServiceRunning;
    return true;
  });
  if (running) {
    stoppedByThisRun = false;
    return SpoolerAtEnd::kRunning;
  }
  return StartSpoolerAndWait(machine, waitMs) == SpoolerStart::kRunning ? SpoolerAtEnd::kStartedAgain
                                                                        : SpoolerAtEnd::kNotStarted;
}

bool CloseSpoolerWindow(Machine& machine) {
  WindowHandle window = machine.ui.FindWindow(kSpoolerWindowClass, nullptr);
  if (!window) return false;
  machine.ui.SendMessage(window, kWmClose, 0, 0);
  machine.system.Sleep(kWindowCloseWaitMs);
  return true;
}

}  // namespace prunex
