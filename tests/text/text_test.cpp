#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string_view>
#include <string>
#include <vector>

#include "text/entry_list.h"
#include "text/text.h"

namespace prunex {
namespace {

TEST(CaseRule, FoldsOnlyAsciiLetters) {
  EXPECT_TRUE(EqualsNoCase("Spooler", "SPOOLER"));
  EXPECT_FALSE(EqualsNoCase("abc", "abcd"));
  // Bytes above 127 compare as unsigned values and are not folded.
  EXPECT_FALSE(EqualsNoCase("\xC4", "\xE4"));
  EXPECT_TRUE(LessNoCase("a", "\x80"));
  // "_" (0x5F) lies between the upper- and lower-case letters: folded,
  // "Z" sorts after it.
  EXPECT_TRUE(LessNoCase("_", "Z"));
  EXPECT_TRUE(LessNoCase("a", "B"));
  EXPECT_FALSE(LessNoCase("B", "a"));
}

TEST(FixedText, CutsAt259Characters) {
  std::string longText(400, 'x');
  FixedText t(longText);
  EXPECT_EQ(t.size(), 259u);
  EXPECT_FALSE(t.Assign(longText));
  FixedText u(std::string(250, 'a'));
  EXPECT_FALSE(u.Append(std::string(20, 'b')));
  EXPECT_EQ(u.size(), 259u);
  EXPECT_EQ(u.view().substr(250), std::string(9, 'b'));
}

std::vector<std::string> Walk(std::string text, char c, bool unquoted) {
  std::vector<std::string> out;
  char* p = text.data();
  while (p) {
    char* next = unquoted ? SplitAtUnquoted(p, c) : SplitAt(p, c);
    out.emplace_back(p);
    p = next;
  }
  return out;
}

TEST(SplitAt, WalksFields) {
  EXPECT_EQ(Walk("a,b,,c", ',', false), (std::vector<std::string>{"a", "b", "", "c"}));
  EXPECT_EQ(Walk("abc", ',', false), (std::vector<std::string>{"abc"}));
  EXPECT_EQ(Walk("a,", ',', false), (std::vector<std::string>{"a", ""}));
  EXPECT_EQ(SplitAt(nullptr, ','), nullptr);
}

TEST(SplitAtUnquoted, IgnoresSeparatorsInQuotes) {
  EXPECT_EQ(Walk("\"a b\" c", ' ', true), (std::vector<std::string>{"\"a b\"", "c"}));
  EXPECT_EQ(Walk("x,\"y,z\",w", ',', true), (std::vector<std::string>{"x", "\"y,z\"", "w"}));
  // An unclosed quote keeps the rest together.
  EXPECT_EQ(Walk("a \"b c", ' ', true), (std::vector<std::string>{"a", "\"b c"}));
}

TEST(NextString, StopsAtEmptyOrLast) {
  const char multi[] = "one\0two\0\0";
  const char* p = multi;
  EXPECT_STREQ(p = NextString(p), "two");
  EXPECT_EQ(NextString(p), nullptr);
  EXPECT_EQ(NextString(""), nullptr);
  EXPECT_EQ(NextString(static_cast<const char*>(nullptr)), nullptr);
}

TEST(TrimChar, RemovesAtBothEnds) {
  struct Case {
    const char* in;
    char c;
    const char* out;
  } cases[] = {
      {"  a b  ", ' ', "a b"}, {"\"\"x\"", '"', "x"}, {"    ", ' ', ""}, {"", ' ', ""}, {"a", ' ', "a"},
  };
  for (const Case& c : cases) {
    char buf[32];
    std::strcpy(buf, c.in);
    TrimChar(buf, c.c);
    EXPECT_STREQ(buf, c.out) << c.in;
  }
}

TEST(CopyAppend, HandleEmptySources) {
  FixedText t("keep");
  CopyText(t, nullptr);
  EXPECT_TRUE(t.empty());
  CopyText(t, "abc");
  AppendText(t, "");
  AppendText(t, nullptr);
  AppendText(t, "def");
  EXPECT_EQ(t.str(), "abcdef");
  EXPECT_TRUE(IsEmptyText(nullptr));
  EXPECT_TRUE(IsEmptyText(""));
}

std::vector<std::string> Texts(const EntryList& l) {
  std::vector<std::string> out;
  for (const FixedText& t : l) out.push_back(t.str());
  return out;
}

EntryList List(std::initializer_list<const char*> items) {
  EntryList l;
  for (const char* i : items) l.Append(i);
  return l;
}

TEST(EntryList, SortIsStableAndCaseInsensitive) {
  EntryList l = List({"b", "A", "a", "B", "c"});
  l.Sort();
  EXPECT_EQ(Texts(l), (std::vector<std::string>{"A", "a", "b", "B", "c"}));
  l.RemoveDuplicates();
  EXPECT_EQ(Texts(l), (std::vector<std::string>{"A", "b", "c"}));
}

// The run-merging sort against the library's stable sort: the same texts
// in the same order, down to which of two equal texts comes first, whether
// the input is one run, many sorted runs (a plan's profiles), descending or
// shuffled.
TEST(EntryList, StableSortNoCaseOrdersLikeAStableSort) {
  std::mt19937 random(7);
  const char* words[] = {"a", "A", "b", "B", "ab", "AB", "Ab", "abc", "", "z", "Z"};
  for (int shape = 0; shape < 4; ++shape) {
    for (size_t size : {0u, 1u, 2u, 3u, 17u, 400u}) {
      SCOPED_TRACE(testing::Message() << "shape " << shape << ", size " << size);
      std::vector<std::string> storage;
      for (size_t i = 0; i < size; ++i) storage.push_back(words[random() % std::size(words)]);
      if (shape == 1) {
        // Sorted runs of up to nine texts.
        for (size_t i = 0; i < size; i += 9) {
          std::stable_sort(storage.begin() + static_cast<ptrdiff_t>(i),
                           storage.begin() + static_cast<ptrdiff_t>(std::min(size, i + 9)),
                           [](const std::string& a, const std::string& b) { return LessNoCase(a, b); });
        }
      } else if (shape == 2) {
        std::sort(storage.begin(), storage.end(), [](const std::string& a, const std::string& b) { return LessNoCase(b, a); });
      } else if (shape == 3) {
        std::sort(storage.begin(), storage.end(), [](const std::string& a, const std::string& b) { return LessNoCase(a, b); });
      }
      std::vector<std::string_view> texts(storage.begin(), storage.end());
      std::vector<std::string_view> expected = texts;
      std::stable_sort(expected.begin(), expected.end(), [](std::string_view a, std::string_view b) { return LessNoCase(a, b); });
      StableSortNoCase(texts);
      ASSERT_EQ(texts.size(), expected.size());
      for (size_t i = 0; i < texts.size(); ++i) {
        // The same stored text, not only an equal one.
        EXPECT_EQ(static_cast<const void*>(texts[i].data()), static_cast<const void*>(expected[i].data())) << i;
      }
    }
  }
}

TEST(EntryList, MergeKeepsTargetFirstAndEmptiesSource) {
  EntryList target = List({"a", "C"});
  EntryList source = List({"A", "b", "c", "d"});
  target.Merge(source);
  EXPECT_EQ(Texts(target), (std::vector<std::string>{"a", "A", "b", "C", "c", "d"}));
  EXPECT_TRUE(source.empty());
}

TEST(EntryList, SubtractRemovesEveryEqualEntry) {
  EntryList target = List({"x", "Y", "z", "y"});
  target.Subtract(List({"y", "q"}));
  EXPECT_EQ(Texts(target), (std::vector<std::string>{"x", "z"}));
  EntryList unchanged = List({"x"});
  unchanged.Subtract(EntryList());
  EXPECT_EQ(Texts(unchanged), (std::vector<std::string>{"x"}));
}

}  // namespace
}  // namespace prunex
