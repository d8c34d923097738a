// The service control manager, instrumented; a service handle is named by
// its service, the manager's own handle "SCM".
#pragma once

#include "platform/instrumented/forwarding.h"
#include "platform/services.h"

namespace prunex::platform::instrumented {

class InstrumentedServices : public IServiceManager, Forwarding {
 public:
  InstrumentedServices(IServiceManager& inner, Instruments& instruments) : Forwarding(instruments), inner_(inner) {}

  WinError OpenSCManager(uint32_t access, ServiceHandle* manager) override {
    WinError e = Coded(Operation::kOpenSCManager, "SCM", [&] { return inner_.OpenSCManager(access, manager); });
    if (e == kErrSuccess) in_.Opened(HandleKind::kService, manager->value, "SCM");
    return e;
  }
  WinError OpenService(ServiceHandle manager, const std::string& name, uint32_t access,
                       ServiceHandle* service) override {
    WinError e = Coded(Operation::kOpenService, name, [&] { return inner_.OpenService(manager, name, access, service); });
    if (e == kErrSuccess) in_.Opened(HandleKind::kService, service->value, name);
    return e;
  }
  WinError ControlService(ServiceHandle service, uint32_t control, ServiceStatus* status) override {
    return Coded(Operation::kControlService, Name(service),
                 [&] { return inner_.ControlService(service, control, status); });
  }
  WinError StartService(ServiceHandle service) override {
    return Coded(Operation::kStartService, Name(service), [&] { return inner_.StartService(service); });
  }
  WinError QueryServiceStatus(ServiceHandle service, ServiceStatus* status) override {
    return Coded(Operation::kQueryServiceStatus, Name(service),
                 [&] { return inner_.QueryServiceStatus(service, status); });
  }
  WinError DeleteService(ServiceHandle service) override {
    return Coded(Operation::kDeleteService, Name(service), [&] { return inner_.DeleteService(service); });
  }
  WinError CloseServiceHandle(ServiceHandle handle) override {
    std::string name = Name(handle);
    in_.Closed(HandleKind::kService, handle.value);
    return Coded(Operation::kCloseServiceHandle, name, [&] { return inner_.CloseServiceHandle(handle); });
  }

 private:
  std::string Name(ServiceHandle handle) const {
    std::string name = in_.SubjectOf(HandleKind::kService, handle.value);
    return name.empty() ? Hex(handle.value) : name;
  }

  IServiceManager& inner_;
};

}  // namespace prunex::platform::instrumented
