// The spooler's printers and drivers: the two-call size protocol, error
// codes, printer data and settings round trips.
#include <algorithm>

#include "tests/platform/conformance.h"

namespace prunex::platform::conformance {
namespace {

class Printers : public Conformance {
 protected:
  void SetUp() override {
    Conformance::SetUp();
    // rfind gives npos when the key has no backslash, and npos + 1 wraps to 0, so the whole key is
    // used. For a key ending in "\T1" the names become "T1 Driver" and "T1 Printer".
    const std::string tag = world_->ScratchKey().substr(world_->ScratchKey().rfind('\\') + 1);
    driver_ = tag + " Driver";
    printer_ = tag + " Printer";
    // The driver is added first because the printer is added with it as its driver.
    world_->AddDriver(driver_);
    world_->AddPrinter(printer_, driver_);
  }

  IPrinters& printers() { return m().printers; }

  // EXPECT_EQ is used rather than ASSERT_EQ because gtest's ASSERT macros return void and cannot
  // stand in a function that returns a value. On failure the default-constructed handle is
  // returned and the test goes on.
  PrinterHandle Open(uint32_t access = kPrinterAllAccess) {
    PrinterHandle h;
    EXPECT_EQ(printers().OpenPrinter(printer_, access, &h), kErrSuccess) << printer_;
    return h;
  }

  // Asks for the size, then enumerates into a buffer of exactly that size.
  std::vector<PrinterInfo2> Enumerate(uint32_t level) {
    std::vector<PrinterInfo2> list;
    uint32_t needed = 0;
    // The first call offers zero bytes. It must be refused with insufficient buffer and must
    // report a positive size in needed.
    EXPECT_EQ(printers().EnumPrinters(kPrinterEnumLocal | kPrinterEnumConnections, level, 0, &list, &needed),
              kErrInsufficientBuffer)
        << "level " << level;
    EXPECT_GT(needed, 0u) << "level " << level;
    uint32_t again = 0;
    // The second call offers exactly the reported size. Its own size report goes into again, which
    // is not checked.
    EXPECT_EQ(printers().EnumPrinters(kPrinterEnumLocal | kPrinterEnumConnections, level, needed, &list, &again),
              kErrSuccess)
        << "level " << level;
    return list;
  }

  std::string driver_;
  std::string printer_;
};

TEST_F(Printers, EnumerationListsThePrinterAtEveryLevelWithThatLevelsFields) {
  // Level 3 is left out here because UnknownNamesAndLevelsAreRefused expects printer level 3 to be
  // refused.
  for (uint32_t level : {1u, 2u, 4u, 5u}) {
    const std::vector<PrinterInfo2> list = Enumerate(level);
    // Local printers and connections are both listed, so other printers on the machine may appear;
    // only the one made in SetUp is looked for.
    auto it = std::find_if(list.begin(), list.end(), [&](const PrinterInfo2& p) { return p.printerName == printer_; });
    ASSERT_NE(it, list.end()) << "level " << level;
    // Only level 2 checks the driver, port, print processor and server name. Level 1 checks only
    // that the printer is present.
    if (level == 2) {
      EXPECT_EQ(it->driverName, driver_);
      EXPECT_EQ(it->portName, "FILE:");
      // The print processor is matched by its ending, ignoring case.
      EXPECT_TRUE(EndsWithNoCase(it->printProcessor, "winprint")) << it->printProcessor;
      EXPECT_EQ(it->serverName, "") << "a local printer has no server name";
    }
    if (level == 5) {
      EXPECT_EQ(it->portName, "FILE:");
    }
    if (level == 4) {
      EXPECT_EQ(it->serverName, "");
    }
  }
}

TEST_F(Printers, UnknownNamesAndLevelsAreRefused) {
  // The handle is preset to 0x55 so that a failed open which writes the out-parameter would show.
  PrinterHandle h{0x55};
  EXPECT_EQ(printers().OpenPrinter("Prunex No Such Printer", kPrinterRead, &h), kErrInvalidPrinterName);
  EXPECT_EQ(h.value, 0x55u) << "out-parameter touched on failure";
  std::vector<PrinterInfo2> list;
  uint32_t needed = 0;
  // The level is refused even on a size-only call with no buffer.
  EXPECT_EQ(printers().EnumPrinters(kPrinterEnumLocal, 3, 0, &list, &needed), kErrInvalidLevel);
}

TEST_F(Printers, SettingsRoundTripThroughTheSizeProtocol) {
  PrinterHandle h = Open();
  PrinterInfo2 info;
  uint32_t needed = 0;
  // The same two-call protocol applies to one printer through its handle: first zero bytes, then
  // the reported size.
  ASSERT_EQ(printers().GetPrinter(h, 0, &info, &needed), kErrInsufficientBuffer);
  ASSERT_GT(needed, 0u);
  ASSERT_EQ(printers().GetPrinter(h, needed, &info, &needed), kErrSuccess);
  EXPECT_EQ(info.printerName, printer_);
  EXPECT_EQ(info.driverName, driver_);

  info.comment = "moved by the conformance suite";
  info.datatype = "NT EMF 1.008";
  ASSERT_EQ(printers().SetPrinter(h, info), kErrSuccess);
  PrinterInfo2 back;
  // The read-back offers a fixed 4096 bytes, taken to be enough for the changed comment and
  // datatype. needed is only overwritten here.
  ASSERT_EQ(printers().GetPrinter(h, 4096, &back, &needed), kErrSuccess);
  EXPECT_EQ(back.comment, info.comment);
  EXPECT_EQ(back.datatype, info.datatype);
  EXPECT_EQ(printers().ClosePrinter(h), kErrSuccess);
}

TEST_F(Printers, PrinterDataIsMissingTooLargeOrRead) {
  // The value is stored through the world rather than through the handle, and the handle is opened
  // for reading only.
  world_->SetPrinterData(printer_, "VantorDriver7K", "seven");
  PrinterHandle h = Open(kPrinterRead);
  uint32_t type = 0;
  std::string data;
  uint32_t needed = 0;
  // A value name that was never stored gives file-not-found.
  EXPECT_EQ(printers().GetPrinterData(h, "DisgPrinter", 256, &type, &data, &needed), kErrFileNotFound);
  // Three bytes cannot hold "seven" and its NUL, which take 5 + 1 = 6 bytes. The result is
  // more-data, with needed set to 6.
  EXPECT_EQ(printers().GetPrinterData(h, "VantorDriver7K", 3, &type, &data, &needed), kErrMoreData);
  EXPECT_EQ(needed, 6u) << "the size with its NUL";
  ASSERT_EQ(printers().GetPrinterData(h, "vantordriver7k", 256, &type, &data, &needed), kErrSuccess)
      << "value names are case-insensitive";
  EXPECT_EQ(type, uint32_t{kRegSz});
  // The data read back includes the terminating NUL, 6 bytes in all.
  EXPECT_EQ(data, std::string("seven\0", 6));
  EXPECT_EQ(printers().ClosePrinter(h), kErrSuccess);
}

TEST_F(Printers, DriversAreListedPerEnvironment) {
  IPrinterDrivers& drivers = m().drivers;
  std::vector<DriverInfo2> list;
  uint32_t needed = 0;
  // With no environment named, drivers follow the same two-call size protocol as printers.
  ASSERT_EQ(drivers.EnumPrinterDrivers(nullptr, 0, &list, &needed), kErrInsufficientBuffer);
  ASSERT_EQ(drivers.EnumPrinterDrivers(nullptr, needed, &list, &needed), kErrSuccess);
  EXPECT_TRUE(std::any_of(list.begin(), list.end(), [&](const DriverInfo2& d) { return d.name == driver_; }));
  const std::string unknown = "Windows 3.11";
  // An unknown environment is refused even on a size-only call. A known one may give any other
  // result, such as insufficient buffer.
  EXPECT_EQ(drivers.EnumPrinterDrivers(&unknown, 0, &list, &needed), kErrInvalidEnvironment);
  const std::string other = "Windows 4.0";
  EXPECT_NE(drivers.EnumPrinterDrivers(&other, 0, &list, &needed), kErrInvalidEnvironment);

  PrinterHandle h = Open(kPrinterRead);
  DriverInfo2 mine;
  // The handle's own driver is fetched with the same two-call protocol.
  ASSERT_EQ(drivers.GetPrinterDriver(h, 0, &mine, &needed), kErrInsufficientBuffer);
  ASSERT_EQ(drivers.GetPrinterDriver(h, needed, &mine, &needed), kErrSuccess);
  EXPECT_EQ(mine.name, driver_);
  EXPECT_EQ(printers().ClosePrinter(h), kErrSuccess);
}

// Level 3 is what tells which files a driver that stays still uses: it
// must list the drivers level 2 lists, with the same fields, and add the
// help file and the dependent files (the spooler puts its driver folder in
// front of each name).
TEST_F(Printers, LevelThreeListsLevelTwosDriversWithTheirHelpAndDependentFiles) {
  const std::string withFiles = driver_ + " Files";
  // This second driver, with a help file and two dependent files, exists only for this test.
  world_->AddDriverWithFiles(withFiles, "prxhelp.hlp", {"prxdep1.dll", "PRXDEP2.INI"});
  IPrinterDrivers& drivers = m().drivers;
  std::vector<DriverInfo2> two;
  std::vector<DriverInfo3> three;
  uint32_t needed2 = 0;
  uint32_t needed3 = 0;
  // This call's result is not checked; it only fills needed2 for the next call.
  drivers.EnumPrinterDrivers(nullptr, 0, &two, &needed2);
  ASSERT_EQ(drivers.EnumPrinterDrivers(nullptr, needed2, &two, &needed2), kErrSuccess);
  ASSERT_EQ(drivers.EnumPrinterDriversLevel3(nullptr, 0, &three, &needed3), kErrInsufficientBuffer);
  EXPECT_GT(needed3, needed2) << "a level-3 record is larger and names more";
  uint32_t again = 0;
  // One byte short must still be refused and must report the same size, which shows the size is
  // exact and not just an upper bound.
  EXPECT_EQ(drivers.EnumPrinterDriversLevel3(nullptr, needed3 - 1, &three, &again), kErrInsufficientBuffer);
  EXPECT_EQ(again, needed3);
  ASSERT_EQ(drivers.EnumPrinterDriversLevel3(nullptr, needed3, &three, &again), kErrSuccess);

  ASSERT_EQ(three.size(), two.size());
  for (size_t i = 0; i < two.size(); ++i) {
    // The static_cast compares only the DriverInfo2 part of each level-3 record. The comparison
    // relies on both levels listing the drivers in the same order.
    EXPECT_EQ(static_cast<const DriverInfo2&>(three[i]), two[i]) << two[i].name;
  }
  // fileName keeps the text after the last backslash, which strips the driver folder the spooler
  // puts in front. With no backslash, npos + 1 is 0 and the whole string is kept.
  auto fileName = [](const std::string& path) { return path.substr(path.find_last_of('\\') + 1); };
  auto it = std::find_if(three.begin(), three.end(), [&](const DriverInfo3& d) { return d.name == withFiles; });
  ASSERT_NE(it, three.end());
  // Lower makes the comparison case-insensitive, since one dependent file was given in upper case.
  EXPECT_EQ(Lower(fileName(it->helpFile)), "prxhelp.hlp") << it->helpFile;
  ASSERT_EQ(it->dependentFiles.size(), 2u);
  EXPECT_EQ(Lower(fileName(it->dependentFiles[0])), "prxdep1.dll") << it->dependentFiles[0];
  EXPECT_EQ(Lower(fileName(it->dependentFiles[1])), "prxdep2.ini") << it->dependentFiles[1];

  const std::string unknown = "Windows 3.11";
  EXPECT_EQ(drivers.EnumPrinterDriversLevel3(&unknown, 0, &three, &needed3), kErrInvalidEnvironment);
}

TEST_F(Printers, ADriverInUseStaysUntilItsPrinterIsGone) {
  IPrinterDrivers& drivers = m().drivers;
  // The delete is tried while the printer from SetUp still uses the driver.
  const WinError inUse = drivers.DeletePrinterDriver(nullptr, driver_);
  // Wine removes the driver's key and reports success while a printer still
  // uses it; Windows refuses with 3001, and so does the simulation.
  const bool wineDeletedIt = !world_->IsSimulated() && inUse == kErrSuccess;
  if (!wineDeletedIt) {
    EXPECT_EQ(inUse, kErrPrinterDriverInUse);
  }

  PrinterHandle h = Open();
  // The printer is deleted through an all-access handle, and the handle is then closed. After
  // that, opening by name must fail.
  ASSERT_EQ(printers().DeletePrinter(h), kErrSuccess);
  EXPECT_EQ(printers().ClosePrinter(h), kErrSuccess);
  PrinterHandle gone;
  EXPECT_EQ(printers().OpenPrinter(printer_, kPrinterRead, &gone), kErrInvalidPrinterName);
  if (!wineDeletedIt) {
    // The second delete is made only when the first one was refused.
    EXPECT_EQ(drivers.DeletePrinterDriver(nullptr, driver_), kErrSuccess);
  }
  std::vector<DriverInfo2> list;
  uint32_t needed = 0;
  // This result is not checked; the call only fills needed.
  drivers.EnumPrinterDrivers(nullptr, 0, &list, &needed);
  ASSERT_EQ(drivers.EnumPrinterDrivers(nullptr, needed, &list, &needed), kErrSuccess);
  // Whichever path was taken, the driver must be gone from the list.
  EXPECT_FALSE(std::any_of(list.begin(), list.end(), [&](const DriverInfo2& d) { return d.name == driver_; }));
}

}  // namespace
}  // namespace prunex::platform::conformance
