// The three platform families the steps tell apart, with a version record of
// each, for tests that run one case per family; and the sort that makes
// dump changes comparable.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/platform_kind.h"
#include "platform/system_info.h"

namespace prunex::testing {

struct Family {
  const char* name;
  PlatformFamily family;
  uint32_t platformId, major, minor;
};
inline constexpr Family kNt{"NT", PF_WINNT, platform::kVerPlatformWin32Nt, 6, 1};
inline constexpr Family k9x{"9x", PF_WIN9X, platform::kVerPlatformWin32Windows, 4, 10};
inline constexpr Family kWin32s{"Win32s", PF_WIN32S, platform::kVerPlatformWin32s, 3, 11};
inline constexpr const Family* kFamilies[] = {&kNt, &k9x, &kWin32s};

inline std::vector<std::string> Sorted(std::vector<std::string> lines) {
  std::sort(lines.begin(), lines.end());
  return lines;
}

}  // namespace prunex::testing
