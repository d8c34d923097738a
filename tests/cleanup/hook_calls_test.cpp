// The hook calls on the simulated machine: which library file is loaded
// (the driver folder's, else the program folder's, never one found
// elsewhere), which export is called with which four arguments, the pause
// before the library is freed, and the current directory afterwards. Every
// case compares the whole machine before and after.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "cleanup/hook_calls.h"
#include "tests/cleanup/component_run.h"

namespace prunex::component_tests {
namespace {

using platform::instrumented::Operation;
using platform::sim::SimMachine;

constexpr const char kDrivers[] = "C:\\windows\\system32\\spool\\drivers\\x64\\";
constexpr const char kProgram[] = "C:\\Program Files\\Prunex\\";
constexpr const char kStart[] = "C:\\windows\\system32";

void Stage(SimMachine& sim) {
  sim.process.DeclareLibrary(std::string(kDrivers) + "VTRHOOK.DLL", {"Cleanup", "Other"});
  sim.process.DeclareLibrary(std::string(kProgram) + "VTRPROG.DLL", {"Cleanup"});
  sim.process.DeclareLibrary(std::string(kDrivers) + "VTRBOTH.DLL", {"Cleanup"});
  sim.process.DeclareLibrary(std::string(kProgram) + "VTRBOTH.DLL", {"Cleanup"});
  sim.process.DeclareLibrary(std::string(kDrivers) + "NOEXP.DLL", {"Other"});
  // A library of the same name in the current directory, where a bare name
  // would be looked for: it must never be the one loaded.
  sim.process.DeclareLibrary(std::string(kStart) + "\\VTRHOOK.DLL", {"Cleanup"});
  sim.process.DeclareLibrary(std::string(kStart) + "\\VTRDECOY.DLL", {"Cleanup"});
  sim.files.SetCurrentDirectory(kStart);
}

// The dump line of one call as the page's window and instance pass it.
std::string CallLine(const std::string& library, const std::string& exportName, WindowHandle window) {
  char hex[32];
  std::snprintf(hex, sizeof hex, "0x%llX", static_cast<unsigned long long>(window.value));
  return "+ process library call " + library + " " + exportName + " window " + hex +
         " instance 0x400000 text \"" + kProgram + "\" show 0";
}

struct Called {
  std::string library;  // full path
  std::string exportName;
};

struct Case {
  const char* name;
  std::vector<const char*> hooks;
  std::vector<Called> called;
  int loads;  // libraries loaded and freed, each with its pause
  std::function<void(testing::InstrumentedSim&)> arrange = nullptr;
  int tries = -1;  // loads asked for, when more than went through
  bool passedOver = false;  // every entry skipped: not even the current directory changes
};

std::vector<Case> Cases() {
  const std::string d = kDrivers;
  const std::string p = kProgram;
  return {
      {"a library in the driver folder", {"VTRHOOK.DLL,Cleanup"}, {{d + "VTRHOOK.DLL", "Cleanup"}}, 1},
      {"the library's own folder is ignored", {"D:\\setup\\VTRHOOK.DLL,Cleanup"}, {{d + "VTRHOOK.DLL", "Cleanup"}}, 1},
      {"a library only the program folder has", {"VTRPROG.DLL,Cleanup"}, {{p + "VTRPROG.DLL", "Cleanup"}}, 1},
      {"the driver folder's copy comes first", {"vtrboth.dll,Cleanup"}, {{d + "VTRBOTH.DLL", "Cleanup"}}, 1},
      {"entries in plan order, each its own export", {"VTRHOOK.DLL,Other", "VTRPROG.DLL,Cleanup"},
       {{d + "VTRHOOK.DLL", "Other"}, {p + "VTRPROG.DLL", "Cleanup"}}, 2},
      {"a library without the export is loaded, paused over and freed", {"NOEXP.DLL,Cleanup"}, {}, 1},
      {"export names keep their letter case", {"VTRHOOK.DLL,cleanup"}, {}, 1},
      {"a library in neither folder is not loaded", {"VTRDECOY.DLL,Cleanup"}, {}, 0},
      {"an entry without a comma", {"VTRHOOK.DLL"}, {}, 0, nullptr, -1, true},
      {"an entry with an empty export", {"VTRHOOK.DLL,"}, {}, 0, nullptr, -1, true},
      {"an entry with an empty library part", {",Cleanup"}, {}, 0, nullptr, -1, true},
      {"a library part that is only a folder", {"C:\\windows\\system32\\spool\\drivers\\x64\\,Cleanup"}, {}, 0, nullptr, -1, true},
      {"a library part that names a folder by dots", {"..,Cleanup"}, {}, 0, nullptr, -1, true},
      {"a file name with reserved characters", {"VTR?HOOK.DLL,Cleanup", "\"VTRHOOK.DLL\",Cleanup"}, {}, 0, nullptr, -1, true},
      {"without the driver folder a bare name is not looked for elsewhere",
       {"VTRHOOK.DLL,Cleanup", "VTRPROG.DLL,Cleanup"}, {{p + "VTRPROG.DLL", "Cleanup"}}, 1,
       [](testing::InstrumentedSim& sim) {
         sim.instruments().Fail(Operation::kGetPrinterDriverDirectory, kErrInvalidEnvironment);
       }},
      {"a library that does not load calls nothing", {"VTRHOOK.DLL,Cleanup"}, {}, 0,
       [](testing::InstrumentedSim& sim) { sim.instruments().Fail(Operation::kLoadLibrary, kErrBadExeFormat); }, 1},
  };
}

TEST(HookCalls, EachCaseCallsExactlyWhatItNames) {
  for (const Family* family : kFamilies) {
    for (const Case& c : Cases()) {
      SCOPED_TRACE(std::string(family->name) + ": " + c.name);
      ComponentRun run(*family);
      Stage(run.sim);
      if (c.arrange) c.arrange(run.sim);
      for (const char* h : c.hooks) run.database.removalPlan.hooks.Append(h);
      const std::string before = run.sim.Dump();
      const uint32_t startTicks = run.sim.system.GetTickCount();
      ComponentRemovalContext context = run.Context();
      CallHooks(context);

      std::vector<std::string> expected;
      if (!c.passedOver) {
        expected = {"- folder current " + std::string(kStart), "+ folder current C:\\Program Files\\Prunex"};
      }
      for (const Called& call : c.called) expected.push_back(CallLine(call.library, call.exportName, run.page.window));
      EXPECT_EQ(Sorted(testing::DiffDumps(before, run.sim.Dump())), Sorted(expected));
      EXPECT_EQ(run.sim.system.GetTickCount() - startTicks, 1000u * c.loads) << "one second after each loaded library";
      EXPECT_EQ(run.sim.instruments().CallCount(Operation::kLoadLibrary), c.tries < 0 ? c.loads : c.tries)
          << "only a library found in one of the two folders is loaded";
      EXPECT_EQ(run.sim.process.LoadedLibraryCount(), 0);
      EXPECT_TRUE(run.sim.instruments().OpenHandles().empty());
    }
  }
}

// The library loads with the folder it comes from as the current directory,
// and an export that moves the current directory elsewhere does not keep it
// there.
TEST(HookCalls, TheCurrentDirectoryFollowsTheLibraryAndEndsInTheProgramFolder) {
  ComponentRun run(kNt);
  Stage(run.sim);
  std::vector<std::string> seen;
  auto record = [&] {
    std::string current;
    run.sim.files.GetCurrentDirectory(260, &current);
    seen.push_back(current);
    run.sim.files.SetCurrentDirectory("C:\\windows");
  };
  run.sim.process.SetExportAction(std::string(kDrivers) + "VTRHOOK.DLL", "Cleanup", record);
  run.sim.process.SetExportAction(std::string(kProgram) + "VTRPROG.DLL", "Cleanup", record);
  run.database.removalPlan.hooks.Append("VTRHOOK.DLL,Cleanup");
  run.database.removalPlan.hooks.Append("VTRPROG.DLL,Cleanup");
  ComponentRemovalContext context = run.Context();
  CallHooks(context);
  EXPECT_EQ(seen, (std::vector<std::string>{"C:\\windows\\system32\\spool\\drivers\\x64", "C:\\Program Files\\Prunex"}));
  std::string current;
  run.sim.files.GetCurrentDirectory(260, &current);
  EXPECT_EQ(current, "C:\\Program Files\\Prunex");
}

TEST(HookCalls, AnEmptyListLooksNothingUp) {
  ComponentRun run(kNt);
  Stage(run.sim);
  const std::string before = run.sim.Dump();
  ComponentRemovalContext context = run.Context();
  CallHooks(context);
  EXPECT_EQ(run.sim.Dump(), before) << "the current directory stays too";
  EXPECT_EQ(run.sim.instruments().CallCount(Operation::kLoadLibrary), 0);
}

// Every fallible call fails in turn: only the two planned exports may be
// called, each at most once, every library is freed, and the run ends in the
// program folder unless that very change was the call that failed.
TEST(HookCalls, FaultLoop) {
  testing::FaultLoop loop;
  loop.arrange = Stage;
  loop.work = [](Machine& machine) {
    PageStub page;
    page.window = WindowHandle{0x4242};
    CPlatformInfo platform(machine.system);
    CProfileDatabase database;
    database.removalPlan.hooks.Append("VTRHOOK.DLL,Cleanup");
    database.removalPlan.hooks.Append("VTRPROG.DLL,Cleanup");
    ComponentRemovalContext context{machine, page, platform, database, {}};
    CallHooks(context);
    return 0;
  };
  const std::string hookCall = std::string("+ process library call ") + kDrivers + "VTRHOOK.DLL Cleanup ";
  const std::string progCall = std::string("+ process library call ") + kProgram + "VTRPROG.DLL Cleanup ";
  // A failed FreeLibrary never reached the machine: the library stays there.
  loop.allowedChanges = {hookCall, progCall, "- folder current ", "+ folder current ", "+ process library loaded "};
  loop.check = [&](const testing::FaultRun& run) {
    if (!run.Failed(Operation::kFreeLibrary)) {
      EXPECT_EQ(run.sim->process.LoadedLibraryCount(), 0) << "every loaded library is freed";
    }
    int calls = 0;
    for (const std::string& change : run.changes) {
      if (change.rfind(hookCall, 0) == 0 || change.rfind(progCall, 0) == 0) ++calls;
    }
    EXPECT_LE(calls, 2);
    if (!run.Injected()) {
      EXPECT_EQ(calls, 2);
    }
    if (!run.Failed(Operation::kSetCurrentDirectory) && !run.Failed(Operation::kGetModuleFileName)) {
      EXPECT_TRUE(run.Changed("+ folder current C:\\Program Files\\Prunex"));
    }
  };
  testing::RunOnSimulatedMachine(loop);
}

}  // namespace
}  // namespace prunex::component_tests
