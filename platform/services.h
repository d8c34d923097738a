// The service control manager.
#pragma once

#include "platform/types.h"

namespace prunex::platform {

// Access masks for the `access` argument: the kScManager ones for OpenSCManager, the service ones
// and kDelete for OpenService.
enum : uint32_t {
  kScManagerAllAccess = 0xF003F,
  kScManagerCreateService = 0x0002,
  kServiceQueryStatus = 0x0004,
  kServiceStart = 0x0010,
  kServiceStop = 0x0020,
  kServiceAllAccess = 0xF01FF,
  kDelete = 0x10000,
};

// Codes for ControlService's `control` argument.
enum : uint32_t {
  kServiceControlStop = 1,
};

// Values that ControlService and QueryServiceStatus can put in ServiceStatus::currentState.
enum : uint32_t {
  kServiceStopped = 1,
  kServiceStartPending = 2,
  kServiceStopPending = 3,
  kServiceRunning = 4,
};

struct ServiceStatus {
  uint32_t serviceType = 0;
  uint32_t currentState = 0;
  uint32_t win32ExitCode = 0;
};

// Manager and service handles share the ServiceHandle type, so CloseServiceHandle closes either
// one; OpenService takes the manager handle that OpenSCManager gave.
class IServiceManager {
 public:
  virtual ~IServiceManager() = default;

  virtual WinError OpenSCManager(uint32_t access, ServiceHandle* manager) = 0;
  virtual WinError OpenService(ServiceHandle manager, const std::string& name, uint32_t access,
                               ServiceHandle* service) = 0;
  virtual WinError ControlService(ServiceHandle service, uint32_t control, ServiceStatus* status) = 0;
  virtual WinError StartService(ServiceHandle service) = 0;
  virtual WinError QueryServiceStatus(ServiceHandle service, ServiceStatus* status) = 0;
  virtual WinError DeleteService(ServiceHandle service) = 0;
  virtual WinError CloseServiceHandle(ServiceHandle handle) = 0;
};

}  // namespace prunex::platform
