// Shell folders, instrumented.
#pragma once

#include "platform/instrumented/forwarding.h"
#include "platform/shell.h"

namespace prunex::platform::instrumented {

class InstrumentedShell : public IShell, Forwarding {
 public:
  InstrumentedShell(IShell& inner, Instruments& instruments) : Forwarding(instruments), inner_(inner) {}

  WinError GetSpecialFolderPath(int csidl, std::string* path) override {
    return Coded(Operation::kGetSpecialFolderPath, Cat("CSIDL ", csidl),
                 [&] { return inner_.GetSpecialFolderPath(csidl, path); });
  }

 private:
  IShell& inner_;
};

}  // namespace prunex::platform::instrumented
