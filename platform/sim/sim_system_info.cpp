/*
 * Keeps a simulated system's version record, process tokens, privileges, token groups, memory
 * figures and exit requests, and answers the ISystemInfo calls from that state. Privilege names
 * reach ids only through a fixed table, which SetPrivilegeHeld, PrivilegeEnabled and
 * LookupPrivilegeValue all search. AdjustTokenPrivileges needs a handle from OpenProcessToken that
 * was opened with kTokenAdjustPrivileges. ExitWindowsEx on the NT platform then reads the enabled
 * flag of id 19, so a shutdown goes through only after the privilege is held and enabled through
 * that path. SetVersion clears the whole record, so SetServicePack must come after it.
 */
#include "platform/sim/sim_system_info.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace prunex::platform::sim {

namespace {
// Windows' layout of a group list on 64-bit: the count (padded to 8), one
// 16-byte record per group, then the identifiers themselves.
uint32_t GroupListSize(const std::vector<TokenGroup>& groups) {
  // The 8 covers the padded count. With the constructor's three groups (one, two and two
  // sub-authorities) the size is 8 + 28 + 32 + 32 = 100 bytes.
  uint32_t size = 8;
  // Each group adds its 16-byte record plus 8 bytes of fixed identifier header and 4 bytes per
  // sub-authority. Two sub-authorities give 16 + 8 + 8 = 32.
  for (const TokenGroup& g : groups) size += 16 + 8 + 4 * static_cast<uint32_t>(g.sid.subAuthorities.size());
  return size;
}

// The privileges of a local system, with the ids Windows gives them.
struct KnownPrivilege {
  const char* name;
  uint32_t luid;
};
// The only privileges the sim knows. A name missing here is treated as no privilege at all by
// every lookup below.
constexpr KnownPrivilege kPrivileges[] = {
    {"SeSecurityPrivilege", 8},  {"SeTakeOwnershipPrivilege", 9}, {"SeLoadDriverPrivilege", 10},
    {"SeSystemtimePrivilege", 12}, {"SeBackupPrivilege", 17},    {"SeRestorePrivilege", 18},
    {"SeShutdownPrivilege", 19}, {"SeDebugPrivilege", 20},        {"SeSystemEnvironmentPrivilege", 22},
    {"SeChangeNotifyPrivilege", 23}, {"SeRemoteShutdownPrivilege", 24}, {"SeUndockPrivilege", 25},
};

// Returns the table entry whose name matches, or nullptr. The length check comes first, so the
// character compare never runs past either name.
const KnownPrivilege* FindPrivilege(const std::string& name) {
  for (const KnownPrivilege& p : kPrivileges) {
    // Privilege names compare without regard to case on Windows.
    if (name.size() == std::strlen(p.name) &&
        std::equal(name.begin(), name.end(), p.name, [](char a, char b) {
          // Folds only ASCII capitals (adding 32 makes 'A' into 'a'), so "sedebugprivilege" finds
          // the entry with id 20.
          const auto fold = [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); };
          return fold(a) == fold(b);
        })) {
      return &p;
    }
  }
  return nullptr;
}

// Formats in upper-case hex with a 0x prefix: 2 gives "0x2" and 255 gives "0xFF". The 16-byte
// buffer holds the longest 32-bit value, "0xFFFFFFFF", and its terminator.
std::string HexText(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

}  // namespace

// An unknown name is ignored. Taking a privilege away also clears its enabled flag, so
// PrivilegeEnabled never reports a privilege that is not held.
void SimSystemInfo::SetPrivilegeHeld(const std::string& name, bool held) {
  const KnownPrivilege* p = FindPrivilege(name);
  if (!p) return;
  privileges_[p->luid].held = held;
  if (!held) privileges_[p->luid].enabled = false;
}

// False for an unknown name and for a known privilege that was never set.
bool SimSystemInfo::PrivilegeEnabled(const std::string& name) const {
  const KnownPrivilege* p = FindPrivilege(name);
  if (!p) return false;
  auto it = privileges_.find(p->luid);
  return it != privileges_.end() && it->second.enabled;
}

// A null name is searched as an empty string, which matches no entry. The high part of the
// returned id is always 0.
WinError SimSystemInfo::LookupPrivilegeValue(const char* name, Luid* luid) {
  const KnownPrivilege* p = FindPrivilege(name ? name : "");
  if (!p) return kErrNoSuchPrivilege;
  *luid = Luid{p->luid, 0};
  return kErrSuccess;
}

// The handle must still be open and must carry the adjust-privileges access bit. Only a held
// privilege can change. Attributes without kSePrivilegeEnabled switch it off.
WinError SimSystemInfo::AdjustTokenPrivileges(TokenHandle token, const Luid& luid, uint32_t attributes) {
  auto it = tokens_.find(token.value);
  if (it == tokens_.end()) return kErrInvalidHandle;
  if (!(it->second & kTokenAdjustPrivileges)) return kErrAccessDenied;
  auto privilege = privileges_.find(luid.lowPart);
  // The call succeeds either way; only the last error tells that nothing
  // was assigned.
  if (luid.highPart != 0 || privilege == privileges_.end() || !privilege->second.held) return kErrNotAllAssigned;
  privilege->second.enabled = (attributes & kSePrivilegeEnabled) != 0;
  return kErrSuccess;
}

// Only the shutdown and reboot flags need the privilege; any other request, and every request on a
// non-NT platform, is recorded and succeeds.
WinError SimSystemInfo::ExitWindowsEx(uint32_t flags, uint32_t reason) {
  constexpr uint32_t kShutdownLuid = 19;
  const bool leavesSession = (flags & (kEwxShutdown | kEwxReboot)) != 0;
  if (version_.platformId == kVerPlatformWin32Nt && leavesSession && !privileges_[kShutdownLuid].enabled) {
    return kErrPrivilegeNotHeld;
  }
  // Builds the recorded text, for example flags 2 and reason 0 give "flags 0x2 reason 0x0".
  std::string request = "flags ";
  request += HexText(flags);
  request += " reason ";
  request += HexText(reason);
  exits_.push_back(std::move(request));
  return kErrSuccess;
}

// Starts as an NT 6.1 system with build 7601 and three enabled, mandatory groups, the last being
// AdministratorsSid with the owner flag as well. Shutdown is held but not enabled; change-notify
// is both held and enabled.
SimSystemInfo::SimSystemInfo(SimClock& clock) : clock_(clock) {
  SetVersion(kVerPlatformWin32Nt, 6, 1, 7601);
  groups_.push_back({WellKnownSid(1, {0}), kSeGroupMandatory | kSeGroupEnabledByDefault | kSeGroupEnabled});
  groups_.push_back({WellKnownSid(5, {32, 545}), kSeGroupMandatory | kSeGroupEnabledByDefault | kSeGroupEnabled});
  groups_.push_back({AdministratorsSid(), kSeGroupMandatory | kSeGroupEnabledByDefault | kSeGroupEnabled | kSeGroupOwner});
  privileges_[19].held = true;  // SeShutdownPrivilege
  privileges_[23] = {true, true};  // SeChangeNotifyPrivilege
  memory_.memoryLoad = 30;
  // Shifting by 30 gives GiB and by 40 gives TiB: 8 GiB physical with 5 free, a 12 GiB page file
  // with 9 free, and 128 TiB of virtual space less 64 MiB.
  memory_.totalPhys = 8ull << 30;
  memory_.availPhys = 5ull << 30;
  memory_.totalPageFile = 12ull << 30;
  memory_.availPageFile = 9ull << 30;
  memory_.totalVirtual = 128ull << 40;
  memory_.availVirtual = (128ull << 40) - (64ull << 20);
}

// Resets the whole record before filling it, which also empties any service pack text set earlier.
void SimSystemInfo::SetVersion(uint32_t platformId, uint32_t major, uint32_t minor, uint32_t build) {
  version_ = OsVersionInfo{};
  version_.platformId = platformId;
  version_.majorVersion = major;
  version_.minorVersion = minor;
  version_.buildNumber = build;
}

void SimSystemInfo::SetServicePack(const std::string& text) {
  // Cuts the text to one byte less than the field, so the terminator always fits.
  const size_t n = std::min(text.size(), sizeof version_.servicePack - 1);
  std::memcpy(version_.servicePack, text.data(), n);
  version_.servicePack[n] = '\0';
}

// Sets only the last of the six authority bytes; the rest keep the values Sid starts with.
Sid SimSystemInfo::WellKnownSid(uint8_t authority, std::vector<uint32_t> subAuthorities) {
  Sid sid;
  sid.authority[5] = authority;
  sid.subAuthorities = std::move(subAuthorities);
  return sid;
}

Sid SimSystemInfo::AdministratorsSid() { return WellKnownSid(5, {32, 544}); }

// The size counts the terminator: the default "PRUNEX-SIM" has 10 characters and needs a size of
// at least 11.
WinError SimSystemInfo::GetComputerName(uint32_t size, std::string* name) {
  if (computerName_.size() + 1 > size) return kErrBufferOverflow;
  *name = computerName_;
  return kErrSuccess;
}

WinError SimSystemInfo::GetVersionEx(OsVersionInfo* info) {
  // The caller must set info->size first. The copy overwrites size with the stored record's value,
  // so it is written back afterwards.
  if (info->size != 148) return kErrInsufficientBuffer;
  *info = version_;
  info->size = 148;
  return kErrSuccess;
}

// Always succeeds. Handles start at 0x3000 and step by 4, so a closed handle is not handed out
// again. Each handle's access bits are kept for AdjustTokenPrivileges.
WinError SimSystemInfo::OpenProcessToken(uint32_t access, TokenHandle* token) {
  const uintptr_t handle = nextToken_;
  nextToken_ += 4;
  tokens_[handle] = access;
  *token = TokenHandle{handle};
  return kErrSuccess;
}

WinError SimSystemInfo::GetTokenGroups(TokenHandle token, uint32_t bufferSize, std::vector<TokenGroup>* groups,
                                       uint32_t* needed) {
  // Only a null handle is refused. Every token reports the same groups_, and needed is filled
  // before the size check, so a first call with bufferSize 0 returns kErrInsufficientBuffer along
  // with 100 for the default groups.
  if (!token) return kErrInvalidHandle;
  uint32_t size = GroupListSize(groups_);
  if (needed) *needed = size;
  if (size > bufferSize) return kErrInsufficientBuffer;
  *groups = groups_;
  return kErrSuccess;
}

WinError SimSystemInfo::CloseToken(TokenHandle token) {
  // Closing a handle twice, or one that was never opened, returns kErrInvalidHandle.
  if (tokens_.erase(token.value) == 0) return kErrInvalidHandle;
  return kErrSuccess;
}

WinError SimSystemInfo::AllocateAndInitializeSid(const uint8_t authority[6],
                                                 const std::vector<uint32_t>& subAuthorities, Sid* sid) {
  // Accepts one to eight sub-authorities.
  if (subAuthorities.empty() || subAuthorities.size() > 8) return kErrInvalidParameter;
  Sid out;
  std::memcpy(out.authority, authority, 6);
  out.subAuthorities = subAuthorities;
  *sid = out;
  return kErrSuccess;
}

// Relies on Sid's own equality operator.
bool SimSystemInfo::EqualSid(const Sid& a, const Sid& b) { return a == b; }

MemoryStatus SimSystemInfo::GlobalMemoryStatus() { return memory_; }

}  // namespace prunex::platform::sim
