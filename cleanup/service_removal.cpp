#include "cleanup/service_removal.h"

#include <vector>

#include "foundation/left_items.h"
#include "foundation/windows_components.h"

namespace prunex {

using namespace platform;

void RemoveServices(ComponentRemovalContext& context) {
  // Windows' own services are never opened, let alone stopped or deleted,
  // whatever the family: the note says why the entry stays.
  std::vector<const FixedText*> planned;
  for (const FixedText& entry : context.database.removalPlan.services) {
    if (IsWindowsService(entry.view())) {
      context.database.leftByRule.Leave("services", entry.view(), leave_reason::kPartOfWindows);
    } else {
      planned.push_back(&entry);
    }
  }
  // Services are a Windows NT matter: on the other families the step
  // passes its entries over.
  if (context.platform.GetPlatformFamily() != PF_WINNT) {
    for (const FixedText* entry : planned) {
      context.database.leftByRule.Leave("services", entry->view(), leave_reason::kPassedOverByRule);
    }
    return;
  }
  IServiceManager& services = context.machine.services;
  ServiceHandle manager;
  if (services.OpenSCManager(kScManagerCreateService, &manager) != kErrSuccess) return;
  for (const FixedText* entry : planned) {
    ServiceHandle service;
    if (services.OpenService(manager, entry->str(), kServiceAllAccess, &service) != kErrSuccess) continue;
    const WinError deleted = services.DeleteService(service);
    services.CloseServiceHandle(service);
    if (deleted == kErrSuccess || deleted == kErrServiceMarkedForDelete) context.database.rebootNeeded = 1;
  }
  services.CloseServiceHandle(manager);
}

}  // namespace prunex
