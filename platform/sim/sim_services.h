// An in-memory service control manager. A service deleted while it runs or
// while handles to it are open stays, marked, and still opens; deleting it
// again gives 1072; it goes when it has stopped and its last handle is
// closed. A stop or start may take a number of status queries, and a start
// may fail, leaving the service stopped.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/services.h"

namespace prunex::platform::sim {

class SimServices : public IServiceManager {
 public:
  SimServices();

  void AddService(const std::string& name, uint32_t state = kServiceStopped);
  // After a stop request the service reports "stop pending" for this many
  // status queries before it is stopped (0: it stops at once).
  void SetStopDelay(const std::string& name, int statusQueries);
  // After a start request the service reports "start pending" for this many
  // status queries (at least one when the start fails); then it runs, or,
  // when `startFails`, it is stopped again: a service whose process ends
  // while it starts.
  void SetStartDelay(const std::string& name, int statusQueries, bool startFails = false);
  bool Exists(const std::string& name) const;
  uint32_t State(const std::string& name) const;  // 0 when missing
  int OpenHandleCount() const { return static_cast<int>(handles_.size()); }
  // Every service in listing order, for describing the machine.
  struct Entry {
    std::string name;
    uint32_t state = 0;
    int stopDelay = 0;
    bool markedForDelete = false;
  };
  std::vector<Entry> Entries() const;
  void Remove(const std::string& name);
  void SetMarkedForDelete(const std::string& name, bool marked);
  // This domain's state, one line each, in a stable order (sim_dump.cpp).
  std::string Dump() const;

  WinError OpenSCManager(uint32_t access, ServiceHandle* manager) override;
  WinError OpenService(ServiceHandle manager, const std::string& name, uint32_t access,
                       ServiceHandle* service) override;
  WinError ControlService(ServiceHandle service, uint32_t control, ServiceStatus* status) override;
  WinError StartService(ServiceHandle service) override;
  WinError QueryServiceStatus(ServiceHandle service, ServiceStatus* status) override;
  WinError DeleteService(ServiceHandle service) override;
  WinError CloseServiceHandle(ServiceHandle handle) override;

 private:
  struct Service {
    std::string name;
    uint32_t state = kServiceStopped;
    bool markedForDelete = false;
    int stopDelay = 0;
    int startDelay = 0;
    bool startFails = false;
    int pendingQueries = 0;
  };
  struct Open {
    std::string service;  // lower-case name; empty for the manager itself
    uint32_t access = 0;
  };
  Service* Lookup(ServiceHandle h, uint32_t needAccess, WinError* error);
  void DropIfDeleted(const std::string& key);

  std::map<std::string, Service> services_;  // by lower-case name
  std::map<uintptr_t, Open> handles_;
  uintptr_t nextHandle_ = 0x2000;
};

}  // namespace prunex::platform::sim
