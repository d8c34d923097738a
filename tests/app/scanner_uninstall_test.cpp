// The main window's scanner logic on the simulated machine: the uninstall
// entry in either registry view, the component question, and starting the
// scanner's uninstaller with what goes wrong on the way.
#include "app/scanner_uninstall.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "text/text.h"
#include "platform/sim/sim_machine.h"
#include "resources/resource_ids.h"
#include "tests/support/resource_templates.h"

namespace prunex {
namespace {

using namespace platform;
using testing::AnsiString;

// The entry's key is the Uninstall key plus this product key; the component-choice test appends
// "X" to the entry to make a sibling entry that must not count as this one.
constexpr char kProduct[] = "CorvaneScan";
// The "HKLM\\" prefix is five characters, which is why the tests drop it with substr(5) whenever
// they pass kHkeyLocalMachine as the root themselves.
constexpr char kEntry[] = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\CorvaneScan";
// The same path appears quoted inside the uninstall strings; declaring a program at this path lets
// the simulated start succeed, and leaving it undeclared makes the start fail.
constexpr char kUninstaller[] = "C:\\Program Files\\Corvane\\uninst.exe";

// The registry with a second view: keys listed here exist only in the
// 32-bit view, which a 64-bit program sees only when it asks for it.
class TwoViewRegistry : public IRegistry {
 public:
  // Holds only a reference, so the wrapped registry must outlive this object; the fixture declares
  // sim before registry to keep that order.
  explicit TwoViewRegistry(IRegistry& inner) : inner_(inner) {}

  // Stores the FoldedKey form, the same form OpenKey looks up, so both sides go through one
  // conversion.
  void OnlyIn32BitView(const std::string& subKey) { only32_.insert(FoldedKey(subKey)); }
  // The access mask of every OpenKey in call order, refused ones included.
  const std::vector<uint32_t>& OpenAccesses() const { return accesses_; }

  // The access is recorded before the decision, so a refused open still shows in OpenAccesses.
  // Only opens under kHkeyLocalMachine are filtered: a listed key opened without kKeyWow64_32Key
  // reports not found, while the same key with the flag, or any unlisted key, goes to the wrapped
  // registry unchanged.
  WinError OpenKey(KeyHandle root, const std::string& subKey, uint32_t access, KeyHandle* key) override {
    accesses_.push_back(access);
    if (root == kHkeyLocalMachine && only32_.count(FoldedKey(subKey)) && !(access & kKeyWow64_32Key)) {
      return kErrFileNotFound;
    }
    return inner_.OpenKey(root, subKey, access, key);
  }
  // The remaining methods forward untouched, so only opening sees two views and a handle got
  // through the 32-bit view reads and writes the one simulated key.
  WinError CreateKey(KeyHandle root, const std::string& subKey, uint32_t access, KeyHandle* key) override {
    return inner_.CreateKey(root, subKey, access, key);
  }
  WinError CloseKey(KeyHandle key) override { return inner_.CloseKey(key); }
  WinError QueryValue(KeyHandle key, const std::string& name, RegistryValue* value) override {
    return inner_.QueryValue(key, name, value);
  }
  WinError SetValue(KeyHandle key, const std::string& name, const RegistryValue& value) override {
    return inner_.SetValue(key, name, value);
  }
  WinError DeleteValue(KeyHandle key, const std::string& name) override { return inner_.DeleteValue(key, name); }
  WinError DeleteKey(KeyHandle key, const std::string& subKey) override { return inner_.DeleteKey(key, subKey); }
  WinError EnumKey(KeyHandle key, uint32_t index, std::string* name) override {
    return inner_.EnumKey(key, index, name);
  }
  WinError EnumValue(KeyHandle key, uint32_t index, std::string* name) override {
    return inner_.EnumValue(key, index, name);
  }

 private:
  IRegistry& inner_;
  // Keys added through OnlyIn32BitView, in FoldedKey form.
  std::set<std::string> only32_;
  std::vector<uint32_t> accesses_;
};

// Notes the command lines started without a program named apart, and
// starts them on the machine it wraps.
class CommandLineProcess : public IProcess {
 public:
  // Holds only a reference; the fixture declares sim before process so the wrapped process
  // outlives it.
  explicit CommandLineProcess(IProcess& inner) : inner_(inner) {}

  const std::vector<std::string>& CommandLines() const { return commandLines_; }

  ModuleHandle GetModuleHandle() override { return inner_.GetModuleHandle(); }
  WinError GetModuleFileName(ModuleHandle module, uint32_t size, std::string* path) override {
    return inner_.GetModuleFileName(module, size, path);
  }
  const char* GetCommandLine() override { return inner_.GetCommandLine(); }
  WinError CreateProcess(const std::string& applicationName, const std::string& commandLine,
                         ProcessHandle* process) override {
    // Only calls with an empty application name are noted, and the note comes before forwarding,
    // so a start that then fails is still listed; the failure table reads startAttempted from this
    // list.
    if (applicationName.empty()) commandLines_.push_back(commandLine);
    return inner_.CreateProcess(applicationName, commandLine, process);
  }
  WinError GetExitCodeProcess(ProcessHandle process, uint32_t* exitCode) override {
    return inner_.GetExitCodeProcess(process, exitCode);
  }
  WinError CloseHandle(ProcessHandle process) override { return inner_.CloseHandle(process); }
  WinError ClaimInstanceName(const std::string& name) override { return inner_.ClaimInstanceName(name); }
  WinError WriteErrorStream(const std::string& text) override { return inner_.WriteErrorStream(text); }

 private:
  IProcess& inner_;
  std::vector<std::string> commandLines_;
};

// Public: the failure cases set the machine up from their table.
class ScannerTest : public ::testing::Test {
 public:
  // The string table is loaded into the simulated process and the loader pointed at its module, so
  // AnsiString in expectations and the code under test read the same texts. The product key is set
  // for every test; NoProductKey and the component-choice test clear it.
  ScannerTest() {
    testing::LoadStringTable(sim.process);
    strings.SetModule(sim.process.GetModuleHandle());
    database.scannerProductKey = kProduct;
  }

  // Writes the bytes exactly as given, so the data may carry its own NUL or none. ASSERT_EQ in a
  // void helper returns from the helper only: a failed open skips the write but the test goes on.
  void SetUninstallString(const std::string& data, uint32_t type = kRegSz) {
    sim.registry.AddKey(kEntry);
    KeyHandle key;
    // Goes to sim.registry directly rather than the wrapper, so set-up neither appears in
    // OpenAccesses nor is hidden from by OnlyIn32BitView.
    ASSERT_EQ(sim.registry.OpenKey(kHkeyLocalMachine, std::string(kEntry).substr(5), kKeySetValue, &key), kErrSuccess);
    ASSERT_EQ(sim.registry.SetValue(key, "UninstallString", RegistryValue{type, data}), kErrSuccess);
    sim.registry.CloseKey(key);
  }

  // A message box cut down to what the tests compare; the defaulted == compares all three fields.
  struct Box {
    std::string text, caption;
    uint32_t flags;
    bool operator==(const Box&) const = default;
  };
  std::vector<Box> Boxes() const {
    std::vector<Box> boxes;
    for (const sim::SimMessageBox& b : sim.ui.MessageBoxes()) boxes.push_back({b.text, b.caption, b.flags});
    return boxes;
  }
  // Both ids resolve through AnsiString, the same table the loader was given in the constructor.
  static Box Expected(uint32_t text, uint32_t caption, uint32_t flags) {
    return {AnsiString(text), AnsiString(caption), flags};
  }

  // Declared first so it is built before, and destroyed after, the wrappers and machine that refer
  // into it.
  sim::SimMachine sim;
  TwoViewRegistry registry{sim.registry};
  CommandLineProcess process{sim.process};
  // base copies the simulated machine's interfaces; machine takes every one of them but swaps in
  // the two wrappers, so keys are opened and processes started through the recorders while all
  // else goes straight to the simulator.
  Machine base = sim.machine();
  Machine machine{base.system,   process,       base.resources, base.text,    base.libraries, base.files,
                  registry,      base.services, base.shell,     base.spooler, base.printers,  base.drivers,
                  base.devices,  base.profile,  base.ui,        base.setup,   base.monitors,  base.dde,
                  base.menus,    base.graphics, base.listViews};
  // The loader and the code under test share machine, so texts come from the same process module.
  CStringLoader strings{machine};
  CProfileDatabase database;
};

TEST_F(ScannerTest, StartsTheUninstallStringAndWaitsForNothing) {
  sim.process.DeclareProgram(kUninstaller, sim::SimProgram{0, 0, 0, true, {}});
  // The stored bytes end with a NUL that the expected command line lacks, so the code must stop
  // the text at it.
  SetUninstallString("\"C:\\Program Files\\Corvane\\uninst.exe\" /remove" + std::string(1, '\0'));

  EXPECT_TRUE(RunScannerUninstall(machine, database, strings));

  EXPECT_EQ(process.CommandLines(), (std::vector<std::string>{"\"C:\\Program Files\\Corvane\\uninst.exe\" /remove"}));
  // A count of 1 after the call returned shows nothing waited; an OpenProcessHandleCount of 0
  // shows the handle was closed regardless.
  EXPECT_EQ(sim.process.RunningCount(kUninstaller), 1) << "still running: nothing waited for it";
  EXPECT_TRUE(Boxes().empty());
  EXPECT_TRUE(sim.system.DebugOutput().empty());
  EXPECT_EQ(sim.registry.OpenHandleCount(), 0);
  EXPECT_EQ(sim.process.OpenProcessHandleCount(), 0);
}

TEST_F(ScannerTest, AnEntryInThe32BitViewOnlyIsFoundThere) {
  sim.process.DeclareProgram(kUninstaller, sim::SimProgram{0, 0, 0, true, {}});
  SetUninstallString("\"C:\\Program Files\\Corvane\\uninst.exe\"" + std::string(1, '\0'));
  // The entry now exists in the simulated registry, but the wrapper refuses it to any open without
  // the 32-bit flag.
  registry.OnlyIn32BitView(std::string(kEntry).substr(5));

  EXPECT_EQ(InitialComponentChoice(machine, database), kRemoveBoth);
  EXPECT_TRUE(RunScannerUninstall(machine, database, strings));

  const uint32_t plain = kKeyQueryValue, view32 = kKeyQueryValue | kKeyWow64_32Key;
  // Each of the two calls tries the plain view, gets not found, then retries with kKeyWow64_32Key,
  // giving four opens, all query-only.
  EXPECT_EQ(registry.OpenAccesses(), (std::vector<uint32_t>{plain, view32, plain, view32}));
  EXPECT_EQ(sim.process.StartCount(kUninstaller), 1);
  EXPECT_EQ(sim.registry.OpenHandleCount(), 0);
}

// What the user and the debugger see when the uninstaller is not started.
struct FailureCase {
  // Becomes the test name's suffix, so it must be a valid identifier.
  const char* name;
  std::function<void(ScannerTest&)> setUp;
  // Whether CreateProcess was called with an empty application name, failing or not.
  bool startAttempted;
  bool startFailed;  // 214 and the debugger line, rather than 199
};

class ScannerFailureTest : public ScannerTest, public ::testing::WithParamInterface<FailureCase> {};

// Runs after the fixture constructor, so each case alters the standard state: product key set,
// string table loaded, no entry.
TEST_P(ScannerFailureTest, ReportsAndStartsNothing) {
  GetParam().setUp(*this);

  EXPECT_FALSE(RunScannerUninstall(machine, database, strings));

  EXPECT_EQ(!process.CommandLines().empty(), GetParam().startAttempted);
  // A failed start, or a value that cannot be a command line, gives one warning box over the error
  // caption plus one debugger line; a missing entry, value or product key gives the information
  // box and no debugger output.
  if (GetParam().startFailed) {
    EXPECT_EQ(Boxes(), (std::vector<Box>{Expected(IDS_SCANNER_UNINSTALL_FAILED, IDS_ERROR_CAPTION,
                                                  kMbIconWarning | kMbSetForeground)}));
    EXPECT_EQ(sim.system.DebugOutput(), (std::vector<std::string>{kScannerStartFailedLine}));
  } else {
    EXPECT_EQ(Boxes(), (std::vector<Box>{Expected(IDS_REMOVAL_DONE, IDS_CAPTION, kMbIconInformation)}));
    EXPECT_TRUE(sim.system.DebugOutput().empty());
  }
  EXPECT_EQ(sim.registry.OpenHandleCount(), 0);
  EXPECT_EQ(sim.process.OpenProcessHandleCount(), 0);
}

// The name callback turns each case's name field into the suffix after the instantiation's name.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScannerFailureTest,
    ::testing::Values(
        FailureCase{"NoEntry", [](ScannerTest&) {}, false, false},
        FailureCase{"NoValue",
                    [](ScannerTest& t) { t.sim.registry.SetString(kEntry, "DisplayName", "Corvane Scan"); }, false,
                    false},
        FailureCase{"ValueWithoutBytes", [](ScannerTest& t) { t.SetUninstallString(""); }, false, false},
        // Without a product key the entry would be the Uninstall key itself,
        // whose value belongs to no one.
        FailureCase{"NoProductKey",
                    [](ScannerTest& t) {
                      // The program and a value on the Uninstall key itself are both provided, so
                      // the cleared product key is the only thing stopping the start.
                      t.sim.process.DeclareProgram(kUninstaller, {});
                      t.sim.registry.SetString("HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
                                               "UninstallString", kUninstaller);
                      t.database.scannerProductKey.Clear();
                    },
                    false, false},
        FailureCase{"ProgramMissing",
                    [](ScannerTest& t) { t.SetUninstallString(std::string(kUninstaller) + '\0'); },
                    true, true},
        FailureCase{"EmptyText", [](ScannerTest& t) { t.SetUninstallString(std::string(1, '\0')); }, false, true},
        FailureCase{"NumberIsNoCommandLine",
                    [](ScannerTest& t) {
                      // The program is declared, so the value's kRegDword type alone keeps it from
                      // being taken as a command line.
                      t.sim.process.DeclareProgram(kUninstaller, {});
                      t.SetUninstallString(std::string("\x01\x00\x00\x00", 4), kRegDword);
                    },
                    false, true}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// Command lines accumulate across both starts, which is why the second check reads back().
TEST_F(ScannerTest, AValueWithoutItsNulEndsWhereItsBytesEnd) {
  sim.process.DeclareProgram(kUninstaller, sim::SimProgram{0, 0, 0, true, {}});
  // No NUL at the end, and nothing of the text's neighbours read with it.
  SetUninstallString("\"C:\\Program Files\\Corvane\\uninst.exe\" /s");
  // Without a NUL the command line is exactly the stored bytes.
  EXPECT_TRUE(RunScannerUninstall(machine, database, strings));
  EXPECT_EQ(process.CommandLines(), (std::vector<std::string>{"\"C:\\Program Files\\Corvane\\uninst.exe\" /s"}));

  // A NUL inside ends the command line there.
  SetUninstallString("\"C:\\Program Files\\Corvane\\uninst.exe\"" + std::string(1, '\0') + " /junk");
  // The second SetUninstallString overwrites the same value; the start still succeeds with the
  // text up to the NUL.
  EXPECT_TRUE(RunScannerUninstall(machine, database, strings));
  EXPECT_EQ(process.CommandLines().back(), "\"C:\\Program Files\\Corvane\\uninst.exe\"");
}

// The cases run in order on one machine and each adds to the registry, so the last case has both
// the sibling and the real entry.
TEST_F(ScannerTest, ComponentChoiceStartsWithBothOnlyWhenTheEntryIsThere) {
  struct {
    const char* name;
    std::function<void()> setUp;
    int32_t choice;
  } const cases[] = {
      {"no entry", [] {}, kRemovePrinterOnly},
      {"entry of another product", [&] { sim.registry.AddKey(std::string(kEntry) + "X"); }, kRemovePrinterOnly},
      {"entry", [&] { sim.registry.AddKey(kEntry); }, kRemoveBoth},
  };
  for (const auto& c : cases) {
    c.setUp();
    EXPECT_EQ(InitialComponentChoice(machine, database), c.choice) << c.name;
    // Checked after every case, so each probe of the entry closes the key it opened.
    EXPECT_EQ(sim.registry.OpenHandleCount(), 0) << c.name;
  }
  // The entry is still present here, so the product key alone decides the choice.
  database.scannerProductKey.Clear();
  EXPECT_EQ(InitialComponentChoice(machine, database), kRemovePrinterOnly) << "no product key";
}

TEST_F(ScannerTest, QuestionNamesTheProductBetweenTheTextsOfTheChoice) {
  const std::string both = AnsiString(IDS_DEVICES_REMOVED_INTRO) + "VANTORIS Corvane" +
                           AnsiString(IDS_REMOVES_BOTH_DRIVERS);
  const std::string printerOnly = AnsiString(IDS_DEVICES_REMOVED_DURING) + "VANTORIS Corvane" +
                                  AnsiString(IDS_REMOVES_PRINTER_DRIVER);
  // The product name sits between two texts that differ with the choice.
  EXPECT_EQ(ComposeComponentQuestion(machine, strings, kRemoveBoth), both);
  EXPECT_EQ(ComposeComponentQuestion(machine, strings, kRemovePrinterOnly), printerOnly);
  // The scanner-only choice gets the same wording as printer-only.
  EXPECT_EQ(ComposeComponentQuestion(machine, strings, kRemoveScannerOnly), printerOnly);
}

TEST_F(ScannerTest, ALongQuestionIsCutToWholeCharactersWithinItsBuffer) {
  // 237 single bytes, the product name's 16 and one more make 254; the
  // double-byte character after them would end at byte 256.
  const std::string doubleByte = "\xCB\xCE";  // one character of code page 936
  sim.process.SetString(IDS_DEVICES_REMOVED_INTRO, std::string(237, 'a'));
  sim.process.SetString(IDS_REMOVES_BOTH_DRIVERS, "b" + doubleByte + doubleByte);
  // Both double-byte characters are dropped whole rather than split, leaving 254 bytes.
  EXPECT_EQ(ComposeComponentQuestion(machine, strings, kRemoveBoth), std::string(237, 'a') + "VANTORIS Corvaneb");

  // One byte fewer and the character fits exactly.
  sim.process.SetString(IDS_DEVICES_REMOVED_INTRO, std::string(236, 'a'));
  // 236 + 16 + 1 + 2 = 255 bytes fit; the second character would end at byte 257 and is dropped
  // whole.
  EXPECT_EQ(ComposeComponentQuestion(machine, strings, kRemoveBoth),
            std::string(236, 'a') + "VANTORIS Corvaneb" + doubleByte);
}

}  // namespace
}  // namespace prunex
