// Port monitor removal over the three environments of the removal sequence,
// for each platform family. Every case compares the whole machine before and
// after: exactly the planned monitors (and their free ports) and keys go;
// monitors with similar names, other keys and everything else stay.
#include <functional>
#include <string>
#include <vector>

#include "cleanup/monitor_removal.h"
#include "text/text.h"
#include "foundation/left_items.h"
#include "tests/cleanup/component_run.h"

namespace prunex::component_tests {
namespace {

using platform::instrumented::CallRecord;
using platform::instrumented::Operation;
using platform::sim::SimMachine;

constexpr const char kMonitorsKey[] = "HKLM\\System\\CurrentControlSet\\control\\Print\\Monitors\\";
const std::string kLongName = "Vela " + std::string(205, 'L') + " Monitor";  // its key path passes 255

void StageMonitors(SimMachine& sim) {
  for (const char* env : {"Windows x64", "Windows NT x86", "Windows 4.0"}) {
    sim.monitors.AddMonitor(env, "Vela Port Monitor", "velamon.dll");
  }
  sim.monitors.AddMonitor("Windows x64", "Vela Port Monitor 2", "velamon2.dll");
  sim.monitors.AddMonitor("Windows x64", "Vela Fax Monitor", "velafax.dll");
  sim.monitors.AddMonitor("Windows x64", kLongName, "velalong.dll");
  sim.monitors.AddPort("Vela Fax Monitor", "VELAFAX:");
  for (const std::string name : {"Vela Port Monitor", "Vela Port Monitor 2", "Vela Fax Monitor", "Local Port"}) {
    sim.registry.SetString(kMonitorsKey + name, "Driver", "velamon.dll");
  }
  sim.registry.SetString(kMonitorsKey + kLongName, "Driver", "velalong.dll");
  // A monitor key with sub-keys cannot go by a key-alone deletion.
  sim.registry.SetString(std::string(kMonitorsKey) + "Vela Net Monitor\\Ports\\NET1:", "Address", "10.0.0.9");
}

void AddPrinterOn(SimMachine& sim, const std::string& name, const std::string& port) {
  PrinterInfo2 info;
  info.printerName = name;
  info.driverName = "Other Laser";
  info.portName = port;
  info.printProcessor = "winprint";
  info.datatype = "RAW";
  sim.printers.AddPrinter(info);
}

struct Case {
  const char* name;
  std::vector<std::string> plan;
  std::function<void(SimMachine&)> arrange;
  std::vector<std::string> monitorsGone;  // "environment name dll=..."
  std::vector<std::string> keysGone;      // below the Monitors key
  std::vector<std::string> portsGone;     // "port monitor"
  std::vector<const char*> environments = {nullptr, "Windows NT x86", "Windows 4.0"};
};

std::vector<Case> Cases() {
  return {
      {"a planned monitor goes from every environment, with its key",
       {"Vela Port Monitor"}, nullptr,
       {"Windows x64 Vela Port Monitor dll=velamon.dll", "Windows NT x86 Vela Port Monitor dll=velamon.dll",
        "Windows 4.0 Vela Port Monitor dll=velamon.dll"},
       {"Vela Port Monitor"}, {}},
      {"the plan's letter case does not matter",
       {"VELA PORT MONITOR"}, nullptr,
       {"Windows x64 Vela Port Monitor dll=velamon.dll", "Windows NT x86 Vela Port Monitor dll=velamon.dll",
        "Windows 4.0 Vela Port Monitor dll=velamon.dll"},
       {"Vela Port Monitor"}, {}},
      {"a monitor whose port a printer uses stays, and so does its key",
       {"Vela Fax Monitor"}, [](SimMachine& sim) { AddPrinterOn(sim, "Fax", "LPT1:,VELAFAX:"); }, {}, {}, {}},
      {"a monitor whose ports are free goes with them",
       {"Vela Fax Monitor"}, nullptr, {"Windows x64 Vela Fax Monitor dll=velafax.dll"}, {"Vela Fax Monitor"},
       {"VELAFAX: monitor Vela Fax Monitor"}},
      {"a key with sub-keys stays when the spooler knows no such monitor", {"Vela Net Monitor"}, nullptr, {}, {}, {}},
      {"a key path longer than its buffer is left alone", {kLongName}, nullptr,
       {"Windows x64 " + kLongName + " dll=velalong.dll"}, {}, {}},
      {"with the spooler stopped the keys still go",
       {"Vela Port Monitor"}, [](SimMachine& sim) { sim.services.AddService("Spooler", kServiceStopped); }, {},
       {"Vela Port Monitor"}, {}},
      {"an environment the spooler does not know still tries the key",
       {"Vela Port Monitor"}, nullptr, {}, {"Vela Port Monitor"}, {}, {"Windows IA64"}},
      {"an empty environment is the running one",
       {"Vela Port Monitor"}, nullptr, {"Windows x64 Vela Port Monitor dll=velamon.dll"}, {"Vela Port Monitor"}, {},
       {""}},
      {"an empty plan changes nothing", {}, nullptr, {}, {}, {}},
  };
}

TEST(MonitorRemoval, EachCaseChangesExactlyWhatItNames) {
  for (const Family* family : kFamilies) {
    for (const Case& c : Cases()) {
      SCOPED_TRACE(std::string(family->name) + ": " + c.name);
      ComponentRun run(*family);
      StageMonitors(run.sim);
      if (c.arrange) c.arrange(run.sim);
      for (const std::string& m : c.plan) run.database.removalPlan.monitors.Append(m.c_str());
      const std::string before = run.sim.Dump();
      ComponentRemovalContext context = run.Context();
      for (const char* env : c.environments) RemoveMonitors(context, env);

      std::vector<std::string> expected;
      for (const std::string& m : c.monitorsGone) expected.push_back("- monitor " + m);
      for (const std::string& p : c.portsGone) expected.push_back("- port " + p);
      if (family->family != PF_WIN32S) {
        for (const std::string& k : c.keysGone) {
          for (const std::string& line : KeyGone(before, kMonitorsKey + k)) expected.push_back(line);
        }
      }
      EXPECT_EQ(Sorted(testing::DiffDumps(before, run.sim.Dump())), Sorted(expected));
      EXPECT_TRUE(run.sim.instruments().OpenHandles().empty());
    }
  }
}

// Whatever a script names, Windows' own monitors are never asked for and
// keep their keys in every pass, on every family; each such entry is noted
// as part of Windows, written as the plan holds it. The family's monitors
// beside them go, one of which only begins like "Local Port".
TEST(MonitorRemoval, WindowsOwnMonitorsStayWhateverTheScriptSays) {
  const std::vector<std::string> windows = {"Local Port", "Standard TCP/IP Port", "USB Monitor", "WSD Port"};
  struct PlanCase {
    const char* what;
    std::vector<std::string> windowsEntries;
    bool withFamily;  // the family's "Local Ports" and "Vela Port Monitor" too
  };
  const PlanCase cases[] = {
      {"the four of Windows beside the family's", windows, true},
      {"in other letter case, in quotes, with blanks",
       {"local port", "\"Standard TCP/IP Port\"", " USB MONITOR", "WSD Port "}, false},
  };
  for (const Family* family : kFamilies) {
    for (const PlanCase& c : cases) {
      SCOPED_TRACE(std::string(family->name) + ": " + c.what);
      ComponentRun run(*family);
      StageMonitors(run.sim);
      run.sim.monitors.AddMonitor("Windows x64", "WSD Port", "wsdmon.dll");
      run.sim.monitors.AddMonitor("Windows x64", "Local Ports", "velalocal.dll");
      run.sim.monitors.AddPort("Local Port", "LPT1:");
      run.sim.monitors.AddPort("Standard TCP/IP Port", "IP_10.0.0.7");
      for (const std::string name : {"Standard TCP/IP Port", "USB Monitor", "WSD Port", "Local Ports"}) {
        run.sim.registry.SetString(kMonitorsKey + name, "Driver", "monitor.dll");
      }
      for (const std::string& m : c.windowsEntries) run.database.removalPlan.monitors.Append(m.c_str());
      if (c.withFamily) {
        run.database.removalPlan.monitors.Append("Local Ports");
        run.database.removalPlan.monitors.Append("Vela Port Monitor");
      }
      const std::string before = run.sim.Dump();
      ComponentRemovalContext context = run.Context();
      RemoveMonitors(context, nullptr);
      RemoveMonitors(context, kMonitorEnvironmentNtX86);
      RemoveMonitors(context, kMonitorEnvironmentWin40);

      std::vector<std::string> expected;
      if (c.withFamily) {
        expected = {"- monitor Windows x64 Local Ports dll=velalocal.dll",
                    "- monitor Windows x64 Vela Port Monitor dll=velamon.dll",
                    "- monitor Windows NT x86 Vela Port Monitor dll=velamon.dll",
                    "- monitor Windows 4.0 Vela Port Monitor dll=velamon.dll"};
        if (family->family != PF_WIN32S) {
          for (const std::string name : {"Local Ports", "Vela Port Monitor"}) {
            for (const std::string& line : KeyGone(before, kMonitorsKey + name)) expected.push_back(line);
          }
        }
      }
      EXPECT_EQ(Sorted(testing::DiffDumps(before, run.sim.Dump())), Sorted(expected));
      for (const std::string& m : c.windowsEntries) {
        const LeftItem* note = run.database.leftByRule.Find("monitors", m);
        EXPECT_EQ(note ? note->reason : "no note", leave_reason::kPartOfWindows) << m;
      }
      EXPECT_FALSE(run.database.leftByRule.Contains("monitors", "Local Ports"));
      for (const CallRecord& r : run.sim.instruments().Log()) {
        if (r.operation != Operation::kDeleteMonitor && r.operation != Operation::kRegDeleteKey) continue;
        for (const std::string& name : windows) {
          EXPECT_FALSE(r.subject.size() >= name.size() &&
                       EqualsNoCase(std::string_view(r.subject).substr(r.subject.size() - name.size()), name))
              << "asked to delete " << r.subject;
        }
      }
    }
  }
}

// The calls themselves: one spooler deletion per environment and entry,
// and, but on Win32s, one key deletion with each, whatever the spooler said.
TEST(MonitorRemoval, EachEnvironmentAsksTheSpoolerAndTriesTheKey) {
  for (const Family* family : kFamilies) {
    SCOPED_TRACE(family->name);
    ComponentRun run(*family);
    StageMonitors(run.sim);
    run.database.removalPlan.monitors.Append("Vela Net Monitor");
    run.database.removalPlan.monitors.Append("Vela Port Monitor");
    ComponentRemovalContext context = run.Context();
    RemoveMonitors(context, nullptr);
    RemoveMonitors(context, kMonitorEnvironmentNtX86);
    RemoveMonitors(context, kMonitorEnvironmentWin40);

    std::vector<std::string> calls;
    for (const CallRecord& r : run.sim.instruments().Log()) {
      if (r.operation == Operation::kDeleteMonitor) calls.push_back("spooler " + r.subject);
      if (r.operation == Operation::kRegDeleteKey) calls.push_back("key " + r.subject);
    }
    std::vector<std::string> expected;
    for (const char* env : {"(running)", "Windows NT x86", "Windows 4.0"}) {
      for (const char* name : {"Vela Net Monitor", "Vela Port Monitor"}) {
        expected.push_back(std::string("spooler ") + env + " " + name);
        if (family->family != PF_WIN32S) expected.push_back(std::string("key ") + kMonitorsKey + name);
      }
    }
    EXPECT_EQ(calls, expected);
  }
}

// Every fallible call of the three passes fails in turn. Whatever fails,
// only the planned monitor and its key may go; the monitor in use, Windows'
// "Local Port" that the plan names too, the similar name and the other keys
// never do.
TEST(MonitorRemoval, FaultLoop) {
  testing::FaultLoop loop;
  loop.arrange = [](SimMachine& sim) {
    StageMonitors(sim);
    AddPrinterOn(sim, "Fax", "VELAFAX:");
  };
  loop.work = [](Machine& machine) {
    PageStub page;
    CPlatformInfo platform(machine.system);
    CProfileDatabase database;
    database.removalPlan.monitors.Append("Local Port");
    database.removalPlan.monitors.Append("Vela Fax Monitor");
    database.removalPlan.monitors.Append("Vela Port Monitor");
    ComponentRemovalContext context{machine, page, platform, database, {}};
    RemoveMonitors(context, nullptr);
    RemoveMonitors(context, kMonitorEnvironmentNtX86);
    RemoveMonitors(context, kMonitorEnvironmentWin40);
    return 0;
  };
  const std::string key = std::string(kMonitorsKey) + "Vela Port Monitor";
  const std::string faxKey = std::string(kMonitorsKey) + "Vela Fax Monitor";
  // The fax monitor's key may go only where the spooler's refusal was not
  // the "in use" one: when its deletion in the running pass was failed.
  loop.allowedChanges = {"- monitor Windows x64 Vela Port Monitor ", "- monitor Windows NT x86 Vela Port Monitor ",
                         "- monitor Windows 4.0 Vela Port Monitor ", "- registry " + key, "- registry " + faxKey};
  loop.check = [&](const testing::FaultRun& run) {
    const bool monitorGone = run.Changed("- monitor Windows x64 Vela Port Monitor dll=velamon.dll");
    const bool keyGone = run.Changed("- registry " + key);
    if (!run.Injected()) {
      EXPECT_TRUE(monitorGone && keyGone);
    }
    // Three tries: a key deletion failed once still goes at the next.
    if (!run.FailedOn(Operation::kRegDeleteKey, "Vela Port Monitor") && !run.Failed(Operation::kGetVersionEx)) {
      EXPECT_TRUE(keyGone);
    }
    // The prefixes above would let the similar name through.
    EXPECT_FALSE(run.Changed("- registry " + key + " 2"));
    EXPECT_FALSE(run.Changed("- registry " + key + " 2 : Driver = sz \"velamon.dll\""));
    if (run.Changed("- registry " + faxKey)) {
      EXPECT_TRUE(run.FailedOn(Operation::kDeleteMonitor, "(running) Vela Fax Monitor"));
    }
  };
  testing::RunOnSimulatedMachine(loop);
}

}  // namespace
}  // namespace prunex::component_tests
