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

PathParts SplitPathParts(std::string_view path) {
  PathParts parts;
  size_t start = 0;
  if (path.size() >= 2 && path[1] == ':') {
    parts.drive = path.substr(0, 2);
    start = 2;
  }
  size_t lastSep = path.find_last_of("\\/");
  size_t nameStart = start;
  if (lastSep != std::string_view::npos && lastSep >= start) {
    parts.dir = path.substr(start, lastSep + 1 - start);
    nameStart = lastSep + 1;
  }
  std::string_view rest = path.substr(nameStart);
  size_t dot = rest.rfind('.');
  if (dot == std::string_view::npos) {
    parts.name = rest;
  } else {
    parts.name = rest.substr(0, dot);
    parts.ext = rest.substr(dot);
  }
  return parts;
}

}  // namespace prunex
