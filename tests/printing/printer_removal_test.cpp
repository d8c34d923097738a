// Printer removal on the simulated machine, per platform family. Every case
// compares the whole machine's dump before and after and names each change
// it allows; whatever else changed (a staying printer, another class key,
// another user's value, another device) fails the case.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "text/text.h"
#include "printing/printer_inventory.h"
#include "printing/printer_removal.h"
#include "resources/string_ids.h"
#include "tests/support/fault_loop.h"
#include "tests/support/instrumented_sim.h"

namespace prunex {
namespace {

using namespace platform;
using platform::instrumented::Operation;
using platform::sim::SimMachine;
using testing::DiffDumps;

// Path of the script the step reads for a hardware id and a USB vendor and product; the script
// test rewrites or deletes this file before the run, and FixedText(kScript) hands the same path to
// every context.
constexpr char kScript[] = "C:\\Program Files\\Prunex\\Qunz__7K.unv";
// The win.ini whose device line names the default printer. On NT and Win32s a new default rewrites
// this line; the 9x cases expect no change to this file.
constexpr char kWinIni[] = "C:\\windows\\win.ini";
// The 9x printers key. Stage and the 9x cases write a printer's UniqueID below it, and Queued9x
// builds the queued key entries from the same path.
constexpr char kPrinters9x[] = "HKLM\\System\\CurrentControlSet\\control\\Print\\Printers";
// The maker's USB node and, on the next line, the print node below it. kVelaDevicesGone expects
// both to go together or neither.
constexpr char kVelaUsb[] = "USB\\VID_0A5F&PID_0042\\SN1";
constexpr char kVelaPrint[] = "USBPRINT\\VELA7K\\7&1";
// All three entries the step needs, in [Strings]. The script test drops the hardware id, empties
// it, zeroes the vendor, drops the product or moves them to another section, and each of those
// keeps the USB nodes.
constexpr char kDefaultScriptText[] =
    "[Strings]\r\nHARDWARE_ID_1=USBPRINT\\VelaVela_7K5C21\r\nUSB_PID=66\r\nUSB_VID=2655\r\n";

// A platform family and the version triple that Stage hands to SetVersion; name only labels
// failure messages.
struct Family {
  const char* name;
  PlatformFamily family;
  uint32_t platformId, major, minor;
};
// The three families every per-family case loops over. Each one differs in where the UniqueID is
// read, whether per-user values and win.ini change, and how the change is broadcast.
constexpr Family kNt{"NT", PF_WINNT, kVerPlatformWin32Nt, 6, 1};
constexpr Family k9x{"9x", PF_WIN9X, kVerPlatformWin32Windows, 4, 10};
constexpr Family kWin32s{"Win32s", PF_WIN32S, kVerPlatformWin32s, 3, 11};

// What the step showed, as the progress page would show it.
class RecordingPage : public IRemovalPage {
 public:
  // One ShowMessage call, kept so that a case can compare text id, flags and argument in order.
  struct Shown {
    uint32_t textId;
    uint32_t flags;
    std::string argument;
  };
  // A fixed nonzero handle that is only handed out; nothing checks it.
  WindowHandle Window() override { return WindowHandle{0x4242}; }
  // Counts progress repaints; no case asserts on the count.
  void RepaintAndAdvance() override { ++repaints; }
  // A null argument is stored as "(none)", so a case can expect a message with no argument, as the
  // lost-default case does. The call always answers kIdOk.
  int ShowMessage(uint32_t textId, uint32_t flags, const char* argument) override {
    shown.push_back({textId, flags, argument ? argument : "(none)"});
    return kIdOk;
  }
  std::vector<Shown> shown;
  int repaints = 0;
};

// Builds a selection record from positional flags: isDefault, keepInstalled, isForeign, and a
// server for connections. Record("Lobby", 0, 0, 1) is another maker's printer, and isVelaprint is
// always the opposite of foreign. Record("\\\\PRINTSRV\\Floor2", 0, 0, 0, "\\\\PRINTSRV") is a
// connection.
InstalledPrinterInfo Record(const char* name, int isDefault = 0, int keep = 0, int foreign = 0,
                            const char* server = "") {
  InstalledPrinterInfo r;
  r.printerName = name;
  r.driverName = "Vela 7K";
  r.serverName = server;
  r.isDefault = isDefault;
  r.keepInstalled = keep;
  r.isForeign = foreign;
  r.isVelaprint = foreign ? 0 : 1;
  return r;
}

// Adds a local printer with a fixed port, processor and datatype. These fields show in the dump's
// printer line, which is why kLobbyMadeDefault can spell out the whole line.
void AddPrinter(SimMachine& sim, const std::string& name, const std::string& driver) {
  PrinterInfo2 info;
  info.printerName = name;
  info.driverName = driver;
  info.portName = "LPT1:";
  info.printProcessor = "WinPrint";
  info.datatype = "RAW";
  sim.printers.AddPrinter(info);
}

// Stores a string in the printer's data with a trailing NUL added, so the stored length counts the
// terminator. The UniqueID length case depends on this: 31 characters fit and 32 do not.
void SetText(SimMachine& sim, const std::string& printer, const std::string& value, const std::string& text) {
  sim.printers.SetPrinterData(printer, value, kRegSz, text + std::string(1, '\0'));
}

// Printers "Office" and "Plotter" (the default) of the family, "Archive"
// that the user keeps, another maker's "Lobby" and a connection to a print
// server; their class keys and per-user traces, and beside them look-alikes
// that must stay: another class key, keys and values of the printers that
// stay, a class key that only the other family's UniqueID names.
void Stage(SimMachine& sim, const Family& family) {
  // Sets the version first, because the platform probe in RemovalRun::Go reads it to pick the
  // family's path.
  sim.system.SetVersion(family.platformId, family.major, family.minor);
  // Another maker's driver. Its driver file's base name is what the Win32s default line uses
  // (Lobby,OTHERLSR,LPT1:), where NT writes winspool.
  sim.printers.AddDriver(DriverInfo2{3, "Other Laser", "", "C:\\WINDOWS\\SYSTEM\\OTHERLSR.DRV", "o.dat", "o.dll"});
  // Office has two jobs. PrinterGone leaves jobs out, so cases that delete Office add the "-   job
  // " prefix on their own.
  AddPrinter(sim, "Office", "Vela 7K");
  SetText(sim, "Office", "UniqueID", "{VELA-OFFICE}");
  sim.printers.AddJob("Office", "report.doc");
  sim.printers.AddJob("Office", "letter.doc");
  AddPrinter(sim, "Archive", "Vela 7K");
  SetText(sim, "Archive", "UniqueID", "{VELA-ARCHIVE}");
  // Plotter uses another driver name than Office. It still counts as the maker's, because the
  // record, not the driver, says so.
  AddPrinter(sim, "Plotter", "Vela 9K");
  SetText(sim, "Plotter", "UniqueID", "{VELA-PLOTTER}");
  AddPrinter(sim, "Lobby", "Other Laser");
  // A connection to a server. Deleting it removes a connection line only, and the printer-only
  // steps are not applied to it.
  sim.printers.AddConnection("PRINTSRV", "Floor2", "Vela 7K");

  RegistryValue dword{kRegDword, std::string(4, '\0')};
  // Office's class key has values and subkeys, so the step must delete a whole tree and not a
  // single key.
  sim.registry.SetString("HKCR\\{VELA-OFFICE}", "", "Vela Office");
  sim.registry.SetString("HKCR\\{VELA-OFFICE}\\CLSID", "", "{00000000-0000-0000-0000-000000000001}");
  sim.registry.SetString("HKCR\\{VELA-OFFICE}\\shell\\open\\command", "", "vela.exe %1");
  sim.registry.AddKey("HKCR\\{VELA-OFFICE}\\DefaultIcon");
  // Plotter and Archive also have class keys. Archive stays, so its key must survive every
  // standard run.
  sim.registry.SetString("HKCR\\{VELA-PLOTTER}\\CLSID", "", "{00000000-0000-0000-0000-000000000002}");
  sim.registry.SetString("HKCR\\{VELA-ARCHIVE}\\CLSID", "", "{00000000-0000-0000-0000-000000000003}");
  // A class key that only the 9x UniqueID names. The NT and Win32s runs must leave it, and the 9x
  // run must leave Office's NT-named key instead.
  sim.registry.SetString("HKCR\\{VELA-OFFICE-9X}\\CLSID", "", "{00000000-0000-0000-0000-000000000004}");
  // An unrelated class key that looks like the printer ones and has to survive every case.
  sim.registry.SetString("HKCR\\txtfile\\shell\\open\\command", "", "notepad.exe %1");
  // The 9x line keeps the UniqueID in the printer's key, here naming another
  // class key than the printer data does.
  sim.registry.SetString(std::string(kPrinters9x) + "\\Office\\PrinterDriverData", "UniqueID", "{VELA-OFFICE-9X}");
  // Plotter's 9x driver data holds no UniqueID. This is why the 9x case deletes no class key for
  // Plotter.
  sim.registry.SetString(std::string(kPrinters9x) + "\\Plotter\\PrinterDriverData", "Model", "9K");

  // Per-user values for every printer, those that stay included. Only the NT cases expect the
  // deleted printers' values to go, through NtUserValuesGone; the other families leave all of
  // them.
  for (const char* key : {"HKCU\\Printers\\DevModes2", "HKCU\\Printers\\Settings",
                          "HKCU\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Devices",
                          "HKCU\\Software\\Microsoft\\Windows NT\\CurrentVersion\\PrinterPorts"}) {
    // The connection is written under its full UNC name, so it is a distinct value name that must
    // also stay, since no case lists it as gone.
    for (const char* printer : {"Office", "Plotter", "Lobby", "Archive", "\\\\PRINTSRV\\Floor2"}) {
      sim.registry.SetString(key, printer, "winspool,LPT1:");
    }
  }
  // Maker keys for each printer, plus two that belong to no deleted local printer; neither of
  // those two is ever listed as gone.
  for (const char* key : {"Office", "Plotter", "Lobby", "Archive", "PRUNEX7K", "PRINTSRV\\Floor2"}) {
    sim.registry.SetString(std::string("HKCU\\SOFTWARE\\VANTORIS\\") + key, "Tray", "1");
  }

  // A hub with the maker's USB device and its print child, next to another maker's USB device on
  // the same hub that no case allows to change.
  DeviceNode hub = sim.devices.AddDevice("USB\\ROOT_HUB20\\4&1", {"USB\\ROOT_HUB20"});
  DeviceNode vela = sim.devices.AddDevice(kVelaUsb, {"USB\\VID_0A5F&PID_0042"}, hub);
  sim.devices.AddDevice(kVelaPrint, {"USBPRINT\\VelaVela_7K5C21"}, vela);
  sim.devices.AddDevice("USB\\VID_04B8&PID_0005\\X", {"USB\\VID_04B8&PID_0005"}, hub);

  // The default script, so every case starts with a script that names the print node.
  sim.files.AddFile(kScript, kDefaultScriptText);
  // Plotter is the default in win.ini, and the standard selection deletes it, which forces a new
  // default.
  sim.profile.WriteProfileString("windows", "device", "Plotter,winspool,LPT1:");
}

// Office and Plotter (the default) go with the connection; Archive is kept
// and Lobby belongs to another maker.
std::list<InstalledPrinterInfo> StandardRecords() {
  // Order matters: the new default is the last record that stays. Here the connection goes, so
  // Lobby is chosen, and Archive, though kept, comes before it.
  return {Record("Office"), Record("Archive", 0, 1), Record("Plotter", 1), Record("Lobby", 0, 0, 1),
          Record("\\\\PRINTSRV\\Floor2", 0, 0, 0, "\\\\PRINTSRV")};
}

// One run of the step on a staged machine, the program going through the
// instruments.
struct RemovalRun {
  // Staging in the constructor lets a case arrange more before Go; the dump taken in Go then
  // treats those edits as the starting state.
  explicit RemovalRun(const Family& f) : family(f) { Stage(sim, f); }
  // RemoveSelectedPrinters by default. The MakeDefaultPrinter tests pass their own step through
  // the same context.
  void Go(const std::function<void(PrinterRemovalContext&)>& step = RemoveSelectedPrinters) {
    // The dump is taken after all arranging, so only what the step does appears in changes.
    before = sim.Dump();
    // The probe is the page's, not the step's: it goes past the instruments.
    CPlatformInfo platform(static_cast<SimMachine&>(sim).machine().system);
    // queued() drops this first entry, so the cases compare only what the step appended to the
    // plan.
    database.removalPlan.registryKeys.Append("HKLM,\"SOFTWARE\\VANTORIS\\OEM7K\",\"\",1");
    // The context ties the instrumented machine, the recording page, the probe, the database and
    // the script path together for one step.
    PrinterRemovalContext context{sim.machine(), page, platform, database, FixedText(kScript)};
    step(context);
    // Every added or removed line of the machine dump, each prefixed with "- " or "+ ", which is
    // what ExpectChanges matches against.
    changes = DiffDumps(before, sim.Dump());
    // Checked after every run, including runs where the step chose to change nothing.
    EXPECT_TRUE(sim.instruments().OpenHandles().empty()) << family.name << ": a handle was left open";
  }
  // Returns the first record with that name. Callers only ask for names they put in the database.
  const InstalledPrinterInfo& record(const char* name) const {
    auto it = std::find_if(database.printers.begin(), database.printers.end(),
                           [&](const InstalledPrinterInfo& r) { return r.printerName.view() == name; });
    return *it;
  }
  // The items left by rule, "list | item | reason", in the order noted.
  std::vector<std::string> notes() const {
    std::vector<std::string> out;
    // The list, item and reason are joined with " | ", matching strings such as kVelaDevicesLeft.
    for (const LeftItem& left : database.leftByRule.items()) out.push_back(left.list + " | " + left.item + " | " + left.reason);
    return out;
  }
  // Lists the plan's registry key entries as text, without the one Go staged.
  std::vector<std::string> queued() const {
    std::vector<std::string> out;
    for (const FixedText& e : database.removalPlan.registryKeys) out.push_back(e.str());
    out.erase(out.begin());  // the entry staged before the run
    return out;
  }

  // A reference: the Family constants outlive every run.
  const Family& family;
  testing::InstrumentedSim sim;
  // The records the step reads and marks, its removal plan and its left-by-rule report.
  CProfileDatabase database;
  RecordingPage page;
  // The dump before the step; changes holds the diff against the dump after it.
  std::string before;
  std::vector<std::string> changes;
};

// Every change must match one of `expected` (prefixes of "- line" / "+
// line") and every expected prefix must match some change.
void ExpectChanges(const std::vector<std::string>& changes, const std::vector<std::string>& expected,
                   const std::string& what) {
  // A change passes when it starts with some expected prefix: rfind(prefix, 0) == 0 is a
  // starts-with test. One prefix such as "-   job " covers every job line.
  for (const std::string& change : changes) {
    const bool allowed = std::any_of(expected.begin(), expected.end(),
                                     [&](const std::string& prefix) { return change.rfind(prefix, 0) == 0; });
    EXPECT_TRUE(allowed) << what << ": unexpected change " << change;
  }
  // The reverse check: each prefix must match at least one change. With an empty expected list,
  // any change at all fails the case.
  for (const std::string& prefix : expected) {
    const bool seen = std::any_of(changes.begin(), changes.end(),
                                  [&](const std::string& change) { return change.rfind(prefix, 0) == 0; });
    EXPECT_TRUE(seen) << what << ": missing change " << prefix;
  }
}

// Joins two lists. a is taken by value, so the left operand is never changed.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The lines of a deleted printer: its own, its data and its jobs.
std::vector<std::string> PrinterGone(const std::string& name) {
  // "-   data " is not tied to the name, so it admits the data lines of any deleted printer. Jobs
  // are left to the cases, because only Office has any.
  return {"- printer " + name + " driver=", "-   data "};
}
// The four per-user values a deleted printer loses on NT, named by the printer.
std::vector<std::string> NtUserValuesGone(const std::string& name) {
  return {"- registry HKCU\\Printers\\DevModes2 : " + name + " = ", "- registry HKCU\\Printers\\Settings : " + name + " = ",
          "- registry HKCU\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Devices : " + name + " = ",
          "- registry HKCU\\Software\\Microsoft\\Windows NT\\CurrentVersion\\PrinterPorts : " + name + " = "};
}
// The maker's per-user key of a printer.
std::vector<std::string> MakerKeyGone(const std::string& name) {
  return {"- registry HKCU\\Software\\VANTORIS\\" + name};
}
const std::vector<std::string> kVelaDevicesGone = {std::string("- device ") + kVelaUsb,
                                                   std::string("- device ") + kVelaPrint};
// The note of the USB nodes that stay for a printer of the family.
const std::string kVelaDevicesLeft = "devices | USBPRINT\\VelaVela_7K5C21 | a printer that stays uses it";
// The old device line goes and the new one is added. The two bare prefixes also let other lines of
// win.ini change, but cannot stand in for the specific lines, which each need a match.
std::vector<std::string> WinIniDevice(const std::string& line) {
  return {std::string("- file ") + kWinIni + " | device=Plotter,winspool,LPT1:",
          std::string("+ file ") + kWinIni + " | device=" + line, std::string("- file ") + kWinIni + " ",
          std::string("+ file ") + kWinIni + " "};
}
// Lobby's line changes only in its attributes value, from 64 to 68; no other field of the printer
// changes.
const std::vector<std::string> kLobbyMadeDefault = {"- printer Lobby driver=Other Laser port=LPT1: processor=WinPrint datatype=RAW attributes=64",
                                                    "+ printer Lobby driver=Other Laser port=LPT1: processor=WinPrint datatype=RAW attributes=68"};

// Formats a queued 9x key entry. For example, Queued9x("Office") gives
// HKLM,"System\CurrentControlSet\control\Print\Printers\Office","".
std::string Queued9x(const std::string& keyPath) {
  return "HKLM,\"System\\CurrentControlSet\\control\\Print\\Printers\\" + keyPath + ",\"\"";
}

// Runs the standard selection on each family. The families differ in which class key the UniqueID
// names, whether NT per-user values and win.ini change, how the broadcast reads and whether 9x key
// entries are queued.
TEST(PrinterRemoval, RemovesTheSelectedPrintersWithTheirTracesPerFamily) {
  // changes lists the allowed dump prefixes; queued lists the plan entries the step must append,
  // in order.
  struct Case {
    const Family& family;
    std::vector<std::string> changes;
    std::vector<std::string> queued;
  } cases[] = {
      {kNt,
       PrinterGone("Office") + PrinterGone("Plotter") + std::vector<std::string>{"- connection \\\\PRINTSRV\\Floor2 "} +
           std::vector<std::string>{"- registry HKCR\\{VELA-OFFICE}", "- registry HKCR\\{VELA-PLOTTER}", "-   job "} +
           NtUserValuesGone("Office") + NtUserValuesGone("Plotter") + MakerKeyGone("Office") + MakerKeyGone("Plotter") +
           kLobbyMadeDefault + WinIniDevice("Lobby,winspool,LPT1:") +
           std::vector<std::string>{"+ broadcast message 0x1A wParam 0x0 no section time-out 1000 ms flags 0x0"},
       {}},
      {k9x,
       PrinterGone("Office") + PrinterGone("Plotter") + std::vector<std::string>{"- connection \\\\PRINTSRV\\Floor2 "} +
           std::vector<std::string>{"- registry HKCR\\{VELA-OFFICE-9X}", "-   job "} + MakerKeyGone("Office") +
           MakerKeyGone("Plotter") + kLobbyMadeDefault +
           std::vector<std::string>{
               "+ broadcast message 0x1A wParam 0x0 section \"windows\" time-out 1000 ms flags 0x0"},
       {Queued9x("Office\\PrinterDriverData"), Queued9x("Office"), Queued9x("Plotter\\PrinterDriverData"),
        Queued9x("Plotter")}},
      {kWin32s,
       PrinterGone("Office") + PrinterGone("Plotter") + std::vector<std::string>{"- connection \\\\PRINTSRV\\Floor2 "} +
           std::vector<std::string>{"- registry HKCR\\{VELA-OFFICE}", "- registry HKCR\\{VELA-PLOTTER}", "-   job "} +
           MakerKeyGone("Office") + MakerKeyGone("Plotter") + kLobbyMadeDefault +
           WinIniDevice("Lobby,OTHERLSR,LPT1:") +
           std::vector<std::string>{"+ broadcast message 0x1A wParam 0x0 no section without time-out"},
       {}},
  };
  // A fresh staged machine per family, so no run sees another's changes.
  for (const Case& c : cases) {
    RemovalRun run(c.family);
    run.database.printers = StandardRecords();
    run.Go();
    ExpectChanges(run.changes, c.changes, c.family.name);
    // Only 9x queues entries: each printer's driver data key comes before the printer's own key,
    // Office before Plotter.
    EXPECT_EQ(run.queued(), c.queued) << c.family.name;
    // Archive, of the family, stays: so do the USB nodes.
    EXPECT_EQ(run.notes(), (std::vector<std::string>{kVelaDevicesLeft})) << c.family.name;

    // After the run, the removed flags mark Office, Plotter and the connection, and isDefault has
    // moved from Plotter to Lobby in the records too.
    struct Flags {
      const char* name;
      int isRemoved, isDefault;
    } flags[] = {{"Office", 1, 0}, {"Archive", 0, 0}, {"Plotter", 1, 0}, {"Lobby", 0, 1}, {"\\\\PRINTSRV\\Floor2", 1, 0}};
    for (const Flags& f : flags) {
      EXPECT_EQ(run.record(f.name).isRemoved, f.isRemoved) << c.family.name << " " << f.name;
      EXPECT_EQ(run.record(f.name).isDefault, f.isDefault) << c.family.name << " " << f.name;
    }
    // Exactly one message: Plotter, the default, was deleted, and Lobby took its place.
    ASSERT_EQ(run.page.shown.size(), 1u) << c.family.name;
    EXPECT_EQ(run.page.shown[0].textId, static_cast<uint32_t>(IDS_NEW_DEFAULT_PRINTER)) << c.family.name;
    EXPECT_EQ(run.page.shown[0].flags, kMbOk) << c.family.name << ": an OK button and no icon";
    EXPECT_EQ(run.page.shown[0].argument, "Lobby") << c.family.name << ": the last record that stays";
  }
}

// The cases where the walk, not the family, decides: all on NT.
TEST(PrinterRemoval, TheRecordsDecideWhatGoesAndWhatTheUserIsTold) {
  struct Case {
    const char* name;
    std::list<InstalledPrinterInfo> records;
    std::vector<std::string> changes;
    std::vector<RecordingPage::Shown> shown;
  } cases[] = {
      {"nothing to remove: nothing called, nothing shown",
       {Record("Office", 0, 1), Record("Plotter", 1, 0, 1), [] {
          // Built by a lambda called at once, because Record has no parameter for isRemoved.
          InstalledPrinterInfo r = Record("Archive");
          r.isRemoved = 1;
          return r;
        }()},
       {},
       {}},
      {"a printer that is not the default: no message",
       {Record("Office"), Record("Plotter", 1, 1)},
       PrinterGone("Office") + std::vector<std::string>{"- registry HKCR\\{VELA-OFFICE}", "-   job "} +
           NtUserValuesGone("Office") + MakerKeyGone("Office"),
       {}},
      {"the default and every other printer: message 159, no default set",
       {Record("Office"), Record("Plotter", 1)},
       PrinterGone("Office") + PrinterGone("Plotter") +
           std::vector<std::string>{"- registry HKCR\\{VELA-OFFICE}", "- registry HKCR\\{VELA-PLOTTER}", "-   job "} +
           NtUserValuesGone("Office") + NtUserValuesGone("Plotter") + MakerKeyGone("Office") +
           MakerKeyGone("Plotter") + kVelaDevicesGone,
       {{IDS_DEFAULT_PRINTER_GONE, kMbOk, "(none)"}}},
      {"the last record that stays is the candidate, kept or not offered",
       {Record("Archive", 0, 1), Record("Plotter", 1), Record("Lobby", 0, 0, 1), Record("Office", 0, 1)},
       PrinterGone("Plotter") + std::vector<std::string>{"- registry HKCR\\{VELA-PLOTTER}"} +
           NtUserValuesGone("Plotter") + MakerKeyGone("Plotter") +
           std::vector<std::string>{"- printer Office driver=Vela 7K port=LPT1: processor=WinPrint datatype=RAW attributes=64",
                                    "+ printer Office driver=Vela 7K port=LPT1: processor=WinPrint datatype=RAW attributes=68"} +
           WinIniDevice("Office,winspool,LPT1:") +
           std::vector<std::string>{"+ broadcast message 0x1A wParam 0x0 no section time-out 1000 ms flags 0x0"},
       {{IDS_NEW_DEFAULT_PRINTER, kMbOk, "Office"}}},
      {"a deleted connection that was the default counts as the default",
       {Record("\\\\PRINTSRV\\Floor2", 1, 0, 0, "\\\\PRINTSRV"), Record("Lobby", 0, 0, 1)},
       std::vector<std::string>{"- connection \\\\PRINTSRV\\Floor2 "} + kLobbyMadeDefault +
           WinIniDevice("Lobby,winspool,LPT1:") +
           std::vector<std::string>{"+ broadcast message 0x1A wParam 0x0 no section time-out 1000 ms flags 0x0"},
       {{IDS_NEW_DEFAULT_PRINTER, kMbOk, "Lobby"}}},
      {"a record without a name is passed over",
       {Record(""), Record("Plotter", 1, 1)},
       {},
       {}},
  };
  // Every case gets its own staged machine.
  for (Case& c : cases) {
    RemovalRun run(kNt);
    run.database.printers = c.records;
    run.Go();
    ExpectChanges(run.changes, c.changes, c.name);
    ASSERT_EQ(run.page.shown.size(), c.shown.size()) << c.name;
    for (size_t i = 0; i < c.shown.size(); ++i) {
      EXPECT_EQ(run.page.shown[i].textId, c.shown[i].textId) << c.name;
      EXPECT_EQ(run.page.shown[i].flags, c.shown[i].flags) << c.name;
      EXPECT_EQ(run.page.shown[i].argument, c.shown[i].argument) << c.name;
    }
    // When nothing may change, the step must not even reach the instruments; this tells a skipped
    // record apart from calls that changed nothing.
    if (c.changes.empty()) {
      EXPECT_EQ(run.sim.instruments().TotalCalls(), 0) << c.name << ": not a single platform call";
    }
  }
}

// Shows that only the first 100 jobs are cleared, and that a refused deletion leaves the record
// unmarked and still the default.
TEST(PrinterRemoval, TheFirstHundredJobsAreClearedAndAFailedDeletionKeepsTheRecord) {
  RemovalRun run(kNt);
  // Stage already adds two jobs to Office, so 148 more makes 150.
  for (int i = 0; i < 148; ++i) run.sim.printers.AddJob("Office", "job" + std::to_string(i));  // 150 in all
  // Deleting the printer is refused. Its per-user values and maker key still go, which shows these
  // steps do not wait for the deletion to succeed.
  run.sim.instruments().Fail(Operation::kDeletePrinter, kErrAccessDenied);
  run.database.printers = {Record("Office", 1), Record("Lobby", 0, 0, 1)};
  run.Go();

  // The printer stays, so the jobs that were not cleared show; its class key
  // and the family's USB nodes stay with it.
  std::vector<std::string> expected = NtUserValuesGone("Office") + MakerKeyGone("Office");
  // Jobs get ids 1 to 150 in the order they were added. The first 100 go, so 101 to 150 remain, as
  // the next checks confirm.
  for (int id = 1; id <= 100; ++id) expected.push_back("-   job " + std::to_string(id) + " ");
  ExpectChanges(run.changes, expected, "150 jobs");
  EXPECT_EQ(run.sim.printers.Jobs("Office").size(), 50u);
  EXPECT_EQ(run.sim.printers.Jobs("Office").front().jobId, 101u);
  for (uint32_t id = 1; id <= 100; ++id) {
    const std::string subject = "Office job " + std::to_string(id) + " command ";
    // Each cleared job gets two SetJob calls, command 3 and then command 5, so 100 jobs make the
    // 200 counted below.
    EXPECT_TRUE(run.sim.instruments().Logged(Operation::kSetJob, subject + "3")) << id << " cancelled";
    EXPECT_TRUE(run.sim.instruments().Logged(Operation::kSetJob, subject + "5")) << id << " deleted";
  }
  EXPECT_EQ(run.sim.instruments().CountLogged(Operation::kSetJob), 200u);
  EXPECT_EQ(run.record("Office").isRemoved, 0);
  // Because nothing was deleted, no default moved and no message is shown.
  EXPECT_EQ(run.record("Office").isDefault, 1) << "not deleted: no new default";
  EXPECT_TRUE(run.page.shown.empty());
  EXPECT_EQ(run.notes(), (std::vector<std::string>{kVelaDevicesLeft}));
}

// A printer that cannot be opened is marked removed, but only its per-user traces change; it does
// not count as a deleted default.
TEST(PrinterRemoval, APrinterThatCannotBeOpenedCountsAsGoneButNotAsADeletedDefault) {
  RemovalRun run(kNt);
  // Every open fails, so the printer, its jobs and its class key stay, and only the steps that
  // need no open handle run.
  run.sim.instruments().Fail(Operation::kOpenPrinter, kErrAccessDenied);
  run.database.printers = {Record("Plotter", 1), Record("Lobby", 0, 0, 1)};
  run.Go();
  ExpectChanges(run.changes, NtUserValuesGone("Plotter") + MakerKeyGone("Plotter"), "open failed");
  EXPECT_EQ(run.record("Plotter").isRemoved, 1);
  EXPECT_TRUE(run.page.shown.empty()) << "no default was deleted";
}

// A refused connection deletion leaves the record unmarked and changes nothing at all, not even
// per-user values.
TEST(PrinterRemoval, AConnectionThatCannotBeDeletedStaysAndGetsNoLocalSteps) {
  RemovalRun run(kNt);
  run.sim.instruments().Fail(Operation::kDeletePrinterConnection, kErrAccessDenied);
  run.database.printers = {Record("\\\\PRINTSRV\\Floor2", 1, 0, 0, "\\\\PRINTSRV"), Record("Lobby", 0, 0, 1)};
  run.Go();
  ExpectChanges(run.changes, {}, "connection");
  EXPECT_EQ(run.record("\\\\PRINTSRV\\Floor2").isRemoved, 0);
  EXPECT_TRUE(run.page.shown.empty());
  // A connection never gets registry value or key deletions, whether or not its deletion succeeds.
  EXPECT_EQ(run.sim.instruments().CallCount(Operation::kRegDeleteValue) +
                run.sim.instruments().CallCount(Operation::kRegDeleteKey),
            0)
      << "no per-user step for a connection";
}

// The USB nodes go only when the script gives a nonempty hardware id in [Strings] with a nonzero
// vendor and a product; every other script, or none, leaves them.
TEST(PrinterRemoval, TheScriptDecidesWhetherAUsbDeviceIsTouched) {
  struct Case {
    const char* name;
    const char* script;  // null: no script at all
    bool devicesGo;
  } cases[] = {
      {"all three", kDefaultScriptText, true},
      {"no hardware id", "[Strings]\r\nUSB_PID=66\r\nUSB_VID=2655\r\n", false},
      {"empty hardware id", "[Strings]\r\nHARDWARE_ID_1=\r\nUSB_PID=66\r\nUSB_VID=2655\r\n", false},
      {"vendor 0", "[Strings]\r\nHARDWARE_ID_1=USBPRINT\\VelaVela_7K5C21\r\nUSB_PID=66\r\nUSB_VID=0\r\n", false},
      {"no product", "[Strings]\r\nHARDWARE_ID_1=USBPRINT\\VelaVela_7K5C21\r\nUSB_VID=2655\r\n", false},
      {"another section", "[Other]\r\nHARDWARE_ID_1=USBPRINT\\VelaVela_7K5C21\r\nUSB_PID=66\r\nUSB_VID=2655\r\n",
       false},
      {"no script", nullptr, false},
  };
  for (const Case& c : cases) {
    RemovalRun run(kNt);
    // The script is replaced or removed after staging, so the dump before the run already shows
    // it.
    if (c.script) {
      run.sim.files.WriteWholeFile(kScript, c.script);
    } else {
      run.sim.files.DeleteFile(kScript);
    }
    // Lobby is another maker's, so Office is the only printer of the maker. The devices decision
    // then rests only on the script.
    run.database.printers = {Record("Office"), Record("Lobby", 0, 0, 1)};
    run.Go();
    std::vector<std::string> expected = PrinterGone("Office") + NtUserValuesGone("Office") + MakerKeyGone("Office") +
                                        std::vector<std::string>{"- registry HKCR\\{VELA-OFFICE}", "-   job "};
    // Only the full script adds the two device lines; every other case must show no device change.
    if (c.devicesGo) expected = expected + kVelaDevicesGone;
    ExpectChanges(run.changes, expected, c.name);
  }
}

// The UniqueID names the class key that goes; anything that names no key of
// ours leaves every class key where it is.
TEST(PrinterRemoval, OnlyTheClassKeyTheUniqueIdNamesGoes) {
  struct Case {
    const char* name;
    const Family& family;
    std::string uniqueId;  // written where the family reads it
    std::vector<std::string> classChanges;
  } cases[] = {
      {"NT: 31 characters", kNt, std::string(31, 'K'), {"- registry HKCR\\" + std::string(31, 'K')}},
      {"NT: 32 characters leave no room for the NUL", kNt, std::string(32, 'K'), {}},
      {"9x: 31 characters", k9x, std::string(31, 'K'), {"- registry HKCR\\" + std::string(31, 'K')}},
      {"9x: 32 characters", k9x, std::string(32, 'K'), {}},
      // An empty name would open the root itself, and deleting its first
      // subkey again and again would empty HKEY_CLASSES_ROOT.
      {"NT: empty", kNt, "", {}},
      {"9x: empty", k9x, "", {}},
      {"NT: separators only", kNt, "\\", {}},
  };
  for (const Case& c : cases) {
    RemovalRun run(c.family);
    // 9x reads the UniqueID from the printer's registry key, and the other families read it from
    // printer data.
    if (c.family.family == PF_WIN9X) {
      run.sim.registry.SetString(std::string(kPrinters9x) + "\\Office\\PrinterDriverData", "UniqueID", c.uniqueId);
    } else {
      SetText(run.sim, "Office", "UniqueID", c.uniqueId);
    }
    // Both keys exist, so the case shows which one, if any, goes: a 32-character UniqueID must
    // take neither, not even the 31-character one.
    run.sim.registry.SetString("HKCR\\" + std::string(31, 'K') + "\\CLSID", "", "x");
    run.sim.registry.SetString("HKCR\\" + std::string(32, 'K') + "\\CLSID", "", "x");
    // Plotter is the default and kept, so no default changes and only Office goes.
    run.database.printers = {Record("Office"), Record("Plotter", 1, 1)};
    run.Go();
    std::vector<std::string> expected = PrinterGone("Office") + MakerKeyGone("Office") + std::vector<std::string>{"-   job "};
    // The per-user values are part of the expected set only on NT.
    if (c.family.family == PF_WINNT) expected = expected + NtUserValuesGone("Office");
    ExpectChanges(run.changes, expected + c.classChanges, c.name);
  }
}

// Class keys that other software shares, beside the family's own: the
// registration trees, Windows' own classes, a file extension and the file
// type it names, every file's class, a key whose name has a slash, and the
// keys that printers which stay name by their UniqueID.
void StageSharedClassKeys(SimMachine& sim) {
  sim.registry.SetString("HKCR\\CLSID\\{00000000-0000-0000-0000-00000000000A}\\InprocServer32", "", "other.dll");
  sim.registry.SetString("HKCR\\exefile\\shell\\open\\command", "", "\"%1\" %*");
  sim.registry.SetString("HKCR\\.txt", "", "txtfile");
  // The extension names its file type in upper case and the type's key is spelled in mixed case,
  // so the step must match names without regard to case.
  sim.registry.SetString("HKCR\\.vdoc", "", "VELA.DOCUMENT");
  sim.registry.SetString("HKCR\\Vela.Document\\shell\\open\\command", "", "velaview.exe %1");
  sim.registry.SetString("HKCR\\*\\shellex\\ContextMenuHandlers\\Other", "", "{00000000-0000-0000-0000-00000000000B}");
  sim.registry.SetString("HKCR\\Vela/Office\\CLSID", "", "{00000000-0000-0000-0000-00000000000C}");
  sim.registry.SetString("HKCR\\{LOBBY-CLASS}\\CLSID", "", "{00000000-0000-0000-0000-00000000000D}");
  // Lobby stays and names a class key, so a deleted printer naming that same key must leave it.
  SetText(sim, "Lobby", "UniqueID", "{LOBBY-CLASS}");
}

// The deleted printer's class key goes only when it is the printer's alone;
// otherwise it stays, and the report says why. Office goes, Archive (of the
// family) is kept, Lobby is another maker's.
TEST(PrinterRemoval, AClassKeyGoesOnlyWhenNoOtherSoftwareOrStayingPrinterSharesIt) {
  constexpr char kShared[] = "a class key other software shares";
  constexpr char kStays[] = "a printer that stays uses it";
  constexpr char kUnchecked[] = "could not be checked";
  // gone and reason are null when no class key goes or no note is expected. arrange, when set,
  // adds faults or 9x data after staging.
  struct Case {
    const char* name;
    const Family& family;
    std::string uniqueId;
    const char* gone;    // the class key that goes, or null
    const char* reason;  // why it is left, or null when there is no note
    std::function<void(RemovalRun&)> arrange;
  } cases[] = {
      {"the printer's own key", kNt, "{VELA-OFFICE}", "{VELA-OFFICE}", nullptr, nullptr},
      {"the registration tree", kNt, "CLSID", nullptr, kShared, nullptr},
      {"the registration tree, in another case", kNt, "clsid", nullptr, kShared, nullptr},
      {"a class of Windows", kNt, "exefile", nullptr, kShared, nullptr},
      {"a file extension", kNt, ".txt", nullptr, kShared, nullptr},
      {"a file type an extension names, in another case", kNt, "Vela.Document", nullptr, kShared, nullptr},
      {"every file's class", kNt, "*", nullptr, kShared, nullptr},
      {"a path below another key", kNt, "{VELA-OFFICE}\\CLSID", nullptr, kShared, nullptr},
      {"a name with a slash", kNt, "Vela/Office", nullptr, kShared, nullptr},
      {"the UniqueID of a kept printer of the family", kNt, "{vela-archive}", nullptr, kStays, nullptr},
      {"the UniqueID of another maker's printer", kNt, "{LOBBY-CLASS}", nullptr, kStays, nullptr},
      {"a key that is not there: nothing to leave", kNt, "{NO-SUCH-CLASS}", nullptr, nullptr, nullptr},
      {"the extension keys cannot be listed", kNt, "{VELA-OFFICE}", nullptr, kUnchecked,
       [](RemovalRun& run) { run.sim.instruments().Fail(Operation::kRegEnumKey, kErrAccessDenied); }},
      // The second printer opened is Archive, read for its UniqueID.
      {"a printer that stays cannot be read", kNt, "{VELA-OFFICE}", nullptr, kUnchecked,
       [](RemovalRun& run) { run.sim.instruments().Fail(Operation::kOpenPrinter, kErrAccessDenied, 2); }},
      {"the deletion is refused: the printer keeps its key", kNt, "{VELA-OFFICE}", nullptr, nullptr,
       [](RemovalRun& run) { run.sim.instruments().Fail(Operation::kDeletePrinter, kErrAccessDenied); }},
      {"9x: the printer's own key", k9x, "{VELA-OFFICE-9X}", "{VELA-OFFICE-9X}", nullptr, nullptr},
      {"9x: the registration tree", k9x, "CLSID", nullptr, kShared, nullptr},
      {"9x: the UniqueID of a kept printer", k9x, "{VELA-ARCHIVE}", nullptr, kStays,
       [](RemovalRun& run) {
         // Archive's 9x key gets a UniqueID, because Stage writes 9x UniqueIDs only for Office.
         run.sim.registry.SetString(std::string(kPrinters9x) + "\\Archive\\PrinterDriverData", "UniqueID",
                                    "{VELA-ARCHIVE}");
       }},
  };
  for (const Case& c : cases) {
    RemovalRun run(c.family);
    StageSharedClassKeys(run.sim);
    if (c.family.family == PF_WIN9X) {
      run.sim.registry.SetString(std::string(kPrinters9x) + "\\Office\\PrinterDriverData", "UniqueID", c.uniqueId);
    } else {
      SetText(run.sim, "Office", "UniqueID", c.uniqueId);
    }
    // Arranged after staging and the UniqueID, so faults start counting with the step.
    if (c.arrange) c.arrange(run);
    run.database.printers = {Record("Office"), Record("Archive", 0, 1), Record("Lobby", 0, 0, 1)};
    run.Go();

    // A refused deletion leaves the printer, so its lines only appear as removed when the record
    // says it went.
    const bool deleted = run.record("Office").isRemoved == 1;
    std::vector<std::string> expected = MakerKeyGone("Office") + std::vector<std::string>{"-   job "};
    if (deleted) expected = expected + PrinterGone("Office");
    if (c.family.family == PF_WINNT) expected = expected + NtUserValuesGone("Office");
    if (c.gone) expected.push_back(std::string("- registry HKCR\\") + c.gone);
    ExpectChanges(run.changes, expected, c.name);
    std::vector<std::string> notes;
    // The note quotes the UniqueID as read, so "{vela-archive}" appears in lower case while it
    // still matches Archive's upper-case key.
    if (c.reason) notes.push_back("printers | HKCR\\" + c.uniqueId + " (UniqueID of Office) | " + c.reason);
    // Archive stays in every case, so the note about the USB nodes always comes last.
    notes.push_back(kVelaDevicesLeft);
    EXPECT_EQ(run.notes(), notes) << c.name;
  }
}

// The machine's file types are read once, however many deleted printers
// name a key that passes the rules before.
TEST(PrinterRemoval, TheExtensionKeysAreReadOncePerRun) {
  RemovalRun run(kNt);
  StageSharedClassKeys(run.sim);
  run.database.printers = {Record("Office"), Record("Plotter"), Record("Lobby", 0, 0, 1)};
  run.Go();
  EXPECT_FALSE(run.sim.registry.KeyExists("HKCR\\{VELA-OFFICE}"));
  EXPECT_FALSE(run.sim.registry.KeyExists("HKCR\\{VELA-PLOTTER}"));
  // On NT only the walk over the extension keys reads registry values: one
  // read for each of ".txt" and ".vdoc".
  EXPECT_EQ(run.sim.instruments().CallCount(Operation::kRegQueryValue), 2);
}

// A class key deeper than the program goes loses what it can reach; the
// repetition ends and nothing beside the key is touched.
TEST(PrinterRemoval, AClassSubkeyThatCannotBeDeletedEndsTheRepetition) {
  struct Case {
    const char* name;
    int depth;           // levels below the class key's first subkey
    bool deleteKeyFails;  // every key deletion refused
    bool classKeyGoes;
  } cases[] = {
      {"deep subkeys are emptied first", 10, false, true},
      {"deeper than the program goes", 40, false, false},
      {"a registry that refuses every deletion", 2, true, false},
  };
  for (const Case& c : cases) {
    RemovalRun run(kNt);
    std::string deep = "HKCR\\{VELA-OFFICE}\\Deep";
    // With depth 10 the bottom key sits 11 levels below the class key, and at 40 it is out of
    // reach.
    for (int i = 0; i < c.depth; ++i) deep += "\\L" + std::to_string(i);
    run.sim.registry.SetString(deep, "", "bottom");
    // This name starts with Office's key name. A prefix check alone would not tell the two apart,
    // which is why the loop below tests for it separately.
    run.sim.registry.SetString("HKCR\\{VELA-OFFICE}x\\CLSID", "", "a look-alike");
    // Every key deletion is refused, so nothing can go and the loop has to stop on failures alone.
    if (c.deleteKeyFails) run.sim.instruments().Fail(Operation::kRegDeleteKey, kErrAccessDenied, 1, 0);
    run.database.printers = {Record("Office"), Record("Plotter", 1, 1)};
    run.Go();
    EXPECT_EQ(run.sim.registry.KeyExists("HKCR\\{VELA-OFFICE}"), !c.classKeyGoes) << c.name;
    EXPECT_TRUE(run.sim.registry.KeyExists("HKCR\\{VELA-OFFICE}x\\CLSID")) << c.name;
    if (!c.deleteKeyFails) {
      // Even when the deep branch cannot be emptied, the subkeys the step can reach are deleted.
      EXPECT_EQ(run.sim.registry.KeyExists("HKCR\\{VELA-OFFICE}\\CLSID"), false) << c.name << ": the reachable go";
    }
    // Any HKCR change must lie under Office's class key and not under the look-alike, which shares
    // its prefix.
    for (const std::string& change : run.changes) {
      if (change.rfind("- registry HKCR", 0) == 0) {
        EXPECT_EQ(change.rfind("- registry HKCR\\{VELA-OFFICE}", 0), 0u) << c.name << ": " << change;
        EXPECT_NE(change.rfind("- registry HKCR\\{VELA-OFFICE}x", 0), 0u) << c.name << ": " << change;
      }
    }
    // Enumerations stay below 200, which shows the repetition stopped instead of retrying without
    // end.
    EXPECT_LT(run.sim.instruments().CallCount(Operation::kRegEnumKey), 200) << c.name << ": the repetition ended";
  }
}

// The family's USB nodes go once a run, after every printer has been dealt
// with, and only when no printer of the family stays. Another maker's USB
// printer is on the same hub throughout.
TEST(PrinterRemoval, UsbNodesGoOnlyWhenNoPrinterOfTheFamilyStays) {
  // 265 characters, too long for a record, so the printer appears as left out with a note.
  const std::string longName = std::string(259, 'V') + " Fleet";
  const std::string printerLeft = "printers | " + longName + " | name too long to handle whole";
  // The full set of traces for a deleted local printer, including its class key.
  auto localGone = [](const std::string& name, const std::string& classKey) {
    return PrinterGone(name) + NtUserValuesGone(name) + MakerKeyGone(name) +
           std::vector<std::string>{"- registry HKCR\\" + classKey};
  };
  const std::vector<std::string> officeGone = localGone("Office", "{VELA-OFFICE}") + std::vector<std::string>{"-   job "};
  const std::vector<std::string> plotterGone = localGone("Plotter", "{VELA-PLOTTER}");
  struct Case {
    const char* name;
    std::list<InstalledPrinterInfo> records;
    std::function<void(RemovalRun&)> arrange;
    std::vector<std::string> changes;
    std::vector<std::string> notes;
  } cases[] = {
      {"every printer of the family goes, another maker's stays",
       {Record("Office"), Record("Plotter"), Record("Lobby", 0, 0, 1)},
       nullptr,
       officeGone + plotterGone + kVelaDevicesGone,
       {}},
      {"a kept printer of the family", {Record("Office"), Record("Archive", 0, 1), Record("Lobby", 0, 0, 1)}, nullptr,
       officeGone, {kVelaDevicesLeft}},
      {"a later printer's deletion is refused",
       {Record("Office"), Record("Plotter"), Record("Lobby", 0, 0, 1)},
       [](RemovalRun& run) { run.sim.instruments().Fail(Operation::kDeletePrinter, kErrAccessDenied, 2); },
       officeGone + NtUserValuesGone("Plotter") + MakerKeyGone("Plotter"),
       {kVelaDevicesLeft}},
      {"a kept connection of the family",
       {Record("Office"), Record("\\\\PRINTSRV\\Floor2", 0, 1, 0, "\\\\PRINTSRV"), Record("Lobby", 0, 0, 1)},
       nullptr, officeGone, {kVelaDevicesLeft}},
      {"a printer of the family that has no record",
       {Record("Office"), Record("Lobby", 0, 0, 1)},
       [longName](RemovalRun& run) {
         AddPrinter(run.sim, longName, "Vela 7K");
         // The last field differs between this case and the next: here the left-out printer keeps
         // the nodes, while with false they go. The report lists the printer before the devices.
         run.database.printersLeftOut.push_back({longName, "Vela 7K", "", "name", true});
       },
       officeGone,
       {printerLeft, kVelaDevicesLeft}},
      {"another maker's printer that has no record",
       {Record("Office"), Record("Lobby", 0, 0, 1)},
       [longName](RemovalRun& run) {
         AddPrinter(run.sim, longName, "Other Laser");
         run.database.printersLeftOut.push_back({longName, "Other Laser", "", "name", false});
       },
       officeGone + kVelaDevicesGone,
       {printerLeft}},
      {"the script's hardware id is not there, its USB id is",
       {Record("Office"), Record("Archive", 0, 1)},
       [](RemovalRun& run) {
         // The hardware id matches no node, but the vendor and product do, so the note names the
         // USB node instead of the print node.
         run.sim.files.WriteWholeFile(kScript, "[Strings]\r\nHARDWARE_ID_1=USBPRINT\\NoSuchModel\r\nUSB_PID=66\r\nUSB_VID=2655\r\n");
       },
       officeGone,
       {"devices | USB\\VID_0A5F&PID_0042 | a printer that stays uses it"}},
      {"no node is the script's: nothing to leave",
       {Record("Office"), Record("Archive", 0, 1)},
       [](RemovalRun& run) {
         // Neither id matches a node, so there is nothing to leave and no note.
         run.sim.files.WriteWholeFile(kScript, "[Strings]\r\nHARDWARE_ID_1=USBPRINT\\NoSuchModel\r\nUSB_PID=1\r\nUSB_VID=1\r\n");
       },
       officeGone,
       {}},
      {"only a connection goes: no local printer, no USB node touched",
       {Record("\\\\PRINTSRV\\Floor2", 0, 0, 0, "\\\\PRINTSRV"), Record("Lobby", 0, 0, 1)},
       nullptr,
       {"- connection \\\\PRINTSRV\\Floor2 "},
       {}},
  };
  // Records are set before arrange runs, so arrange can add left-out printers to the database on
  // top of them.
  for (const Case& c : cases) {
    RemovalRun run(kNt);
    run.database.printers = c.records;
    if (c.arrange) c.arrange(run);
    run.Go();
    ExpectChanges(run.changes, c.changes, c.name);
    EXPECT_EQ(run.notes(), c.notes) << c.name;
  }
}

// From the inventory to the removal: every printer the inventory offers goes,
// and a printer whose texts do not fit a record stays, with no other printer
// going in its place; the report learns why. Beside the family: another
// maker's printer named by the cut of the long name (or the reverse).
TEST(PrinterRemoval, APrinterTooLongForARecordStaysAndNoLookAlikeGoesInItsPlace) {
  // 259 characters, the cut a record could hold; the case names add a suffix to reach past it.
  const std::string cut(259, 'P');
  const std::string note = " | name too long to handle whole";
  const std::string devicesLeft = kVelaDevicesLeft;
  // Writes the printer data value that makes the inventory offer a printer. Lobby is left unmarked
  // and stays.
  auto mark = [](SimMachine& sim, const std::string& name) { SetText(sim, name, "VantorDriver7K", "7K"); };
  // The per-user traces that a printer of that name leaves.
  auto traces = [](SimMachine& sim, const std::string& name) {
    for (const char* key : {"HKCU\\Printers\\DevModes2", "HKCU\\Printers\\Settings",
                            "HKCU\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Devices",
                            "HKCU\\Software\\Microsoft\\Windows NT\\CurrentVersion\\PrinterPorts"}) {
      sim.registry.SetString(key, name, "winspool,LPT1:");
    }
    sim.registry.SetString("HKCU\\SOFTWARE\\VANTORIS\\" + name, "Tray", "1");
  };
  struct Case {
    const char* name;
    std::function<void(SimMachine&)> arrange;
    std::vector<std::string> alsoGone;
    std::vector<std::string> notes;
  } cases[] = {
      {"the family's long name, another maker's printer named by its cut",
       [&](SimMachine& sim) {
         // A printer of the maker with a name too long for a record, and another maker's printer
         // named by its cut. Only the note must result, and the USB nodes stay.
         AddPrinter(sim, cut + " Fleet", "Vela 7K");
         mark(sim, cut + " Fleet");
         SetText(sim, cut + " Fleet", "UniqueID", "{VELA-FLEET}");
         sim.registry.SetString("HKCR\\{VELA-FLEET}\\CLSID", "", "{00000000-0000-0000-0000-000000000005}");
         AddPrinter(sim, cut, "Other Laser");
         traces(sim, cut + " Fleet");
         traces(sim, cut);
       },
       {},
       {"printers | " + cut + " Fleet" + note, devicesLeft}},
      {"another maker's long name, the family's printer named by its cut",
       [&](SimMachine& sim) {
         // Another maker's printer with the long name, and the maker's printer named by the cut.
         // The cut printer goes with its traces and the nodes, while the long one is only noted.
         AddPrinter(sim, cut + " Mono", "Other Laser");
         AddPrinter(sim, cut, "Vela 7K");
         mark(sim, cut);
         traces(sim, cut + " Mono");
         traces(sim, cut);
       },
       PrinterGone(cut) + NtUserValuesGone(cut) + MakerKeyGone(cut) + kVelaDevicesGone,
       {"printers | " + cut + " Mono" + note}},
      {"a driver name past the record",
       [&](SimMachine& sim) {
         // The driver name is 260 characters, past the record, so the printer stays with a note
         // about its driver name.
         AddPrinter(sim, "Tall Driver", "Vela " + std::string(255, 'D'));
         mark(sim, "Tall Driver");
       },
       {},
       {"printers | Tall Driver (its driver name)" + note, devicesLeft}},
      {"an alias too large for its buffer",
       [&](SimMachine& sim) {
         AddPrinter(sim, "Big Alias", "Disgara Alias");
         // A 300-character alias, too large for its buffer, leaves this printer out with a note
         // about its alias.
         SetText(sim, "Big Alias", "DisgPrinter", std::string(300, 'A'));
       },
       {},
       {"printers | Big Alias (its alias)" + note, devicesLeft}},
  };
  for (const Case& c : cases) {
    RemovalRun run(kNt);
    // The four standard entries of the maker are marked, so the inventory offers them and they all
    // go.
    for (const char* name : {"Office", "Archive", "Plotter", "\\\\PRINTSRV\\Floor2"}) mark(run.sim, name);
    // Lobby, which stays, is the default: no default printer goes.
    run.sim.profile.WriteProfileString("windows", "device", "Lobby,winspool,LPT1:");
    c.arrange(run.sim);
    {
      CStringLoader strings(run.sim.machine());
      CPlatformInfo platform(run.sim.machine().system);
      CCmdLineOptions options;
      options.ParseCommandLine("prunex.exe");
      InventoryContext context{run.sim.machine(), WindowHandle{}, strings, platform, options};
      BuildListOfInstalledPrinters(context, run.database.printers, run.database.printersLeftOut);
    }
    // Clears the instruments' log of the inventory's calls before the step runs.
    run.sim.instruments().ClearLog();
    run.Go();
    std::vector<std::string> expected =
        PrinterGone("Office") + PrinterGone("Archive") + PrinterGone("Plotter") + NtUserValuesGone("Office") +
        NtUserValuesGone("Archive") + NtUserValuesGone("Plotter") + MakerKeyGone("Office") +
        MakerKeyGone("Archive") + MakerKeyGone("Plotter") +
        std::vector<std::string>{"- connection \\\\PRINTSRV\\Floor2 ", "-   job ", "- registry HKCR\\{VELA-OFFICE}",
                                 "- registry HKCR\\{VELA-ARCHIVE}", "- registry HKCR\\{VELA-PLOTTER}"};
    ExpectChanges(run.changes, expected + c.alsoGone, c.name);
    EXPECT_EQ(run.notes(), c.notes) << c.name;
    EXPECT_TRUE(run.page.shown.empty()) << c.name;
  }
}

// Shows that a queued 9x entry too long to hold is left out, while the printer's shorter entries
// are still queued.
TEST(PrinterRemoval, QueuedEntriesOnThe9xLineAreLeftOutWhenTheyWouldBeCut) {
  RemovalRun run(k9x);
  const std::string longName(190, 'P');
  AddPrinter(run.sim, longName, "Vela 7K");
  // Plotter is kept and the default, so only Office and the long printer go.
  run.database.printers = {Record("Office"), Record(longName.c_str()), Record("Plotter", 1, 1)};
  run.Go();
  ExpectChanges(run.changes,
                PrinterGone("Office") + PrinterGone(longName) + MakerKeyGone("Office") +
                    std::vector<std::string>{"- registry HKCR\\{VELA-OFFICE-9X}", "-   job "},
                "long name");
  // Quoting (9 bytes), 47 of the printers key, a backslash, 190 of the name
  // and 18 of "\PrinterDriverData" make 265, more than 259; the printer's
  // own key still fits.
  EXPECT_EQ(run.queued(), (std::vector<std::string>{Queued9x("Office\\PrinterDriverData"), Queued9x("Office"),
                                                    Queued9x(longName)}));
}

// Makes Lobby the default on each family, with and without a failed GetPrinter. The cases compare
// the result, the win.ini line and the broadcast.
TEST(MakeDefaultPrinter, WritesAndAnnouncesPerFamily) {
  // A family the step does not recognise. It writes win.ini with the print processor in the middle
  // field and broadcasts nothing.
  constexpr Family kUnclassified{"unclassified", PF_UNCLASSIFIED, 3, 1, 0};
  struct Case {
    const Family& family;
    bool getPrinterFails;
    bool result;
    std::vector<std::string> changes;
  } cases[] = {
      {kNt, false, true,
       kLobbyMadeDefault + WinIniDevice("Lobby,winspool,LPT1:") +
           std::vector<std::string>{"+ broadcast message 0x1A wParam 0x0 no section time-out 1000 ms flags 0x0"}},
      {kNt, true, true,
       WinIniDevice("Lobby,winspool,") +
           std::vector<std::string>{"+ broadcast message 0x1A wParam 0x0 no section time-out 1000 ms flags 0x0"}},
      {k9x, false, true,
       kLobbyMadeDefault + std::vector<std::string>{
                               "+ broadcast message 0x1A wParam 0x0 section \"windows\" time-out 1000 ms flags 0x0"}},
      {k9x, true, false,
       {"+ broadcast message 0x1A wParam 0x0 section \"windows\" time-out 1000 ms flags 0x0"}},
      {kWin32s, false, true,
       kLobbyMadeDefault + WinIniDevice("Lobby,OTHERLSR,LPT1:") +
           std::vector<std::string>{"+ broadcast message 0x1A wParam 0x0 no section without time-out"}},
      {kUnclassified, false, true, kLobbyMadeDefault + WinIniDevice("Lobby,WinPrint,LPT1:")},
  };
  for (const Case& c : cases) {
    RemovalRun run(c.family);
    // Fails GetPrinter from its first call on, with the same arguments used for "every deletion"
    // above.
    if (c.getPrinterFails) run.sim.instruments().Fail(Operation::kGetPrinter, kErrAccessDenied, 1, 0);
    bool result = false;
    // Runs MakeDefaultPrinter alone through the same context, so the dump and handle checks apply
    // to it as well.
    run.Go([&](PrinterRemovalContext& context) { result = MakeDefaultPrinter(context, "Lobby"); });
    const std::string what = std::string(c.family.name) + (c.getPrinterFails ? " unread" : "");
    EXPECT_EQ(result, c.result) << what;
    ExpectChanges(run.changes, c.changes, what);
  }
}

// A missing printer changes nothing on any family, broadcast included, and the call returns false.
TEST(MakeDefaultPrinter, APrinterThatCannotBeOpenedChangesNothing) {
  for (const Family* family : {&kNt, &k9x, &kWin32s}) {
    RemovalRun run(*family);
    bool result = true;
    run.Go([&](PrinterRemovalContext& context) { result = MakeDefaultPrinter(context, "No Such Printer"); });
    EXPECT_FALSE(result) << family->name;
    ExpectChanges(run.changes, {}, family->name);
  }
}

// Whatever platform call fails, the step ends, closes what it opened, never
// touches a printer or key that stays, and removes nothing it was not asked
// to. Each allowed line is one the full run changes.
TEST(PrinterRemoval, FaultLoop) {
  for (const Family* family : {&kNt, &k9x, &kWin32s}) {
    SCOPED_TRACE(family->name);
    // Shared pointers let the work and check lambdas share the same database and page across every
    // faulted run.
    auto database = std::make_shared<CProfileDatabase>();
    auto page = std::make_shared<RecordingPage>();
    // The probe is the page's and ran before the step: faults are not its.
    auto probeMachine = std::make_shared<SimMachine>();
    probeMachine->system.SetVersion(family->platformId, family->major, family->minor);
    auto platform = std::make_shared<CPlatformInfo>(probeMachine->machine().system);
    testing::FaultLoop loop;
    loop.arrange = [family](SimMachine& sim) { Stage(sim, *family); };
    // Each run starts from an empty database with the standard records and no messages, so no
    // earlier run's marks carry over.
    loop.work = [database, page, probeMachine, platform](Machine& machine) {
      *database = CProfileDatabase();
      database->printers = StandardRecords();
      page->shown.clear();
      PrinterRemovalContext context{machine, *page, *platform, *database, FixedText(kScript)};
      RemoveSelectedPrinters(context);
      return 0;
    };
    const std::string winIni = kWinIni;
    // Archive, of the family, is kept: the USB nodes never go.
    loop.allowedChanges = PrinterGone("Office") + PrinterGone("Plotter") + MakerKeyGone("Office") +
                          MakerKeyGone("Plotter") + kLobbyMadeDefault +
                          std::vector<std::string>{"- connection \\\\PRINTSRV\\Floor2 ", "-   job ",
                                                   "- file " + winIni + " ", "+ file " + winIni + " ",
                                                   "+ broadcast message 0x1A "};
    if (family->family == PF_WIN9X) {
      loop.allowedChanges.push_back("- registry HKCR\\{VELA-OFFICE-9X}");
    } else {
      loop.allowedChanges.push_back("- registry HKCR\\{VELA-OFFICE}");
      loop.allowedChanges.push_back("- registry HKCR\\{VELA-PLOTTER}");
    }
    if (family->family == PF_WINNT) {
      loop.allowedChanges = loop.allowedChanges + NtUserValuesGone("Office") + NtUserValuesGone("Plotter");
    }
    loop.check = [database, page](const testing::FaultRun& run) {
      // The staying printers: the allowed attribute change would hide Lobby
      // going as a removed line.
      EXPECT_TRUE(run.sim->printers.HasPrinter("Lobby"));
      EXPECT_TRUE(run.sim->printers.HasPrinter("Archive"));
      for (const InstalledPrinterInfo& r : database->printers) {
        // A record is marked only when its printer is gone (or could not be
        // opened, which leaves it there).
        if (r.isRemoved && !run.FailedOn(Operation::kOpenPrinter, r.printerName.str())) {
          EXPECT_FALSE(run.sim->printers.HasPrinter(r.printerName.str())) << r.printerName.str();
        }
        // An unmarked record of the maker that is not kept must still have its printer, or
        // something was deleted without being marked.
        if (!r.isRemoved && !r.keepInstalled && !r.isForeign) {
          EXPECT_TRUE(run.sim->printers.HasPrinter(r.printerName.str())) << r.printerName.str() << " gone unmarked";
        }
      }
      // The new default is named only when one was deleted; a message at most.
      EXPECT_LE(page->shown.size(), 1u);
      // Without any fault the run is the standard one, so Lobby must be named in the single
      // message.
      if (!run.Injected()) {
        ASSERT_EQ(page->shown.size(), 1u);
        EXPECT_EQ(page->shown[0].argument, "Lobby");
      }
    };
    // The loop stages, runs and checks once without faults and once for each call that can fail.
    testing::RunOnSimulatedMachine(loop);
  }
}

}  // namespace
}  // namespace prunex
