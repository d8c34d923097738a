// Port monitors and print processors through the spooler's own calls.
#pragma once

#include "platform/print_monitors.h"

namespace prunex::platform::win32 {

// Implements IPrintMonitors. Each method returns its outcome as a WinError and passes any results
// back through its pointer arguments.
class Win32PrintMonitors : public IPrintMonitors {
 public:
  WinError EnumMonitors(uint32_t bufferSize, std::vector<MonitorInfo2>* monitors, uint32_t* needed) override;
  WinError DeleteMonitor(const std::string* environment, const std::string& name) override;
  // `environment` is passed by pointer, so it may be null.
  WinError EnumPrintProcessors(const std::string* environment, uint32_t bufferSize, std::vector<std::string>* names,
                               uint32_t* needed) override;
  WinError DeletePrintProcessor(const std::string* environment, const std::string& name) override;
};

}  // namespace prunex::platform::win32
