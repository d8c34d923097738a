#include "cleanup/service_removal.h"

namespace prunex {

using namespace platform;

void RemoveServices(ComponentRemovalContext& context) {
  if (context.platform.GetPlatformFamily() != PF_WINNT) return;
  IServiceManager& services = context.machine.services;
  ServiceHandle manager;
  if (services.OpenSCManager(kScManagerCreateService, &manager) != kErrSuccess) return;
  for (const FixedText& entry : context.database.removalPlan.services) {
    ServiceHandle service;
    if (services.OpenService(manager, entry.str(), kServiceAllAccess, &service) != kErrSuccess) continue;
    const WinError deleted = services.DeleteService(service);
    services.CloseServiceHandle(service);
    if (deleted == kErrSuccess || deleted == kErrServiceMarkedForDelete) context.database.rebootNeeded = 1;
  }
  services.CloseServiceHandle(manager);
}

}  // namespace prunex
