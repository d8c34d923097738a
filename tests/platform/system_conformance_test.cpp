// Services, spooler folders, shell folders, the version record, the token
// and the process.
#include <chrono>
#include <thread>

#include "tests/platform/conformance.h"

namespace prunex::platform::conformance {
namespace {

// Fixture for the service-manager tests. It adds a wait that turns a pending service state into
// the settled state the assertions compare.
class Services : public Conformance {
 protected:
  // Waits out a pending state; the real service manager answers a stop
  // request before the service has stopped.
  uint32_t SettledState(ServiceHandle service) {
    ServiceStatus status;
    // Polls at most 100 times at 50 ms, about five seconds in all. A state still pending after
    // that is returned as it is, and the caller's comparison fails.
    for (int i = 0; i < 100; ++i) {
      // A failed query returns 0 in place of any state.
      if (m().services.QueryServiceStatus(service, &status) != kErrSuccess) return 0;
      if (status.currentState != kServiceStartPending && status.currentState != kServiceStopPending) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return status.currentState;
  }
};

// Drives the spooler through stop and start and leaves it as found: a running spooler is stopped
// and then started again, and a stopped one is started and then stopped at the end.
TEST_F(Services, TheSpoolerRefusesStopWhenStoppedAndStartWhenRunning) {
  IServiceManager& scm = m().services;
  ServiceHandle manager, spooler;
  ASSERT_EQ(scm.OpenSCManager(kScManagerAllAccess, &manager), kErrSuccess);
  ASSERT_EQ(scm.OpenService(manager, "Spooler", kServiceStart | kServiceStop | kServiceQueryStatus, &spooler),
            kErrSuccess);
  const uint32_t initial = SettledState(spooler);
  // Any other settled state, including 0 from a failed query, stops the test before it changes the
  // service.
  ASSERT_TRUE(initial == kServiceRunning || initial == kServiceStopped) << initial;

  ServiceStatus status;
  if (initial == kServiceRunning) {
    ASSERT_EQ(scm.ControlService(spooler, kServiceControlStop, &status), kErrSuccess);
    ASSERT_EQ(SettledState(spooler), kServiceStopped);
  }
  // From the stopped state a stop request must be refused with kErrServiceNotActive.
  EXPECT_EQ(scm.ControlService(spooler, kServiceControlStop, &status), kErrServiceNotActive);
  ASSERT_EQ(scm.StartService(spooler), kErrSuccess);
  EXPECT_EQ(SettledState(spooler), kServiceRunning);
  // A second start of the now running service must be refused with kErrServiceAlreadyRunning.
  EXPECT_EQ(scm.StartService(spooler), kErrServiceAlreadyRunning);

  if (initial == kServiceStopped) {
    EXPECT_EQ(scm.ControlService(spooler, kServiceControlStop, &status), kErrSuccess);
    EXPECT_EQ(SettledState(spooler), kServiceStopped);
  }
  scm.CloseServiceHandle(spooler);
  scm.CloseServiceHandle(manager);
}

TEST_F(Services, UnknownServicesDoNotOpen) {
  IServiceManager& scm = m().services;
  ServiceHandle manager;
  ASSERT_EQ(scm.OpenSCManager(kScManagerAllAccess, &manager), kErrSuccess);
  // The handle is preset to 0x55 so the test can check that a failed open leaves the output handle
  // as it was.
  ServiceHandle service{0x55};
  EXPECT_EQ(scm.OpenService(manager, "PrunexNoSuchService", kServiceQueryStatus, &service),
            kErrServiceDoesNotExist);
  EXPECT_EQ(service.value, 0x55u);
  ServiceHandle lower;
  // The lower-case name must open the same service as "Spooler" above.
  EXPECT_EQ(scm.OpenService(manager, "spooler", kServiceQueryStatus, &lower), kErrSuccess)
      << "service names are case-insensitive";
  scm.CloseServiceHandle(lower);
  scm.CloseServiceHandle(manager);
}

// Both spooler folders must follow the environment name: the null pointer and "Windows x64" give
// x64, "Windows NT x86" gives w32x86 and "Windows 4.0" gives win40. The paths are compared through
// Lower.
TEST(SpoolerFolders, DependOnTheEnvironment) {
  auto world = MakeWorld();
  ISpooler& spooler = world->machine().spooler;
  const std::string x64 = "Windows x64";
  const std::string nt = "Windows NT x86";
  const std::string w40 = "Windows 4.0";
  struct Case {
    const std::string* environment;
    const char* drivers;
    const char* processors;
  } cases[] = {
      // A null environment is the running one: x64 for this 64-bit program.
      {nullptr, "C:\\windows\\system32\\spool\\drivers\\x64", "C:\\windows\\system32\\spool\\prtprocs\\x64"},
      {&x64, "C:\\windows\\system32\\spool\\drivers\\x64", "C:\\windows\\system32\\spool\\prtprocs\\x64"},
      {&nt, "C:\\windows\\system32\\spool\\drivers\\w32x86", "C:\\windows\\system32\\spool\\prtprocs\\w32x86"},
      {&w40, "C:\\windows\\system32\\spool\\drivers\\win40", "C:\\windows\\system32\\spool\\prtprocs\\win40"},
  };
  for (const Case& c : cases) {
    // A null environment has no name to print, so the failure message uses "(running)".
    const char* label = c.environment ? c.environment->c_str() : "(running)";
    std::string path;
    ASSERT_EQ(spooler.GetPrinterDriverDirectory(c.environment, &path), kErrSuccess) << label;
    EXPECT_EQ(Lower(path), Lower(c.drivers)) << label;
    ASSERT_EQ(spooler.GetPrintProcessorDirectory(c.environment, &path), kErrSuccess) << label;
    EXPECT_EQ(Lower(path), Lower(c.processors)) << label;
  }
  const std::string unknown = "Windows Prunex";
  std::string untouched = "before";
  // An environment name outside the table must fail with kErrInvalidEnvironment for both folders
  // and leave the output string unchanged.
  EXPECT_EQ(spooler.GetPrinterDriverDirectory(&unknown, &untouched), kErrInvalidEnvironment);
  EXPECT_EQ(spooler.GetPrintProcessorDirectory(&unknown, &untouched), kErrInvalidEnvironment);
  EXPECT_EQ(untouched, "before");
}

TEST(ShellFolders, StartMenuFoldersResolveAndRetiredOrVirtualOnesFail) {
  auto world = MakeWorld();
  IShell& shell = world->machine().shell;
  struct Resolves {
    int csidl;
    const char* tail;
  } resolves[] = {
      {2, "\\Start Menu\\Programs"},   // CSIDL_PROGRAMS
      {23, "\\Start Menu\\Programs"},  // CSIDL_COMMON_PROGRAMS
      {7, "\\Programs\\Startup"},      // CSIDL_STARTUP
      {24, "\\Programs\\Startup"},     // CSIDL_COMMON_STARTUP
  };
  for (const Resolves& c : resolves) {
    std::string path;
    ASSERT_EQ(shell.GetSpecialFolderPath(c.csidl, &path), kErrSuccess) << c.csidl;
    EXPECT_TRUE(EndsWithNoCase(path, c.tail)) << c.csidl << ": " << path;
    // Characters 1 and 2 must be ":\", so the path is rooted at a drive letter.
    EXPECT_EQ(path.substr(1, 2), ":\\") << path;
  }
  // The alternate start-up folders exist only up to NT 5: Windows from 6.0 on
  // (and Wine, which reports 6.1) has none.
  for (int csidl : {29, 30}) {
    std::string path = "before";
    // The failed lookup must also leave the output string as it was.
    EXPECT_NE(shell.GetSpecialFolderPath(csidl, &path), kErrSuccess) << csidl;
    EXPECT_EQ(path, "before") << csidl;
  }
  // The printers folder (4) is virtual. Windows documents that the path
  // lookup fails for a folder outside the file system, and the simulated
  // machine does so; Wine instead answers with the folder's parsing name
  // ("::{...}\\::{...}"), which is no path either.
  std::string printers = "before";
  const WinError e = shell.GetSpecialFolderPath(4, &printers);
  // The Windows rule, failure with the string untouched, is checked on the simulated machine or
  // whenever the lookup fails. Only a successful lookup on a real platform takes the parsing-name
  // branch.
  if (world->IsSimulated() || e != kErrSuccess) {
    EXPECT_NE(e, kErrSuccess);
    EXPECT_EQ(printers, "before");
  } else {
    EXPECT_EQ(printers.substr(0, 3), "::{") << printers;
  }
}

TEST(SystemInfo, TheVersionRecordIsThatOfNt61) {
  auto world = MakeWorld();
  OsVersionInfo info;
  // A default-built record must already carry size 148, since GetVersionEx reads this field to
  // decide which layout it fills.
  ASSERT_EQ(info.size, 148u);
  ASSERT_EQ(world->machine().system.GetVersionEx(&info), kErrSuccess);
  EXPECT_EQ(info.platformId, kVerPlatformWin32Nt);
  EXPECT_EQ(info.majorVersion, 6u);
  EXPECT_EQ(info.minorVersion, 1u);

  OsVersionInfo wrong;
  wrong.size = 100;
  // A record claiming 100 bytes must be refused, and its version fields must stay at their default
  // of zero.
  EXPECT_EQ(world->machine().system.GetVersionEx(&wrong), kErrInsufficientBuffer)
      << "only the 148-byte record (or the extended one) is accepted";
  EXPECT_EQ(wrong.majorVersion, 0u);
}

TEST(SystemInfo, TokenGroupsNeedABufferOfTheReportedSize) {
  auto world = MakeWorld();
  ISystemInfo& system = world->machine().system;
  TokenHandle token;
  ASSERT_EQ(system.OpenProcessToken(kTokenRead, &token), kErrSuccess);

  std::vector<TokenGroup> groups;
  uint32_t needed = 0;
  // A 16-byte buffer is too small for this token's groups. The call fails, reports a larger needed
  // size and fills no groups.
  ASSERT_EQ(system.GetTokenGroups(token, 16, &groups, &needed), kErrInsufficientBuffer);
  EXPECT_GT(needed, 16u);
  EXPECT_TRUE(groups.empty());
  uint32_t again = 0;
  // Same two-call protocol as the setup list: needed - 1 must fail and repeat the same size, and
  // exactly needed must succeed.
  EXPECT_EQ(system.GetTokenGroups(token, needed - 1, &groups, &again), kErrInsufficientBuffer);
  EXPECT_EQ(again, needed);
  ASSERT_EQ(system.GetTokenGroups(token, needed, &groups, &again), kErrSuccess);
  ASSERT_FALSE(groups.empty());
  system.CloseToken(token);

  const uint8_t nt[6] = {0, 0, 0, 0, 0, 5};
  Sid administrators;
  // Builds the SID with authority nt and sub-authorities 32 and 544, which the test treats as the
  // administrators group. The check below confirms that both values were stored in order.
  ASSERT_EQ(system.AllocateAndInitializeSid(nt, {32, 544}, &administrators), kErrSuccess);
  EXPECT_EQ(administrators.subAuthorities, (std::vector<uint32_t>{32, 544}));
  bool found = false;
  for (const TokenGroup& g : groups) {
    // SIDs are compared with EqualSid rather than field by field. Each matching group must also
    // carry kSeGroupEnabled.
    if (system.EqualSid(g.sid, administrators)) {
      found = true;
      EXPECT_TRUE(g.attributes & kSeGroupEnabled) << "the user runs elevated";
    }
  }
  EXPECT_TRUE(found) << "the user is an administrator";

  Sid users;
  ASSERT_EQ(system.AllocateAndInitializeSid(nt, {32, 545}, &users), kErrSuccess);
  // Differing only in the last sub-authority (545 against 544) must make the SIDs unequal.
  EXPECT_FALSE(system.EqualSid(users, administrators));
  Sid shorter;
  ASSERT_EQ(system.AllocateAndInitializeSid(nt, {32}, &shorter), kErrSuccess);
  // A SID holding only a prefix of the other's sub-authorities must compare unequal.
  EXPECT_FALSE(system.EqualSid(shorter, administrators));
}

TEST(SystemInfo, MemoryFiguresAreConsistent) {
  auto world = MakeWorld();
  const MemoryStatus s = world->machine().system.GlobalMemoryStatus();
  // Only internal consistency is checked: positive totals, available physical memory within the
  // total, and a load percentage of at most 100.
  EXPECT_GT(s.totalPhys, 0u);
  EXPECT_LE(s.availPhys, s.totalPhys);
  EXPECT_LE(s.memoryLoad, 100u);
  EXPECT_GT(s.totalVirtual, 0u);
}

TEST(SystemInfo, TheTickCountAdvancesWithSleep) {
  auto world = MakeWorld();
  ISystemInfo& system = world->machine().system;
  const uint32_t before = system.GetTickCount();
  system.Sleep(50);
  // Unsigned subtraction gives the right interval even if the tick count wraps between the reads.
  // For example, before = 0xFFFFFFF0 and after = 0x22 give 0x32, which is 50.
  const uint32_t slept = system.GetTickCount() - before;
  // The tick count moves in steps of up to 16 ms on Windows.
  EXPECT_GE(slept, 50u - 16);
  // A ten-second ceiling flags a sleep far longer than the 50 ms asked for.
  EXPECT_LT(slept, 10'000u);
}

TEST(Process, ModuleNameCommandLineAndStrings) {
  auto world = MakeWorld();
  IProcess& process = world->machine().process;
  const ModuleHandle self = process.GetModuleHandle();
  EXPECT_TRUE(self);
  std::string path;
  ASSERT_EQ(process.GetModuleFileName(self, 260, &path), kErrSuccess);
  EXPECT_EQ(path.substr(1, 2), ":\\") << path;
  EXPECT_TRUE(EndsWithNoCase(path, ".exe")) << path;
  // The file name is the text after the last backslash. The command line must contain it, compared
  // through Lower.
  const std::string name = path.substr(path.rfind('\\') + 1);
  EXPECT_NE(Lower(process.GetCommandLine()).find(Lower(name)), std::string::npos) << process.GetCommandLine();
  std::string small = "before";
  // Four characters cannot hold a drive-rooted path ending in ".exe", so the call must fail and
  // leave the string as it was.
  EXPECT_EQ(process.GetModuleFileName(self, 4, &small), kErrInsufficientBuffer);
  EXPECT_EQ(small, "before");

  char buffer[16] = "untouched";
  // String 65001 is absent from this module, so LoadString must return 0.
  EXPECT_EQ(world->machine().resources.LoadString(self, 65001, buffer, sizeof(buffer)), 0) << "no such string";
}

TEST(Process, ColourFolderComesFromTheColourLibrary) {
  auto world = MakeWorld();
  std::string folder;
  ASSERT_EQ(world->machine().libraries.CallGetColorDirectory(260, &folder), kErrSuccess);
  EXPECT_EQ(Lower(folder), "c:\\windows\\system32\\spool\\drivers\\color");
}

TEST(Process, FileVersionsComeFromTheVersionResource) {
  auto world = MakeWorld();
  IResources& resources = world->machine().resources;
  uint16_t parts[4] = {};
  ASSERT_EQ(resources.GetFileVersion(world->VersionedFile(), parts), kErrSuccess);
  // Only the major part is bounded, at 5 or more. The other three parts are not checked.
  EXPECT_GE(parts[0], 5);
  uint16_t missing[4] = {1, 2, 3, 4};
  EXPECT_EQ(resources.GetFileVersion("C:\\prunex-no-such-folder\\none.dll", missing), kErrPathNotFound);
  // A missing file must fail with kErrPathNotFound and leave the caller's array as it was.
  EXPECT_EQ(missing[0], 1);
}

}  // namespace
}  // namespace prunex::platform::conformance
