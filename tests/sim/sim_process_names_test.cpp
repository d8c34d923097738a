// The simulated machine's instance names and windows that stop answering:
// what the tests of concurrent runs and unresponsive programs stand on.
#include <gtest/gtest.h>

#include "platform/sim/sim_machine.h"

namespace prunex {
namespace {

using namespace platform;
using platform::sim::SimMachine;

TEST(SimInstanceNames, HeldHereElsewhereAndReleased) {
  SimMachine sim;
  constexpr char kName[] = "Global\\Run";
  sim.process.HoldInstanceNameElsewhere(kName);
  EXPECT_EQ(sim.process.ClaimInstanceName(kName), kErrAlreadyExists);
  EXPECT_FALSE(sim.process.HoldsInstanceName(kName));
  EXPECT_NE(sim.Dump().find("process instance name Global\\Run held by another process"), std::string::npos);
  // The other process ended: the name is this one's to claim, once.
  sim.process.ReleaseInstanceName(kName);
  EXPECT_EQ(sim.process.ClaimInstanceName(kName), kErrSuccess);
  EXPECT_TRUE(sim.process.HoldsInstanceName(kName));
  EXPECT_EQ(sim.process.ClaimInstanceName(kName), kErrAlreadyExists);
  EXPECT_NE(sim.Dump().find("process instance name Global\\Run held by this process"), std::string::npos);
  // Names compare with their case.
  EXPECT_EQ(sim.process.ClaimInstanceName("Global\\run"), kErrSuccess);
}

TEST(SimUi, WindowThatStopsAnswering) {
  SimMachine sim;
  const WindowHandle window = sim.ui.CreateTopLevel("OtherClass", "other");
  sim.ui.StopAnswering(window);
  uintptr_t answer = 7;
  const uint64_t start = sim.clock.Now();
  EXPECT_EQ(sim.ui.SendMessageTimeout(window, kWmClose, 0, 0, kSmtoAbortIfHung, 2500, &answer), kErrTimeout);
  EXPECT_EQ(sim.clock.Now() - start, 2500u);
  EXPECT_EQ(sim.ui.SendsThatWouldHang(), 0);
  sim.ui.SendMessage(window, kWmClose, 0, 0);
  EXPECT_EQ(sim.ui.SendsThatWouldHang(), 1);
  // It did not close: it never saw the message.
  EXPECT_TRUE(sim.ui.IsWindow(window));
}

}  // namespace
}  // namespace prunex
