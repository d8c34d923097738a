// What reaches the terminal from a description or script cannot act on it.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tools/prunexctl/terminal_text.h"

namespace prunex::tools {
namespace {

// Each case pairs an input with the exact text EscapeControls returns: control bytes become \x and
// two lowercase hex digits, while tab, quotes, backslashes and multi-byte UTF-8 pass unchanged.
TEST(TerminalText, ControlCharactersAreShownAsHex) {
  struct Case {
    std::string text;
    // When true, '\n' stays a real line break, but other controls such as ESC are still escaped.
    bool keepLineBreaks;
    const char* shown;
  } cases[] = {
      {"plain \"text\" \\ ok", false, "plain \"text\" \\ ok"},
      {"esc\x1b[2Jbel\a", false, "esc\\x1b[2Jbel\\x07"},
      {std::string("nul\0cr\rdel\x7f", 11), false, "nul\\x00cr\\x0ddel\\x7f"},
      {"tab\tstays", false, "tab\tstays"},
      {"line\nbreak", false, "line\\x0abreak"},
      {"line\nbreak\x1b", true, "line\nbreak\\x1b"},
      {"\xE6\x89\x93 UTF-8 \xC3\xA9", false, "\xE6\x89\x93 UTF-8 \xC3\xA9"},
  };
  for (const Case& c : cases) EXPECT_EQ(EscapeControls(c.text, c.keepLineBreaks), c.shown) << c.shown;
}

TEST(TerminalText, TheErrorStreamEscapesWhateverIsWrittenToIt) {
  std::ostringstream target;
  ControlEscapingBuf buffer(target.rdbuf());
  std::ostream err(&buffer);
  // Text arrives in pieces, including a lone char and std::endl; newlines pass through raw, while
  // ESC and BEL become \x1b and \x07.
  err << "prunexctl: " << std::string("a\x1b]0;title\a", 11) << '\x07' << "\n" << 42 << std::endl;
  EXPECT_EQ(target.str(), "prunexctl: a\\x1b]0;title\\x07\\x07\n42\n");
  // Escaping must leave the stream usable for later writes.
  EXPECT_TRUE(err.good());
}

}  // namespace
}  // namespace prunex::tools
