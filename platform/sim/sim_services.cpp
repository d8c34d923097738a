/*
 * An in-memory service control manager: services are kept by their name key, and handle ids map to
 * an Open record naming the service, or nothing for a manager handle. Each service call goes
 * through Lookup, which checks the handle, the access bits and that the service still exists. A
 * stop or start sets a pending count that only QueryServiceStatus counts down. DeleteService only
 * sets a mark; the record is erased in DropIfDeleted, when the service has stopped and its last
 * handle is closed.
 */
#include "platform/sim/sim_services.h"

#include "platform/sim/sim_names.h"

namespace prunex::platform::sim {

// A fresh manager holds one running service with no stop or start delay.
SimServices::SimServices() {
  AddService("Spooler", kServiceRunning);
}

void SimServices::AddService(const std::string& name, uint32_t state) {
  // Adding a name again replaces the whole record, so its delays, its deletion mark and its
  // pending count start over.
  services_[NameKey(name)] = Service{name, state, false};
}

void SimServices::SetStopDelay(const std::string& name, int statusQueries) {
  auto it = services_.find(NameKey(name));
  // An unknown name is ignored.
  if (it != services_.end()) it->second.stopDelay = statusQueries;
}

void SimServices::SetStartDelay(const std::string& name, int statusQueries, bool startFails) {
  auto it = services_.find(NameKey(name));
  if (it == services_.end()) return;
  // Example: SetStartDelay(name, 0, true) stores 1. With 0, StartService would make the service
  // run at once and startFails would never be read; with 1, the first status query reports it
  // stopped.
  it->second.startDelay = startFails && statusQueries < 1 ? 1 : statusQueries;
  it->second.startFails = startFails;
}

std::vector<SimServices::Entry> SimServices::Entries() const {
  std::vector<Entry> out;
  // Entries come in the map's key order.
  for (const auto& [key, s] : services_) out.push_back(Entry{s.name, s.state, s.stopDelay, s.markedForDelete});
  return out;
}

void SimServices::Remove(const std::string& name) { services_.erase(NameKey(name)); }

void SimServices::SetMarkedForDelete(const std::string& name, bool marked) {
  auto it = services_.find(NameKey(name));
  if (it != services_.end()) it->second.markedForDelete = marked;
}

bool SimServices::Exists(const std::string& name) const { return services_.count(NameKey(name)) != 0; }

uint32_t SimServices::State(const std::string& name) const {
  auto it = services_.find(NameKey(name));
  return it == services_.end() ? 0 : it->second.state;
}

SimServices::Service* SimServices::Lookup(ServiceHandle h, uint32_t needAccess, WinError* error) {
  auto it = handles_.find(h.value);
  // A manager handle names no service, so it is refused here as an invalid handle.
  if (it == handles_.end() || it->second.service.empty()) {
    *error = kErrInvalidHandle;
    return nullptr;
  }
  // Every bit of needAccess must have been granted; a needAccess of 0 always passes.
  if ((it->second.access & needAccess) != needAccess) {
    *error = kErrAccessDenied;
    return nullptr;
  }
  auto s = services_.find(it->second.service);
  // A service erased by Remove or DropIfDeleted leaves its open handles pointing at nothing, and
  // they then count as invalid.
  if (s == services_.end()) {
    *error = kErrInvalidHandle;
    return nullptr;
  }
  return &s->second;
}

WinError SimServices::OpenSCManager(uint32_t access, ServiceHandle* manager) {
  // Ids come from a counter and are never reused; the manager's access is stored but never checked
  // by these calls.
  uintptr_t id = nextHandle_++;
  handles_[id] = {"", access};
  *manager = ServiceHandle{id};
  return kErrSuccess;
}

WinError SimServices::OpenService(ServiceHandle manager, const std::string& name, uint32_t access,
                                  ServiceHandle* service) {
  auto m = handles_.find(manager.value);
  // A service handle passed as the manager is refused.
  if (m == handles_.end() || !m->second.service.empty()) return kErrInvalidHandle;
  auto s = services_.find(NameKey(name));
  if (s == services_.end()) return kErrServiceDoesNotExist;
  // A service marked for deletion still opens until its last handle closes;
  // deleting it again is what reports the mark.
  uintptr_t id = nextHandle_++;
  // The requested access is stored without a check, so a missing right only shows on the later
  // call that needs it.
  handles_[id] = {NameKey(name), access};
  *service = ServiceHandle{id};
  return kErrSuccess;
}

WinError SimServices::ControlService(ServiceHandle service, uint32_t control, ServiceStatus* status) {
  WinError error = kErrSuccess;
  // Only a stop needs a right; any other control needs none, so the lookup just validates the
  // handle before the control is refused.
  Service* s = Lookup(service, control == kServiceControlStop ? uint32_t{kServiceStop} : uint32_t{0}, &error);
  if (!s) return error;
  if (control != kServiceControlStop) return kErrInvalidParameter;
  if (s->state == kServiceStopped) return kErrServiceNotActive;
  if (s->state == kServiceStopPending) return kErrServiceCannotAcceptCtrl;
  // Example: a stopDelay of 2 reports stop pending; the first status query counts down to 1 and it
  // is still pending, the second counts down to 0 and it is stopped.
  s->pendingQueries = s->stopDelay;
  s->state = s->stopDelay > 0 ? kServiceStopPending : kServiceStopped;
  // The status output is optional.
  if (status) *status = ServiceStatus{0x10, s->state, 0};
  return kErrSuccess;
}

WinError SimServices::StartService(ServiceHandle service) {
  WinError error = kErrSuccess;
  Service* s = Lookup(service, kServiceStart, &error);
  if (!s) return error;
  // A service that is still stopping counts as running.
  if (s->state != kServiceStopped) return kErrServiceAlreadyRunning;
  if (s->markedForDelete) return kErrServiceMarkedForDelete;
  // With a startDelay of 0 the service runs at once, and startFails has no effect.
  s->pendingQueries = s->startDelay;
  s->state = s->startDelay > 0 ? kServiceStartPending : kServiceRunning;
  return kErrSuccess;
}

WinError SimServices::QueryServiceStatus(ServiceHandle service, ServiceStatus* status) {
  WinError error = kErrSuccess;
  Service* s = Lookup(service, kServiceQueryStatus, &error);
  if (!s) return error;
  // The count goes down only while a state is pending, and a service that has just stopped here
  // fails the second test, so one query makes at most one change.
  if (s->state == kServiceStopPending && --s->pendingQueries <= 0) s->state = kServiceStopped;
  if (s->state == kServiceStartPending && --s->pendingQueries <= 0) {
    s->state = s->startFails ? kServiceStopped : kServiceRunning;
  }
  *status = ServiceStatus{0x10, s->state, 0};
  return kErrSuccess;
}

WinError SimServices::DeleteService(ServiceHandle service) {
  WinError error = kErrSuccess;
  Service* s = Lookup(service, kDelete, &error);
  if (!s) return error;
  // The first delete sets the mark; a second one only reports it and changes nothing.
  if (s->markedForDelete) return kErrServiceMarkedForDelete;
  s->markedForDelete = true;
  return kErrSuccess;
}

void SimServices::DropIfDeleted(const std::string& key) {
  auto s = services_.find(key);
  // A service that still runs stays, marked, until it has stopped.
  if (s == services_.end() || !s->second.markedForDelete || s->second.state != kServiceStopped) return;
  // Any open handle to the service, at any access, keeps the record.
  for (const auto& [id, open] : handles_) {
    if (open.service == key) return;
  }
  // The manager removes a service marked for deletion once its last handle closes.
  services_.erase(s);
}

WinError SimServices::CloseServiceHandle(ServiceHandle handle) {
  auto it = handles_.find(handle.value);
  if (it == handles_.end()) return kErrInvalidHandle;
  // The key is copied because erasing the handle destroys the record that holds it.
  std::string key = it->second.service;
  handles_.erase(it);
  // Closing a manager handle never removes a service.
  if (!key.empty()) DropIfDeleted(key);
  return kErrSuccess;
}

}  // namespace prunex::platform::sim
