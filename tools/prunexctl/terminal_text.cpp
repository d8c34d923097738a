/*
 * Shows control bytes as visible \xNN text, either for one string through EscapeControls or for a
 * whole stream through ControlEscapingBuf, which escapes each piece written to it and passes the
 * result on to the buffer it wraps.
 */
#include "tools/prunexctl/terminal_text.h"

#include <cstdio>

namespace prunex::tools {

namespace {

bool IsControl(unsigned char c, bool keepLineBreaks) {
  if (c == '\t' || (keepLineBreaks && c == '\n')) return false;
  return c < 0x20 || c == 0x7F;
}

}  // namespace

std::string EscapeControls(std::string_view text, bool keepLineBreaks) {
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (!IsControl(c, keepLineBreaks)) {
      out += ch;
      continue;
    }
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
    out += escaped;
  }
  return out;
}

ControlEscapingBuf::int_type ControlEscapingBuf::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char ch = traits_type::to_char_type(c);
  return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
}

std::streamsize ControlEscapingBuf::xsputn(const char* s, std::streamsize n) {
  const std::string escaped = EscapeControls(std::string_view(s, static_cast<size_t>(n)), true);
  const auto size = static_cast<std::streamsize>(escaped.size());
  // All `n` bytes count as written only when the whole escaped text went through: one ESC byte
  // becomes the four bytes \x1b, and a short write to the target reports 0.
  return target_->sputn(escaped.data(), size) == size ? n : 0;
}

int ControlEscapingBuf::sync() { return target_->pubsync(); }

}  // namespace prunex::tools
