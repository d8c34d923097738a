// The restart mode's fault loop on the real machine: what can be checked
// there is the exit code, the handles, and the one-time value.
#include "platform/win32/win32_api.h"  // first: Windows headers without the A/W name macros
#include "platform/win32/win32_machine.h"

#include <gtest/gtest.h>

#include "app/program.h"
#include "tests/support/fault_loop.h"
#include "tests/wine/run_once_value.h"

namespace prunex::wine_tests {
namespace {

using platform::instrumented::Operation;
using testing::FaultLoop;
using testing::FaultRun;

// A stopped spooler refuses the stop request, so no run reaches the start or
// its message box, which would wait for a user here.
void StopSpooler() {
  SC_HANDLE manager = ::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  if (!manager) return;
  if (SC_HANDLE spooler = ::OpenServiceA(manager, "Spooler", SERVICE_STOP | SERVICE_QUERY_STATUS)) {
    SERVICE_STATUS status{};
    ::ControlService(spooler, SERVICE_CONTROL_STOP, &status);
    for (int i = 0; i < 100 && ::QueryServiceStatus(spooler, &status) && status.dwCurrentState != SERVICE_STOPPED; ++i) {
      ::Sleep(50);
    }
    ::CloseServiceHandle(spooler);
  }
  ::CloseServiceHandle(manager);
}

TEST(RestartSpoolerMode, FaultLoopOnTheRealMachine) {
  platform::win32::Win32Machine real(nullptr);
  StopSpooler();
  FaultLoop loop;
  loop.work = [](platform::Machine& machine) { return RestartSpoolerMode(machine); };
  loop.check = [](const FaultRun& run) {
    EXPECT_EQ(run.result, 0);
    EXPECT_FALSE(run.instruments->Logged(Operation::kStartService, "Spooler")) << "the spooler was stopped";
    const bool valueCallsFailed = run.Failed(Operation::kRegOpenKey) || run.Failed(Operation::kRegDeleteValue);
    EXPECT_EQ(RunOnceValueExists("Corvane"), valueCallsFailed);
    EXPECT_TRUE(RunOnceValueExists("PrunexOther")) << "only the program's own value goes";
  };
  testing::RunOnMachine(loop, real.machine(), [] {
    SetRunOnceValue("Corvane");
    SetRunOnceValue("PrunexOther");
  });
  DeleteRunOnceValue("Corvane");
  DeleteRunOnceValue("PrunexOther");
}

}  // namespace
}  // namespace prunex::wine_tests
