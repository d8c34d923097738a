// Stopping, starting and closing the spooler on the simulated machine.
#include <gtest/gtest.h>

#include "platform/sim/sim_machine.h"
#include "printing/spooler_control.h"

namespace prunex {
namespace {

using namespace platform;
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
