// Version record, process token and memory figures from the running system.
#pragma once

#include "platform/system_info.h"

namespace prunex::platform::win32 {

// Implements ISystemInfo over the running system. Calls that can fail return WinError and pass
// results out through pointers. The rest return plain values.
class Win32SystemInfo : public ISystemInfo {
 public:
  WinError GetVersionEx(OsVersionInfo* info) override;
  WinError OpenProcessToken(uint32_t access, TokenHandle* token) override;
  // Pass bufferSize 0 to learn the required size through needed, then call again with that size.
  WinError GetTokenGroups(TokenHandle token, uint32_t bufferSize, std::vector<TokenGroup>* groups,
                          uint32_t* needed) override;
  WinError CloseToken(TokenHandle token) override;
  WinError LookupPrivilegeValue(const char* name, Luid* luid) override;
  // The returned WinError can be nonzero even when the system call succeeded, if the privilege was
  // not assigned.
  WinError AdjustTokenPrivileges(TokenHandle token, const Luid& luid, uint32_t attributes) override;
  WinError ExitWindowsEx(uint32_t flags, uint32_t reason) override;
  WinError AllocateAndInitializeSid(const uint8_t authority[6],
                                    const std::vector<uint32_t>& subAuthorities, Sid* sid) override;
  bool EqualSid(const Sid& a, const Sid& b) override;
  MemoryStatus GlobalMemoryStatus() override;
  void Sleep(uint32_t milliseconds) override;
  uint32_t GetTickCount() override;
  WinError GetComputerName(uint32_t size, std::string* name) override;
  void OutputDebugString(const char* text) override;
};

}  // namespace prunex::platform::win32
