// The setup library's INF calls, instrumented; the subject is the library,
// the styles asked for, or the INF file's name. A loaded library counts as
// a handle the program holds until it frees it.
#pragma once

#include "platform/instrumented/forwarding.h"
#include "platform/setup_files.h"

namespace prunex::platform::instrumented {

class InstrumentedSetupFiles : public ISetupFiles, Forwarding {
 public:
  InstrumentedSetupFiles(ISetupFiles& inner, Instruments& instruments) : Forwarding(instruments), inner_(inner) {}

  WinError LoadSetupLibrary(LibraryHandle* library) override {
    const WinError e = Coded(Operation::kLoadSetupLibrary, "setupapi.dll", [&] { return inner_.LoadSetupLibrary(library); });
    if (e == kErrSuccess) in_.Opened(HandleKind::kLibrary, library->value, "setupapi.dll");
    return e;
  }
  WinError FreeSetupLibrary(LibraryHandle library) override {
    in_.Closed(HandleKind::kLibrary, library.value);
    return Coded(Operation::kFreeSetupLibrary, "setupapi.dll", [&] { return inner_.FreeSetupLibrary(library); });
  }
  WinError GetInfFileList(uint32_t styles, uint32_t bufferSize, std::string* list, uint32_t* needed) override {
    return Coded(Operation::kGetInfFileList, Cat("styles ", styles),
                 [&] { return inner_.GetInfFileList(styles, bufferSize, list, needed); });
  }
  WinError CallSetupUninstallOemInf(const std::string& infFileName, uint32_t flags) override {
    return Coded(Operation::kCallSetupUninstallOemInf, infFileName,
                 [&] { return inner_.CallSetupUninstallOemInf(infFileName, flags); });
  }

 private:
  ISetupFiles& inner_;
};

}  // namespace prunex::platform::instrumented
