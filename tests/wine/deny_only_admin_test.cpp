// The administrator check in a process whose Administrators group is there
// for deny only, as a restricted token leaves it.
#include "platform/win32/win32_api.h"  // first: Windows headers without the A/W name macros
#include "platform/win32/win32_machine.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/wine/run_program.h"

namespace prunex {
namespace {

TEST(DenyOnlyAdministrators, StillCountAsAdministrator) {
  HANDLE self = nullptr;
  ASSERT_TRUE(::OpenProcessToken(::GetCurrentProcess(), TOKEN_ALL_ACCESS, &self));
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID admins = nullptr;
  ASSERT_TRUE(::AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0,
                                         0, 0, &admins));
  SID_AND_ATTRIBUTES disable{admins, 0};
  HANDLE restricted = nullptr;
  BOOL made = ::CreateRestrictedToken(self, LUA_TOKEN | DISABLE_MAX_PRIVILEGE, 1, &disable, 0, nullptr, 0, nullptr,
                                      &restricted);
  ::FreeSid(admins);
  ::CloseHandle(self);
  ASSERT_TRUE(made) << ::GetLastError();

  std::string commandLine(1, '"');
  commandLine += wine_tests::WinePath(PRUNEX_ADMIN_PROBE);
  commandLine += '"';
  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  BOOL started = ::CreateProcessAsUserA(restricted, nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                        nullptr, &startup, &process);
  ::CloseHandle(restricted);
  ASSERT_TRUE(started) << ::GetLastError();
  ASSERT_EQ(::WaitForSingleObject(process.hProcess, 20000), WAIT_OBJECT_0);
  DWORD code = 0;
  ::GetExitCodeProcess(process.hProcess, &code);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  EXPECT_TRUE(code & 2) << "the group should be deny-only in the child (exit code " << code << ")";
  EXPECT_TRUE(code & 1) << "a deny-only Administrators group still makes the user an administrator";
  EXPECT_LT(code, 4u) << "the probe failed to read its token";
}

}  // namespace
}  // namespace prunex
