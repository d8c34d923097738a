#include "platform/win32/win32_api.h"

#include "platform/win32/win32_print_monitors.h"

#include <new>
#include <vector>

#include "platform/win32/win32_error.h"

namespace prunex::platform::win32 {
namespace {

std::string Text(const char* s) { return s ? s : ""; }

LPSTR Env(const std::string* environment) {
  return environment ? const_cast<LPSTR>(environment->c_str()) : nullptr;
}

// The caller's buffer, on the heap: a spooler list can be large.
bool Allocate(uint32_t size, std::vector<BYTE>* buffer) {
  try {
    buffer->assign(size, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace

WinError Win32PrintMonitors::EnumMonitors(uint32_t bufferSize, std::vector<MonitorInfo2>* monitors, uint32_t* needed) {
  std::vector<BYTE> buffer;
  if (!Allocate(bufferSize, &buffer)) return kErrNotEnoughMemory;
  DWORD need = 0;
  DWORD returned = 0;
  const BOOL ok = ::EnumMonitorsA(nullptr, 2, bufferSize ? buffer.data() : nullptr, bufferSize, &need, &returned);
  *needed = need;
  if (!ok) return LastError();
  std::vector<MonitorInfo2> list;
  const auto* entries = reinterpret_cast<const MONITOR_INFO_2A*>(buffer.data());
  for (DWORD i = 0; i < returned; ++i) {
    list.push_back(MonitorInfo2{Text(entries[i].pName), Text(entries[i].pEnvironment), Text(entries[i].pDLLName)});
  }
  *monitors = std::move(list);
  return kErrSuccess;
}

WinError Win32PrintMonitors::DeleteMonitor(const std::string* environment, const std::string& name) {
  return BoolResult(::DeleteMonitorA(nullptr, Env(environment), const_cast<LPSTR>(name.c_str())));
}

WinError Win32PrintMonitors::EnumPrintProcessors(const std::string* environment, uint32_t bufferSize,
                                                 std::vector<std::string>* names, uint32_t* needed) {
  std::vector<BYTE> buffer;
  if (!Allocate(bufferSize, &buffer)) return kErrNotEnoughMemory;
  DWORD need = 0;
  DWORD returned = 0;
  const BOOL ok = ::EnumPrintProcessorsA(nullptr, Env(environment), 1, bufferSize ? buffer.data() : nullptr,
                                         bufferSize, &need, &returned);
  *needed = need;
  if (!ok) return LastError();
  std::vector<std::string> list;
  const auto* entries = reinterpret_cast<const PRINTPROCESSOR_INFO_1A*>(buffer.data());
  for (DWORD i = 0; i < returned; ++i) list.push_back(Text(entries[i].pName));
  *names = std::move(list);
  return kErrSuccess;
}

WinError Win32PrintMonitors::DeletePrintProcessor(const std::string* environment, const std::string& name) {
  return BoolResult(::DeletePrintProcessorA(nullptr, Env(environment), const_cast<LPSTR>(name.c_str())));
}

}  // namespace prunex::platform::win32
