// The integer conversion that scripts are read with, shared by the script
// reader, the parser and the plan.
#pragma once

#include <cstdint>

namespace prunex {

// Leading white space, an optional sign, then decimal digits up to the first
// non-digit; no digits give 0. Values beyond the 32-bit range are held at its
// ends instead of wrapping, so a hostile number cannot turn into its opposite.
int32_t ParseLeadingInt(const char* text);

}  // namespace prunex
