/*
 * Checks how CCmdLineOptions splits a raw command line into entries, answers case-insensitive
 * option queries, packs option values into a caller's buffer and records the words it passed over.
 * Each entry is an option name followed by its values. Parse flattens entries into strings so a
 * table case can compare a whole result at once. The other tests first call ParseCommandLine and
 * then query, because every query reads what that call stored. ArgumentText is tested on its own,
 * on the text that remains after the program name.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/cmd_line_options.h"

namespace prunex {
namespace {

using Entries = std::vector<std::vector<std::string>>;

// Returns the parsed entries as plain strings, one vector per option with the name first. When
// found is given, it receives ParseCommandLine's result, which the table expects to be true
// exactly when at least one entry came out.
Entries Parse(const std::string& line, bool* found = nullptr) {
  CCmdLineOptions options;
  bool any = options.ParseCommandLine(line.c_str());
  if (found) *found = any;
  Entries out;
  for (const EntryList& e : options.entries()) {
    std::vector<std::string> texts;
    // Copying each FixedText into a std::string lets EXPECT_EQ compare whole entries and print
    // them when a case fails.
    for (const FixedText& t : e) texts.push_back(t.str());
    out.push_back(texts);
  }
  return out;
}

struct ParseCase {
  const char* line;
  Entries expected;
};

// The table pins down these rules. A name runs to the first colon that is not inside quotes.
// Values are split at commas and keep their quotes. A word that starts with neither "/" nor "-" is
// skipped, and that includes the program path. Empty values between commas are kept. A lone "/"
// gives an entry with an empty name. A repeated option gives a separate entry each time rather
// than being merged.
TEST(ParseCommandLine, Table) {
  const ParseCase cases[] = {
      {"prunex.exe /PRN:DrvA,DrvB", {{"PRN", "DrvA", "DrvB"}}},
      {"prunex.exe -nopick /UNDISG", {{"nopick"}, {"UNDISG"}}},
      {"prunex.exe /PRN:\"Drv A\",DrvB", {{"PRN", "\"Drv A\"", "DrvB"}}},
      {"prunex.exe /MFG:", {{"MFG", ""}}},
      {"prunex.exe /", {{""}}},
      {"prunex.exe    /a   /b", {{"a"}, {"b"}}},
      {"prunex.exe word /x:1 other", {{"x", "1"}}},
      {"/first", {{"first"}}},  // the program path is only ignored for not starting with "/"
      {"prunex.exe /PRN:a,,b", {{"PRN", "a", "", "b"}}},
      {"prunex.exe /\"a:b\":c", {{"\"a:b\"", "c"}}},
      {"prunex.exe /PRN:x /PRN:y", {{"PRN", "x"}, {"PRN", "y"}}},
      {"\"C:\\Program Files\\prunex.exe\" /UNDISG", {{"UNDISG"}}},
      {"prunex.exe", {}},
      {"", {}},
  };
  for (const ParseCase& c : cases) {
    bool found = false;
    EXPECT_EQ(Parse(c.line, &found), c.expected) << c.line;
    // The return value must mirror whether any entry was produced, so "prunex.exe" alone and the
    // empty line both return false.
    EXPECT_EQ(found, !c.expected.empty()) << c.line;
  }
}

// Lower-case options written with "-" or "/" match upper-case queries. A null name returns false
// rather than matching something.
TEST(CommandLineOptions, HasOptionIgnoresCase) {
  CCmdLineOptions options;
  options.ParseCommandLine("p.exe -nopick /undisg");
  EXPECT_TRUE(options.HasOption("NOPICK"));
  EXPECT_TRUE(options.HasOption("UNDISG"));
  EXPECT_FALSE(options.HasOption("PRN"));
  EXPECT_FALSE(options.HasOption(nullptr));
}

// Expected layout: the values of every entry with the name, in order, each ended by a zero byte,
// plus one final zero. For "a", "b" and "c" that is 2+2+2+1 = 7 bytes. The MFG value is not
// included. Lengths of 8, 9 and 64 all succeed and report 7, and byte 7 keeps its '#', so nothing
// past the values is written.
TEST(GetOptionValues, ByteLayoutAndBufferLength) {
  CCmdLineOptions options;
  options.ParseCommandLine("p.exe /PRN:a,b /PRN:c /MFG:x");
  const char expected[] = {'a', 0, 'b', 0, 'c', 0, 0};
  for (uint32_t size : {8u, 9u, 64u}) {
    char buffer[64];
    std::memset(buffer, '#', sizeof buffer);
    uint32_t length = size;
    ASSERT_TRUE(options.GetOptionValues("prn", buffer, &length)) << size;
    EXPECT_EQ(length, 7u);
    EXPECT_EQ(std::string(buffer, 7), std::string(expected, 7));
    EXPECT_EQ(buffer[7], '#') << "wrote past the values";
  }
  char buffer[8];
  std::memset(buffer, '#', sizeof buffer);
  // A length equal to the 7 bytes needed is refused; the loop above shows 8 is the smallest length
  // that succeeds. On refusal the needed 7 is written back and the buffer keeps its '#'.
  uint32_t length = 7;
  EXPECT_FALSE(options.GetOptionValues("PRN", buffer, &length));
  EXPECT_EQ(length, 7u);
  EXPECT_EQ(buffer[0], '#') << "a refused call must leave the buffer alone";
  length = 100;
  // A null buffer also fails, yet still reports the needed 7 through length, whatever length held
  // before.
  EXPECT_FALSE(options.GetOptionValues("PRN", nullptr, &length));
  EXPECT_EQ(length, 7u);
}

// A null length pointer, a null name and an empty name are all refused before length is touched,
// so it stays 16.
TEST(GetOptionValues, RefusalsAndEmptyResults) {
  CCmdLineOptions options;
  options.ParseCommandLine("p.exe /NOPICK /PRN:a");
  char buffer[16] = "untouched";
  uint32_t length = 16;
  EXPECT_FALSE(options.GetOptionValues("PRN", buffer, nullptr));
  EXPECT_FALSE(options.GetOptionValues(nullptr, buffer, &length));
  EXPECT_FALSE(options.GetOptionValues("", buffer, &length));
  EXPECT_EQ(length, 16u);
  // Present without values, or absent: nothing at all, and success.
  for (const char* name : {"NOPICK", "MISSING"}) {
    length = 16;
    // Both names succeed with length 0 and leave the buffer as it was.
    EXPECT_TRUE(options.GetOptionValues(name, buffer, &length)) << name;
    EXPECT_EQ(length, 0u);
    EXPECT_STREQ(buffer, "untouched");
  }
  // Even when nothing would be written, a zero length is refused, which keeps the rule that length
  // must exceed the byte count.
  length = 0;
  EXPECT_FALSE(options.GetOptionValues("NOPICK", buffer, &length));
}

TEST(ParseCommandLine, LongInputIsNeverCut) {
  // A command line beyond the 4095-character working size is parsed whole.
  std::string line = "p.exe /PAD:" + std::string(4200, 'p') + " /PRN:Last";
  // The value of PAD is 4200 characters long, so it is dropped while PAD itself stays. The option
  // after it lies past the 4095 mark and is still parsed.
  EXPECT_EQ(Parse(line), (Entries{{"PAD"}, {"PRN", "Last"}}));
  // Names over 259 characters drop their option; values over 259 characters
  // are dropped from the entry: cut, they could match a driver never named.
  std::string longName = std::string(260, 'N');
  std::string longValue = std::string(260, 'v');
  // The 260-character name drops its whole option, ":x" included. Parsing carries on, and "/ok" is
  // still found.
  EXPECT_EQ(Parse("p.exe /" + longName + ":x /ok"), (Entries{{"ok"}}));
  // The 260-character value is dropped and the 259-character one is kept, so 259 is the longest
  // value that survives.
  EXPECT_EQ(Parse("p.exe /PRN:" + longValue + ",short," + std::string(259, 'w')),
            (Entries{{"PRN", "short", std::string(259, 'w')}}));
}

// What the parse passes over is kept for a caller that must refuse it: a
// value written without its slash would otherwise vanish without a trace.
TEST(ParseCommandLine, IgnoredWordsAreKeptAsWritten) {
  const std::string longName = std::string(260, 'N');
  const std::string longValue = std::string(260, 'v');
  // From the cases: ignored words are whole whitespace-separated tokens kept with their quotes,
  // and the program path appears among them. A name that is too long leaves "/"+name, without its
  // ":x". A value that is too long appears without its option name. A line in which every word is
  // an option, or an empty line, ignores nothing.
  struct Case {
    std::string line;
    std::vector<std::string> ignored;
  } cases[] = {
      {"/QUIET PRN:\"Drv A\"", {"PRN:\"Drv A\""}},
      {"RestartSpooler /QUIET", {"RestartSpooler"}},
      {"prunex.exe   /a  word  -b", {"prunex.exe", "word"}},
      {"/" + longName + ":x /ok", {"/" + longName}},
      {"/PRN:" + longValue + ",short", {longValue}},
      {"/PRN:a,b -nopick /x:\"q r\"", {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    CCmdLineOptions options;
    options.ParseCommandLine(c.line.c_str());
    EXPECT_EQ(options.ignoredWords(), c.ignored) << c.line.substr(0, 40);
  }
}

TEST(ArgumentText, StripsTheProgramName) {
  struct Case {
    const char* line;
    const char* args;
  } cases[] = {
      {"\"C:\\Program Files\\p.exe\" RestartSpooler", "RestartSpooler"},
      {"p.exe   RestartSpooler /x", "RestartSpooler /x"},
      {"p.exe\t\tx", "x"},
      {"\"unclosed", ""},
      {"p.exe", ""},
      {"", ""},
  };
  // The program name may be quoted, and the spaces or tabs after it are skipped too. An unclosed
  // quote takes the rest of the line, so nothing is left.
  for (const Case& c : cases) EXPECT_STREQ(ArgumentText(c.line), c.args) << c.line;
}

}  // namespace
}  // namespace prunex
