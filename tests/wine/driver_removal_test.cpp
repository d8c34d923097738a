// Printer driver removal on the real machine, through the real adapter:
// drivers staged in the three environments, one used only by a removed
// printer and one that a staying printer shares with a removed one.
//
// Wine's DeletePrinterDriverA deletes a driver even while a printer uses it
// (Windows refuses with 3001), so the spooler does not protect the shared
// driver here: if the program chose to delete it, it would go. Its staying
// is therefore the program's own keep rule at work.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/platform_info.h"
#include "printing/driver_removal.h"
#include "tests/platform/world.h"

namespace prunex::wine_tests {
namespace {

using namespace platform;

const char* const kEnvironments[] = {nullptr, kEnvironmentNtX86, kEnvironmentWin40};

bool HasDriver(Machine& machine, const char* environment, const std::string& name) {
  const std::string env = environment ? environment : "";
  const std::string* envArg = environment ? &env : nullptr;
  std::vector<DriverInfo2> list;
  uint32_t needed = 0;
  machine.drivers.EnumPrinterDrivers(envArg, 0, &list, &needed);
  if (needed == 0 || machine.drivers.EnumPrinterDrivers(envArg, needed, &list, &needed) != kErrSuccess) return false;
  return std::any_of(list.begin(), list.end(), [&](const DriverInfo2& d) { return d.name == name; });
}

InstalledPrinterInfo Record(const std::string& printer, const std::string& driver, int keep) {
  InstalledPrinterInfo r;
  r.printerName.Assign(printer);
  r.driverName.Assign(driver);
  r.keepInstalled = keep;
  return r;
}

class RealDriverRemoval : public ::testing::Test {
 protected:
  void SetUp() override {
    world_ = platform::conformance::MakeWorld();
    const std::string key = world_->ScratchKey();
    tag_ = key.substr(key.rfind('-') + 1);
    gone_ = "Prunex " + tag_ + " Gone";
    kept_ = "Prunex " + tag_ + " Kept";
    stays_ = "Prunex " + tag_ + " Stays";
    for (const std::string& driver : {gone_, kept_}) {
      world_->AddDriver(driver);
      world_->AddDriverIn(kEnvironmentNtX86, driver);
      world_->AddDriverIn(kEnvironmentWin40, driver);
    }
    world_->AddPrinter(stays_, kept_);
    for (const char* env : kEnvironments) {
      ASSERT_TRUE(HasDriver(machine(), env, gone_)) << (env ? env : "local") << ": staging failed";
      ASSERT_TRUE(HasDriver(machine(), env, kept_)) << (env ? env : "local") << ": staging failed";
    }
    // The printers being removed are gone already (the printer step runs
    // first); the staying one shares its driver with one of them.
    database_.printers.push_back(Record("Prunex " + tag_ + " Removed 1", gone_, 0));
    database_.printers.push_back(Record("Prunex " + tag_ + " Removed 2", kept_, 0));
    database_.printers.push_back(Record(stays_, kept_, 1));
    // The prefix's own PostScript drivers are no business of this test.
    database_.aliasToolStays = 1;
  }
  void TearDown() override {
    for (const std::string& path : staged_) machine().files.DeleteFile(path);
    world_.reset();
  }

  Machine& machine() { return world_->machine(); }

  void RemoveInEveryEnvironment() {
    CPlatformInfo platform(machine().system);
    ASSERT_EQ(platform.GetPlatformFamily(), PF_WINNT);
    DriverRemovalContext context{machine(), platform, database_};
    RemovePrinterDrivers(context);
  }

  std::unique_ptr<platform::conformance::PlatformWorld> world_;
  std::string tag_, gone_, kept_, stays_;
  CProfileDatabase database_;
  std::vector<std::string> staged_;
};

TEST_F(RealDriverRemoval, TheRemovedPrintersDriverGoesAndTheSharedOneStays) {
  RemoveInEveryEnvironment();
  for (const char* env : kEnvironments) {
    SCOPED_TRACE(env ? env : "local");
    EXPECT_FALSE(HasDriver(machine(), env, gone_));
    EXPECT_TRUE(HasDriver(machine(), env, kept_)) << "the staying printer's driver";
  }
  PrinterHandle printer;
  ASSERT_EQ(machine().printers.OpenPrinter(stays_, kPrinterRead, &printer), kErrSuccess);
  EXPECT_EQ(machine().printers.ClosePrinter(printer), kErrSuccess);

  // The running environment's keys carry its own name: those of "Windows
  // NT x86" belong to the driver of that environment.
  std::vector<std::string> expected;
  for (const char* env : {"Windows x64", kEnvironmentNtX86, kEnvironmentWin40}) {
    for (int v = 0; v < 4; ++v) {
      expected.push_back(std::string("HKLM,\"SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\") + env +
                         "\\Drivers\\Version-" + std::to_string(v) + "\\" + gone_ + "\",\"\",0");
    }
  }
  std::vector<std::string> queued;
  for (const FixedText& k : database_.removalPlan.registryKeys) queued.push_back(k.str());
  EXPECT_EQ(queued, expected);
}

TEST_F(RealDriverRemoval, TheDriversOemInfIsUninstalled) {
  std::string windows;
  ASSERT_EQ(machine().files.GetWindowsDirectory(260, &windows), kErrSuccess);
  const std::string name = "oem" + tag_ + ".inf";
  const std::string path = windows + "\\INF\\" + name;
  staged_.push_back(path);
  ASSERT_EQ(machine().files.WriteWholeFile(path, "[Version]\r\nSignature=\"$Windows NT$\"\r\n[Strings]\r\nPrinterName1=\"" +
                                                    gone_ + "\"\r\n"),
            kErrSuccess);
  std::string list;
  uint32_t needed = 0;
  const WinError sizeQuery = machine().setup.GetInfFileList(kInfStyleWin4, 0, &list, &needed);
  if (sizeQuery != kErrSuccess || needed <= 1) {
    GTEST_SKIP() << "this Wine lists no INF files when no folder is named (" << sizeQuery << ", size " << needed
                 << "), so no OEM INF file is found here; the search and the uninstall are covered on the "
                    "simulated machine";
  }
  EXPECT_EQ(FindOemInfForDriver(machine(), gone_.c_str()).str(), name);
  RemoveInEveryEnvironment();
  uint32_t attributes = 0;
  EXPECT_NE(machine().files.GetFileAttributes(path, &attributes), kErrSuccess) << "uninstalled with its driver";
}

}  // namespace
}  // namespace prunex::wine_tests
