/*
 * Wraps the service control manager calls and keeps each SC_HANDLE as an integer in a
 * ServiceHandle. The manager handle from OpenSCManager is the parent that OpenService needs, and
 * both kinds of handle are released with CloseServiceHandle.
 */
#include "platform/win32/win32_api.h"

#include "platform/win32/win32_services.h"

#include "platform/win32/win32_error.h"

namespace prunex::platform::win32 {
namespace {

SC_HANDLE Native(ServiceHandle h) { return AsPointer<SC_HANDLE__>(h.value); }

// Keeps only the service type, current state and exit code; the rest of SERVICE_STATUS is dropped.
ServiceStatus FromNative(const SERVICE_STATUS& s) {
  ServiceStatus status;
  status.serviceType = s.dwServiceType;
  status.currentState = s.dwCurrentState;
  status.win32ExitCode = s.dwWin32ExitCode;
  return status;
}

}  // namespace

// Both name arguments are null, so this opens the local machine's active services database.
WinError Win32Services::OpenSCManager(uint32_t access, ServiceHandle* manager) {
  SC_HANDLE h = ::OpenSCManagerA(nullptr, nullptr, access);
  if (!h) return LastError();
  manager->value = AsValue(h);
  return kErrSuccess;
}

WinError Win32Services::OpenService(ServiceHandle manager, const std::string& name, uint32_t access,
                                    ServiceHandle* service) {
  SC_HANDLE h = ::OpenServiceA(Native(manager), name.c_str(), access);
  if (!h) return LastError();
  service->value = AsValue(h);
  return kErrSuccess;
}

// `status` may be null when the caller only needs the control to be sent.
WinError Win32Services::ControlService(ServiceHandle service, uint32_t control, ServiceStatus* status) {
  SERVICE_STATUS native{};
  if (!::ControlService(Native(service), control, &native)) return LastError();
  if (status) *status = FromNative(native);
  return kErrSuccess;
}

WinError Win32Services::StartService(ServiceHandle service) {
  // Starts the service with no arguments.
  return BoolResult(::StartServiceA(Native(service), 0, nullptr));
}

WinError Win32Services::QueryServiceStatus(ServiceHandle service, ServiceStatus* status) {
  SERVICE_STATUS native{};
  if (!::QueryServiceStatus(Native(service), &native)) return LastError();
  *status = FromNative(native);
  return kErrSuccess;
}

// Marks the service for deletion; its handle must still be closed with CloseServiceHandle.
WinError Win32Services::DeleteService(ServiceHandle service) {
  return BoolResult(::DeleteService(Native(service)));
}

WinError Win32Services::CloseServiceHandle(ServiceHandle handle) {
  return BoolResult(::CloseServiceHandle(Native(handle)));
}

}  // namespace prunex::platform::win32
