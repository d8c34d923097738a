/*
 * Converts script text to a 32-bit integer by adding up digits in 64 bits, so a value outside the
 * 32-bit range can be clamped to its ends instead of overflowing.
 */
#include "script/script_text.h"

#include <limits>

namespace prunex {

int32_t ParseLeadingInt(const char* text) {
  if (text == nullptr) return 0;
  const char* p = text;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = (*p++ == '-');
  int64_t value = 0;
  constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  for (; *p >= '0' && *p <= '9'; ++p) {
    // Digits stop counting once the value reaches kLimit (2147483648), which keeps it well inside
    // int64; "-2147483648" still comes out as exactly INT32_MIN.
    if (value < kLimit) value = value * 10 + (*p - '0');
  }
  if (negative) {
    value = -value;
    return value < std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::min()
                                                       : static_cast<int32_t>(value);
  }
  return value > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                     : static_cast<int32_t>(value);
}

}  // namespace prunex
