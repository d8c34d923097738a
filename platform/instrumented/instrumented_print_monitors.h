// Port monitors and print processors, instrumented; the subject is the
// environment and the name.
#pragma once

#include "platform/instrumented/forwarding.h"
#include "platform/print_monitors.h"

namespace prunex::platform::instrumented {

class InstrumentedPrintMonitors : public IPrintMonitors, Forwarding {
 public:
  InstrumentedPrintMonitors(IPrintMonitors& inner, Instruments& instruments) : Forwarding(instruments), inner_(inner) {}

  WinError EnumMonitors(uint32_t bufferSize, std::vector<MonitorInfo2>* monitors, uint32_t* needed) override {
    return Coded(Operation::kEnumMonitors, "level 2", [&] { return inner_.EnumMonitors(bufferSize, monitors, needed); });
  }
  WinError DeleteMonitor(const std::string* environment, const std::string& name) override {
    return Coded(Operation::kDeleteMonitor, Cat(Environment(environment), " ", name),
                 [&] { return inner_.DeleteMonitor(environment, name); });
  }
  WinError EnumPrintProcessors(const std::string* environment, uint32_t bufferSize, std::vector<std::string>* names,
                               uint32_t* needed) override {
    return Coded(Operation::kEnumPrintProcessors, Environment(environment),
                 [&] { return inner_.EnumPrintProcessors(environment, bufferSize, names, needed); });
  }
  WinError DeletePrintProcessor(const std::string* environment, const std::string& name) override {
    return Coded(Operation::kDeletePrintProcessor, Cat(Environment(environment), " ", name),
                 [&] { return inner_.DeletePrintProcessor(environment, name); });
  }

 private:
  static std::string Environment(const std::string* environment) { return environment ? *environment : "(running)"; }

  IPrintMonitors& inner_;
};

}  // namespace prunex::platform::instrumented
