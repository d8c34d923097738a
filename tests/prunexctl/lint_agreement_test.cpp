// The linter's verdict on an entry against what the removal step does with
// it: an entry the linter calls skipped makes the step call nothing more on
// the machine than it does without the entry, and every other entry makes it
// act. A step that learns to act on more, or less, breaks this test until
// the linter follows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cleanup/file_removal.h"
#include "cleanup/file_search_folders.h"
#include "cleanup/hook_calls.h"
#include "cleanup/ini_entries.h"
#include "cleanup/load_run_entries.h"
#include "cleanup/monitor_removal.h"
#include "cleanup/print_processor_removal.h"
#include "cleanup/registry_entries.h"
#include "cleanup/service_removal.h"
#include "cleanup/shortcut_removal.h"
#include "foundation/left_items.h"
#include "tests/cleanup/cleanup_run.h"
#include "tests/cleanup/component_run.h"
#include "tools/prunexctl/lint_command.h"

namespace prunex {
namespace {

using Entries = std::vector<std::string>;

void Fill(EntryList& list, const Entries& entries) {
  for (const std::string& e : entries) list.Append(e.c_str());
}

using platform::instrumented::Operation;

// The calls that act on the machine: looking up where the Windows folder is
// happens for every entry and decides nothing.
int Acting(testing::InstrumentedSim& sim) {
  return sim.instruments().TotalCalls() - sim.instruments().CallCount(Operation::kGetWindowsDirectory);
}

// The machine calls the category's step makes for the entries.
int StepCalls(const std::string& keyword, const Entries& entries) {
  if (keyword == "Hooks") {
    component_tests::ComponentRun run(testing::kNt);
    Fill(run.database.removalPlan.hooks, entries);
    ComponentRemovalContext context = run.Context();
    const int before = Acting(run.sim);
    CallHooks(context);
    return Acting(run.sim) - before;
  }
  cleanup_tests::CleanupRun run(testing::kNt);
  CleanupContext context = run.Context();
  CUninstallProfile& plan = run.database.removalPlan;
  if (keyword == "Files") {
    FileSearchFolders folders;
    FillFileSearchFolders(run.sim.machine(), *run.platform, folders);
    // The step lists each folder once and finds absent files without a
    // call: a file it acts on is one that is there to delete.
    for (const std::string& e : entries) {
      const std::string name = e.substr(0, e.find('='));
      if (!name.empty() && name.back() != '\\') run.sim.files.AddFile(folders.exactFolders[0].str() + name, "x");
    }
    Fill(plan.files, entries);
    FileRemovalContext files{run.sim.machine(), *run.platform, run.database, folders};
    const int before = Acting(run.sim);
    RemoveFiles(files);
    return Acting(run.sim) - before;
  }
  struct Step {
    const char* keyword;
    EntryList CUninstallProfile::*list;
    void (*run)(CleanupContext&);
  } steps[] = {
      {"RegistryKeys", &CUninstallProfile::registryKeys, RemoveRegistryEntries},
      {"DeleteIni", &CUninstallProfile::deleteIni, RemoveIniEntries},
      {"DeleteLoadRun", &CUninstallProfile::deleteLoadRun, RemoveLoadRunEntries},
      {"Shortcuts", &CUninstallProfile::shortcuts, RemoveShortcuts},
  };
  for (const Step& step : steps) {
    if (keyword != step.keyword) continue;
    Fill(plan.*step.list, entries);
    const int before = Acting(run.sim);
    step.run(context);
    return Acting(run.sim) - before;
  }
  ADD_FAILURE() << "no step for " << keyword;
  return 0;
}

TEST(LintAgreement, SkippedEntriesAreExactlyTheOnesTheStepsPassOver) {
  struct Case {
    const char* keyword;
    const char* anchor;  // an entry the step acts on, so that both runs have a list
    const char* entry;
    bool skipped;
  } cases[] = {
      {"RegistryKeys", "HKLM,\"Software\\Anchor\",\"\",0", "HKCU,\"Software\\Acme\",\"Value\",0", false},
      {"RegistryKeys", "HKLM,\"Software\\Anchor\",\"\",0", "hku,\"Software\\Acme\",\"\",1", false},
      {"RegistryKeys", "HKLM,\"Software\\Anchor\",\"\",0", "HKLM,\"Software\\TwoFields\"", true},
      {"RegistryKeys", "HKLM,\"Software\\Anchor\",\"\",0", "HKEY_LOCAL_MACHINE,\"Software\\Acme\",\"\",1", true},
      {"RegistryKeys", "HKLM,\"Software\\Anchor\",\"\",0", "HKCU,\"\",\"Value\",0", true},
      {"RegistryKeys", "HKLM,\"Software\\Anchor\",\"\",0", "HKU,\"\\\\\",\"\",1", true},
      {"DeleteIni", "win.ini,Anchor,Key", "system.ini,Section,Key", false},
      {"DeleteIni", "win.ini,Anchor,Key", "win.ini,Section", true},
      {"DeleteIni", "win.ini,Anchor,Key", "win.ini,,Key", true},
      {"DeleteIni", "win.ini,Anchor,Key", "C:\\Windows\\,Section,Key", true},
      {"DeleteLoadRun", "Anchor,anchor.exe", "Tray,tray.exe", false},
      {"DeleteLoadRun", "Anchor,anchor.exe", "Tray Only", true},
      {"DeleteLoadRun", "Anchor,anchor.exe", "Tray,", true},
      {"Hooks", "anchor.dll,Cleanup", "hook.dll,Cleanup", false},
      {"Hooks", "anchor.dll,Cleanup", "\"quoted.dll\",Cleanup", true},
      {"Hooks", "anchor.dll,Cleanup", "nohook.dll,", true},
      {"Hooks", "anchor.dll,Cleanup", "noexport.dll", true},
      {"Hooks", "anchor.dll,Cleanup", ",Cleanup", true},
      {"Shortcuts", "\"Anchor\",\"Manual\"", "\"Group\",\"Manual\",\"STARTUP\"", false},
      {"Shortcuts", "\"Anchor\",\"Manual\"", "\"Group Only\"", false},
      {"Shortcuts", "\"Anchor\",\"Manual\"", ",\"No Group\"", true},
      {"Files", "anchor.dll", "fine.dll=1", false},
      {"Files", "anchor.dll", "=1", true},
      {"Files", "anchor.dll", "folder\\", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.keyword) + " " + c.entry);
    ASSERT_FALSE(tools::SkippedEntryReason(c.keyword, c.anchor).has_value());
    EXPECT_EQ(tools::SkippedEntryReason(c.keyword, c.entry).has_value(), c.skipped);
    const int alone = StepCalls(c.keyword, {c.anchor});
    const int with = StepCalls(c.keyword, {c.anchor, c.entry});
    EXPECT_EQ(with == alone, c.skipped) << "calls without the entry " << alone << ", with it " << with;
  }
}

// An entry the linter calls part of Windows is one its step leaves, with
// that reason, though the machine holds what it names; any other entry of
// the same step is removed.
TEST(LintAgreement, PartOfWindowsIsExactlyWhatTheStepsLeave) {
  struct Case {
    const char* keyword;
    const char* entry;
    bool windows;
  } cases[] = {
      {"Services", "Spooler", true},          {"Services", "rpcss", true},
      {"Services", "SpoolerVela", false},     {"Monitors", "Local Port", true},
      {"Monitors", "WSD Port", true},         {"Monitors", "Local Ports", false},
      {"PrintProcessors", "winprint", true},  {"PrintProcessors", "WinPrintVela", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.keyword) + " " + c.entry);
    EXPECT_EQ(tools::PartOfWindowsReason(c.keyword, c.entry).has_value(), c.windows);
    component_tests::ComponentRun run(testing::kNt);
    // The machine holds each named thing; the spooler, "Local Port" and
    // "winprint" are there from the start.
    run.sim.services.AddService("RpcSs", platform::kServiceRunning);
    run.sim.services.AddService("SpoolerVela", platform::kServiceStopped);
    run.sim.monitors.AddMonitor("Windows x64", "WSD Port", "wsdmon.dll");
    run.sim.monitors.AddMonitor("Windows x64", "Local Ports", "velamon.dll");
    run.sim.monitors.AddPrintProcessor("Windows x64", "WinPrintVela", "velawp.dll");
    CUninstallProfile& plan = run.database.removalPlan;
    const std::string keyword = c.keyword;
    EntryList& list = keyword == "Services" ? plan.services : keyword == "Monitors" ? plan.monitors : plan.printProcessors;
    const char* listName = keyword == "Services" ? "services" : keyword == "Monitors" ? "monitors" : "printProcessors";
    list.Append(c.entry);
    const std::string before = run.sim.Dump();
    ComponentRemovalContext context = run.Context();
    if (keyword == "Services") {
      RemoveServices(context);
    } else {
      for (const char* env : {static_cast<const char*>(nullptr), kMonitorEnvironmentNtX86, kMonitorEnvironmentWin40}) {
        if (keyword == "Monitors") {
          RemoveMonitors(context, env);
        } else {
          RemovePrintProcessors(context, env);
        }
      }
    }
    EXPECT_EQ(run.sim.Dump() == before, c.windows);
    const LeftItem* note = run.database.leftByRule.Find(listName, c.entry);
    EXPECT_EQ(note ? note->reason : "", c.windows ? leave_reason::kPartOfWindows : "");
  }
}

}  // namespace
}  // namespace prunex
