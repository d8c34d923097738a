// What the simulated spooler does where Wine cannot show Windows' answer
// (jobs, connections, access checks, a stopped spooler): the simulation
// follows Windows.
#include <gtest/gtest.h>

#include "platform/sim/sim_machine.h"

namespace prunex::platform::sim {
namespace {

class SimPrintersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim.printers.AddDriver(DriverInfo2{3, "Vela 7K", "", "v7k.dll", "v7k.ppd", "v7kui.dll"});
    PrinterInfo2 info;
    info.printerName = "Office";
    info.driverName = "Vela 7K";
    info.portName = "LPT1:";
    info.printProcessor = "winprint";
    info.datatype = "RAW";
    sim.printers.AddPrinter(info);
  }
  IPrinters& printers() { return sim.machine().printers; }
  SimMachine sim;
};

TEST_F(SimPrintersTest, JobsAreListedInRangesCancelledAndDeleted) {
  const uint32_t first = sim.printers.AddJob("Office", "a.txt");
  const uint32_t second = sim.printers.AddJob("Office", "b.txt");
  sim.printers.AddJob("Office", "c.txt");
  PrinterHandle h;
  ASSERT_EQ(printers().OpenPrinter("office", kPrinterAllAccess, &h), kErrSuccess);
  std::vector<JobInfo1> jobs;
  uint32_t needed = 0;
  ASSERT_EQ(printers().EnumJobs(h, 0, 2, 0, &jobs, &needed), kErrInsufficientBuffer);
  ASSERT_EQ(printers().EnumJobs(h, 0, 2, needed, &jobs, &needed), kErrSuccess);
  ASSERT_EQ(jobs.size(), 2u) << "at most the count asked for";
  EXPECT_EQ(jobs[0].jobId, first);
  EXPECT_EQ(jobs[1].document, "b.txt");
  ASSERT_EQ(printers().EnumJobs(h, 2, 100, 4096, &jobs, &needed), kErrSuccess);
  ASSERT_EQ(jobs.size(), 1u) << "starting with the third";

  EXPECT_EQ(printers().SetJob(h, second, kJobControlCancel), kErrSuccess);
  EXPECT_EQ(printers().SetJob(h, second, kJobControlDelete), kErrSuccess);
  EXPECT_EQ(printers().SetJob(h, second, kJobControlDelete), kErrInvalidParameter) << "already gone";
  EXPECT_EQ(sim.printers.Jobs("Office").size(), 2u);
  EXPECT_EQ(printers().ClosePrinter(h), kErrSuccess);
  EXPECT_EQ(printers().ClosePrinter(h), kErrInvalidHandle) << "closed twice";
  EXPECT_EQ(sim.printers.OpenHandleCount(), 0);
}

TEST_F(SimPrintersTest, ConnectionsAreListedOnlyWhenAskedForAndRemovedByName) {
  sim.printers.AddConnection("PRINTSRV", "Floor2", "Vela 7K");
  std::vector<PrinterInfo2> list;
  uint32_t needed = 0;
  printers().EnumPrinters(kPrinterEnumLocal, 4, 0, &list, &needed);
  ASSERT_EQ(printers().EnumPrinters(kPrinterEnumLocal, 4, needed, &list, &needed), kErrSuccess);
  ASSERT_EQ(list.size(), 1u);
  printers().EnumPrinters(kPrinterEnumLocal | kPrinterEnumConnections, 4, 0, &list, &needed);
  ASSERT_EQ(printers().EnumPrinters(kPrinterEnumLocal | kPrinterEnumConnections, 4, needed, &list, &needed),
            kErrSuccess);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].printerName, "\\\\PRINTSRV\\Floor2");
  EXPECT_EQ(list[1].serverName, "\\\\PRINTSRV");
  EXPECT_EQ(list[1].attributes & kPrinterAttributeNetwork, uint32_t{kPrinterAttributeNetwork});

  EXPECT_EQ(printers().DeletePrinterConnection("Office"), kErrInvalidPrinterName) << "not a connection";
  EXPECT_EQ(printers().DeletePrinterConnection("\\\\printsrv\\floor2"), kErrSuccess);
  EXPECT_FALSE(sim.printers.HasPrinter("\\\\PRINTSRV\\Floor2"));
  EXPECT_TRUE(sim.printers.HasPrinter("Office"));
}

TEST_F(SimPrintersTest, AHandleDoesOnlyWhatItWasOpenedFor) {
  PrinterHandle reader;
  ASSERT_EQ(printers().OpenPrinter("Office", kPrinterRead, &reader), kErrSuccess);
  PrinterInfo2 info;
  uint32_t needed = 0;
  ASSERT_EQ(printers().GetPrinter(reader, 4096, &info, &needed), kErrSuccess);
  info.comment = "changed";
  EXPECT_EQ(printers().SetPrinter(reader, info), kErrAccessDenied);
  EXPECT_EQ(printers().DeletePrinter(reader), kErrAccessDenied);
  EXPECT_EQ(sim.printers.Printer("Office")->comment, "");
  EXPECT_TRUE(sim.printers.HasPrinter("Office"));
  printers().ClosePrinter(reader);
}

TEST_F(SimPrintersTest, AStoppedSpoolerAnswersNothing) {
  sim.services.AddService("Spooler", kServiceStopped);
  std::vector<PrinterInfo2> list;
  uint32_t needed = 7;
  EXPECT_EQ(printers().EnumPrinters(kPrinterEnumLocal, 2, 0, &list, &needed), kErrRpcServerUnavailable);
  EXPECT_EQ(needed, 0u) << "no size: the caller reads the error";
  PrinterHandle h;
  EXPECT_EQ(printers().OpenPrinter("Office", kPrinterRead, &h), kErrRpcServerUnavailable);
  std::vector<DriverInfo2> drivers;
  EXPECT_EQ(sim.machine().drivers.EnumPrinterDrivers(nullptr, 0, &drivers, &needed), kErrRpcServerUnavailable);
}

TEST_F(SimPrintersTest, DriverDeletionNamesItsErrors) {
  IPrinterDrivers& drivers = sim.machine().drivers;
  const std::string x86 = "Windows NT x86";
  sim.printers.AddDriver(DriverInfo2{3, "Vela 7K", x86, "v7k.dll", "", ""});
  EXPECT_EQ(drivers.DeletePrinterDriver(nullptr, "Vela 7K"), kErrPrinterDriverInUse);
  EXPECT_EQ(drivers.DeletePrinterDriver(&x86, "Vela 7K"), kErrSuccess)
      << "the x86 copy serves other machines only";
  EXPECT_EQ(drivers.DeletePrinterDriver(&x86, "Vela 7K"), kErrUnknownPrinterDriver);
  EXPECT_TRUE(sim.printers.HasDriver("Windows x64", "Vela 7K"));
  EXPECT_FALSE(sim.printers.HasDriver(x86, "Vela 7K"));
}

}  // namespace
}  // namespace prunex::platform::sim
