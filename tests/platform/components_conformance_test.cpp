// Port monitors, print processors, service deletion and run-time library
// calls: the two-call size protocol, the error codes the removal steps read,
// the "marked for delete" answer.
#include <algorithm>
#include <vector>

#include "tests/platform/conformance.h"

namespace prunex::platform::conformance {
namespace {

class Components : public Conformance {
 protected:
  IPrintMonitors& monitors() { return m().monitors; }
  IServiceManager& services() { return m().services; }
  ILibraries& libraries() { return m().libraries; }
  std::string Tag() const { return world_->ScratchKey().substr(world_->ScratchKey().rfind('\\') + 1); }
};

bool Has(const std::vector<std::string>& names, const std::string& name) {
  return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return Lower(n) == Lower(name); });
}

TEST_F(Components, PrintProcessorsAreListedWithTheTwoCallProtocol) {
  const std::string x86 = "Windows NT x86";
  for (const std::string* environment : {static_cast<const std::string*>(nullptr), &x86}) {
    SCOPED_TRACE(environment ? *environment : "(running)");
    std::vector<std::string> names = {"untouched"};
    uint32_t needed = 0;
    const WinError sizeQuery = monitors().EnumPrintProcessors(environment, 0, &names, &needed);
    if (!environment) {
      // The running environment always has the standard processor.
      ASSERT_EQ(sizeQuery, kErrInsufficientBuffer);
      ASSERT_GT(needed, 0u);
    }
    if (needed == 0) continue;
    EXPECT_EQ(names, std::vector<std::string>{"untouched"}) << "a failed call leaves the list alone";
    uint32_t again = 0;
    EXPECT_EQ(monitors().EnumPrintProcessors(environment, needed - 1, &names, &again), kErrInsufficientBuffer);
    EXPECT_EQ(again, needed);
    ASSERT_EQ(monitors().EnumPrintProcessors(environment, needed, &names, &again), kErrSuccess);
    if (!environment) {
      EXPECT_TRUE(Has(names, "winprint"));
    }
  }
}

TEST_F(Components, AnUnknownEnvironmentIsRefused) {
  const std::string bogus = "Windows Prunex";
  std::vector<std::string> names;
  uint32_t needed = 7;
  EXPECT_EQ(monitors().EnumPrintProcessors(&bogus, 0, &names, &needed), kErrInvalidEnvironment);
  EXPECT_EQ(needed, 0u);
  // A name no monitor has: Wine ignores the environment of a deletion.
  const WinError deleted = monitors().DeleteMonitor(&bogus, Tag() + " Monitor");
  if (world_->IsSimulated()) {
    EXPECT_EQ(deleted, kErrInvalidEnvironment);
  } else {
    EXPECT_EQ(deleted, kErrUnknownPrintMonitor) << "Wine does not check the environment; Windows refuses it with "
                                                   "ERROR_INVALID_ENVIRONMENT before it looks for the monitor";
  }
}

TEST_F(Components, MonitorsAreListedAndAnUnknownOneIsNotDeleted) {
  std::vector<MonitorInfo2> list;
  uint32_t needed = 0;
  ASSERT_EQ(monitors().EnumMonitors(0, &list, &needed), kErrInsufficientBuffer);
  ASSERT_GT(needed, 0u);
  ASSERT_EQ(monitors().EnumMonitors(needed, &list, &needed), kErrSuccess);
  EXPECT_TRUE(std::any_of(list.begin(), list.end(), [](const MonitorInfo2& m) { return m.name == "Local Port"; }));

  EXPECT_EQ(monitors().DeleteMonitor(nullptr, Tag() + " Monitor"), kErrUnknownPrintMonitor);
}

TEST_F(Components, AnUnknownPrintProcessorIsNotDeleted) {
  if (!world_->IsSimulated()) {
    GTEST_SKIP() << "Wine's DeletePrintProcessorA is a stub that answers TRUE and deletes nothing; Windows "
                    "refuses an unknown processor (ERROR_UNKNOWN_PRINTPROCESSOR), as the simulation does";
  }
  EXPECT_EQ(monitors().DeletePrintProcessor(nullptr, Tag() + " Processor"), kErrUnknownPrintProcessor);
}

// DeleteService marks the service; it goes once no handle is open and it is
// stopped. Until then it still opens, and deleting it again says 1072.
TEST_F(Components, ADeletedServiceIsMarkedUntilItsLastHandleCloses) {
  const std::string name = "PrunexConf" + Tag().substr(Tag().rfind('-') + 1);
  world_->AddService(name);
  ServiceHandle manager;
  ASSERT_EQ(services().OpenSCManager(kScManagerCreateService, &manager), kErrSuccess);
  ServiceHandle first;
  ServiceHandle second;
  ASSERT_EQ(services().OpenService(manager, name, kServiceAllAccess, &first), kErrSuccess);
  ASSERT_EQ(services().OpenService(manager, name, kServiceAllAccess, &second), kErrSuccess);
  EXPECT_EQ(services().DeleteService(first), kErrSuccess);
  ServiceHandle third;
  const WinError reopened = services().OpenService(manager, name, kServiceAllAccess, &third);
  if (reopened == kErrSuccess) services().CloseServiceHandle(third);
  EXPECT_EQ(reopened, kErrSuccess) << "a marked service still opens";
  EXPECT_EQ(services().DeleteService(second), kErrServiceMarkedForDelete);
  EXPECT_EQ(services().CloseServiceHandle(first), kErrSuccess);
  EXPECT_EQ(services().CloseServiceHandle(second), kErrSuccess);
  ServiceHandle gone;
  EXPECT_EQ(services().OpenService(manager, name, kServiceAllAccess, &gone), kErrServiceDoesNotExist);
  EXPECT_EQ(services().CloseServiceHandle(manager), kErrSuccess);
}

TEST_F(Components, LibrariesLoadTheirExportsByName) {
  std::string path;
  std::string exportName;
  world_->LibraryWithExport(&path, &exportName);
  LibraryHandle library;
  EXPECT_EQ(libraries().LoadLibrary(Scratch("missing.dll"), &library), kErrModNotFound);
  ASSERT_EQ(libraries().LoadLibrary(path, &library), kErrSuccess) << path;
  ProcAddress proc;
  EXPECT_EQ(libraries().GetProcAddress(library, exportName, &proc), kErrSuccess);
  EXPECT_TRUE(proc);
  ProcAddress none;
  EXPECT_EQ(libraries().GetProcAddress(library, "PrunexNoSuchExport", &none), kErrProcNotFound);
  EXPECT_EQ(libraries().FreeLibrary(library), kErrSuccess);
}

}  // namespace
}  // namespace prunex::platform::conformance
