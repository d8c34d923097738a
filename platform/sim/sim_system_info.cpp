#include "platform/sim/sim_system_info.h"

#include <algorithm>
#include <cstring>

namespace prunex::platform::sim {

namespace {
// Windows' layout of a group list on 64-bit: the count (padded to 8), one
// 16-byte record per group, then the identifiers themselves.
uint32_t GroupListSize(const std::vector<TokenGroup>& groups) {
  uint32_t size = 8;
  for (const TokenGroup& g : groups) size += 16 + 8 + 4 * static_cast<uint32_t>(g.sid.subAuthorities.size());
  return size;
}
}  // namespace

SimSystemInfo::SimSystemInfo(SimClock& clock) : clock_(clock) {
  SetVersion(kVerPlatformWin32Nt, 6, 1, 7601);
  groups_.push_back({WellKnownSid(1, {0}), kSeGroupMandatory | kSeGroupEnabledByDefault | kSeGroupEnabled});
  groups_.push_back({WellKnownSid(5, {32, 545}), kSeGroupMandatory | kSeGroupEnabledByDefault | kSeGroupEnabled});
  groups_.push_back({AdministratorsSid(), kSeGroupMandatory | kSeGroupEnabledByDefault | kSeGroupEnabled | kSeGroupOwner});
  memory_.memoryLoad = 30;
  memory_.totalPhys = 8ull << 30;
  memory_.availPhys = 5ull << 30;
  memory_.totalPageFile = 12ull << 30;
  memory_.availPageFile = 9ull << 30;
  memory_.totalVirtual = 128ull << 40;
  memory_.availVirtual = (128ull << 40) - (64ull << 20);
}

void SimSystemInfo::SetVersion(uint32_t platformId, uint32_t major, uint32_t minor, uint32_t build) {
  version_ = OsVersionInfo{};
  version_.platformId = platformId;
  version_.majorVersion = major;
  version_.minorVersion = minor;
  version_.buildNumber = build;
}

void SimSystemInfo::SetServicePack(const std::string& text) {
  const size_t n = std::min(text.size(), sizeof version_.servicePack - 1);
  std::memcpy(version_.servicePack, text.data(), n);
  version_.servicePack[n] = '\0';
}

Sid SimSystemInfo::WellKnownSid(uint8_t authority, std::vector<uint32_t> subAuthorities) {
  Sid sid;
  sid.authority[5] = authority;
  sid.subAuthorities = std::move(subAuthorities);
  return sid;
}

Sid SimSystemInfo::AdministratorsSid() { return WellKnownSid(5, {32, 544}); }

WinError SimSystemInfo::GetComputerName(uint32_t size, std::string* name) {
  if (computerName_.size() + 1 > size) return kErrBufferOverflow;
  *name = computerName_;
  return kErrSuccess;
}

WinError SimSystemInfo::GetVersionEx(OsVersionInfo* info) {
  if (info->size != 148) return kErrInsufficientBuffer;
  *info = version_;
  info->size = 148;
  return kErrSuccess;
}

WinError SimSystemInfo::OpenProcessToken(uint32_t access, TokenHandle* token) {
  (void)access;
  ++openTokens_;
  *token = TokenHandle{0x3000};
  return kErrSuccess;
}

WinError SimSystemInfo::GetTokenGroups(TokenHandle token, uint32_t bufferSize, std::vector<TokenGroup>* groups,
                                       uint32_t* needed) {
  if (!token) return kErrInvalidHandle;
  uint32_t size = GroupListSize(groups_);
  if (needed) *needed = size;
  if (size > bufferSize) return kErrInsufficientBuffer;
  *groups = groups_;
  return kErrSuccess;
}

WinError SimSystemInfo::CloseToken(TokenHandle token) {
  if (!token) return kErrInvalidHandle;
  --openTokens_;
  return kErrSuccess;
}

WinError SimSystemInfo::AllocateAndInitializeSid(const uint8_t authority[6],
                                                 const std::vector<uint32_t>& subAuthorities, Sid* sid) {
  if (subAuthorities.empty() || subAuthorities.size() > 8) return kErrInvalidParameter;
  Sid out;
  std::memcpy(out.authority, authority, 6);
  out.subAuthorities = subAuthorities;
  *sid = out;
  return kErrSuccess;
}

bool SimSystemInfo::EqualSid(const Sid& a, const Sid& b) { return a == b; }

MemoryStatus SimSystemInfo::GlobalMemoryStatus() { return memory_; }

}  // namespace prunex::platform::sim
