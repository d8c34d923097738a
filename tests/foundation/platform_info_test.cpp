/*
 * Checks how CPlatformInfo sorts a simulated machine by the platform id, major and minor version
 * its system reports, and how IsUserAdmin reads the process token. Each test first arranges the
 * version, the token groups or an injected call failure on a SimMachine or InstrumentedSim. Only
 * then does it construct CPlatformInfo from that machine's system, so the object sees the arranged
 * state. The instrumented simulator also counts calls and open tokens, which lets the tests prove
 * what was never touched and what was closed again.
 */
#include <gtest/gtest.h>

#include "foundation/platform_info.h"
#include "platform/sim/sim_machine.h"
#include "tests/support/instrumented_sim.h"

namespace prunex {
namespace {

using platform::instrumented::Operation;
using platform::sim::SimMachine;
using testing::InstrumentedSim;
using platform::sim::SimSystemInfo;

// One row per version triple, with the kind and family it must map to; name becomes the test's
// suffix, so every row needs a distinct name.
struct KindCase {
  const char* name;
  uint32_t platformId, major, minor;
  PlatformKind kind;
  PlatformFamily family;
};

// Several rows pin results that do not follow the row name: minor 5 on platform 1 stays in the 9x
// family but is unclassified, 5.2 maps to PK_WIN2000, 6.0 and 6.3 map to PK_WINXP, 10.0 is
// unclassified, and platform id 3 has no family at all.
const KindCase kKinds[] = {
    {"Win32s", 0, 3, 10, PK_WIN32S, PF_WIN32S},
    {"Win95", 1, 4, 0, PK_WIN95, PF_WIN9X},
    {"Win98", 1, 4, 10, PK_WIN98, PF_WIN9X},
    {"WinMe", 1, 4, 90, PK_WINME, PF_WIN9X},
    {"Win9xMinor5", 1, 4, 5, PK_UNCLASSIFIED, PF_WIN9X},
    {"Nt351", 2, 3, 51, PK_WINNT3, PF_WINNT},
    {"Nt4", 2, 4, 0, PK_WINNT4, PF_WINNT},
    {"Win2000", 2, 5, 0, PK_WIN2000, PF_WINNT},
    {"Xp", 2, 5, 1, PK_WINXP, PF_WINNT},
    {"Server2003", 2, 5, 2, PK_WIN2000, PF_WINNT},
    {"Vista", 2, 6, 0, PK_WINXP, PF_WINNT},
    {"Win81", 2, 6, 3, PK_WINXP, PF_WINNT},
    {"Win10", 2, 10, 0, PK_UNCLASSIFIED, PF_WINNT},
    {"UnknownId", 3, 6, 1, PK_UNCLASSIFIED, PF_UNCLASSIFIED},
};

class PlatformKindTest : public ::testing::TestWithParam<KindCase> {};

// The three Is* checks must agree with the family, so exactly one holds for ids 0 to 2 and none
// for the unknown id 3.
TEST_P(PlatformKindTest, Classifies) {
  const KindCase& c = GetParam();
  SimMachine sim;
  sim.system.SetVersion(c.platformId, c.major, c.minor);
  CPlatformInfo info(sim.system);
  EXPECT_EQ(info.GetPlatformKind(), c.kind);
  EXPECT_EQ(info.GetPlatformFamily(), c.family);
  EXPECT_EQ(info.IsWin32s(), c.family == PF_WIN32S);
  EXPECT_EQ(info.IsWin9x(), c.family == PF_WIN9X);
  EXPECT_EQ(info.IsWinNT(), c.family == PF_WINNT);
}

// gtest accepts only alphanumeric parameter names, and the row names here already are.
INSTANTIATE_TEST_SUITE_P(AllKinds, PlatformKindTest, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

// With GetVersionEx failing, the kind and family fall to unclassified and the version stays zeroed
// except its size field, which must read 148.
TEST(PlatformInfo, FailedVersionCallLeavesEverythingZero) {
  InstrumentedSim sim;
  sim.instruments().Fail(Operation::kGetVersionEx, platform::kErrInvalidParameter);
  CPlatformInfo info(sim.machine().system);
  EXPECT_EQ(info.GetPlatformKind(), PK_UNCLASSIFIED);
  EXPECT_EQ(info.GetPlatformFamily(), PF_UNCLASSIFIED);
  EXPECT_EQ(info.Version().majorVersion, 0u);
  EXPECT_EQ(info.Version().size, 148u);
  // Outside the NT family there is no administrator to check.
  EXPECT_TRUE(info.IsUserAdmin());
}

// Platform ids 0 and 1 are checked with an emptied group list, so only a path that never reads the
// token can still answer true; the zero OpenProcessToken count proves it.
TEST(IsUserAdmin, NonNtFamiliesNeverTouchTheToken) {
  for (uint32_t id : {0u, 1u}) {
    InstrumentedSim sim;
    sim.system.SetVersion(id, 4, 10);
    sim.system.Groups().clear();
    CPlatformInfo info(sim.machine().system);
    EXPECT_TRUE(info.IsUserAdmin());
    EXPECT_EQ(sim.instruments().CallCount(Operation::kOpenProcessToken), 0);
  }
}

// Each case gets a fresh InstrumentedSim, changes it before CPlatformInfo exists, and states the
// answer IsUserAdmin must give.
TEST(IsUserAdmin, TokenCases) {
  struct Case {
    const char* name;
    void (*arrange)(InstrumentedSim&);
    bool admin;
  } cases[] = {
      {"enabled administrators", [](InstrumentedSim&) {}, true},
      {"deny-only administrators",
       [](InstrumentedSim& s) {
         // Only the attribute changes, so the administrators group stays in the list, marked
         // deny-only; the expected answer is still true.
         for (auto& g : s.system.Groups())
           if (g.sid == SimSystemInfo::AdministratorsSid()) g.attributes = platform::kSeGroupUseForDenyOnly;
       },
       true},
      {"no administrators",
       [](InstrumentedSim& s) {
         auto& groups = s.system.Groups();
         // std::erase_if on a container needs C++20.
         std::erase_if(groups, [](const auto& g) { return g.sid == SimSystemInfo::AdministratorsSid(); });
       },
       false},
      {"group list over 4096 bytes",
       [](InstrumentedSim& s) {
         // 200 domain groups of five sub-authorities: 200 * (16 + 28) bytes.
         for (uint32_t i = 0; i < 200; ++i)
           s.system.Groups().insert(s.system.Groups().begin(),
                                    {SimSystemInfo::WellKnownSid(5, {21, 1, 2, 3, 1000 + i}), platform::kSeGroupEnabled});
       },
       false},
      {"token cannot be opened", [](InstrumentedSim& s) { s.instruments().Fail(Operation::kOpenProcessToken, platform::kErrAccessDenied); },
       false},
      {"identifier cannot be built",
       [](InstrumentedSim& s) { s.instruments().Fail(Operation::kAllocateAndInitializeSid, platform::kErrNotEnoughMemory); }, false},
  };
  // A new simulator per case keeps injected failures and group changes from reaching the next
  // case.
  for (const Case& c : cases) {
    InstrumentedSim sim;
    c.arrange(sim);
    CPlatformInfo info(sim.machine().system);
    EXPECT_EQ(info.IsUserAdmin(), c.admin) << c.name;
    // Every case must leave no token open, including those where a later step fails after the
    // token was opened.
    EXPECT_EQ(sim.system.OpenTokenCount(), 0) << c.name << ": token left open";
  }
}

// Pins the simulated GetTokenGroups size at the boundary: the list needs exactly 4080 bytes, 4079
// is refused with kErrInsufficientBuffer and reports the 4080 needed. The administrator, placed
// first, is then found, while the earlier case over 4096 bytes answers false.
TEST(IsUserAdmin, GroupListSizeFollowsTheWindowsLayout) {
  SimMachine sim;
  auto& groups = sim.system.Groups();
  groups.clear();
  groups.push_back({SimSystemInfo::AdministratorsSid(), platform::kSeGroupEnabled});
  // The group list's size on 64-bit: 8 for the count, then 16 + 8 + 4 per
  // sub-authority for each group: 8 + 32 + 101 * 40 = 4080 bytes.
  for (uint32_t i = 0; i < 101; ++i) groups.push_back({SimSystemInfo::WellKnownSid(5, {21, 1, 2, i}), 0});
  std::vector<platform::TokenGroup> out;
  uint32_t needed = 0;
  platform::TokenHandle token;
  // The test opens and closes its own token, so CPlatformInfo below starts with no token held.
  ASSERT_EQ(sim.system.OpenProcessToken(platform::kTokenRead, &token), 0u);
  EXPECT_EQ(sim.system.GetTokenGroups(token, 4080, &out, &needed), 0u);
  EXPECT_EQ(sim.system.GetTokenGroups(token, 4079, &out, &needed), platform::kErrInsufficientBuffer);
  EXPECT_EQ(needed, 4080u);
  sim.system.CloseToken(token);
  EXPECT_TRUE(CPlatformInfo(sim.system).IsUserAdmin());
}

}  // namespace
}  // namespace prunex
