// The simulated setup library where Wine cannot show Windows' answer: which
// files count as Windows 4 INF files, a missing library or function, and
// the uninstall's refusals. Also the spooler's in-use test of a driver, kept
// as a count that every printer change must update.
#include <gtest/gtest.h>

#include "platform/sim/sim_machine.h"

namespace prunex::platform::sim {
namespace {

TEST(SimSetupFiles, TheSignatureDecidesTheWindows4Style) {
  struct Case {
    const char* bytes;
    bool win4;
  } cases[] = {
      {"[Version]\r\nSignature=\"$Windows NT$\"\r\n", true},
      {"[Version]\nSignature=$Chicago$\n", true},
      {"  [ version ]  \r\n  SIGNATURE  =  \"$WINDOWS NT$\"  ; why not\r\n", true},
      {"[Strings]\r\nSignature=\"$Windows NT$\"\r\n[Version]\r\nClass=Printer\r\n", false},
      {"[Version]\r\nSignature=\"Windows NT\"\r\n", false},
      {"[Version]\r\nSignature=\"$Windows 3.1$\"\r\n", false},
      {"; [Version]\r\nSignature=\"$Windows NT$\"\r\n", false},
      {"[Version]\r\n;Signature=\"$Windows NT$\"\r\n", false},
      {"", false},
      {"[Version", false},
  };
  for (const Case& c : cases) EXPECT_EQ(SimSetupFiles::IsWin4Inf(c.bytes), c.win4) << c.bytes;
}

TEST(SimSetupFiles, AMissingLibraryOrFunctionIsANormalAnswer) {
  SimMachine sim;
  sim.files.AddFile("C:\\windows\\INF\\oem1.inf", "[Version]\r\nSignature=$Chicago$\r\n");
  ISetupFiles& setup = sim.machine().setup;
  sim.setup.SetUninstallMissing(true);
  LibraryHandle library;
  ASSERT_EQ(setup.LoadSetupLibrary(&library), kErrSuccess) << "the library itself is there";
  EXPECT_EQ(setup.FreeSetupLibrary(library), kErrSuccess);
  EXPECT_EQ(setup.FreeSetupLibrary(library), kErrInvalidHandle) << "freed twice";
  EXPECT_EQ(setup.CallSetupUninstallOemInf("oem1.inf", kSuoiForceDelete), kErrProcNotFound);
  sim.setup.SetLibraryMissing(true);
  EXPECT_EQ(setup.LoadSetupLibrary(&library), kErrModNotFound);
  EXPECT_EQ(setup.CallSetupUninstallOemInf("oem1.inf", kSuoiForceDelete), kErrModNotFound);
  EXPECT_TRUE(sim.files.Exists("C:\\windows\\INF\\oem1.inf"));
  EXPECT_EQ(sim.setup.LoadedCount(), 0);
}

TEST(SimSetupFiles, TheUninstallTakesABareNameOfTheInfFolder) {
  SimMachine sim;
  sim.files.AddFile("C:\\windows\\INF\\oem1.inf", "[Version]\r\nSignature=$Chicago$\r\n");
  sim.files.AddFile("C:\\other\\oem1.inf", "[Version]\r\nSignature=$Chicago$\r\n");
  ISetupFiles& setup = sim.machine().setup;
  EXPECT_EQ(setup.CallSetupUninstallOemInf("C:\\other\\oem1.inf", kSuoiForceDelete), kErrInvalidParameter);
  EXPECT_EQ(setup.CallSetupUninstallOemInf("", kSuoiForceDelete), kErrInvalidParameter);
  EXPECT_EQ(setup.CallSetupUninstallOemInf("oem2.inf", kSuoiForceDelete), kErrFileNotFound);
  EXPECT_TRUE(sim.files.Exists("C:\\other\\oem1.inf"));
  EXPECT_TRUE(sim.files.Exists("C:\\windows\\INF\\oem1.inf"));
}

TEST(SimSetupFiles, ADriverIsInUseExactlyWhileALocalPrinterUsesIt) {
  SimMachine sim;
  for (const char* d : {"Old 1K", "New 2K", "Conn 3K"}) sim.printers.AddDriver(DriverInfo2{3, d, "", "", "", ""});
  PrinterInfo2 info;
  info.printerName = "Office";
  info.driverName = "Old 1K";
  sim.printers.AddPrinter(info);
  sim.printers.AddConnection("SRV", "Share", "Conn 3K");
  IPrinterDrivers& drivers = sim.machine().drivers;
  IPrinters& printers = sim.machine().printers;

  PrinterHandle h;
  ASSERT_EQ(printers.OpenPrinter("Office", kPrinterAllAccess, &h), kErrSuccess);
  PrinterInfo2 settings;
  uint32_t needed = 0;
  ASSERT_EQ(printers.GetPrinter(h, 4096, &settings, &needed), kErrSuccess);
  settings.driverName = "new 2k";
  ASSERT_EQ(printers.SetPrinter(h, settings), kErrSuccess);
  EXPECT_EQ(drivers.DeletePrinterDriver(nullptr, "New 2K"), kErrPrinterDriverInUse) << "the printer moved to it";
  EXPECT_EQ(drivers.DeletePrinterDriver(nullptr, "Conn 3K"), kErrSuccess) << "a connection runs the server's driver";
  EXPECT_EQ(drivers.DeletePrinterDriver(nullptr, "Old 1K"), kErrSuccess) << "the printer left it";

  info.driverName = "Old 1K";
  sim.printers.AddDriver(DriverInfo2{3, "Old 1K", "", "", "", ""});
  sim.printers.AddPrinter(info);  // replaces "Office"
  EXPECT_EQ(drivers.DeletePrinterDriver(nullptr, "New 2K"), kErrSuccess) << "the replaced printer let it go";
  EXPECT_EQ(drivers.DeletePrinterDriver(nullptr, "Old 1K"), kErrPrinterDriverInUse);
  ASSERT_EQ(printers.DeletePrinter(h), kErrSuccess);
  EXPECT_EQ(printers.ClosePrinter(h), kErrSuccess);
  EXPECT_EQ(drivers.DeletePrinterDriver(nullptr, "Old 1K"), kErrSuccess) << "its printer is gone";
}

}  // namespace
}  // namespace prunex::platform::sim
