// Stopping, starting and closing the spooler on the simulated machine.
#include <gtest/gtest.h>

#include "platform/sim/sim_machine.h"
#include "printing/spooler_control.h"
#include "tests/support/fault_loop.h"
#include "tests/support/instrumented_sim.h"
#include "tests/support/platform_families.h"

namespace prunex {
namespace {

using namespace platform;
using platform::instrumented::FaultMode;
using platform::instrumented::Operation;
using platform::sim::SimMachine;
using InstrumentedSimRef = testing::InstrumentedSim&;

// Each case sets the spooler's starting state and stop delay, then runs the plain stop and start
// one after the other and checks both answers and the state after each. A second service named
// Other, added running, must still be running at the end, no service handle may stay open and the
// machine's clock must show no sleep.
TEST(SpoolerService, StopAndStartByTheSpoolersState) {
  struct Case {
    const char* name;
    uint32_t state;
    // Counted in status queries, as in the waiting test below: with 3 and no waiting by either
    // call, the spooler is still stop pending after the stop and again after the start.
    int stopDelay;
    bool stopAccepted;
    uint32_t afterStop;
    bool startAccepted;
    uint32_t afterStart;
  } cases[] = {
      {"running", kServiceRunning, 0, true, kServiceStopped, true, kServiceRunning},
      {"stopped: the stop is refused", kServiceStopped, 0, false, kServiceStopped, true, kServiceRunning},
      // Still stopping, the service counts as running and the start
      // request is answered "already running".
      {"slow to stop", kServiceRunning, 3, true, kServiceStopPending, true, kServiceStopPending},
  };
  for (const Case& c : cases) {
    // A fresh simulated machine per case, so no service state or clock time carries into the next
    // case.
    SimMachine sim;
    sim.services.AddService("Spooler", c.state);
    sim.services.SetStopDelay("Spooler", c.stopDelay);
    sim.services.AddService("Other", kServiceRunning);
    EXPECT_EQ(StopSpoolerService(sim.machine()), c.stopAccepted) << c.name;
    EXPECT_EQ(sim.services.State("Spooler"), c.afterStop) << c.name;
    EXPECT_EQ(StartSpoolerService(sim.machine()), c.startAccepted) << c.name;
    EXPECT_EQ(sim.services.State("Spooler"), c.afterStart) << c.name;
    EXPECT_EQ(sim.services.State("Other"), uint32_t{kServiceRunning}) << c.name << ": only the spooler";
    EXPECT_EQ(sim.services.OpenHandleCount(), 0) << c.name;
    EXPECT_EQ(sim.system.SleptMilliseconds(), 0u) << c.name << ": neither waits";
  }
}

// Whichever call fails, both handles are closed, the answer says whether
// the spooler was really asked, and only the spooler's state may change.
TEST(SpoolerService, FaultLoops) {
  // Run once as a stop of a running spooler and once as a start of a stopped one; each pass gets
  // its own fault loop.
  for (bool stop : {true, false}) {
    testing::FaultLoop loop;
    loop.arrange = [stop](SimMachine& sim) {
      sim.services.AddService("Spooler", stop ? kServiceRunning : kServiceStopped);
    };
    loop.work = [stop](Machine& machine) {
      // The bool answer is turned into an int so the check below can compare run.result with 1 or
      // 0.
      return static_cast<int>(stop ? StopSpoolerService(machine) : StartSpoolerService(machine));
    };
    // The only dump lines the run may alter are the spooler leaving its old state and entering the
    // new one.
    loop.allowedChanges = {stop ? "- service Spooler running" : "- service Spooler stopped",
                           stop ? "+ service Spooler stopped" : "+ service Spooler running"};
    loop.check = [stop](const testing::FaultRun& run) {
      // The spooler was really asked only when the manager open, the service open and the stop or
      // start request all got through; for example, a failed OpenService makes asked false, so the
      // answer must be 0 and no new state line may appear.
      const bool asked = !run.Failed(Operation::kOpenSCManager) && !run.Failed(Operation::kOpenService) &&
                         !run.Failed(stop ? Operation::kControlService : Operation::kStartService);
      EXPECT_EQ(run.result, asked ? 1 : 0) << run.Describe();
      EXPECT_EQ(run.Changed(stop ? "+ service Spooler stopped" : "+ service Spooler running"), asked)
          << run.Describe();
    };
    testing::RunOnSimulatedMachine(loop);
  }
}

// The removal's stop and start, each waiting for the spooler's status. The
// spooler's delays count status queries; each query but the last is
// followed by a pause of kSpoolerPollMs on the machine's clock.
TEST(SpoolerService, StopAndStartWaitWithinTheirBounds) {
  // A delay in status queries so large that no wait in these tests outlasts it.
  constexpr int kNever = 1000000;
  constexpr uint64_t kWholeWait = kSpoolerStopWaitMs;
  struct Case {
    const char* name;
    uint32_t initial;
    int stopDelay, startDelay;
    bool startFails;
    SpoolerStop stop;
    const char* afterStop;
    // The clock's sleep during the stop: a stop delay of 20 gives 20 status queries and so 19
    // pauses, 19 * kSpoolerPollMs.
    uint64_t stopWaitMs;
    SpoolerStart start;
    const char* afterStart;
    // Start requests made by StartSpoolerAndWait: 2 in "stops after the stop's wait", where the
    // first request meets a spooler still stopping and the second is made once it has stopped.
    int startRequests;
  } cases[] = {
      {"stops and starts at once", kServiceRunning, 0, 0, false, {true, true}, "stopped", 0, SpoolerStart::kRunning,
       "running", 1},
      {"stops slowly", kServiceRunning, 20, 0, false, {true, true}, "stopped", 19 * kSpoolerPollMs,
       SpoolerStart::kRunning, "running", 1},
      // "Already running" from a spooler still stopping is no success.
      {"never stops", kServiceRunning, kNever, 0, false, {true, false}, "stop pending", kWholeWait,
       SpoolerStart::kNotRunning, "stop pending", 1},
      // Stopped at last during the start's wait, it is started then.
      {"stops after the stop's wait", kServiceRunning, 200, 0, false, {true, false}, "stop pending", kWholeWait,
       SpoolerStart::kRunning, "running", 2},
      {"starts slowly", kServiceRunning, 0, 40, false, {true, true}, "stopped", 0, SpoolerStart::kRunning, "running",
       1},
      {"hangs while starting", kServiceRunning, 0, kNever, false, {true, true}, "stopped", 0,
       SpoolerStart::kNotRunning, "start pending", 1},
      // A start that ends stopped again is not asked again.
      {"never starts again", kServiceRunning, 0, 3, true, {true, true}, "stopped", 0, SpoolerStart::kNotRunning,
       "stopped", 1},
      {"stopped before: nothing to stop, started", kServiceStopped, 0, 0, false, {false, true}, "stopped", 0,
       SpoolerStart::kRunning, "running", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::InstrumentedSim sim;
    sim.services.AddService("Spooler", c.initial);
    sim.services.SetStopDelay("Spooler", c.stopDelay);
    sim.services.SetStartDelay("Spooler", c.startDelay, c.startFails);
    sim.services.AddService("Other", kServiceRunning);
    // The dump before the stop, diffed against the dump after it to see exactly what the stop
    // changed.
    const std::string before = sim.Dump();

    const SpoolerStop stop = StopSpoolerAndWait(sim.machine());
    EXPECT_EQ(stop.wasRunning, c.stop.wasRunning);
    EXPECT_EQ(stop.stopped, c.stop.stopped);
    // ControlService is only asked for when the spooler did not start out stopped.
    EXPECT_EQ(sim.instruments().CallCount(Operation::kControlService), c.initial == kServiceStopped ? 0 : 1);
    EXPECT_EQ(sim.system.SleptMilliseconds(), c.stopWaitMs);
    std::vector<std::string> changes = {std::string("+ service Spooler ") + c.afterStop,
                                        std::string("- service Spooler ") + (c.initial == kServiceStopped ? "stopped" : "running")};
    // The expected diff is the old state removed and the new one added; when both lines read the
    // same past their leading sign, as for a spooler stopped before and after, the diff must be
    // empty instead.
    if (changes[0].substr(1) == changes[1].substr(1)) changes.clear();
    EXPECT_EQ(testing::Sorted(testing::DiffDumps(before, sim.Dump())), testing::Sorted(changes));

    const std::string stopped = sim.Dump();
    // Kept so the start's own sleep can be measured apart from the stop's.
    const uint64_t sleptBeforeStart = sim.system.SleptMilliseconds();
    EXPECT_EQ(StartSpoolerAndWait(sim.machine()), c.start);
    EXPECT_EQ(sim.instruments().CallCount(Operation::kStartService), c.startRequests);
    // Only an upper bound: how long the start waits differs from case to case, but never beyond
    // kSpoolerStartWaitMs.
    EXPECT_LE(sim.system.SleptMilliseconds() - sleptBeforeStart, uint64_t{kSpoolerStartWaitMs});
    // The start's diff is taken from the dump after the stop, so its old state is afterStop, not
    // the initial state.
    changes = {std::string("- service Spooler ") + c.afterStop, std::string("+ service Spooler ") + c.afterStart};
    if (changes[0].substr(1) == changes[1].substr(1)) changes.clear();
    EXPECT_EQ(testing::Sorted(testing::DiffDumps(stopped, sim.Dump())), testing::Sorted(changes));
    EXPECT_EQ(sim.services.State("Other"), uint32_t{kServiceRunning});
    EXPECT_TRUE(sim.instruments().OpenHandles().empty());
  }
}

// Whichever call fails, both handles are closed, only the spooler changes,
// and the answers hold to what the spooler's status showed: a stop is
// called done, and a start called running, only when the spooler is so; an
// answer that cannot be had is said as such.
TEST(SpoolerService, WaitingFaultLoops) {
  for (bool slow : {false, true}) {
    SCOPED_TRACE(slow ? "slow" : "at once");
    // A delay of 3 status queries makes the spooler slow in both directions; 0 lets it change at
    // once.
    const int delay = slow ? 3 : 0;
    // The spooler cannot be reached at all when either the manager open or the service open fails.
    auto unreachable = [](const testing::FaultRun& run) {
      return run.Failed(Operation::kOpenSCManager) || run.Failed(Operation::kOpenService);
    };

    testing::FaultLoop stop;
    stop.arrange = [delay](SimMachine& sim) { sim.services.SetStopDelay("Spooler", delay); };
    stop.work = [](Machine& machine) {
      const SpoolerStop result = StopSpoolerAndWait(machine);
      // Both flags packed into bits, 1 for wasRunning and 2 for stopped, so a run without faults
      // answers 3.
      return (result.wasRunning ? 1 : 0) | (result.stopped ? 2 : 0);
    };
    stop.allowedChanges = {"- service Spooler running", "+ service Spooler "};
    stop.check = [&](const testing::FaultRun& run) {
      const bool wasRunning = run.result & 1, stopped = run.result & 2;
      // Read from the simulator, not from the answer, so the answer can be held to the real state.
      const bool isStopped = run.sim->services.State("Spooler") == kServiceStopped;
      if (stopped) {
        EXPECT_TRUE(isStopped) << run.Describe();
      }
      // A spooler that did stop but was not reported stopped is only excused when a status query
      // failed.
      if (isStopped && !stopped) {
        EXPECT_TRUE(run.Failed(Operation::kQueryServiceStatus)) << run.Describe();
      }
      // Running when asked: unless the spooler could not be reached, or
      // neither its first status (the third fallible call, after the two
      // opens) nor the stop request (the fourth) got through.
      auto callFailed = [&](int n) {
        // True when call n failed: either the single injected fault hit call n, or a fault from
        // then on began at an earlier call; for example, a from-then-on fault starting at call 2
        // fails calls 3 and 4, while a single fault at call 3 fails only call 3.
        return run.Injected() && (run.n == n || (run.mode == FaultMode::kFromThenOn && run.n < n));
      };
      // A single fault at call 4 still leaves the first status showing running, so wasRunning must
      // be true; only both calls failing, or an unreachable spooler, makes it false.
      EXPECT_EQ(wasRunning, !unreachable(run) && !(callFailed(3) && callFailed(4))) << run.Describe();
      if (!run.Injected()) {
        EXPECT_EQ(run.result, 3);
      }
    };
    testing::RunOnSimulatedMachine(stop);

    // The start is tried from a stopped spooler and from one the arrange step has just asked to
    // stop.
    for (uint32_t initial : {kServiceStopped, kServiceRunning}) {
      testing::FaultLoop start;
      start.arrange = [delay, initial](SimMachine& sim) {
        sim.services.AddService("Spooler", initial);
        sim.services.SetStopDelay("Spooler", delay);
        sim.services.SetStartDelay("Spooler", delay);
        // Still stopping when the start is asked for.
        if (initial == kServiceRunning) {
          ServiceHandle manager, spooler;
          ServiceStatus status;
          sim.services.OpenSCManager(kScManagerAllAccess, &manager);
          sim.services.OpenService(manager, "Spooler", kServiceAllAccess, &spooler);
          // The stop is sent straight to the simulated service manager, outside the code under
          // test, and both handles are closed again in reverse order of opening.
          sim.services.ControlService(spooler, kServiceControlStop, &status);
          sim.services.CloseServiceHandle(spooler);
          sim.services.CloseServiceHandle(manager);
        }
      };
      start.work = [](Machine& machine) { return static_cast<int>(StartSpoolerAndWait(machine)); };
      start.allowedChanges = {"- service Spooler ", "+ service Spooler "};
      start.check = [&](const testing::FaultRun& run) {
        const auto result = static_cast<SpoolerStart>(run.result);
        const bool running = run.sim->services.State("Spooler") == kServiceRunning;
        // kUnknown is only accepted when the spooler was unreachable or a status query failed; any
        // other answer must match whether the spooler really runs.
        if (result == SpoolerStart::kUnknown) {
          EXPECT_TRUE(unreachable(run) || run.Failed(Operation::kQueryServiceStatus)) << run.Describe();
        } else {
          EXPECT_EQ(result == SpoolerStart::kRunning, running) << run.Describe();
        }
        if (!run.Injected()) {
          EXPECT_EQ(result, SpoolerStart::kRunning);
        }
      };
      testing::RunOnSimulatedMachine(start);
    }
  }
}

// The other window carries the spooler's class name as its title, so only a match on the class may
// close a window; a found window costs one 1000 ms sleep on the machine's clock, and none is taken
// without one.
TEST(SpoolerWindow, ClosedWhenThereIsOne) {
  for (bool present : {true, false}) {
    SimMachine sim;
    WindowHandle other = sim.ui.CreateTopLevel("OtherClass", "SpoolProcessClass");
    WindowHandle spooler;
    if (present) spooler = sim.ui.CreateTopLevel("SpoolProcessClass", "");
    EXPECT_EQ(CloseSpoolerWindow(sim.machine()), present);
    if (present) {
      EXPECT_FALSE(sim.ui.IsWindow(spooler)) << "told to close, it went";
    }
    EXPECT_TRUE(sim.ui.IsWindow(other)) << "a window titled like the class stays";
    EXPECT_EQ(sim.system.SleptMilliseconds(), present ? 1000u : 0u) << "no wait without a window";
  }
}

// The run's note of its own stop, and the start it owes at the end.
TEST(SpoolerAtEnd, OnlyASpoolerThisRunStoppedIsStartedAgain) {
  struct Case {
    const char* name;
    uint32_t state;                      // before the run
    // Run between forgetting the note and the end, to leave the note as a real run would.
    void (*run)(InstrumentedSimRef sim);  // what the run did
    SpoolerAtEnd expected;
    uint32_t stateAfter;
    int startsAtTheEnd;  // start requests the end made
  };
  const Case cases[] = {
      {"stopped by the run", kServiceRunning, [](InstrumentedSimRef s) { StopSpoolerService(s.machine()); },
       SpoolerAtEnd::kStartedAgain, kServiceRunning, 1},
      {"stopped and waited for", kServiceRunning, [](InstrumentedSimRef s) { StopSpoolerAndWait(s.machine(), 1000); },
       SpoolerAtEnd::kStartedAgain, kServiceRunning, 1},
      {"stopped and started again", kServiceRunning,
       [](InstrumentedSimRef s) {
         StopSpoolerService(s.machine());
         StartSpoolerService(s.machine());
       },
       SpoolerAtEnd::kRunning, kServiceRunning, 0},
      {"found stopped: the stop was refused", kServiceStopped,
       [](InstrumentedSimRef s) { StopSpoolerService(s.machine()); }, SpoolerAtEnd::kNotStoppedByThisRun,
       kServiceStopped, 0},
      {"never touched", kServiceRunning, [](InstrumentedSimRef) {}, SpoolerAtEnd::kNotStoppedByThisRun,
       kServiceRunning, 0},
      {"the start at the end fails", kServiceRunning,
       [](InstrumentedSimRef s) {
         StopSpoolerService(s.machine());
         // From here the start request fails with kErrServiceDisabled, so the end's one attempt
         // leaves the spooler stopped.
         s.instruments().Fail(Operation::kStartService, kErrServiceDisabled, 1, 0);
       },
       SpoolerAtEnd::kNotStarted, kServiceStopped, 1},
  };
  for (const Case& c : cases) {
    testing::InstrumentedSim sim;
    sim.services.AddService("Spooler", c.state);
    // The note of a stop by this run outlives each simulated machine, so it is cleared before
    // every case and once more after the loop, leaving nothing for later tests.
    ForgetSpoolerStop();
    c.run(sim);
    // Start requests made by the run itself are counted first, so only those made by the end are
    // compared.
    const int startsBefore = sim.instruments().CallCount(Operation::kStartService);
    EXPECT_EQ(RestartSpoolerStoppedByThisRun(sim.machine(), 1000), c.expected) << c.name;
    EXPECT_EQ(sim.services.State("Spooler"), c.stateAfter) << c.name;
    EXPECT_EQ(sim.instruments().CallCount(Operation::kStartService) - startsBefore, c.startsAtTheEnd) << c.name;
    EXPECT_TRUE(sim.instruments().OpenHandles().empty()) << c.name;
    // Faults are cleared before the machine goes away; the note is then read without touching the
    // machine.
    sim.instruments().ClearFaults();
    // Settled: a second end owes nothing, unless the start failed.
    EXPECT_EQ(SpoolerStoppedByThisRun(), c.expected == SpoolerAtEnd::kNotStarted) << c.name;
  }
  ForgetSpoolerStop();
}

}  // namespace
}  // namespace prunex
