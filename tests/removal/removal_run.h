// What the removal sequence tests share: simulated machines of each
// platform kind with the program's texts, the two windows the sequence works
// on, and a database as the loading sequence leaves it.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/cmd_line_options.h"
#include "foundation/platform_info.h"
#include "foundation/string_loader.h"
#include "printing/printer_inventory.h"
#include "removal/removal_run.h"
#include "removal/removal_sequence.h"
#include "script/script_discovery.h"
#include "script/script_parser.h"
#include "tests/support/fault_loop.h"
#include "tests/support/instrumented_sim.h"
#include "tests/support/test_data.h"
#include "tests/support/resource_templates.h"
#include "tools/machine_description/sim_description.h"

namespace prunex::removal_tests {

using namespace platform;

struct Kind {
  const char* name;
  uint32_t platformId, major, minor;
  PlatformFamily family;
};
inline constexpr Kind kWin7{"7", kVerPlatformWin32Nt, 6, 1, PF_WINNT};
inline constexpr Kind kNt4{"NT4", kVerPlatformWin32Nt, 4, 0, PF_WINNT};
inline constexpr Kind kWin95{"95", kVerPlatformWin32Windows, 4, 0, PF_WIN9X};
inline constexpr Kind kWin98{"98", kVerPlatformWin32Windows, 4, 10, PF_WIN9X};
inline constexpr Kind kWin32s{"Win32s", kVerPlatformWin32s, 3, 11, PF_WIN32S};

inline void SetKind(sim::SimMachine& sim, const Kind& kind) {
  sim.system.SetVersion(kind.platformId, kind.major, kind.minor);
}

// A machine of the kind with the program's texts and the two windows: the
// main window (whose class the single-instance check knows) and the page.
struct SequenceRun {
  explicit SequenceRun(const Kind& kind) : database(kind.family, kind.major) {
    SetKind(sim, kind);
    testing::LoadStringTable(sim.process);
    parent = sim.ui.CreateTopLevel("VTRUninstallWindowClass__", "Prunex", ModuleHandle{0x400000});
    page = sim.ui.CreateTopLevel("#32770", "", ModuleHandle{0x400000});
    database.isWin9x = kind.family == PF_WIN9X ? 1 : 0;
  }
  // Built after the version is set, as the page builds it.
  RemovalSequence& Sequence() {
    if (!sequence) {
      sequence = std::make_unique<RemovalSequence>(sim.machine(), database);
      sequence->Attach(page, parent);
    }
    return *sequence;
  }
  // The page's messages in the order posted ("16", "1129").
  std::vector<std::string> PostedToParent() const {
    std::vector<std::string> out;
    std::istringstream lines(sim.Dump());
    char text[64];
    std::snprintf(text, sizeof text, "posted to 0x%llX message ", static_cast<unsigned long long>(parent.value));
    const std::string prefix = text;
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind(prefix, 0) != 0) continue;
      const size_t end = line.find(' ', prefix.size());
      out.push_back(line.substr(prefix.size(), end - prefix.size()));
    }
    return out;
  }

  testing::InstrumentedSim sim;
  CProfileDatabase database;
  WindowHandle parent, page;
  std::unique_ptr<RemovalSequence> sequence;
};

using testing::ReadTestFile;

// The family machine of tests/data/machines/family_removal.json: the
// scripts in the driver folder, three printers of the family (the PS one
// stays) and another vendor's printer, driver, monitor, processor,
// service, keys, files, INI lines and Run value.
inline constexpr char kFamilyMachine[] = "machines/family_removal.json";
inline constexpr char kToolFolder[] = "C:\\Program Files\\VANTORIS\\Tools";
inline constexpr char kToolPath[] = "C:\\Program Files\\VANTORIS\\Tools\\DISGAR32.EXE";
inline constexpr char kKeptPrinter[] = "Corvane PS Front Desk";

inline void LoadFamilyMachine(sim::SimMachine& sim) {
  if (auto error = machine::LoadDescriptionText(ReadTestFile(kFamilyMachine), sim)) {
    FAIL() << error->Text();
  }
  testing::LoadStringTable(sim.process);
  sim::SimProgram tool;
  tool.activeQueries = 2;
  sim.process.DeclareProgram(kToolPath, tool);
}

// The loading sequence's work on `machine` (not instrumented: the removal
// is what is tested): scripts found and parsed, the complete plan, the
// printers listed, the family's PS printer kept.
inline void PrepareDatabase(Machine& machine, CProfileDatabase& database) {
  CPlatformInfo platform(machine.system);
  database.SetPlatform(platform.GetPlatformFamily(), platform.Version().majorVersion);
  database.isWin9x = platform.IsWin9x() ? 1 : 0;
  EntryList scripts;
  FindUninstallScripts(machine, scripts);
  for (size_t i = 0; i < scripts.size(); ++i) {
    LoadUninstallScript(database, scripts[i].c_str(), machine.files, machine.profile);
  }
  database.PrepareCompletePlan(false);
  CStringLoader strings(machine);
  CCmdLineOptions options;
  options.ParseCommandLine("");
  InventoryContext context{machine, WindowHandle{}, strings, platform, options};
  BuildListOfInstalledPrinters(context, database.printers, database.printersLeftOut);
  for (InstalledPrinterInfo& p : database.printers) {
    p.keepInstalled = p.printerName.view() == kKeptPrinter ? 1 : 0;
  }
}

}  // namespace prunex::removal_tests
