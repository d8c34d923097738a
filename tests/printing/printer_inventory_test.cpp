// The printer inventory on the simulated machine: what each printer's record
// says, which printers the command line offers, and what happens when the
// spooler fails. The inventory only reads: every case also checks that the
// spooler is left exactly as it was and that every printer it opened is
// closed again.
#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/sim/sim_machine.h"
#include "text/text.h"
#include "printing/printer_inventory.h"
#include "resources/string_ids.h"
#include "tests/support/fault_loop.h"
#include "tests/support/instrumented_sim.h"
#include "tests/support/resource_templates.h"

namespace prunex {
namespace {

using namespace platform;
using platform::instrumented::Operation;
using platform::sim::SimMachine;

// AddPrinter fills only the name and driver and gives every printer the same port, print processor
// and RAW datatype; calling the simulator's AddPrinter again under a name already present replaces
// that printer's record, which later tests rely on.
void AddPrinter(SimMachine& sim, const std::string& name, const std::string& driver) {
  PrinterInfo2 info;
  info.printerName = name;
  info.driverName = driver;
  info.portName = "LPT1:";
  info.printProcessor = "winprint";
  info.datatype = "RAW";
  sim.printers.AddPrinter(info);
}

// SetText stores a string value with its closing NUL, so "7K" is stored as three bytes.
void SetText(SimMachine& sim, const std::string& printer, const std::string& value, const std::string& text) {
  sim.printers.SetPrinterData(printer, value, kRegSz, text + std::string(1, '\0'));
}

// Two printers of the family, an alias of one of them made by the aliasing
// utility, another maker's printer and a connection to a family printer on
// a print server.
void StageFamily(SimMachine& sim) {
  AddPrinter(sim, "Office", "Vela 7K");
  SetText(sim, "Office", "VantorDriver7K", "7K");
  // Plotter's driver name starts with a lowercase "vela", so it shows that family and command-line
  // matching ignore case.
  AddPrinter(sim, "Plotter", "vela 9K Pro");
  SetText(sim, "Plotter", "VantorDriver7K", "9K");
  AddPrinter(sim, "Office Alias", "Disgara Alias");
  SetText(sim, "Office Alias", "DisgPrinter", "Office");
  AddPrinter(sim, "Lobby", "Other Laser");
  // The connection appears in the inventory under the name \\PRINTSRV\Floor2, so its printer data
  // is set under that whole name.
  sim.printers.AddConnection("PRINTSRV", "Floor2", "Vela 7K");
  SetText(sim, "\\\\PRINTSRV\\Floor2", "VantorDriver7K", "7K");
}

// InventoryRun keeps the returned count beside the list in inventory order; records is an index
// into that list by printer name, and a repeated name would keep only its last record.
struct InventoryRun {
  uint32_t count = 0;
  std::map<std::string, InstalledPrinterInfo> records;  // by printer name
  std::list<InstalledPrinterInfo> list;
  std::vector<PrinterLeftOut> leftOut;
};

// Inventory parses the command line, snapshots the spooler before the run, and afterwards checks
// that the dump is unchanged and that no printer handle stays open; these are EXPECT checks, so
// the caller still gets the run when one of them fails.
InventoryRun Inventory(SimMachine& sim, const char* commandLine) {
  CStringLoader strings(sim.machine());
  CPlatformInfo platform(sim.machine().system);
  CCmdLineOptions options;
  options.ParseCommandLine(commandLine);
  InventoryContext context{sim.machine(), WindowHandle{}, strings, platform, options};
  const std::string before = sim.printers.Dump();
  InventoryRun run;
  run.count = BuildListOfInstalledPrinters(context, run.list, run.leftOut);
  for (const InstalledPrinterInfo& r : run.list) run.records[r.printerName.str()] = r;
  EXPECT_EQ(sim.printers.Dump(), before) << "the inventory changes nothing";
  EXPECT_EQ(sim.printers.OpenHandleCount(), 0) << "every printer it opened is closed";
  return run;
}

TEST(PrinterInventory, RecordsClassifyEveryPrinter) {
  SimMachine sim;
  StageFamily(sim);
  // The WIN.INI device entry names Plotter before its first comma, which makes Plotter the default
  // printer.
  sim.profile.WriteProfileString("windows", "device", "Plotter,winspool,LPT1:");
  const InventoryRun run = Inventory(sim, "prunex.exe");
  // With nothing left out, the count equals the number of records.
  EXPECT_EQ(run.count, 5u);
  ASSERT_EQ(run.list.size(), 5u);

  // The flags are compared as ints against the record's fields: 1 means set and 0 means clear.
  struct Expected {
    const char* name;
    const char* driver;
    const char* alias;
    const char* server;
    int velaprint, isDefault, foreign;
  } expected[] = {
      {"Lobby", "Other Laser", "", "", 0, 0, 1},
      {"Office", "Vela 7K", "", "", 1, 0, 0},
      {"Office Alias", "Disgara Alias", "Office", "", 0, 0, 0},
      {"Plotter", "vela 9K Pro", "", "", 1, 1, 0},
      {"\\\\PRINTSRV\\Floor2", "Vela 7K", "", "\\\\PRINTSRV", 1, 0, 0},
  };
  for (const Expected& e : expected) {
    ASSERT_TRUE(run.records.count(e.name)) << e.name;
    const InstalledPrinterInfo& r = run.records.at(e.name);
    EXPECT_EQ(r.driverName.str(), e.driver) << e.name;
    EXPECT_EQ(r.aliasName.str(), e.alias) << e.name;
    EXPECT_EQ(r.serverName.str(), e.server) << e.name;
    EXPECT_EQ(r.isVelaprint, e.velaprint) << e.name;
    EXPECT_EQ(r.isDefault, e.isDefault) << e.name;
    EXPECT_EQ(r.isForeign, e.foreign) << e.name;
    EXPECT_EQ(r.keepInstalled, 0) << e.name << ": no option keeps anything";
    EXPECT_EQ(r.isListed, 1) << e.name;
    EXPECT_EQ(r.isRemoved, 0) << e.name;
  }
}

TEST(PrinterInventory, TheCommandLineDecidesWhatIsOffered) {
  // Two long values and "Vela": 248 bytes with their NULs fit the buffer,
  // 268 do not.
  const std::string fitting = "/MFG:" + std::string(120, 'a') + "," + std::string(120, 'b') + ",Vela";
  // The list-buffer arithmetic: 120+120+4 letters plus four NULs (one after each value and one
  // that ends the list) is 248; the same layout with 130-letter values is 268.
  const std::string tooMany = "/MFG:" + std::string(130, 'a') + "," + std::string(130, 'b') + ",Vela";
  struct Case {
    std::string commandLine;
    // Any staged printer not in offered must be recorded as kept and not listed.
    std::set<std::string> offered;  // the rest is kept and not listed
  } cases[] = {
      {"prunex.exe", {"Office", "Plotter", "Office Alias", "Lobby", "\\\\PRINTSRV\\Floor2"}},
      {"prunex.exe /MFG:VELA", {"Office", "Plotter", "\\\\PRINTSRV\\Floor2"}},
      {"prunex.exe /MFG:\"vela 9\"", {"Plotter"}},
      {"prunex.exe /PRN:\"vela 7k\"", {"Office", "\\\\PRINTSRV\\Floor2"}},
      {"prunex.exe /PRN:Vela", {}},  // a driver name, not a prefix
      {"prunex.exe /PRN:\"Other Laser\" /MFG:\"vela 9\"", {"Plotter", "Lobby"}},
      {"prunex.exe /MFG:\"\"", {"Office", "Plotter", "Office Alias", "Lobby", "\\\\PRINTSRV\\Floor2"}},
      // Given with no value, the option names no driver.
      {"prunex.exe /MFG", {}},
      {"prunex.exe /PRN /MFG:Other", {"Lobby"}},
      // Values that do not fit the 256-byte buffer match nothing.
      {"prunex.exe " + fitting, {"Office", "Plotter", "\\\\PRINTSRV\\Floor2"}},
      {"prunex.exe " + tooMany, {}},
      {"prunex.exe /UNDISG /PRN:\"Vela 7K\"", {"Office Alias"}},
  };
  // Every case gets a freshly staged machine, so one command line's result cannot carry over to
  // the next.
  for (const Case& c : cases) {
    SimMachine sim;
    StageFamily(sim);
    const InventoryRun run = Inventory(sim, c.commandLine.c_str());
    ASSERT_EQ(run.records.size(), 5u) << c.commandLine << ": every printer is recorded";
    // isListed and keepInstalled must always be opposites: a printer that is not offered is kept.
    for (const auto& [name, r] : run.records) {
      const bool offered = c.offered.count(name) != 0;
      EXPECT_EQ(r.isListed, offered ? 1 : 0) << c.commandLine << " " << name;
      EXPECT_EQ(r.keepInstalled, offered ? 0 : 1) << c.commandLine << " " << name;
    }
  }
}

TEST(PrinterInventory, FamiliesDifferInLevelServerAndVendorMark) {
  struct Case {
    const char* name;
    uint32_t platformId, major;
    bool lobbyVelaprint;  // Win32s marks every printer as the maker's
    bool connectionServer;
  } cases[] = {
      {"nt", kVerPlatformWin32Nt, 6, false, true},
      {"9x", kVerPlatformWin32Windows, 4, false, true},
      {"win32s", kVerPlatformWin32s, 3, true, false},
  };
  for (const Case& c : cases) {
    SimMachine sim;
    // The version is set before staging and before Inventory builds its CPlatformInfo, so both the
    // staging and the inventory see the family under test.
    sim.system.SetVersion(c.platformId, c.major, 10);
    StageFamily(sim);
    const InventoryRun run = Inventory(sim, "prunex.exe");
    ASSERT_EQ(run.records.size(), 5u) << c.name;
    EXPECT_EQ(run.records.at("Lobby").isVelaprint, c.lobbyVelaprint ? 1 : 0) << c.name;
    EXPECT_EQ(run.records.at("Lobby").isForeign, c.lobbyVelaprint ? 0 : 1) << c.name;
    EXPECT_EQ(run.records.at("\\\\PRINTSRV\\Floor2").serverName.str(), c.connectionServer ? "\\\\PRINTSRV" : "")
        << c.name;
  }
}

TEST(PrinterInventory, EdgesOfTheRecords) {
  SimMachine sim;
  AddPrinter(sim, "Big Data", "Vela 7K");
  // Binary data of 257 bytes and 256 bytes sits on either side of a 256-byte limit on the
  // VantorDriver7K value.
  sim.printers.SetPrinterData("Big Data", "VantorDriver7K", kRegBinary, std::string(257, 'x'));
  AddPrinter(sim, "Exact", "Vela 7K");
  sim.printers.SetPrinterData("Exact", "VantorDriver7K", kRegBinary, std::string(256, 'x'));
  AddPrinter(sim, "Marked Default", "Other");
  // The record is copied, its default attribute is set, and it is added back, which replaces the
  // earlier record under the same name.
  PrinterInfo2 marked = *sim.printers.Printer("Marked Default");
  marked.attributes |= kPrinterAttributeDefault;
  sim.printers.AddPrinter(marked);
  AddPrinter(sim, "case", "Other");
  // WIN.INI names "CASE" while the printer is called "case", so only an exact-case match would
  // make it the default.
  sim.profile.WriteProfileString("windows", "device", "CASE,winspool,LPT1:");
  // A connection to this very machine is not a remote printer.
  sim.system.SetComputerName("\\\\PRUNEX-SIM");
  // The computer name is upper case and the connection's server is lower case, yet the expected
  // server name is empty, so the local-machine check ignores case.
  sim.printers.AddConnection("prunex-sim", "Self", "Vela 7K");

  const InventoryRun run = Inventory(sim, "prunex.exe");
  EXPECT_EQ(run.records.at("Big Data").isVelaprint, 0) << "data past 256 bytes counts as absent";
  EXPECT_EQ(run.records.at("Big Data").isForeign, 1);
  EXPECT_EQ(run.records.at("Exact").isVelaprint, 1) << "256 bytes still fit";
  EXPECT_EQ(run.records.at("Marked Default").isDefault, 1) << "the attribute alone makes the default";
  EXPECT_EQ(run.records.at("case").isDefault, 0) << "the WIN.INI name is compared case-sensitively";
  EXPECT_EQ(run.records.at("\\\\prunex-sim\\Self").serverName.str(), "");
}

// A printer whose name, driver name, recorded server name or alias does not
// fit a record gets none: a cut text would be another printer's name (here
// another maker's printer is named exactly by the cut), so the printer is
// left out with a debugger line and stays. Beside it the family's printers
// are recorded as always.
TEST(PrinterInventory, APrinterWhoseTextsDoNotFitARecordIsLeftOut) {
  // The name's length is measured here: cut is 259 letters and cut + "Q" is 260, one too many for
  // a record.
  const std::string cut(259, 'P');  // as long as a record holds
  struct Odd {
    std::string name;
    std::string what;  // "" when the printer is recorded
    bool isFamily;
  };
  struct Case {
    const char* name;
    uint32_t platformId, major;
    // arrange runs after StageFamily, so every case's odd printer sits beside the five family
    // printers.
    std::function<void(SimMachine&)> arrange;
    Odd odd;
  } cases[] = {
      {"a name one past the record, beside a printer named by its cut", kVerPlatformWin32Nt, 6,
       [&](SimMachine& sim) {
         // The 260-letter family printer would be cut to 259 letters, which is exactly the name of
         // the foreign printer added next.
         AddPrinter(sim, cut + "Q", "Vela 7K");
         SetText(sim, cut + "Q", "VantorDriver7K", "7K");
         AddPrinter(sim, cut, "Other Laser");
       },
       {cut + "Q", "name", true}},
      {"a name that just fits", kVerPlatformWin32Nt, 6,
       [&](SimMachine& sim) {
         AddPrinter(sim, cut, "Vela 7K");
         SetText(sim, cut, "VantorDriver7K", "7K");
       },
       {cut, "", true}},
      {"another maker's printer with a name past the record", kVerPlatformWin32Nt, 6,
       [&](SimMachine& sim) { AddPrinter(sim, cut + "Q", "Other Laser"); }, {cut + "Q", "name", false}},
      {"a driver name past the record", kVerPlatformWin32Nt, 6,
       [&](SimMachine& sim) {
         // "Vela " plus 255 letters makes a 260-letter driver name that still begins with the
         // family's prefix.
         AddPrinter(sim, "Tall Driver", "Vela " + std::string(255, 'D'));
         SetText(sim, "Tall Driver", "VantorDriver7K", "7K");
       },
       {"Tall Driver", "driver name", true}},
      {"a server name past the record", kVerPlatformWin32Windows, 4,
       [&](SimMachine& sim) {
         PrinterInfo2 info;
         info.printerName = "Far Away";
         // Two backslashes plus 258 letters make a 260-letter server name.
         info.serverName = "\\\\" + std::string(258, 'S');
         info.driverName = "Vela 7K";
         sim.printers.AddPrinter(info);
         SetText(sim, "Far Away", "VantorDriver7K", "7K");
       },
       {"Far Away", "server name", true}},
      {"Win32s records no server name, so that one does not count", kVerPlatformWin32s, 3,
       [&](SimMachine& sim) {
         PrinterInfo2 info;
         info.printerName = "Far Away";
         info.serverName = "\\\\" + std::string(258, 'S');
         info.driverName = "Vela 7K";
         sim.printers.AddPrinter(info);
       },
       {"Far Away", "", true}},
      // What a 300-byte alias names cannot be told: never the printer it
      // would name, never offered by "UNDISG".
      {"an alias too large for its buffer, without the maker's mark", kVerPlatformWin32Nt, 6,
       [&](SimMachine& sim) {
         AddPrinter(sim, "Big Alias", "Disgara Alias");
         // A 300-letter alias value is larger than the buffer it is read into.
         SetText(sim, "Big Alias", "DisgPrinter", std::string(300, 'A'));
       },
       {"Big Alias", "alias", true}},
  };
  for (const Case& c : cases) {
    SimMachine sim;
    sim.system.SetVersion(c.platformId, c.major, 10);
    StageFamily(sim);
    c.arrange(sim);
    // The whole machine's dump is compared, not just the spooler's, because a printer that is left
    // out must leave nothing changed anywhere.
    const std::string before = sim.Dump();
    InventoryRun run = Inventory(sim, "prunex.exe");
    EXPECT_EQ(sim.Dump(), before) << c.name << ": the machine is as it was";

    std::set<std::string> recorded;
    for (const InstalledPrinterInfo& r : run.list) recorded.insert(r.printerName.str());
    // A printer that is left out is opened and counted, so the count is the number of records plus
    // the number of printers left out.
    EXPECT_EQ(run.count, run.list.size() + run.leftOut.size()) << c.name << ": a printer left out was opened and counts";
    std::set<std::string> expectedRecorded;
    for (const char* name : {"Lobby", "Office", "Office Alias", "Plotter", "\\\\PRINTSRV\\Floor2"}) {
      expectedRecorded.insert(name);
    }
    if (c.odd.what.empty()) expectedRecorded.insert(c.odd.name);
    // When the look-alike printer named by the cut exists and is not itself the odd printer, it
    // must get its own record.
    if (sim.printers.HasPrinter(cut) && c.odd.name != cut) expectedRecorded.insert(cut);
    EXPECT_EQ(recorded, expectedRecorded) << c.name;
    EXPECT_EQ(run.list.size(), expectedRecorded.size()) << c.name << ": one record a name";
    if (run.records.count(cut) && c.odd.name != cut) {
      EXPECT_EQ(run.records.at(cut).isForeign, 1) << c.name << ": the look-alike is another maker's, as it was";
    }

    // A printer that fits its record leaves no left-out entry and writes no debugger line.
    if (c.odd.what.empty()) {
      EXPECT_TRUE(run.leftOut.empty()) << c.name;
      EXPECT_TRUE(sim.system.DebugOutput().empty()) << c.name;
      continue;
    }
    ASSERT_EQ(run.leftOut.size(), 1u) << c.name;
    EXPECT_EQ(run.leftOut[0].printerName, c.odd.name) << c.name << ": whole";
    EXPECT_EQ(run.leftOut[0].what, c.odd.what) << c.name;
    EXPECT_EQ(run.leftOut[0].isFamily, c.odd.isFamily) << c.name;
    ASSERT_EQ(sim.system.DebugOutput().size(), 1u) << c.name;
    EXPECT_EQ(sim.system.DebugOutput()[0], "BuildListOfInstalledPrinters: printer left out, its " + c.odd.what +
                                               " is too long for a record: " + c.odd.name)
        << c.name;

    // The loading's second pass lists the printer again; it is left out once.
    CStringLoader strings(sim.machine());
    // This second pass uses default options and appends to the same list and left-out vector, so a
    // left-out count that stays at one shows the printer is not added to that vector again.
    CPlatformInfo platform(sim.machine().system);
    CCmdLineOptions options;
    InventoryContext context{sim.machine(), WindowHandle{}, strings, platform, options};
    BuildListOfInstalledPrinters(context, run.list, run.leftOut);
    EXPECT_EQ(run.leftOut.size(), 1u) << c.name;
  }
}

TEST(PrinterInventory, AFailedSettingsReadEndsTheListKeepingWhatCameBefore) {
  testing::InstrumentedSim sim;
  StageFamily(sim);
  // Each printer asks for its settings' size and then reads them: the sixth
  // call is the third printer's read.
  sim.instruments().Fail(Operation::kGetPrinter, kErrInvalidData, 6, 0);
  CStringLoader strings(sim.machine());
  CPlatformInfo platform(sim.machine().system);
  CCmdLineOptions options;
  InventoryContext context{sim.machine(), WindowHandle{}, strings, platform, options};
  std::list<InstalledPrinterInfo> list;
  std::vector<PrinterLeftOut> leftOut;
  // A failed read returns 0 even though records made before the failure stay in the list.
  EXPECT_EQ(BuildListOfInstalledPrinters(context, list, leftOut), 0u);
  ASSERT_EQ(list.size(), 2u) << "the records before the failure stay";
  // Only the first two printers' records are kept, and the first of them is Lobby.
  EXPECT_EQ(list.front().printerName.str(), "Lobby");
  EXPECT_EQ(sim.printers.OpenHandleCount(), 0) << "the failing printer is closed too";
  ASSERT_EQ(sim.system.DebugOutput().size(), 1u);
  const std::string& text = sim.system.DebugOutput()[0];
  // rfind(prefix, 0) == 0 checks that the text starts with the prefix, because the handle value
  // after "hPrinter: " differs from run to run; the error is printed in decimal as 13.
  EXPECT_EQ(text.rfind("CLoadingDlg::BuildListOfInstalledPrinters failed \nFunction: GetPrinter \n"
                       "Last Error Code: 13 \nDesc: unable to GetPrinter level 2 data \nhPrinter: ", 0),
            0u)
      << text;
  EXPECT_NE(text.find("\nBuffer: "), std::string::npos) << text;
  // The failure is only written to the debugger; no message box is shown.
  EXPECT_TRUE(sim.ui.MessageBoxes().empty()) << "the user is not told";
}

// Whatever call fails, the inventory changes nothing, closes what it opened
// and never offers a printer that the command line keeps: a failed read
// must not widen what is removed.
TEST(PrinterInventory, FaultLoop) {
  testing::FaultLoop loop;
  // arrange stages the family, work runs the inventory with /MFG:VELA and returns its count, and
  // check inspects each run's result and which faults were injected.
  loop.arrange = [](SimMachine& sim) { StageFamily(sim); };
  loop.work = [](Machine& machine) {
    CStringLoader strings(machine);
    CPlatformInfo platform(machine.system);
    CCmdLineOptions options;
    options.ParseCommandLine("prunex.exe /MFG:VELA");
    InventoryContext context{machine, WindowHandle{}, strings, platform, options};
    std::list<InstalledPrinterInfo> list;
    std::vector<PrinterLeftOut> leftOut;
    const uint32_t count = BuildListOfInstalledPrinters(context, list, leftOut);
    for (const InstalledPrinterInfo& r : list) {
      if (r.isListed) {
        // With /MFG:VELA, any offered printer must have a driver name that starts with "vela",
        // ignoring case, even when a call failed.
        EXPECT_TRUE(EqualsNoCase(r.driverName.view().substr(0, 4), "vela")) << r.printerName.str() << " offered";
      }
      EXPECT_EQ(r.keepInstalled, r.isListed ? 0 : 1) << r.printerName.str();
    }
    // A failure record ends the list with 0 and keeps the records before it.
    if (count != 0) {
      // Records can never outnumber the count, since printers that are left out are counted too.
      EXPECT_LE(list.size(), count);
    }
    return static_cast<int>(count);
  };
  loop.check = [](const testing::FaultRun& run) {
    if (!run.Injected()) {
      // A run with no injected fault inventories all five staged printers.
      EXPECT_EQ(run.result, 5) << run.Describe();
    }
    if (run.Failed(Operation::kEnumPrinters)) {
      // If listing the printers fails, nothing can be counted and the result is 0.
      EXPECT_EQ(run.result, 0) << run.Describe();
    }
  };
  testing::RunOnSimulatedMachine(loop);
}

TEST(PrinterInventory, AnUnreachableSpoolerEndsTheLoadingDialog) {
  for (bool running : {false, true}) {
    SimMachine sim;
    testing::LoadStringTable(sim.process);
    testing::AddResourceTemplates(sim.ui);
    // A stopped Spooler service makes the spooler unreachable; when it is running, the machine
    // simply has no printers.
    if (!running) sim.services.AddService("Spooler", kServiceStopped);
    // Running and without printers, it is an ordinary empty list.
    uint32_t count = 99;
    std::list<InstalledPrinterInfo> list;
    std::vector<PrinterLeftOut> leftOut;
    // The handler runs when dialog 115 opens and takes the inventory with that dialog as its owner
    // window; it ends the dialog itself only when the spooler is running, so a result of 0 with a
    // stopped spooler comes from the inventory ending it.
    sim.ui.OnDialog(ResourceName::Number(115), [&](sim::SimUi&, WindowHandle dialog) {
      CStringLoader strings(sim.machine());
      CPlatformInfo platform(sim.machine().system);
      CCmdLineOptions options;
      InventoryContext context{sim.machine(), dialog, strings, platform, options};
      count = BuildListOfInstalledPrinters(context, list, leftOut);
      if (running) sim.ui.EndDialog(dialog, 1);
    });
    // The dialog procedure handles no message and returns 0 for each one.
    const intptr_t result = sim.ui.DialogBoxParam(ModuleHandle{0x400000}, ResourceName::Number(115), WindowHandle{},
                                                  [](IUserInterface&, WindowHandle, MessageId, WParam, LParam) -> LResult { return 0; },
                                                  0);
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(result, running ? 1 : 0);
    if (running) {
      EXPECT_TRUE(sim.ui.MessageBoxes().empty());
    } else {
      ASSERT_EQ(sim.ui.MessageBoxes().size(), 1u);
      // The error box takes its text and caption from the loaded string table and shows only the
      // error icon.
      EXPECT_EQ(sim.ui.MessageBoxes()[0].text, testing::AnsiString(IDS_SPOOLER_NOT_RESPONDING));
      EXPECT_EQ(sim.ui.MessageBoxes()[0].caption, testing::AnsiString(IDS_CAPTION));
      EXPECT_EQ(sim.ui.MessageBoxes()[0].flags, uint32_t{kMbIconError});
    }
  }
}

TEST(PrinterSettings, PrintersAreMovedOffAProcessor) {
  SimMachine sim;
  AddPrinter(sim, "A", "Vela 7K");
  AddPrinter(sim, "B", "Vela 7K");
  AddPrinter(sim, "C", "Other");
  for (const char* name : {"A", "B"}) {
    PrinterInfo2 p = *sim.printers.Printer(name);
    p.printProcessor = "VelaProc";
    p.datatype = "VELA";
    sim.printers.AddPrinter(p);
  }
  const PrinterInfo2 untouched = *sim.printers.Printer("C");
  // The first two arguments are not used here, and the processor name matches regardless of case
  // ("velaproc" against "VelaProc"); each matching printer goes back to WinPrint with the RAW
  // datatype.
  EXPECT_TRUE(MovePrintersToWinPrint(sim.machine(), "ignored", "ignored", "velaproc"));
  for (const char* name : {"A", "B"}) {
    EXPECT_EQ(sim.printers.Printer(name)->printProcessor, "WinPrint") << name;
    EXPECT_EQ(sim.printers.Printer(name)->datatype, "RAW") << name;
  }
  // A printer on another processor must stay byte for byte as it was.
  EXPECT_EQ(*sim.printers.Printer("C"), untouched);
  EXPECT_EQ(sim.printers.OpenHandleCount(), 0);

  const std::string before = sim.printers.Dump();
  // When no printer uses the named processor, the call still returns true and the spooler dump
  // stays the same.
  EXPECT_TRUE(MovePrintersToWinPrint(sim.machine(), nullptr, nullptr, "NoSuchProc")) << "nothing to move is success";
  EXPECT_EQ(sim.printers.Dump(), before);
  // Setting the datatype of a printer that does not exist fails.
  EXPECT_FALSE(SetPrinterDatatype(sim.machine(), "Missing", "RAW"));
}

}  // namespace
}  // namespace prunex
