// Service removal for each platform family: on NT the planned services are
// deleted (a running one stays, marked, until it stops) and rebootNeeded is
// set for every deletion that took or was already pending; other families
// touch nothing. Every case compares the whole machine before and after.
#include <functional>
#include <string>
#include <vector>

#include "cleanup/service_removal.h"
#include "text/text.h"
#include "foundation/left_items.h"
#include "tests/cleanup/component_run.h"

namespace prunex::component_tests {
namespace {

using platform::instrumented::Operation;
using platform::sim::SimMachine;

void Stage(SimMachine& sim) {
  sim.services.AddService("VelaSvc", kServiceRunning);
  sim.services.AddService("VelaSvc2", kServiceRunning);
  sim.services.AddService("VelaUpd", kServiceStopped);
}

struct Case {
  const char* name;
  std::vector<const char*> plan;
  std::function<void(testing::InstrumentedSim&)> arrange;
  std::vector<std::string> changes;  // on NT
  int rebootNeeded;                  // on NT
};

std::vector<Case> Cases() {
  return {
      {"a stopped service goes at once, a running one is marked", {"VelaSvc", "velaupd"}, nullptr,
       {"- service VelaSvc running", "+ service VelaSvc running, marked for delete", "- service VelaUpd stopped"}, 1},
      {"a service already marked for deletion still asks for the restart", {"VelaSvc"},
       [](testing::InstrumentedSim& sim) { sim.services.SetMarkedForDelete("VelaSvc", true); }, {}, 1},
      {"a deletion that took at once asks for the restart too", {"VelaUpd"}, nullptr, {"- service VelaUpd stopped"}, 1},
      {"names no service carries change nothing", {"Missing", "VelaSv"}, nullptr, {}, 0},
      {"a service that does not open is passed over, the next one goes", {"VelaSvc", "VelaUpd"},
       [](testing::InstrumentedSim& sim) { sim.instruments().Fail(Operation::kOpenService, kErrAccessDenied); },
       {"- service VelaUpd stopped"}, 1},
      {"a refused deletion asks for no restart", {"VelaUpd"},
       [](testing::InstrumentedSim& sim) { sim.instruments().Fail(Operation::kDeleteService, kErrAccessDenied); }, {},
       0},
      {"without the service manager nothing happens", {"VelaSvc", "VelaUpd"},
       [](testing::InstrumentedSim& sim) { sim.instruments().Fail(Operation::kOpenSCManager, kErrAccessDenied); }, {},
       0},
  };
}

TEST(ServiceRemoval, EachCaseChangesExactlyWhatItNames) {
  for (const Family* family : kFamilies) {
    for (const Case& c : Cases()) {
      SCOPED_TRACE(std::string(family->name) + ": " + c.name);
      ComponentRun run(*family);
      Stage(run.sim);
      if (c.arrange) c.arrange(run.sim);
      for (const char* s : c.plan) run.database.removalPlan.services.Append(s);
      const std::string before = run.sim.Dump();
      ComponentRemovalContext context = run.Context();
      RemoveServices(context);

      const bool nt = family->family == PF_WINNT;
      EXPECT_EQ(Sorted(testing::DiffDumps(before, run.sim.Dump())), Sorted(nt ? c.changes : std::vector<std::string>{}));
      EXPECT_EQ(run.database.rebootNeeded, nt ? c.rebootNeeded : 0);
      EXPECT_TRUE(run.sim.instruments().OpenHandles().empty());
      if (!nt) {
        EXPECT_EQ(run.sim.instruments().CallCount(Operation::kOpenSCManager), 0) << "the 9x line has no service manager";
      }
    }
  }
}

// Whatever a script names, Windows' own services are never opened, so never
// stopped or deleted, on any family; each such entry is noted as part of
// Windows, written as the plan holds it. The family's services beside them,
// one of which only begins like the spooler's name, go as usual.
TEST(ServiceRemoval, WindowsOwnServicesAreNeverTouched) {
  struct PlanCase {
    const char* what;
    std::vector<const char*> windows;  // entries naming Windows' services
    std::vector<const char*> family;   // entries naming the family's
    std::vector<std::string> changes;  // on NT
  };
  const PlanCase cases[] = {
      {"the spooler, the RPC service and a port driver beside the family's",
       {"Spooler", "RpcSs", "usbprint"}, {"SpoolerVela", "VelaSvc"},
       {"- service SpoolerVela stopped", "- service VelaSvc running", "+ service VelaSvc running, marked for delete"}},
      {"in other letter case, in quotes, with blanks", {"SPOOLER", "\"RpcSs\"", " usbprint"}, {}, {}},
      {"only Windows' own", {"Spooler"}, {}, {}},
  };
  for (const Family* family : kFamilies) {
    for (const PlanCase& c : cases) {
      SCOPED_TRACE(std::string(family->name) + ": " + c.what);
      ComponentRun run(*family);
      Stage(run.sim);
      run.sim.services.AddService("RpcSs", kServiceRunning);
      run.sim.services.AddService("usbprint", kServiceRunning);
      run.sim.services.AddService("SpoolerVela", kServiceStopped);
      for (const char* s : c.windows) run.database.removalPlan.services.Append(s);
      for (const char* s : c.family) run.database.removalPlan.services.Append(s);
      const std::string before = run.sim.Dump();
      ComponentRemovalContext context = run.Context();
      RemoveServices(context);

      const bool nt = family->family == PF_WINNT;
      EXPECT_EQ(Sorted(testing::DiffDumps(before, run.sim.Dump())), Sorted(nt ? c.changes : std::vector<std::string>{}));
      for (const char* s : c.windows) {
        const LeftItem* note = run.database.leftByRule.Find("services", s);
        EXPECT_EQ(note ? note->reason : "no note", leave_reason::kPartOfWindows) << s;
      }
      // The family's own go on NT; elsewhere the step passes them over and
      // says so.
      for (const char* s : c.family) {
        const LeftItem* note = run.database.leftByRule.Find("services", s);
        if (nt) {
          EXPECT_EQ(note, nullptr) << s;
        } else {
          EXPECT_EQ(note ? note->reason : "no note", leave_reason::kPassedOverByRule) << s;
        }
      }
      for (const instrumented::CallRecord& r : run.sim.instruments().Log()) {
        for (const char* name : {"Spooler", "RpcSs", "usbprint"}) {
          if (r.operation == Operation::kOpenService || r.operation == Operation::kControlService ||
              r.operation == Operation::kDeleteService) {
            EXPECT_FALSE(EqualsNoCase(r.subject, name)) << "asked for " << r.subject;
          }
        }
      }
    }
  }
}

// Every fallible call fails in turn: only the family's planned services may
// change, the spooler the plan names too and the similar name never, every handle is closed, and rebootNeeded is set
// exactly when a planned service was deleted or found already marked.
TEST(ServiceRemoval, FaultLoop) {
  testing::FaultLoop loop;
  loop.arrange = Stage;
  loop.work = [](Machine& machine) {
    PageStub page;
    CPlatformInfo platform(machine.system);
    CProfileDatabase database;
    database.removalPlan.services.Append("Spooler");
    database.removalPlan.services.Append("VelaSvc");
    database.removalPlan.services.Append("VelaUpd");
    ComponentRemovalContext context{machine, page, platform, database, {}};
    RemoveServices(context);
    EXPECT_TRUE(database.leftByRule.Contains("services", "Spooler"));
    return database.rebootNeeded;
  };
  // A handle whose closing failed never reached the machine: the stopped
  // service then stays, marked, as Windows keeps it while a handle is open.
  loop.allowedChanges = {"- service VelaSvc running", "+ service VelaSvc running, marked for delete",
                         "- service VelaUpd stopped", "+ service VelaUpd stopped, marked for delete"};
  loop.check = [](const testing::FaultRun& run) {
    EXPECT_FALSE(run.Changed("- service VelaSvc2 running"));
    const bool anyDeleted = run.Changed("- service VelaUpd stopped") ||
                            run.Changed("+ service VelaSvc running, marked for delete");
    if (run.Changed("+ service VelaUpd stopped, marked for delete")) {
      EXPECT_TRUE(run.FailedOn(Operation::kCloseServiceHandle, "VelaUpd"));
    }
    EXPECT_EQ(run.result, anyDeleted ? 1 : 0);
    if (!run.Injected()) {
      EXPECT_TRUE(run.Changed("- service VelaUpd stopped"));
      EXPECT_TRUE(run.Changed("+ service VelaSvc running, marked for delete"));
    }
  };
  testing::RunOnSimulatedMachine(loop);
}

}  // namespace
}  // namespace prunex::component_tests
