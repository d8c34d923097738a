// The one classification of the running Windows version, and the
// administrator check. A plain value: each user constructs its own copy.
#pragma once

#include "foundation/platform_kind.h"
#include "platform/system_info.h"

namespace prunex {

class CPlatformInfo {
 public:
  explicit CPlatformInfo(platform::ISystemInfo& system);

  PlatformFamily GetPlatformFamily() const { return family_; }
  PlatformKind GetPlatformKind() const { return kind_; }
  bool IsWin32s() const { return family_ == PF_WIN32S; }
  bool IsWin9x() const { return family_ == PF_WIN9X; }
  bool IsWinNT() const { return family_ == PF_WINNT; }
  const platform::OsVersionInfo& Version() const { return version_; }

  // True when the process token holds the built-in Administrators group
  // (whatever its attributes); always true outside the NT family.
  bool IsUserAdmin() const;

  // The token's group list is read into a buffer of this many bytes.
  static constexpr uint32_t kGroupBufferSize = 4096;

 private:
  platform::ISystemInfo* system_;
  platform::OsVersionInfo version_;
  PlatformKind kind_ = PK_UNCLASSIFIED;
  PlatformFamily family_ = PF_UNCLASSIFIED;
};

}  // namespace prunex
