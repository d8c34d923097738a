/*
 * Reads the OS version once at construction and classifies it into a family and kind. IsUserAdmin
 * later uses the stored family and the kept system interface to look into the process token. A
 * failed version query leaves the version zeroed, and family and kind keep their defaults.
 */
#include "foundation/platform_info.h"

namespace prunex {

namespace {

PlatformKind KindOf9x(uint32_t minor) {
  switch (minor) {
    case 0: return PK_WIN95;
    case 10: return PK_WIN98;
    case 90: return PK_WINME;
    default: return PK_UNCLASSIFIED;
  }
}

PlatformKind KindOfNt(uint32_t major, uint32_t minor) {
  switch (major) {
    case 3: return PK_WINNT3;
    case 4: return PK_WINNT4;
    // Version 5.1 counts as XP and any other 5.x as 2000; every 6.x is also treated as XP.
    case 5: return minor == 1 ? PK_WINXP : PK_WIN2000;
    case 6: return PK_WINXP;
    default: return PK_UNCLASSIFIED;
  }
}

}  // namespace

CPlatformInfo::CPlatformInfo(platform::ISystemInfo& system) : system_(&system) {
  version_ = platform::OsVersionInfo{};
  if (system.GetVersionEx(&version_) != platform::kErrSuccess) {
    version_ = platform::OsVersionInfo{};
    return;
  }
  switch (version_.platformId) {
    case platform::kVerPlatformWin32s:
      family_ = PF_WIN32S;
      kind_ = PK_WIN32S;
      break;
    case platform::kVerPlatformWin32Windows:
      family_ = PF_WIN9X;
      kind_ = KindOf9x(version_.minorVersion);
      break;
    case platform::kVerPlatformWin32Nt:
      family_ = PF_WINNT;
      kind_ = KindOfNt(version_.majorVersion, version_.minorVersion);
      break;
    default:
      break;
  }
}

bool CPlatformInfo::IsUserAdmin() const {
  // Families other than NT have no token groups to check, so their users count as administrators.
  if (family_ != PF_WINNT) return true;
  platform::TokenHandle token;
  if (system_->OpenProcessToken(platform::kTokenRead, &token) != platform::kErrSuccess) return false;
  std::vector<platform::TokenGroup> groups;
  uint32_t needed = 0;
  platform::WinError read = system_->GetTokenGroups(token, kGroupBufferSize, &groups, &needed);
  system_->CloseToken(token);
  // The token is already closed here, so a failed group read still releases it.
  if (read != platform::kErrSuccess) return false;

  const uint8_t ntAuthority[6] = {0, 0, 0, 0, 0, 5};
  platform::Sid administrators;
  // Builds the administrators SID from the NT authority and its two sub-authorities, to compare
  // with each group of the token.
  if (system_->AllocateAndInitializeSid(ntAuthority, {32, 544}, &administrators) != platform::kErrSuccess) {
    return false;
  }
  // Deny-only membership still counts: the check asks whether the user is
  // one of the administrators, not whether the right is enabled now.
  for (const platform::TokenGroup& group : groups) {
    if (system_->EqualSid(group.sid, administrators)) return true;
  }
  return false;
}

}  // namespace prunex
