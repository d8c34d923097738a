// The simulated version record, process token and memory figures.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/sim/sim_clock.h"
#include "platform/system_info.h"

namespace prunex::platform::sim {

class SimSystemInfo : public ISystemInfo {
 public:
  explicit SimSystemInfo(SimClock& clock);

  void SetVersion(uint32_t platformId, uint32_t major, uint32_t minor, uint32_t build = 0);
  // After SetVersion, which clears it; cut to the record's 127 characters.
  void SetServicePack(const std::string& text);
  const OsVersionInfo& Version() const { return version_; }
  // The token's groups; the default holds Everyone, Users and an enabled
  // Administrators group.
  std::vector<TokenGroup>& Groups() { return groups_; }
  static Sid AdministratorsSid();
  static Sid WellKnownSid(uint8_t authority, std::vector<uint32_t> subAuthorities);
  void SetMemory(const MemoryStatus& status) { memory_ = status; }
  int OpenTokenCount() const { return static_cast<int>(tokens_.size()); }
  // Whether the token holds the privilege (SeShutdownPrivilege is held, not
  // enabled, as an administrator's token has it), and whether it is enabled.
  void SetPrivilegeHeld(const std::string& name, bool held);
  bool PrivilegeEnabled(const std::string& name) const;
  // Every ExitWindowsEx that went through, as "flags 0x2 reason 0x0"; each is
  // a dump line "system exit windows ...". On the NT line it goes through
  // only with SeShutdownPrivilege enabled.
  const std::vector<std::string>& ExitRequests() const { return exits_; }
  // This domain's state, one line each, in a stable order (sim_dump.cpp).
  std::string Dump() const;

  WinError GetVersionEx(OsVersionInfo* info) override;
  WinError OpenProcessToken(uint32_t access, TokenHandle* token) override;
  WinError GetTokenGroups(TokenHandle token, uint32_t bufferSize, std::vector<TokenGroup>* groups,
                          uint32_t* needed) override;
  WinError CloseToken(TokenHandle token) override;
  WinError LookupPrivilegeValue(const char* name, Luid* luid) override;
  WinError AdjustTokenPrivileges(TokenHandle token, const Luid& luid, uint32_t attributes) override;
  // On the NT line a restart or shutdown needs SeShutdownPrivilege enabled
  // (kErrPrivilegeNotHeld otherwise); the older lines know no privileges.
  WinError ExitWindowsEx(uint32_t flags, uint32_t reason) override;
  WinError AllocateAndInitializeSid(const uint8_t authority[6],
                                    const std::vector<uint32_t>& subAuthorities, Sid* sid) override;
  bool EqualSid(const Sid& a, const Sid& b) override;
  MemoryStatus GlobalMemoryStatus() override;
  // A sleep moves the clock but runs no message loop: timers that fall due
  // meanwhile reach their windows when a loop runs next.
  void Sleep(uint32_t milliseconds) override {
    sleptMs_ += milliseconds;
    clock_.Advance(milliseconds);
  }
  uint64_t SleptMilliseconds() const { return sleptMs_; }
  uint32_t GetTickCount() override { return static_cast<uint32_t>(kBootTicks + clock_.Read()); }
  WinError GetComputerName(uint32_t size, std::string* name) override;
  void OutputDebugString(const char* text) override { debugOutput_.push_back(text ? text : ""); }

  void SetComputerName(const std::string& name) { computerName_ = name; }
  // What the program wrote for a debugger, a line each.
  const std::vector<std::string>& DebugOutput() const { return debugOutput_; }

 private:
  SimClock& clock_;
  OsVersionInfo version_;
  std::vector<TokenGroup> groups_;
  MemoryStatus memory_;
  std::map<uintptr_t, uint32_t> tokens_;  // open token handles and their access
  uintptr_t nextToken_ = 0x3000;
  struct Privilege {
    bool held = false;
    bool enabled = false;
  };
  std::map<uint32_t, Privilege> privileges_;  // by LUID low part
  std::vector<std::string> exits_;
  // The clock starts some way past boot, as a real one would be found.
  static constexpr uint64_t kBootTicks = 3'600'000;
  uint64_t sleptMs_ = 0;
  std::string computerName_ = "PRUNEX-SIM";
  std::vector<std::string> debugOutput_;
};

}  // namespace prunex::platform::sim
