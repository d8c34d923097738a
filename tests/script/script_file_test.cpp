// The reader's own line, comment, trimming and first-section rules, and the
// buffer arithmetic of its collecting lookups.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "script/script_file.h"
#include "script_test_util.h"

namespace prunex {
namespace {

using testing::ReadFixture;

class ScriptFileTest : public ::testing::Test {
 protected:
  bool LoadText(const std::string& text, const std::string& path = "C:\\s.unv") {
    sim.files.AddFile(path, text);
    return reader.Load(path.c_str());
  }
  std::vector<std::string> Lines(const char* section) {
    char buffer[4096] = {};
    int32_t total = reader.GetSectionLines(section, buffer, sizeof buffer);
    EXPECT_GE(total, 0);
    std::vector<std::string> out;
    for (const char* p = buffer; *p; p += std::strlen(p) + 1) out.emplace_back(p);
    return out;
  }

  platform::sim::SimMachine sim;
  CScriptFile reader{sim.files};
};

TEST_F(ScriptFileTest, CommentSpaceAndEqualsRules) {
  ASSERT_TRUE(LoadText(ReadFixture("reader_rules.ini")));
  // Orphan key before the first header: dropped. " Indented" and ";Commented": ignored.
  EXPECT_EQ(Lines("Rules"), (std::vector<std::string>{"Key=Value", "\tTabbed=tab stays", "A=B=C", "=NoKey",
                                                      "JustAKey", "Num1=42abc", "Num2=abc", "Num3", "Num4=-17"}));
  const ScriptSection* rules = reader.FindSection("RULES");
  ASSERT_NE(rules, nullptr);
  EXPECT_EQ(rules->keys[1].key.str(), "\tTabbed");
  EXPECT_EQ(rules->keys[2].key.str(), "A");
  EXPECT_EQ(rules->keys[2].value.str(), "B=C");
  EXPECT_EQ(rules->keys[3].key.str(), "");
  EXPECT_EQ(rules->keys[4].value.str(), "");
  // The header "[NoClose" is ignored, so its key belongs to the section before.
  EXPECT_EQ(Lines("Rules").size(), 9u);
  EXPECT_EQ(reader.sections().back().name.str(), "Rules");
  EXPECT_EQ(reader.sections().back().keys.back().key.str(), "Lost");
}

TEST_F(ScriptFileTest, SectionLookupRules) {
  ASSERT_TRUE(LoadText(ReadFixture("reader_rules.ini")));
  struct Case {
    const char* section;
    int32_t keyCount;
  } cases[] = {
      {"Spaced", 0},   // the name keeps the spaces inside the brackets
      {" Spaced ", 1},
      {"LOWER", 1},    // written in lower case, looked up in upper case
      {"Rules", 9},    // only the first of two sections of that name counts
      {"", 0},
      {nullptr, 0},
      {"Missing", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(reader.GetKeyCount(c.section), c.keyCount) << (c.section ? c.section : "(null)");
  }
  EXPECT_EQ(reader.FindSection(nullptr), nullptr);
}

TEST_F(ScriptFileTest, GetIntRules) {
  ASSERT_TRUE(LoadText(ReadFixture("reader_rules.ini")));
  struct Case {
    const char* section;
    const char* key;
    int32_t expected;
  } cases[] = {
      {"Rules", "Num1", 42},          // digits then letters
      {"Rules", "num2", 0},           // letters only: 0, not the default
      {"Rules", "Num3", -5},          // empty value: the default
      {"Rules", "Num4", -17},         // a sign
      {"Rules", "OnlyInSecond", -5},  // held only by the second section of the name
      {"Rules", "Absent", -5},
      {"Nowhere", "Num1", -5},
      {"Rules", "", -5},
      {"", "Num1", -5},
      {"lower", "K", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(reader.GetInt(c.section, c.key, -5), c.expected) << c.section << "/" << c.key;
  }
}

TEST_F(ScriptFileTest, LineEndsOfEveryKindParseAlike) {
  const char* variants[] = {
      "[S]\r\na=1\r\nb\r\n",
      "[S]\na=1\nb\n",
      "[S]\ra=1\rb\r",
      "[S]\n\ra=1\n\rb",
      "\r\n\r\n[S]\r\n\r\n\n\na=1\r\r\n\nb",
  };
  for (const char* text : variants) {
    platform::sim::SimMachine machine;
    machine.files.AddFile("C:\\v.unv", text);
    CScriptFile r(machine.files);
    ASSERT_TRUE(r.Load("C:\\v.unv"));
    ASSERT_EQ(r.sections().size(), 1u);
    char buffer[64] = {};
    EXPECT_EQ(r.GetSectionLines("S", buffer, sizeof buffer), 6);
    EXPECT_EQ(std::string(buffer, 6), std::string("a=1\0b\0", 6));
  }
}

TEST_F(ScriptFileTest, CollectingCutsAndReportsNegativeTotals) {
  ASSERT_TRUE(LoadText("[S]\r\nab=1\r\ncd=2\r\n"));
  struct Case {
    int32_t size;
    int32_t expected;
    std::string buffer;  // bytes expected at the start of the buffer
  } cases[] = {
      {6, -6, std::string("ab\0\0", 4)},
      {7, 6, std::string("ab\0cd\0\0", 7)},
      {3, -6, std::string("\x7f\x7f\x7f", 3)},  // the first key does not fit: untouched
  };
  for (const Case& c : cases) {
    char buffer[16];
    std::memset(buffer, 0x7f, sizeof buffer);
    EXPECT_EQ(reader.GetKeyNames("S", buffer, c.size), c.expected) << c.size;
    EXPECT_EQ(std::string(buffer, c.buffer.size()), c.buffer) << c.size;
  }
  char lines[9];
  std::memset(lines, 0x7f, sizeof lines);
  EXPECT_EQ(reader.GetSectionLines("S", lines, sizeof lines), -10);
  EXPECT_EQ(std::string(lines, 6), std::string("ab=1\0\0", 6));
  EXPECT_EQ(reader.GetKeyNames("S", nullptr, 100), 0);
  EXPECT_EQ(reader.GetKeyNames("Missing", lines, sizeof lines), 0);
}

TEST_F(ScriptFileTest, LoadFailuresLeaveTheReaderEmpty) {
  struct Case {
    const char* name;
    std::string bytes;
    bool lock;
  } cases[] = {
      {"empty", "", false},
      {"locked", "[S]\r\na=1\r\n", true},
      {"oversized", std::string(CScriptFile::kMaxFileSize + 1, 'x'), false},
  };
  for (const Case& c : cases) {
    platform::sim::SimMachine machine;
    machine.files.AddFile("C:\\f.unv", c.bytes);
    if (c.lock) machine.files.HoldOpen("C:\\f.unv", 0);
    CScriptFile r(machine.files);
    EXPECT_FALSE(r.Load("C:\\f.unv")) << c.name;
    EXPECT_TRUE(r.sections().empty()) << c.name;
    EXPECT_EQ(r.filePath().str(), "C:\\f.unv") << c.name;
  }
  CScriptFile missing(sim.files);
  EXPECT_FALSE(missing.Load("C:\\nothing.unv"));
}

TEST_F(ScriptFileTest, TooManyLinesAreRefusedWhole) {
  std::string text = "[S]\n";
  for (size_t i = 0; i < CScriptFile::kMaxLines; ++i) text += "k\n";
  EXPECT_FALSE(LoadText(text));
  EXPECT_TRUE(reader.sections().empty());
}

TEST_F(ScriptFileTest, SecondLoadFailsAndKeepsTheFirstContent) {
  sim.files.AddFile("C:\\second.unv", "[Other]\r\nx=1\r\n");
  ASSERT_TRUE(LoadText("[First]\r\na=1\r\n"));
  EXPECT_FALSE(reader.Load("C:\\second.unv"));
  EXPECT_EQ(reader.GetKeyCount("First"), 1);
  EXPECT_EQ(reader.GetKeyCount("Other"), 0);
  EXPECT_EQ(reader.filePath().str(), "C:\\s.unv");
}

TEST_F(ScriptFileTest, NulEndsTheTextAndDropsItsLine) {
  ASSERT_TRUE(LoadText(std::string("[S]\r\na=1\r\nb=2\0tail\r\nc=3\r\n", 24)));
  EXPECT_EQ(Lines("S"), (std::vector<std::string>{"a=1"}));
  CScriptFile second(sim.files);
  sim.files.AddFile("C:\\nul.unv", std::string("\0[S]\r\na=1\r\n", 11));
  EXPECT_TRUE(second.Load("C:\\nul.unv"));
  EXPECT_TRUE(second.sections().empty());
}

TEST_F(ScriptFileTest, OverlongNamesKeysAndValuesAreCutNotOverflowed) {
  std::string longName(400, 'N');
  std::string longKey(300, 'k');
  std::string longValue(1000, 'v');
  ASSERT_TRUE(LoadText("[Before]\r\nb=1\r\n[" + longName + "]\r\nin=1\r\n[Long]\r\n" + longKey + "=" + longValue +
                       "\r\nafter=1\r\n"));
  ASSERT_EQ(reader.sections().size(), 3u);
  EXPECT_EQ(reader.sections()[1].name.str(), longName.substr(0, 259));
  // A header cut to 259 characters could read as another section's name, so
  // no lookup finds it; its key stays with it rather than joining "Before".
  EXPECT_EQ(reader.GetKeyCount(longName.substr(0, 259).c_str()), 0);
  EXPECT_EQ(reader.GetKeyCount(longName.c_str()), 0);
  EXPECT_EQ(reader.GetKeyCount("Before"), 1);
  const ScriptKey& k = reader.FindSection("Long")->keys[0];
  EXPECT_EQ(k.key.size(), 259u);
  EXPECT_EQ(k.value.size(), 259u);
  char buffer[1024] = {};
  EXPECT_EQ(reader.GetSectionLines("Long", buffer, sizeof buffer), 519 + 1 + 8);
}

TEST_F(ScriptFileTest, EntriesLeaveOutLinesThatDoNotFitAField) {
  struct Case {
    std::string line;
    bool kept;
  } cases[] = {
      {std::string(259, 'a'), true},
      {std::string(260, 'b'), false},  // the reader had to cut the key
      {std::string(129, 'c') + "=" + std::string(129, 'c'), true},
      {std::string(130, 'd') + "=" + std::string(129, 'd'), false},  // rebuilt, one over
      {"e=" + std::string(300, 'e'), false},                         // the reader had to cut the value
      {"after=1", true},
  };
  std::string text = "[S]\r\n";
  int32_t keptTotal = 0;
  std::vector<std::string> kept;
  for (const Case& c : cases) {
    text += c.line + "\r\n";
    if (c.kept) {
      kept.push_back(c.line);
      keptTotal += static_cast<int32_t>(c.line.size()) + 1;
    }
  }
  ASSERT_TRUE(LoadText(text));
  char buffer[4096] = {};
  // Left-out lines take no room, so the total counts the kept ones only.
  EXPECT_EQ(reader.GetSectionEntries("S", buffer, sizeof buffer), keptTotal);
  std::vector<std::string> got;
  for (const char* p = buffer; *p; p += std::strlen(p) + 1) got.emplace_back(p);
  EXPECT_EQ(got, kept);
  EXPECT_EQ(Lines("S").size(), std::size(cases));
}

TEST_F(ScriptFileTest, FirstSectionOfANameWinsAmongMany) {
  // Many sections, names differing in case and in bytes above 127, which the
  // case rule does not fold.
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "[Sec" + std::to_string(i) + "]\r\nk=" + std::to_string(i) + "\r\n";
  text += "[SEC7]\r\nk=second\r\nx=1\r\n[\xC4x]\r\nk=upper\r\n[\xE4x]\r\nk=lower\r\n";
  ASSERT_TRUE(LoadText(text));
  EXPECT_EQ(reader.GetInt("sec7", "k", -1), 7);
  EXPECT_EQ(reader.GetInt("sec7", "x", -1), -1);
  EXPECT_EQ(reader.GetInt("SEC1999", "k", -1), 1999);
  EXPECT_EQ(reader.GetKeyCount("Sec2000"), 0);
  EXPECT_EQ(reader.FindSection("\xC4X")->keys[0].value.str(), "upper");
  EXPECT_EQ(reader.FindSection("\xE4x")->keys[0].value.str(), "lower");
}

TEST_F(ScriptFileTest, LineNumbersAndPassedOverLinesAsAnEditorCountsThem) {
  // Every kind of break ends one line; blank lines count.
  struct Skip {
    uint32_t line;
    SkippedLine why;
    std::string text;
    bool operator==(const Skip&) const = default;
  };
  std::vector<Skip> skipped;
  reader.SetSkipObserver([&](uint32_t line, SkippedLine why, std::string_view text) {
    skipped.push_back(Skip{line, why, std::string(text)});
  });
  static const char kText[] =
      "Orphan=1\r\n"          // 1
      "[A]\n"                 // 2
      "k1=v\r"                // 3
      "\r\n"                  // 4
      " indented\n"           // 5
      "\n"                    // 6
      "[Open\r\n"             // 7
      "; comment\r\n"         // 8
      "k2\r\n"                // 9
      "[B]\r\n"               // 10
      "k3=x\r\n"              // 11
      "bad\0line\r\n"         // 12
      "never=1\r\n";
  ASSERT_TRUE(LoadText(std::string(kText, sizeof kText - 1)));
  const std::vector<ScriptSection>& sections = reader.sections();
  ASSERT_EQ(sections.size(), 2u);
  EXPECT_EQ(sections[0].line, 2u);
  EXPECT_EQ(sections[1].line, 10u);
  ASSERT_EQ(sections[0].keys.size(), 2u);
  EXPECT_EQ(sections[0].keys[0].line, 3u);
  EXPECT_EQ(sections[0].keys[1].line, 9u);
  ASSERT_EQ(sections[1].keys.size(), 1u);
  EXPECT_EQ(sections[1].keys[0].line, 11u);
  EXPECT_EQ(skipped, (std::vector<Skip>{{1, SkippedLine::kBeforeFirstSection, "Orphan=1"},
                                        {5, SkippedLine::kIndented, " indented"},
                                        {7, SkippedLine::kUnclosedHeader, "[Open"},
                                        {12, SkippedLine::kAtNul, "bad"}}));
}

TEST_F(ScriptFileTest, NulOnTheFirstLineIsLineOne) {
  std::vector<uint32_t> lines;
  reader.SetSkipObserver([&](uint32_t line, SkippedLine, std::string_view) { lines.push_back(line); });
  EXPECT_TRUE(LoadText(std::string("[A]\0\r\nk=1\r\n", 11)));
  EXPECT_TRUE(reader.sections().empty());
  EXPECT_EQ(lines, (std::vector<uint32_t>{1}));
}

}  // namespace
}  // namespace prunex
