// Small text rules shared by the script reader, the parser and the plan:
// the integer conversion scripts are read with, and the split of a path into
// drive, folder, name and extension.
#pragma once

#include <cstdint>
#include <string_view>

namespace prunex {

// Leading white space, an optional sign, then decimal digits up to the first
// non-digit; no digits give 0. Values beyond the 32-bit range are held at its
// ends instead of wrapping, so a hostile number cannot turn into its opposite.
int32_t ParseLeadingInt(const char* text);

// The four parts of a path as the run-time library splits it: the drive
// ("C:"), the folder up to and including the last backslash or slash, the
// name, and the extension from the name's last full stop on. Views into the
// given text.
struct PathParts {
  std::string_view drive;
  std::string_view dir;
  std::string_view name;
  std::string_view ext;
};
PathParts SplitPathParts(std::string_view path);

}  // namespace prunex
