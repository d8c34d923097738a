// Print processor removal over the three environments of the removal
// sequence, for each platform family. Every case compares the whole machine
// before and after: the planned processor goes where the spooler lists it,
// its printers move to "WinPrint" first, the family's keys go; a processor
// with a similar name, the other printers and the other keys stay.
#include <functional>
#include <string>
#include <vector>

#include "cleanup/print_processor_removal.h"
#include "text/text.h"
#include "foundation/left_items.h"
#include "tests/cleanup/component_run.h"

namespace prunex::component_tests {
namespace {

using platform::instrumented::CallRecord;
using platform::instrumented::Operation;
using platform::sim::SimMachine;

constexpr const char kEnvironmentsKey[] = "HKLM\\System\\CurrentControlSet\\control\\Print\\Environments\\";
const std::string kLongName = "Vela" + std::string(180, 'P');  // its key path passes 255

std::string ProcessorKey(const std::string& environment, const std::string& name) {
  return kEnvironmentsKey + environment + "\\Print Processors\\" + name;
}

void AddPrinter(SimMachine& sim, const std::string& name, const std::string& processor, const std::string& datatype) {
  PrinterInfo2 info;
  info.printerName = name;
  info.driverName = "Vela 7K";
  info.portName = "LPT1:";
  info.printProcessor = processor;
  info.datatype = datatype;
  sim.printers.AddPrinter(info);
}

std::string PrinterLine(const std::string& name, const std::string& processor, const std::string& datatype) {
  return "printer " + name + " driver=Vela 7K port=LPT1: processor=" + processor + " datatype=" + datatype +
         " attributes=" + std::to_string(kPrinterAttributeLocal);
}

void Stage(SimMachine& sim) {
  for (const char* env : {"Windows x64", "Windows NT x86", "Windows 4.0"}) {
    sim.monitors.AddPrintProcessor(env, "VelaPrint", "velapp.dll");
    sim.registry.SetString(ProcessorKey(env, "VelaPrint"), "Driver", "velapp.dll");
    sim.registry.SetString(ProcessorKey(env, "VelaPrint2"), "Driver", "velapp2.dll");
  }
  sim.monitors.AddPrintProcessor("Windows x64", "VelaPrint2", "velapp2.dll");
  sim.monitors.AddPrintProcessor("Windows x64", kLongName, "velalong.dll");
  sim.registry.SetString(ProcessorKey("Windows NT x86", kLongName), "Driver", "velalong.dll");
  AddPrinter(sim, "Office", "VelaPrint", "NT EMF 1.008");
  AddPrinter(sim, "Lobby", "winprint", "NT EMF 1.008");
  AddPrinter(sim, "Back", "VelaPrint2", "RAW");
}

struct Case {
  const char* name;
  std::vector<std::string> plan;
  std::function<void(testing::InstrumentedSim&)> arrange;
  std::vector<std::string> processorsGone;  // "environment name dll=..."
  bool officeMoves = false;
  // The environments whose key of the processor goes, by family.
  std::vector<std::string> ntKeys, win9xKeys;
  std::vector<const char*> environments = {nullptr, "Windows NT x86", "Windows 4.0"};
};

const std::vector<std::string> kVelaPrintEverywhere = {"Windows x64 VelaPrint dll=velapp.dll",
                                                       "Windows NT x86 VelaPrint dll=velapp.dll",
                                                       "Windows 4.0 VelaPrint dll=velapp.dll"};

std::vector<Case> Cases() {
  return {
      // The running environment's pass deletes the "Windows NT x86" key on NT:
      // the key of the running environment itself stays.
      {"a planned processor goes everywhere after its printer moved", {"VelaPrint"}, nullptr, kVelaPrintEverywhere,
       true, {"Windows NT x86", "Windows 4.0"}, {"Windows 4.0"}},
      {"two entries that differ only in case match once", {"VELAPRINT", "velaprint"}, nullptr, kVelaPrintEverywhere,
       true, {"Windows NT x86", "Windows 4.0"}, {"Windows 4.0"}},
      {"a processor whose printer cannot move stays everywhere, and its keys too", {"VelaPrint"},
       [](testing::InstrumentedSim& sim) { sim.instruments().Fail(Operation::kSetPrinter, kErrAccessDenied, 1, 0); },
       {}, false, {}, {}},
      {"a name the plan does not hold stays", {"VelaPrint3"}, nullptr, {}, false, {}, {}},
      {"with the spooler stopped nothing is listed and nothing goes", {"VelaPrint"},
       [](testing::InstrumentedSim& sim) { sim.services.AddService("Spooler", kServiceStopped); }, {}, false, {}, {}},
      {"an environment the spooler does not know lists nothing", {"VelaPrint"}, nullptr, {}, false, {}, {},
       {"Windows IA64"}},
      {"an empty environment is the running one", {"VelaPrint"}, nullptr, {"Windows x64 VelaPrint dll=velapp.dll"},
       true, {"Windows NT x86"}, {"Windows 4.0"}, {""}},
      {"a key path longer than its buffer is left alone", {kLongName}, nullptr,
       {"Windows x64 " + kLongName + " dll=velalong.dll"}, false, {}, {}},
  };
}

TEST(PrintProcessorRemoval, EachCaseChangesExactlyWhatItNames) {
  for (const Family* family : kFamilies) {
    for (const Case& c : Cases()) {
      SCOPED_TRACE(std::string(family->name) + ": " + c.name);
      ComponentRun run(*family);
      Stage(run.sim);
      if (c.arrange) c.arrange(run.sim);
      for (const std::string& p : c.plan) run.database.removalPlan.printProcessors.Append(p.c_str());
      const std::string before = run.sim.Dump();
      ComponentRemovalContext context = run.Context();
      for (const char* env : c.environments) RemovePrintProcessors(context, env);

      std::vector<std::string> expected;
      for (const std::string& p : c.processorsGone) expected.push_back("- print processor " + p);
      if (c.officeMoves) {
        expected.push_back("- " + PrinterLine("Office", "VelaPrint", "NT EMF 1.008"));
        expected.push_back("+ " + PrinterLine("Office", "WinPrint", "RAW"));
      }
      const std::vector<std::string>* keys =
          family->family == PF_WINNT ? &c.ntKeys : family->family == PF_WIN9X ? &c.win9xKeys : nullptr;
      for (const std::string& env : keys ? *keys : std::vector<std::string>{}) {
        for (const std::string& line : KeyGone(before, ProcessorKey(env, "VelaPrint"))) expected.push_back(line);
      }
      EXPECT_EQ(Sorted(testing::DiffDumps(before, run.sim.Dump())), Sorted(expected));
      EXPECT_TRUE(run.sim.instruments().OpenHandles().empty());
      EXPECT_EQ(run.sim.printers.OpenHandleCount(), 0);
    }
  }
}

// Whatever a script names, Windows' own processor is never deleted, nor are
// its printers moved, on any family; the entry is noted as part of Windows,
// written as the plan holds it. The family's processors beside it go, one of
// which only begins like "winprint".
TEST(PrintProcessorRemoval, WindowsOwnProcessorStaysWhateverTheScriptSays) {
  struct PlanCase {
    const char* what;
    const char* windowsEntry;
    bool withFamily;  // the family's "VelaPrint" and "WinPrintVela" too
  };
  const PlanCase cases[] = {
      {"winprint beside the family's", "winprint", true},
      {"in other letter case", "WINPRINT", false},
      {"in quotes", "\"WinPrint\"", false},
  };
  for (const Family* family : kFamilies) {
    for (const PlanCase& c : cases) {
      SCOPED_TRACE(std::string(family->name) + ": " + c.what);
      ComponentRun run(*family);
      Stage(run.sim);
      for (const char* env : {"Windows NT x86", "Windows 4.0"}) {
        run.sim.monitors.AddPrintProcessor(env, "winprint", "winprint.dll");
        run.sim.registry.SetString(ProcessorKey(env, "winprint"), "Driver", "winprint.dll");
      }
      run.sim.monitors.AddPrintProcessor("Windows x64", "WinPrintVela", "velawp.dll");
      AddPrinter(run.sim, "Annex", "WinPrintVela", "RAW");
      run.database.removalPlan.printProcessors.Append(c.windowsEntry);
      if (c.withFamily) {
        run.database.removalPlan.printProcessors.Append("VelaPrint");
        run.database.removalPlan.printProcessors.Append("WinPrintVela");
      }
      const std::string before = run.sim.Dump();
      ComponentRemovalContext context = run.Context();
      RemovePrintProcessors(context, nullptr);
      RemovePrintProcessors(context, kMonitorEnvironmentNtX86);
      RemovePrintProcessors(context, kMonitorEnvironmentWin40);

      std::vector<std::string> expected;
      if (c.withFamily) {
        for (const std::string& p : kVelaPrintEverywhere) expected.push_back("- print processor " + p);
        expected.push_back("- print processor Windows x64 WinPrintVela dll=velawp.dll");
        expected.push_back("- " + PrinterLine("Office", "VelaPrint", "NT EMF 1.008"));
        expected.push_back("+ " + PrinterLine("Office", "WinPrint", "RAW"));
        expected.push_back("- " + PrinterLine("Annex", "WinPrintVela", "RAW"));
        expected.push_back("+ " + PrinterLine("Annex", "WinPrint", "RAW"));
        std::vector<std::string> keys;
        if (family->family == PF_WINNT) keys = {"Windows NT x86", "Windows 4.0"};
        if (family->family == PF_WIN9X) keys = {"Windows 4.0"};
        for (const std::string& env : keys) {
          for (const std::string& line : KeyGone(before, ProcessorKey(env, "VelaPrint"))) expected.push_back(line);
        }
      }
      EXPECT_EQ(Sorted(testing::DiffDumps(before, run.sim.Dump())), Sorted(expected));
      const LeftItem* note = run.database.leftByRule.Find("printProcessors", c.windowsEntry);
      EXPECT_EQ(note ? note->reason : "no note", leave_reason::kPartOfWindows);
      EXPECT_FALSE(run.database.leftByRule.Contains("printProcessors", "WinPrintVela"));
      for (const CallRecord& r : run.sim.instruments().Log()) {
        if (r.operation != Operation::kDeletePrintProcessor && r.operation != Operation::kRegDeleteKey) continue;
        EXPECT_FALSE(r.subject.size() >= 8 && EqualsNoCase(std::string_view(r.subject).substr(r.subject.size() - 8), "winprint"))
            << "asked to delete " << r.subject;
      }
    }
  }
}

// On the 9x line the old environment's key is the one tried whatever the
// environment; on NT each pass tries its own, the running one as
// "Windows NT x86"; Win32s tries none.
TEST(PrintProcessorRemoval, EachPassTriesTheKeyOfItsFamily) {
  struct KeyCase {
    const Family* family;
    std::vector<std::string> keys;
  } cases[] = {
      {&kNt, {"Windows NT x86", "Windows NT x86", "Windows 4.0"}},
      {&k9x, {"Windows 4.0", "Windows 4.0", "Windows 4.0"}},
      {&kWin32s, {}},
  };
  for (const KeyCase& k : cases) {
    SCOPED_TRACE(k.family->name);
    ComponentRun run(*k.family);
    Stage(run.sim);
    run.database.removalPlan.printProcessors.Append("VelaPrint");
    ComponentRemovalContext context = run.Context();
    RemovePrintProcessors(context, nullptr);
    RemovePrintProcessors(context, kMonitorEnvironmentNtX86);
    RemovePrintProcessors(context, kMonitorEnvironmentWin40);
    std::vector<std::string> tried;
    for (const CallRecord& r : run.sim.instruments().Log()) {
      if (r.operation == Operation::kRegDeleteKey) tried.push_back(r.subject);
    }
    std::vector<std::string> expected;
    for (const std::string& env : k.keys) expected.push_back(ProcessorKey(env, "VelaPrint"));
    EXPECT_EQ(tried, expected);
  }
}

// Every fallible call of the three passes fails in turn. Whatever fails,
// only the family's planned processor, its keys and its printer's settings
// may change (never winprint, which the plan names too, nor the printer
// that prints with it); a processor that still has a printer on it keeps every key.
TEST(PrintProcessorRemoval, FaultLoop) {
  testing::FaultLoop loop;
  loop.arrange = Stage;
  loop.work = [](Machine& machine) {
    PageStub page;
    CPlatformInfo platform(machine.system);
    CProfileDatabase database;
    database.removalPlan.printProcessors.Append("VelaPrint");
    database.removalPlan.printProcessors.Append("winprint");
    ComponentRemovalContext context{machine, page, platform, database, {}};
    RemovePrintProcessors(context, nullptr);
    RemovePrintProcessors(context, kMonitorEnvironmentNtX86);
    RemovePrintProcessors(context, kMonitorEnvironmentWin40);
    return 0;
  };
  const std::string ntKey = ProcessorKey("Windows NT x86", "VelaPrint");
  const std::string w40Key = ProcessorKey("Windows 4.0", "VelaPrint");
  loop.allowedChanges = {"- print processor Windows x64 VelaPrint ", "- print processor Windows NT x86 VelaPrint ",
                         "- print processor Windows 4.0 VelaPrint ", "- printer Office ", "+ printer Office ",
                         "- registry " + ntKey, "- registry " + w40Key};
  loop.check = [&](const testing::FaultRun& run) {
    const PrinterInfo2* office = run.sim->printers.Printer("Office");
    ASSERT_NE(office, nullptr);
    const bool moved = office->printProcessor == "WinPrint";
    if (!run.Injected()) {
      EXPECT_TRUE(moved);
      EXPECT_TRUE(run.Changed("- print processor Windows x64 VelaPrint dll=velapp.dll"));
      EXPECT_TRUE(run.Changed("- registry " + ntKey));
    }
    if (!moved) {
      EXPECT_FALSE(run.Changed("- registry " + ntKey)) << "a processor its printer still uses keeps its key";
      EXPECT_FALSE(run.Changed("- registry " + w40Key));
      EXPECT_FALSE(run.Changed("- print processor Windows NT x86 VelaPrint dll=velapp.dll"));
    }
    // The prefixes above would let the similar name through.
    EXPECT_FALSE(run.Changed("- registry " + ntKey + "2"));
  };
  testing::RunOnSimulatedMachine(loop);
}

}  // namespace
}  // namespace prunex::component_tests
