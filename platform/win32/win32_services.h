// The service control manager of the local machine.
#pragma once

#include "platform/services.h"

namespace prunex::platform::win32 {

// Implements IServiceManager over the local machine's service control manager. Every method
// reports its outcome as a WinError and hands its results back through out-parameters such as
// ServiceHandle and ServiceStatus.
class Win32Services : public IServiceManager {
 public:
  WinError OpenSCManager(uint32_t access, ServiceHandle* manager) override;
  // The manager argument is the handle that OpenSCManager gave back.
  WinError OpenService(ServiceHandle manager, const std::string& name, uint32_t access,
                       ServiceHandle* service) override;
  WinError ControlService(ServiceHandle service, uint32_t control, ServiceStatus* status) override;
  WinError StartService(ServiceHandle service) override;
  WinError QueryServiceStatus(ServiceHandle service, ServiceStatus* status) override;
  WinError DeleteService(ServiceHandle service) override;
  WinError CloseServiceHandle(ServiceHandle handle) override;
};

}  // namespace prunex::platform::win32
