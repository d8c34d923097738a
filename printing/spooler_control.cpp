#include "printing/spooler_control.h"

namespace prunex {

using namespace platform;

namespace {

constexpr const char* kSpoolerService = "Spooler";
constexpr const char* kSpoolerWindowClass = "SpoolProcessClass";
constexpr uint32_t kWindowCloseWaitMs = 1000;

// Opens the manager and the spooler service, runs `request` on the service
// and closes both handles again.
template <typename Request>
bool WithSpoolerService(Machine& machine, Request request) {
  IServiceManager& services = machine.services;
  ServiceHandle manager;
  if (services.OpenSCManager(kScManagerAllAccess, &manager) != kErrSuccess) return false;
  ServiceHandle spooler;
  if (services.OpenService(manager, kSpoolerService, kServiceAllAccess, &spooler) != kErrSuccess) {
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
    return services.ControlService(spooler, kServiceControlStop, &status) == kErrSuccess;
  });
}

bool StartSpoolerService(Machine& machine) {
  return WithSpoolerService(machine, [](IServiceManager& services, ServiceHandle spooler) {
    const WinError e = services.StartService(spooler);
    return e == kErrSuccess || e == kErrServiceAlreadyRunning;
  });
}

bool CloseSpoolerWindow(Machine& machine) {
  WindowHandle window = machine.ui.FindWindow(kSpoolerWindowClass, nullptr);
  if (!window) return false;
  machine.ui.SendMessage(window, kWmClose, 0, 0);
  machine.system.Sleep(kWindowCloseWaitMs);
  return true;
}

}  // namespace prunex
