// A port monitor that loads and has no ports: the stager registers it under
// a description's monitor DLL name when no such DLL is on the machine, so
// that the spooler holds the monitor.
#include <windows.h>
// Needs windows.h first.
#include <winspool.h>
#include <winsplp.h>

namespace {

BOOL WINAPI EnumNoPorts(HANDLE, LPWSTR, DWORD, LPBYTE, DWORD, LPDWORD needed, LPDWORD returned) {
  if (needed) *needed = 0;
  if (returned) *returned = 0;
  return TRUE;
}

VOID WINAPI Shutdown(HANDLE) {}

MONITOR2 g_monitor = [] {
  MONITOR2 m{};
  m.cbSize = sizeof m;
  m.pfnEnumPorts = EnumNoPorts;
  m.pfnShutdown = Shutdown;
  return m;
}();

}  // namespace

extern "C" __declspec(dllexport) LPMONITOR2 WINAPI InitializePrintMonitor2(PMONITORINIT, PHANDLE monitor) {
  if (monitor) *monitor = reinterpret_cast<HANDLE>(&g_monitor);
  return &g_monitor;
}
