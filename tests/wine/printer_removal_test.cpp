// Printer removal on the real machine: printers, printer data, a class key
// and per-user traces staged in the prefix through the real adapter, the
// step run through the instruments, and the spooler and WIN.INI read back.
#include "platform/win32/win32_api.h"  // first: Windows headers without the A/W name macros

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "foundation/string_loader.h"
#include "platform/instrumented/instrumented_machine.h"
#include "printing/printer_removal.h"
#include "resources/string_ids.h"
#include "tests/platform/world.h"
#include "tests/support/registry_probe.h"

namespace prunex::wine_tests {
namespace {

using namespace platform;
using prunex::testing::KeyExists;
using prunex::testing::RemoveTree;
using prunex::testing::SetString;
using prunex::testing::ValueExists;

// Keeps what the step showed, with the text the user would have read.
class RecordingPage : public IRemovalPage {
 public:
  // The string loader reads the message texts from the machine the page is given.
  explicit RecordingPage(Machine& machine) : strings_(machine) {}
  WindowHandle Window() override { return WindowHandle{}; }
  void RepaintAndAdvance() override {}
  // The loaded text is used as a printf format with the argument, or with an empty string when the
  // argument is null; every message is answered OK, so the step carries on as if the user had
  // confirmed.
  int ShowMessage(uint32_t textId, uint32_t flags, const char* argument) override {
    char text[1024] = {};
    std::snprintf(text, sizeof text, strings_.GetString(textId), argument ? argument : "");
    shown.push_back({textId, flags, text});
    return kIdOk;
  }
  struct Shown {
    uint32_t textId;
    uint32_t flags;
    std::string text;
  };
  std::vector<Shown> shown;

 private:
  CStringLoader strings_;
};

// The printer is opened for reading and closed again; any failure to open it counts as absent.
bool PrinterExists(Machine& machine, const std::string& name) {
  PrinterHandle printer;
  if (machine.printers.OpenPrinter(name, kPrinterRead, &printer) != kErrSuccess) return false;
  machine.printers.ClosePrinter(printer);
  return true;
}

// Builds the database record that the step works from; a foreign printer is marked isVelaprint 0
// and any other printer 1.
InstalledPrinterInfo Record(const std::string& name, int isDefault, int isForeign) {
  InstalledPrinterInfo r;
  r.printerName.Assign(name);
  r.isDefault = isDefault;
  r.isForeign = isForeign;
  r.isVelaprint = isForeign ? 0 : 1;
  return r;
}

TEST(PrinterRemovalOnWine, SelectedPrintersGoAndTheLastRemainingBecomesTheDefault) {
  auto world = conformance::MakeWorld();
  Machine& real = world->machine();
  // The process id makes every staged name unique to this run, so it cannot collide with what
  // another run left behind.
  const std::string tag = std::to_string(::GetCurrentProcessId());
  const std::string office = "Prunex Office " + tag;
  const std::string alias = "Prunex Office Alias " + tag;
  const std::string lobby = "Prunex Lobby " + tag;
  const std::string plotter = "Prunex Plotter " + tag;
  const std::string classKey = "PrunexRmClass" + tag;
  // A class key whose name starts with the real one: only the exact key may go.
  const std::string lookAlike = classKey + "x";
  const std::string makerKey = "SOFTWARE\\VANTORIS";
  const std::string settingsKey = "Printers\\Settings";
  // Remembered so that the cleanup deletes the maker key only if this test created it.
  const bool makerKeyExisted = KeyExists(real, kHkeyCurrentUser, makerKey);
  char savedDevice[260] = {};
  // The WIN.INI default device is saved here and written back at the end.
  real.profile.GetProfileString("windows", "device", "", savedDevice, sizeof savedDevice);

  // Two drivers and four printers: the family's printer with its class
  // key, an alias the aliasing utility made of it, another maker's printer,
  // and the family's default printer.
  world->AddDriver("Prunex Vela 7K " + tag);
  world->AddDriver("Prunex Other Laser " + tag);
  world->AddPrinter(office, "Prunex Vela 7K " + tag);
  world->SetPrinterData(office, "VantorDriver7K", "7K");
  // UniqueID names the class key that should be removed along with the printer.
  world->SetPrinterData(office, "UniqueID", classKey);
  world->AddPrinter(alias, "Prunex Vela 7K " + tag);
  // DisgPrinter points the alias at the office printer it was made from.
  world->SetPrinterData(alias, "DisgPrinter", office);
  world->AddPrinter(lobby, "Prunex Other Laser " + tag);
  world->AddPrinter(plotter, "Prunex Vela 7K " + tag);
  world->SetPrinterData(plotter, "VantorDriver7K", "9K");
  for (const std::string& name : {office, alias, lobby, plotter}) {
    ASSERT_TRUE(PrinterExists(real, name)) << name << " staged";
  }
  // The plotter becomes the default through the WIN.INI line "name,winspool,FILE:", which the step
  // has to replace after removing it.
  ASSERT_EQ(real.profile.WriteProfileString("windows", "device", (plotter + ",winspool,FILE:").c_str()), kErrSuccess);

  SetString(real, kHkeyClassesRoot, classKey + "\\shell\\open\\command", "", "vela.exe %1");
  SetString(real, kHkeyClassesRoot, classKey + "\\CLSID", "", "{00000000-0000-0000-0000-000000000001}");
  SetString(real, kHkeyClassesRoot, lookAlike + "\\CLSID", "", "{00000000-0000-0000-0000-000000000002}");
  for (const std::string& name : {office, alias, lobby, plotter}) {
    // Per-user traces are staged for all four printers, the one that stays included, so that only
    // the removed printers lose theirs.
    SetString(real, kHkeyCurrentUser, makerKey + "\\" + name, "Tray", "1");
    SetString(real, kHkeyCurrentUser, settingsKey, name, "1");
  }
  const std::string scriptFolder = "C:\\prunex-removal-" + tag;
  const std::string script = scriptFolder + "\\Qunz__7K.unv";
  real.files.CreateDirectory(scriptFolder);
  // The script's hardware ID is staged to name a model that no device here reports.
  ASSERT_EQ(real.files.WriteWholeFile(script, "[Strings]\r\nHARDWARE_ID_1=USBPRINT\\PrunexNoSuchModel\r\n"),
            kErrSuccess);

  {
    // The wrapper lives only in this scope; the read-back below uses the unwrapped machine.
    instrumented::InstrumentedMachine wrapped(real);
    Machine& machine = wrapped.machine();
    CPlatformInfo platform(real.system);
    ASSERT_EQ(platform.GetPlatformFamily(), PF_WINNT);
    CProfileDatabase database;
    // The plotter is the default and the lobby printer is the only foreign one, so once the other
    // three are removed the lobby printer is left as the only printer and must become the default.
    database.printers = {Record(office, 0, 0), Record(lobby, 0, 1), Record(plotter, 1, 0), Record(alias, 0, 0)};
    RecordingPage page(real);
    PrinterRemovalContext context{machine, page, platform, database, FixedText(script)};
    RemoveSelectedPrinters(context);

    // Every handle the step opened through the instruments was closed again.
    EXPECT_TRUE(wrapped.instruments().OpenHandles().empty());
    for (const InstalledPrinterInfo& r : database.printers) {
      EXPECT_EQ(r.isRemoved, r.printerName.view() == lobby ? 0 : 1) << r.printerName.str();
      EXPECT_EQ(r.isDefault, r.printerName.view() == lobby ? 1 : 0) << r.printerName.str();
    }
    // Exactly one message is expected: the notice of the new default printer, with an OK button,
    // naming the lobby printer inside the string table's wording.
    ASSERT_EQ(page.shown.size(), 1u);
    EXPECT_EQ(page.shown[0].textId, static_cast<uint32_t>(IDS_NEW_DEFAULT_PRINTER));
    EXPECT_EQ(page.shown[0].flags, kMbOk);
    EXPECT_NE(page.shown[0].text.find(lobby), std::string::npos) << page.shown[0].text;
    EXPECT_GT(page.shown[0].text.size(), lobby.size()) << "the string table's text around the name";
  }

  for (const std::string& name : {office, alias, plotter}) {
    EXPECT_FALSE(PrinterExists(real, name)) << name;
    EXPECT_FALSE(KeyExists(real, kHkeyCurrentUser, makerKey + "\\" + name)) << name;
    EXPECT_FALSE(ValueExists(real, kHkeyCurrentUser, settingsKey, name)) << name;
  }
  EXPECT_TRUE(PrinterExists(real, lobby));
  EXPECT_TRUE(KeyExists(real, kHkeyCurrentUser, makerKey + "\\" + lobby));
  EXPECT_TRUE(ValueExists(real, kHkeyCurrentUser, settingsKey, lobby));
  // The class key goes together with its subtree, while the look-alike key stays.
  EXPECT_FALSE(KeyExists(real, kHkeyClassesRoot, classKey)) << "the class key with its subtree";
  EXPECT_TRUE(KeyExists(real, kHkeyClassesRoot, lookAlike + "\\CLSID"));

  // The WIN.INI device line now names the lobby printer with the same ",winspool,FILE:" tail the
  // plotter had.
  char device[260] = {};
  real.profile.GetProfileString("windows", "device", "", device, sizeof device);
  EXPECT_EQ(std::string(device), lobby + ",winspool,FILE:");
  char spoolerDefault[260] = {};
  DWORD size = sizeof spoolerDefault;
  // GetDefaultPrinterA takes the buffer size in characters and updates it; it checks the spooler
  // directly, not through the adapter.
  ASSERT_TRUE(::GetDefaultPrinterA(spoolerDefault, &size));
  EXPECT_EQ(std::string(spoolerDefault), lobby) << "the spooler's own answer";

  // Whatever the test staged goes again; the world removes the printers and
  // drivers left.
  RemoveTree(real, kHkeyClassesRoot, classKey);
  // The look-alike key that the step left in place is removed here.
  RemoveTree(real, kHkeyClassesRoot, lookAlike);
  for (const std::string& name : {office, alias, lobby, plotter}) {
    RemoveTree(real, kHkeyCurrentUser, makerKey + "\\" + name);
    KeyHandle key;
    if (real.registry.OpenKey(kHkeyCurrentUser, settingsKey, kKeyAllAccess, &key) == kErrSuccess) {
      real.registry.DeleteValue(key, name);
      real.registry.CloseKey(key);
    }
  }
  // The maker key is removed only when the test created it, so a key that existed before stays.
  if (!makerKeyExisted) real.registry.DeleteKey(kHkeyCurrentUser, makerKey);
  real.files.DeleteFile(script);
  real.files.RemoveDirectory(scriptFolder);
  // An empty saved device is written back as nullptr rather than as an empty string.
  real.profile.WriteProfileString("windows", "device", savedDevice[0] ? savedDevice : nullptr);
}

// What this Wine's spooler and device tree cannot show; the simulated
// machine covers each (tests/printing/printer_removal_test.cpp).
TEST(PrinterRemovalOnWine, ConnectionsJobsAndUsbNodesAreLeftToTheSimulatedMachine) {
  // The test reports itself as skipped and gives the reason, so the gap shows up in every run.
  GTEST_SKIP() << "Wine's printer connections and jobs are stubs (DeletePrinterConnectionA, EnumJobsA, SetJobA "
                  "report success and do nothing) and its configuration manager cannot walk a device's parent "
                  "or child, so connections, the 100-job queue and the USB nodes are checked on the simulated "
                  "machine only";
}

}  // namespace
}  // namespace prunex::wine_tests
