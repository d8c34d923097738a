// The restart mode's fault loop on the real machine: what can be checked
// there is the exit code, the handles, and the one-time value.
#include "platform/win32/win32_api.h"  // first: Windows headers without the A/W name macros
#include "platform/win32/win32_machine.h"

#include <gtest/gtest.h>

#include "app/program.h"
#include "tests/support/fault_loop.h"

namespace prunex::wine_tests {
namespace {

using platform::instrumented::Operation;
using testing::FaultLoop;
using testing::FaultRun;

constexpr char kRunOnce[] = "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";

bool ValueExists(const char* name) {
  HKEY key = nullptr;
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRunOnce, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  const bool exists = ::RegQueryValueExA(key, name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  ::RegCloseKey(key);
  return exists;
}

void SetValue(const char* name) {
  HKEY key = nullptr;
  ASSERT_EQ(::RegCreateKeyExA(HKEY_LOCAL_MACHINE, kRunOnce, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const char data[] = "C:\\windows\\notepad.exe";
  ASSERT_EQ(::RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data), sizeof data), ERROR_SUCCESS);
  ::RegCloseKey(key);
}

void DeleteValue(const char* name) {
  HKEY key = nullptr;
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRunOnce, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
  ::RegDeleteValueA(key, name);
  ::RegCloseKey(key);
}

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
    EXPECT_EQ(ValueExists("Corvane"), valueCallsFailed);
    EXPECT_TRUE(ValueExists("PrunexOther")) << "only the program's own value goes";
  };
  testing::RunOnMachine(loop, real.machine(), [] {
    SetValue("Corvane");
    SetValue("PrunexOther");
  });
  DeleteValue("Corvane");
  DeleteValue("PrunexOther");
}

}  // namespace
}  // namespace prunex::wine_tests
