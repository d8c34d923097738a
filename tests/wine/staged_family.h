// A printer family staged on the machine under test and taken away again:
// three printers of the family (one the default through the WIN.INI device
// line, one with an alias made by the aliasing utility), another maker's
// printer, their drivers, and the family's uninstall script where the
// installer leaves it.
#pragma once

#include <windows.h>
#include <winspool.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "tests/platform/world.h"
#include "tests/wine/run_program.h"

namespace prunex::wine_tests {

inline constexpr char kFamilyPcl[] = "VANTORIS Corvane PCL6";
inline constexpr char kFamilyPs[] = "VANTORIS Corvane PS";
inline constexpr char kOtherDriver[] = "Lindqvist Mono Laser";
inline constexpr char kOfficePcl[] = "Prunex Office PCL";
inline constexpr char kOfficePs[] = "Prunex Office PS";  // its own alias
inline constexpr char kFrontDesk[] = "Prunex Front Desk";  // the default
inline constexpr char kLindqvist[] = "Prunex Lindqvist";   // another maker's

class StagedFamily {
 public:
  StagedFamily() : world_(platform::conformance::MakeWorld()) {
    world_->AddDriver(kFamilyPcl);
    world_->AddDriver(kFamilyPs);
    world_->AddDriver(kOtherDriver);
    world_->AddPrinter(kOfficePcl, kFamilyPcl);
    world_->SetPrinterData(kOfficePcl, "VantorDriver7K", "1");
    world_->AddPrinter(kOfficePs, kFamilyPs);
    world_->SetPrinterData(kOfficePs, "DisgPrinter", kOfficePs);
    world_->AddPrinter(kLindqvist, kOtherDriver);
    world_->AddPrinter(kFrontDesk, kFamilyPcl);
    world_->SetPrinterData(kFrontDesk, "VantorDriver7K", "1");
    // The default as the inventory reads it: the WIN.INI device line.
    char device[256] = {};
    ::GetProfileStringA("windows", "device", "", device, sizeof device);
    savedDevice_ = device;
    ::WriteProfileStringA("windows", "device", (std::string(kFrontDesk) + ",winspool,FILE:").c_str());

    char drivers[MAX_PATH] = {};
    DWORD needed = 0;
    if (!::GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(drivers), sizeof drivers,
                                      &needed)) {
      return;
    }
    script_ = std::string(drivers) + "\\Qunz__7K.unv";
    std::ifstream in(WinePath(PRUNEX_TEST_DATA) + "\\script\\worked_example.unv", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (text.str().empty()) return;
    std::ofstream(script_, std::ios::binary) << text.str();
    ready_ = true;
  }
  ~StagedFamily() {
    if (!script_.empty()) ::DeleteFileA(script_.c_str());
    ::WriteProfileStringA("windows", "device", savedDevice_.empty() ? nullptr : savedDevice_.c_str());
  }
  StagedFamily(const StagedFamily&) = delete;
  StagedFamily& operator=(const StagedFamily&) = delete;

  // Whether the script is in place (the printers are the world's to stage).
  bool ready() const { return ready_; }
  const std::string& script() const { return script_; }

 private:
  std::unique_ptr<platform::conformance::PlatformWorld> world_;
  std::string script_;
  std::string savedDevice_;
  bool ready_ = false;
};

}  // namespace prunex::wine_tests
