// The print spooler, instrumented; the subject is the environment asked for.
#pragma once

#include "platform/instrumented/forwarding.h"
#include "platform/spooler.h"

namespace prunex::platform::instrumented {

class InstrumentedSpooler : public ISpooler, Forwarding {
 public:
  InstrumentedSpooler(ISpooler& inner, Instruments& instruments) : Forwarding(instruments), inner_(inner) {}

  WinError GetPrinterDriverDirectory(const std::string* environment, std::string* path) override {
    return Coded(Operation::kGetPrinterDriverDirectory, Environment(environment),
                 [&] { return inner_.GetPrinterDriverDirectory(environment, path); });
  }
  WinError GetPrintProcessorDirectory(const std::string* environment, std::string* path) override {
    return Coded(Operation::kGetPrintProcessorDirectory, Environment(environment),
                 [&] { return inner_.GetPrintProcessorDirectory(environment, path); });
  }

 private:
  static std::string Environment(const std::string* environment) {
    return environment ? *environment : "(running)";
  }

  ISpooler& inner_;
};

}  // namespace prunex::platform::instrumented
