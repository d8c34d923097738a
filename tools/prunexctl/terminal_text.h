// Messages on the console carry names and texts from descriptions, scripts
// and command lines. A control character among them would act on the
// terminal (an escape sequence, a bell, a cleared screen), so each is shown
// as \xNN instead.
#pragma once

#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

namespace prunex::tools {

// Bytes below 0x20 (but for the tab, and the line feed when
// `keepLineBreaks`) and 0x7F as "\x1b" and the like; everything else as it is.
std::string EscapeControls(std::string_view text, bool keepLineBreaks = false);

// A stream buffer that writes to another with EscapeControls, line feeds
// kept: whatever a command writes to its error stream reaches the terminal
// harmless.
class ControlEscapingBuf : public std::streambuf {
 public:
  explicit ControlEscapingBuf(std::streambuf* target) : target_(target) {}

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  std::streambuf* target_;
};

}  // namespace prunex::tools
