// Port monitors and print processors, installed per printer environment
// ("Windows x64", "Windows NT x86", "Windows 4.0"). An environment given as
// null means the running one.
#pragma once

#include <vector>

#include "platform/types.h"

namespace prunex::platform {

// A port monitor as level 2 describes it.
struct MonitorInfo2 {
  std::string name;
  std::string environment;
  std::string dll;
  friend bool operator==(const MonitorInfo2&, const MonitorInfo2&) = default;
};

namespace spooler_layout {
// The fixed part of one entry on 64-bit Windows: its pointers.
inline constexpr uint32_t kMonitorInfo2 = 24;
inline constexpr uint32_t kPrintProcessorInfo1 = 8;
}  // namespace spooler_layout

class IPrintMonitors {
 public:
  virtual ~IPrintMonitors() = default;

  // Every monitor of the local machine, level 2, with the spooler's two-call
  // size protocol: a buffer too small gives kErrInsufficientBuffer and
  // `needed`.
  virtual WinError EnumMonitors(uint32_t bufferSize, std::vector<MonitorInfo2>* monitors, uint32_t* needed) = 0;
  // kErrInvalidEnvironment for an environment the spooler does not know,
  // kErrUnknownPrintMonitor when the environment has no such monitor,
  // kErrPrintMonitorInUse while a printer uses one of the monitor's ports.
  virtual WinError DeleteMonitor(const std::string* environment, const std::string& name) = 0;

  // The print processors of one environment, level 1 (names only), with the
  // two-call size protocol. kErrInvalidEnvironment for an unknown one.
  virtual WinError EnumPrintProcessors(const std::string* environment, uint32_t bufferSize,
                                       std::vector<std::string>* names, uint32_t* needed) = 0;
  // kErrUnknownPrintProcessor when the environment has no such processor,
  // kErrCanNotComplete while a printer uses it.
  virtual WinError DeletePrintProcessor(const std::string* environment, const std::string& name) = 0;
};

}  // namespace prunex::platform
