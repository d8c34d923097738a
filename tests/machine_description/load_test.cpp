// What a loaded description puts on the simulated machine is what the
// platform calls then report; what it leaves out is the standard machine.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "tools/machine_description/sim_description.h"

namespace prunex::machine {
namespace {

namespace p = platform;
using platform::sim::SimMachine;

// Reads the whole fixture in binary so line ends stay byte for byte; a file that cannot be opened
// reads as an empty string.
std::string ReadFixture(const std::string& name) {
  std::ifstream in(std::string(PRUNEX_TEST_DATA) + "/machines/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The expected bytes of the script the sample machine places in the driver folder.
std::string ReadFixtureScript() {
  std::ifstream in(std::string(PRUNEX_TEST_DATA) + "/script/worked_example.unv", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// ASSERT in a helper returns only from the helper, so the calling test carries on after a failed
// load, with the failure already recorded.
void Load(SimMachine& sim, const std::string& text) {
  auto error = LoadDescriptionText(text, sim);
  ASSERT_FALSE(error) << error->Text();
}

// EXPECT rather than ASSERT because ASSERT cannot be used in a function returning a value; on an
// error the text so far is still returned.
std::string Describe(SimMachine& sim) {
  std::string text;
  auto error = WriteDescription(DescribeSimMachine(sim), &text);
  EXPECT_FALSE(error) << error->Text();
  return text;
}

// An empty description must leave the standard machine unchanged, and the standard machine must
// describe as "{}".
TEST(Defaults, AnEmptyDescriptionIsTheStandardMachineAndDescribesAsEmpty) {
  SimMachine standard;
  SimMachine loaded;
  Load(loaded, "{}");
  EXPECT_EQ(loaded.Dump(), standard.Dump());
  EXPECT_EQ(Describe(standard), "{}\n");
  // Defaults written out change nothing and are left out again.
  SimMachine explicitDefaults;
  // Every value here matches a default, so loading them changes nothing and describing drops them
  // again.
  Load(explicitDefaults,
       R"({"system": {"version": "7", "computerName": "PRUNEX-SIM", "administrator": true, "environment": "windows x64"},
           "services": {"Spooler": "running"}, "shellFolders": {"fonts": "C:\\windows\\Fonts"}})");
  EXPECT_EQ(explicitDefaults.Dump(), standard.Dump());
  EXPECT_EQ(Describe(explicitDefaults), "{}\n");
}

// A printer given only its name must get port LPT1:, processor winprint, datatype RAW, priority 1
// and only the local attribute.
TEST(Defaults, APrinterTakesTheStandardSettings) {
  SimMachine sim;
  Load(sim, R"({"printers": [{"name": "P"}]})");
  const p::PrinterInfo2* info = sim.printers.Printer("P");
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->portName, "LPT1:");
  EXPECT_EQ(info->printProcessor, "winprint");
  EXPECT_EQ(info->datatype, "RAW");
  EXPECT_EQ(info->priority, 1u);
  EXPECT_EQ(info->attributes, static_cast<uint32_t>(p::kPrinterAttributeLocal));
  // Those standard settings are left out when described, leaving only the name.
  EXPECT_EQ(Describe(sim), "{\n  \"printers\": [\n    {\"name\": \"P\"}\n  ]\n}\n");
}

// Each case writes a description and states the exact text describing must give back. Long root
// names shorten and a dword object becomes a number. A driver given as name and version 3 becomes
// its bare name. Shell folder 7 is named startup while 200 stays a number. Leading backslashes
// leave a server name, a folder implied by its file is dropped, and a bare INI name moves into the
// Windows folder.
TEST(Canonical, DescribingGivesTheCanonicalFormOfWhatWasWritten) {
  struct Case {
    const char* name;
    const char* written;
    const char* canonical;
  };
  const Case cases[] = {
      {"long root names and a dword as an object",
       R"({"registry": {"HKEY_LOCAL_MACHINE\\SOFTWARE\\V": {"N": {"dword": 5}}}})",
       "{\n  \"registry\": {\n    \"HKLM\\\\Software\\\\V\": {\"N\": 5}\n  }\n}\n"},
      {"a driver object with only its name",
       R"({"drivers": {"windows nt x86": [{"name": "D", "version": 3}]}})",
       "{\n  \"drivers\": {\n    \"Windows NT x86\": [\"D\"]\n  }\n}\n"},
      {"a kind's own numbers are no overrides", R"({"system": {"version": "98", "major": 4, "minor": 10}})",
       "{\n  \"system\": {\"version\": \"98\"}\n}\n"},
      {"a shell folder by number", R"({"shellFolders": {"7": "C:\\S", "200": "C:\\T"}})",
       "{\n  \"shellFolders\": {\"startup\": \"C:\\\\S\", \"200\": \"C:\\\\T\"}\n}\n"},
      {"a server written with its backslashes", R"({"printers": [{"name": "S", "server": "\\\\HOST"}]})",
       "{\n  \"printers\": [\n    {\"name\": \"S\", \"server\": \"HOST\"}\n  ]\n}\n"},
      {"a folder implied by its file, a lower-case drive",
       R"({"files": {"c:\\New": {"folder": true}, "c:\\New\\a.txt": "x"}})",
       "{\n  \"files\": {\"C:\\\\New\\\\a.txt\": \"x\"}\n}\n"},
      {"a bare INI name lands in the Windows folder", R"({"ini": {"WIN.INI": {"Corvane": {"Settings": "1"}}}})",
       "{\n  \"ini\": {\n    \"C:\\\\windows\\\\WIN.INI\": {\n      \"Corvane\": {\"Settings\": \"1\"}\n    }\n  }\n}\n"},
  };
  // A fresh machine per case, so nothing loaded by one case shows in the next.
  for (const Case& c : cases) {
    SimMachine sim;
    Load(sim, c.written);
    EXPECT_EQ(Describe(sim), c.canonical) << c.name;
  }
}

// The sample machine as the program's platform calls see it.
class SampleMachine : public ::testing::Test {
 protected:
  // Every test of this fixture starts from the same sample machine read from test data.
  void SetUp() override { Load(sim, ReadFixture("two_drivers_four_printers.json")); }
  SimMachine sim;
  p::Machine& machine() { return sim.machine(); }
};

TEST_F(SampleMachine, PrintersAndTheirDataAreListed) {
  std::vector<p::PrinterInfo2> printers;
  uint32_t needed = 0;
  // The first call, with a zero buffer, only learns the size into needed; its result is not
  // checked. The second call must then succeed with that size.
  machine().printers.EnumPrinters(p::kPrinterEnumLocal | p::kPrinterEnumConnections, 2, 0, &printers, &needed);
  ASSERT_EQ(machine().printers.EnumPrinters(p::kPrinterEnumLocal | p::kPrinterEnumConnections, 2, needed, &printers, &needed),
            p::kErrSuccess);
  std::vector<std::string> names;
  for (const auto& info : printers) names.push_back(info.printerName + " / " + info.driverName);
  // The expected list is in alphabetical order of printer name, paired with each printer's driver.
  EXPECT_EQ(names, (std::vector<std::string>{"Corvane PCL6 Copy / VANTORIS Corvane PCL6",
                                             "Corvane PCL6 Office / VANTORIS Corvane PCL6",
                                             "Corvane PS Front Desk / VANTORIS Corvane PS",
                                             "Osterby Mono / Osterby Mono 400"}));

  struct DataCase {
    const char* printer;
    const char* value;
    p::WinError error;
    uint32_t type;
    std::string bytes;
  };
  // String data carries its terminator, so a 21-character text is 22 bytes; a DWORD is four bytes.
  // A value the printer lacks gives kErrFileNotFound.
  const DataCase data[] = {
      {"Corvane PCL6 Office", "VantorDriver7K", p::kErrSuccess, p::kRegSz, std::string("VANTORIS Corvane PCL6\0", 22)},
      {"Corvane PCL6 Office", "uniqueid", p::kErrSuccess, p::kRegDword, std::string("\xE9\x03\0\0", 4)},
      {"Corvane PCL6 Copy", "DisgPrinter", p::kErrSuccess, p::kRegSz, std::string("Corvane PCL6 Office\0", 20)},
      {"Corvane PCL6 Copy", "VantorDriver7K", p::kErrFileNotFound, 0, ""},
      {"Osterby Mono", "VantorDriver7K", p::kErrFileNotFound, 0, ""},
  };
  for (const DataCase& c : data) {
    p::PrinterHandle h;
    ASSERT_EQ(machine().printers.OpenPrinter(c.printer, p::kPrinterRead, &h), p::kErrSuccess) << c.printer;
    uint32_t type = 0;
    std::string bytes;
    // 4096 is the buffer offered, and needed is reused from the enumeration above as the size
    // out-parameter.
    EXPECT_EQ(machine().printers.GetPrinterData(h, c.value, 4096, &type, &bytes, &needed), c.error) << c.printer << " " << c.value;
    if (c.error == p::kErrSuccess) {
      EXPECT_EQ(type, c.type) << c.value;
      EXPECT_EQ(bytes, c.bytes) << c.value;
    }
    // Each handle is closed before the next case opens the next printer.
    machine().printers.ClosePrinter(h);
  }
}

// The default printer must carry the default attribute, and WIN.INI's device line must read name,
// winspool and port, joined by commas.
TEST_F(SampleMachine, TheDefaultPrinterIsFlaggedAndNamedInWinIni) {
  const p::PrinterInfo2* info = sim.printers.Printer("Corvane PS Front Desk");
  ASSERT_NE(info, nullptr);
  EXPECT_TRUE(info->attributes & p::kPrinterAttributeDefault);
  EXPECT_FALSE(sim.printers.Printer("Osterby Mono")->attributes & p::kPrinterAttributeDefault);
  char device[256] = {};
  machine().profile.GetProfileString("windows", "device", "", device, sizeof device);
  EXPECT_STREQ(device, "Corvane PS Front Desk,winspool,USB002");
  char settings[16] = {};
  machine().profile.GetProfileString("Corvane", "Settings", "", settings, sizeof settings);
  // The sample's own WIN.INI entry must sit beside the device line rather than replace it.
  EXPECT_STREQ(settings, "1") << "the INI entry joins the line the default printer wrote";
  // The sample gives the default printer exactly one job.
  EXPECT_EQ(sim.printers.Jobs("Corvane PS Front Desk").size(), 1u);
}

// A driver must exist only in the environments the sample names it for; the same driver name can
// be present in one and absent in another.
TEST_F(SampleMachine, DriversAreThereInEachEnvironmentNamed) {
  struct Case {
    const char* environment;
    const char* driver;
    bool there;
  };
  const Case cases[] = {
      {"Windows x64", "VANTORIS Corvane PCL6", true},   {"Windows x64", "Osterby Mono 400", true},
      {"Windows NT x86", "VANTORIS Corvane PS", true},  {"Windows NT x86", "Osterby Mono 400", false},
      {"Windows 4.0", "VANTORIS Corvane PCL6", false},
  };
  for (const Case& c : cases) EXPECT_EQ(sim.printers.HasDriver(c.environment, c.driver), c.there) << c.environment << " " << c.driver;
  EXPECT_TRUE(sim.monitors.HasMonitor("Windows x64", "Corvane Port Monitor"));
  // Adding the sample's monitor keeps the standard ones.
  EXPECT_TRUE(sim.monitors.HasMonitor("Windows x64", "Local Port")) << "the standard monitors stay";
}

// The script and driver DLL are looked up through the spooler's driver directory, as the program
// would, not through a fixed path.
TEST_F(SampleMachine, ScriptsRegistryAndDevicesAreWhereTheProgramLooks) {
  std::string driverFolder;
  ASSERT_EQ(machine().spooler.GetPrinterDriverDirectory(nullptr, &driverFolder), p::kErrSuccess);
  std::string script;
  ASSERT_EQ(machine().files.ReadWholeFile(driverFolder + "\\Qunz__7K.unv", p::kFileShareRead, &script), p::kErrSuccess);
  EXPECT_EQ(script, ReadFixtureScript());
  uint32_t attributes = 0;
  ASSERT_EQ(machine().files.GetFileAttributes(driverFolder + "\\3\\VTR7KPCL.DLL", &attributes), p::kErrSuccess);
  // The DLL's attributes must be exactly archive, no more bits.
  EXPECT_EQ(attributes, static_cast<uint32_t>(p::kFileAttributeArchive));

  p::KeyHandle key;
  // A DWORD of 2 reads back as four little-endian bytes.
  ASSERT_EQ(machine().registry.OpenKey(p::kHkeyCurrentUser, "Software\\VANTORIS\\Corvane", p::kKeyRead, &key), p::kErrSuccess);
  p::RegistryValue value;
  ASSERT_EQ(machine().registry.QueryValue(key, "Layout", &value), p::kErrSuccess);
  EXPECT_EQ(value.type, p::kRegDword);
  EXPECT_EQ(value.data, std::string("\x02\0\0\0", 4));
  machine().registry.CloseKey(key);

  // The printer's node hangs below its USB node, which hangs below the hub.
  p::DeviceSetHandle set;
  // Walks every device whose hardware ids begin with the given USB printer prefix; rfind at
  // position 0 tests only for that prefix.
  ASSERT_EQ(machine().devices.GetAllClassDevices(&set), p::kErrSuccess);
  std::vector<std::string> chain;
  p::DeviceInfo device;
  for (uint32_t i = 0; machine().devices.EnumDeviceInfo(set, i, &device) == p::kErrSuccess; ++i) {
    std::string ids;
    machine().devices.GetDeviceHardwareIds(set, device, 4096, &ids);
    if (ids.rfind("USBPRINT\\VANTORISCorvane", 0) != 0) continue;
    // Climbs through GetParent until it fails, recording each parent's ids; with the expected
    // result the walk stops after the root hub.
    for (p::DeviceNode node = device.node, parent = 0; machine().devices.GetParent(node, &parent) == p::kCrSuccess; node = parent) {
      std::string parentIds;
      machine().devices.GetNodeHardwareIds(parent, 4096, &parentIds);
      // Building from c_str() keeps the ids only up to their first NUL, so a list of several ids
      // contributes only its first.
      chain.push_back(parentIds.c_str());
    }
  }
  machine().devices.DestroyDeviceInfoList(set);
  // Two parents: the USB node, then the hub above it.
  EXPECT_EQ(chain, (std::vector<std::string>{"USB\\VID_0234&PID_0123&REV_0100", "USB\\ROOT_HUB30"}));
}

// A version name sets platform id, major, minor and build together. An explicit minor overrides
// only the minor, so xp with minor 2 keeps build 2600. administrator false or deny-only both leave
// the enabled bit of the administrators group clear.
TEST(Load, SystemSettingsReachTheVersionCallsAndTheToken) {
  struct Case {
    const char* description;
    uint32_t platformId, major, minor, build;
    const char* servicePack;
    bool adminEnabled;
  };
  const Case cases[] = {
      {R"({"system": {"version": "98"}})", p::kVerPlatformWin32Windows, 4, 10, 1998, "", true},
      {R"({"system": {"version": "win32s"}})", p::kVerPlatformWin32s, 3, 10, 0, "", true},
      {R"({"system": {"version": "nt4", "servicePack": "Service Pack 6", "administrator": false}})", p::kVerPlatformWin32Nt, 4, 0, 1381, "Service Pack 6", false},
      {R"({"system": {"version": "xp", "minor": 2, "administrator": "deny-only"}})", p::kVerPlatformWin32Nt, 5, 2, 2600, "", false},
  };
  for (const Case& c : cases) {
    SimMachine sim;
    Load(sim, c.description);
    p::OsVersionInfo v;
    ASSERT_EQ(sim.machine().system.GetVersionEx(&v), p::kErrSuccess);
    EXPECT_EQ(v.platformId, c.platformId) << c.description;
    EXPECT_EQ(v.majorVersion, c.major) << c.description;
    EXPECT_EQ(v.minorVersion, c.minor) << c.description;
    EXPECT_EQ(v.buildNumber, c.build) << c.description;
    EXPECT_STREQ(v.servicePack, c.servicePack) << c.description;
    bool enabled = false;
    // Finds the administrators group and reads only its enabled bit.
    for (const auto& g : sim.system.Groups()) {
      if (g.sid == p::sim::SimSystemInfo::AdministratorsSid()) enabled = (g.attributes & p::kSeGroupEnabled) != 0;
    }
    EXPECT_EQ(enabled, c.adminEnabled) << c.description;
  }
}

// null removes what the standard machine has: a key with its subkeys, such as Run below
// CurrentVersion, and a folder, while their parents stay. The startup shell folder, number 7, then
// reports kErrFileNotFound.
TEST(Load, AbsentDefaultsAreTakenAway) {
  SimMachine sim;
  Load(sim, R"({"services": {"Spooler": null}, "registry": {"HKLM\\Software\\Microsoft\\Windows\\CurrentVersion": null},
               "files": {"C:\\windows\\INF": null}, "shellFolders": {"startup": null}})");
  EXPECT_FALSE(sim.services.Exists("Spooler"));
  EXPECT_FALSE(sim.registry.KeyExists("HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"));
  EXPECT_TRUE(sim.registry.KeyExists("HKLM\\Software\\Microsoft\\Windows"));
  EXPECT_FALSE(sim.files.Exists("C:\\windows\\INF"));
  EXPECT_TRUE(sim.files.Exists("C:\\windows"));
  std::string path;
  EXPECT_EQ(sim.machine().shell.GetSpecialFolderPath(7, &path), p::kErrFileNotFound);
}

// The INI entry must be added before the read-only attribute is applied, so the file ends with
// both its own text and k2. A file held open for reading cannot be deleted and gives a sharing
// violation.
TEST(Load, FilesKeepTheirAttributesHoldersAndBytes) {
  SimMachine sim;
  Load(sim, R"({"files": {"C:\\a\\ro.ini": {"content": "[s]\r\nk=v\r\n", "attributes": "R"},
                          "C:\\a\\held.dll": {"bytes": "00 FF", "heldOpen": "read"}},
               "ini": {"C:\\a\\ro.ini": {"s": {"k2": "v2"}}}})");
  uint32_t attributes = 0;
  ASSERT_EQ(sim.machine().files.GetFileAttributes("C:\\a\\ro.ini", &attributes), p::kErrSuccess);
  EXPECT_EQ(attributes, static_cast<uint32_t>(p::kFileAttributeReadOnly));
  EXPECT_EQ(sim.files.Contents("C:\\a\\ro.ini"), "[s]\r\nk=v\r\nk2=v2\r\n") << "INI entries go in before the file turns read-only";
  EXPECT_EQ(sim.files.Contents("C:\\a\\held.dll"), std::string("\0\xFF", 2));
  EXPECT_EQ(sim.machine().files.DeleteFile("C:\\a\\held.dll"), p::kErrSharingViolation);
}

// Each case asks for a file where a folder stands or below a file, from the files section or the
// ini section. The error names the section and path but, unlike a parse error, no line or column.
TEST(Load, FilesThatCannotBeMadeAreErrors) {
  struct Case {
    const char* description;
    const char* error;
  };
  const Case cases[] = {
      {R"({"files": {"C:\\windows\\system32": "text"}})", "files[\"C:\\windows\\system32\"]: a folder is there, not a file"},
      {R"({"files": {"C:\\a": "x", "C:\\a\\b": "y"}})", "files[\"C:\\a\\b\"]: C:\\a is a file, not a folder"},
      {R"({"files": {"C:\\a": "x"}, "ini": {"C:\\a\\b.ini": {"s": {"k": "v"}}}})", "ini[\"C:\\a\\b.ini\"]: C:\\a is a file, not a folder"},
  };
  for (const Case& c : cases) {
    SimMachine sim;
    auto error = LoadDescriptionText(c.description, sim);
    ASSERT_TRUE(error) << c.description;
    EXPECT_EQ(error->Text(), c.error);
  }
}

// A machine changed after loading describes the change, and the
// description loads into the same machine.
TEST(Describe, ChangesMadeByWorkShowAndReload) {
  // Each change starts from the sample machine. The description must then show or omit the given
  // text, and loading it into a new machine must reproduce the changed one exactly.
  struct Case {
    const char* name;
    void (*change)(SimMachine&);
    const char* text;  // a part of the description
    bool shown;        // whether the part is there or must be gone
  };
  const Case cases[] = {
      {"a standard key deleted",
       [](SimMachine& s) { s.machine().registry.DeleteKey(p::kHkeyLocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce"); },
       "\"HKLM\\\\Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\RunOnce\": null", true},
      {"a standard value changed", [](SimMachine& s) { s.registry.SetString("HKCU\\Software", "", "x"); },
       "\"HKCU\\\\Software\": {\"\": \"x\"}", true},
      {"a printer deleted with its data",
       [](SimMachine& s) {
         // The printer is opened with all access so it can be deleted, and its handle is closed
         // after the deletion.
         p::PrinterHandle h;
         s.machine().printers.OpenPrinter("Corvane PCL6 Copy", p::kPrinterAllAccess, &h);
         s.machine().printers.DeletePrinter(h);
         s.machine().printers.ClosePrinter(h);
       },
       "Corvane PCL6 Copy", false},
      {"an INI entry rewritten",
       [](SimMachine& s) { s.machine().profile.WriteProfileString("windows", "device", "Osterby Mono,winspool,LPT1:"); },
       "\"windows\": {\"device\": \"Osterby Mono,winspool,LPT1:\"}", true},
      {"a service stopped", [](SimMachine& s) { s.services.AddService("Spooler", p::kServiceStopped); }, "\"Spooler\": \"stopped\"", true},
      {"a file written in binary", [](SimMachine& s) { s.files.AddFile("C:\\x.bin", std::string("\x01\x00", 2)); },
       "\"C:\\\\x.bin\": {\"bytes\": \"01 00\"}", true},
      {"a monitor taken away", [](SimMachine& s) { s.monitors.RemoveMonitor("Windows x64", "Corvane Port Monitor"); },
       "\"monitors\"", false},
  };
  // The sample is reloaded for each case, so every change starts from the same state.
  for (const Case& c : cases) {
    SimMachine sim;
    Load(sim, ReadFixture("two_drivers_four_printers.json"));
    c.change(sim);
    const std::string described = Describe(sim);
    // shown true means the text must appear in the description, false means it must be absent.
    EXPECT_EQ(described.find(c.text) != std::string::npos, c.shown) << c.name << "\n" << described;
    SimMachine again;
    Load(again, described);
    EXPECT_EQ(again.Dump(), sim.Dump()) << c.name;
  }
}

}  // namespace
}  // namespace prunex::machine
