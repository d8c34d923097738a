// Stopping, starting and closing the spooler on the simulated machine.
#include <gtest/gtest.h>

#include "platform/sim/sim_machine.h"
#include "printing/spooler_control.h"
#include "tests/support/fault_loop.h"

namespace prunex {
namespace {

using namespace platform;
using platform::instrumented::Operation;
using platform::sim::SimMachine;

TEST(SpoolerService, StopAndStartByTheSpoolersState) {
  struct Case {
    const char* name;
    uint32_t state;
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
  for (bool stop : {true, false}) {
    testing::FaultLoop loop;
    loop.arrange = [stop](SimMachine& sim) {
      sim.services.AddService("Spooler", stop ? kServiceRunning : kServiceStopped);
    };
    loop.work = [stop](Machine& machine) {
      return static_cast<int>(stop ? StopSpoolerService(machine) : StartSpoolerService(machine));
    };
    loop.allowedChanges = {stop ? "- service Spooler running" : "- service Spooler stopped",
                           stop ? "+ service Spooler stopped" : "+ service Spooler running"};
    loop.check = [stop](const testing::FaultRun& run) {
      const bool asked = !run.Failed(Operation::kOpenSCManager) && !run.Failed(Operation::kOpenService) &&
                         !run.Failed(stop ? Operation::kControlService : Operation::kStartService);
      EXPECT_EQ(run.result, asked ? 1 : 0) << run.Describe();
      EXPECT_EQ(run.Changed(stop ? "+ service Spooler stopped" : "+ service Spooler running"), asked)
          << run.Describe();
    };
    testing::RunOnSimulatedMachine(loop);
  }
}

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

}  // namespace
}  // namespace prunex
