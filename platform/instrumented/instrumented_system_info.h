// The version record, token and clock, instrumented.
#pragma once

#include "platform/instrumented/forwarding.h"
#include "platform/system_info.h"

namespace prunex::platform::instrumented {

class InstrumentedSystemInfo : public ISystemInfo, Forwarding {
 public:
  InstrumentedSystemInfo(ISystemInfo& inner, Instruments& instruments) : Forwarding(instruments), inner_(inner) {}

  WinError GetVersionEx(OsVersionInfo* info) override {
    return Coded(Operation::kGetVersionEx, "", [&] { return inner_.GetVersionEx(info); });
  }
  WinError OpenProcessToken(uint32_t access, TokenHandle* token) override {
    WinError e = Coded(Operation::kOpenProcessToken, "", [&] { return inner_.OpenProcessToken(access, token); });
    if (e == kErrSuccess) in_.Opened(HandleKind::kToken, token->value, "of the process");
    return e;
  }
  WinError GetTokenGroups(TokenHandle token, uint32_t bufferSize, std::vector<TokenGroup>* groups,
                          uint32_t* needed) override {
    return Coded(Operation::kGetTokenGroups, "",
                 [&] { return inner_.GetTokenGroups(token, bufferSize, groups, needed); });
  }
  WinError CloseToken(TokenHandle token) override {
    in_.Closed(HandleKind::kToken, token.value);
    return Coded(Operation::kCloseToken, "", [&] { return inner_.CloseToken(token); });
  }
  WinError LookupPrivilegeValue(const char* name, Luid* luid) override {
    return Coded(Operation::kLookupPrivilegeValue, Text(name), [&] { return inner_.LookupPrivilegeValue(name, luid); });
  }
  WinError AdjustTokenPrivileges(TokenHandle token, const Luid& luid, uint32_t attributes) override {
    return Coded(Operation::kAdjustTokenPrivileges, Cat("privilege ", luid.lowPart, " attributes ", attributes),
                 [&] { return inner_.AdjustTokenPrivileges(token, luid, attributes); });
  }
  WinError ExitWindowsEx(uint32_t flags, uint32_t reason) override {
    return Coded(Operation::kExitWindowsEx, Cat("flags ", flags, " reason ", reason),
                 [&] { return inner_.ExitWindowsEx(flags, reason); });
  }
  WinError AllocateAndInitializeSid(const uint8_t authority[6], const std::vector<uint32_t>& subAuthorities,
                                    Sid* sid) override {
    return Coded(Operation::kAllocateAndInitializeSid, "",
                 [&] { return inner_.AllocateAndInitializeSid(authority, subAuthorities, sid); });
  }
  bool EqualSid(const Sid& a, const Sid& b) override {
    return Plain(Operation::kEqualSid, "", [&] { return inner_.EqualSid(a, b); });
  }
  MemoryStatus GlobalMemoryStatus() override {
    return Plain(Operation::kGlobalMemoryStatus, "", [&] { return inner_.GlobalMemoryStatus(); });
  }
  void Sleep(uint32_t milliseconds) override {
    Plain(Operation::kSleep, Cat(milliseconds, " ms"), [&] { inner_.Sleep(milliseconds); });
  }
  uint32_t GetTickCount() override {
    return Plain(Operation::kGetTickCount, "", [&] { return inner_.GetTickCount(); });
  }
  WinError GetComputerName(uint32_t size, std::string* name) override {
    return Coded(Operation::kGetComputerName, "", [&] { return inner_.GetComputerName(size, name); });
  }
  void OutputDebugString(const char* text) override {
    Plain(Operation::kOutputDebugString, Text(text), [&] { inner_.OutputDebugString(text); });
  }

 private:
  ISystemInfo& inner_;
};

}  // namespace prunex::platform::instrumented
