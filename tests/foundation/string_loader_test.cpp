/*
 * Tests the generated string table and CStringLoader, which loads entries by id from the module
 * the table is loaded into. The loader keeps a small ring of buffers, so a returned pointer stays
 * valid only until the ring comes round; the tests show the fifth load reusing the first. An entry
 * that starts with "@" is read as file@section@key and replaced by that INI value. Texts and
 * values longer than the buffer are cut to 511 characters. CharNext, which the "@" parsing relies
 * on, is checked for stepping over double-byte characters whole.
 */
#include "foundation/string_loader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "platform/sim/sim_machine.h"
#include "resources/string_table.h"
#include "tests/support/resource_templates.h"

namespace prunex {
namespace {

using platform::sim::SimMachine;

// --- the generated table -------------------------------------------------------

TEST(StringTable, HoldsEveryEntryOnceInOrder) {
  // The lines of strings.txt: a table that lost or doubled one differs.
  constexpr size_t kEntries = 79;
  // The count pins the number of entries, so a generator that drops or doubles a line fails here
  // first.
  ASSERT_EQ(resources::kStringTableSize, kEntries);
  std::set<uint32_t> ids;
  for (size_t i = 0; i < resources::kStringTableSize; ++i) {
    const resources::StringEntry& e = resources::kStringTable[i];
    if (i > 0) {
      // A strict less-than on neighbours proves the table is sorted and holds no duplicate id.
      EXPECT_LT(resources::kStringTable[i - 1].id, e.id);
    }
    EXPECT_NE(e.utf8[0], '\0') << e.id;
    // Every ANSI text must fit in the loader's buffer with its terminator, so no table entry is
    // ever cut on load.
    EXPECT_LT(std::strlen(e.ansi), static_cast<size_t>(CStringLoader::kBufferSize)) << e.id;
    ids.insert(e.id);
  }
  EXPECT_EQ(ids.size(), kEntries);
  // These ids fall between entries; 216 is reused below as the missing id.
  for (uint32_t absent : {0u, 50u, 216u, 220u, 230u, 235u}) EXPECT_EQ(resources::FindString(absent), nullptr);
}

// Texts whose escapes the generator must get right: backslashes that stay,
// line feeds, the NUL some entries store, quotes and the code page.
TEST(StringTable, KeepsEscapesAndCodePage) {
  // storedUnits counts the UTF-16 units the entry stores. Id 51 has 45 characters and stores 45,
  // while id 196 has four characters and stores 5, one more for a stored NUL.
  struct Case {
    uint32_t id;
    const char* name;
    uint32_t storedUnits;
    const char* utf8;
  } cases[] = {
      {51, nullptr, 45, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run"},
      {153, "IDS_LOADING_MSG", 21, "正在构建卸载数据库。\n这可能需要一些时间"},
      {196, nullptr, 5, "构建戳记"},
      {207, nullptr, 91,
       "警告：\n打印机驱动程序已被打印机向导删除。\n但系统中仍有一些文件属于 Corvane Legacy。\n"
       "请按下一个对话框中的“卸载”按钮删除这些文件。如果不想删除，请按“取消”按钮。\n"},
      {218, nullptr, 53, "卸载程序找不到扫描仪驱动程序文件 setup.exe。该文件应位于安装目录的 S_DRIVER\\%s 下。"},
      {234, nullptr, 14, "\n\n这将卸载打印机驱动程序。"},
  };
  // FindString must hit every listed id; the symbolic name is compared only for rows that give
  // one.
  for (const Case& c : cases) {
    const resources::StringEntry* e = resources::FindString(c.id);
    ASSERT_NE(e, nullptr) << c.id;
    EXPECT_STREQ(e->utf8, c.utf8) << c.id;
    EXPECT_EQ(e->storedUnits, c.storedUnits) << c.id;
    if (c.name) {
      EXPECT_STREQ(e->name, c.name);
    }
  }
  // "打印机卸载" in code page 936.
  EXPECT_STREQ(resources::FindString(161)->ansi, "\xB4\xF2\xD3\xA1\xBB\xFA\xD0\xB6\xD4\xD8");
  // The legal notice is two lines.
  const char* legal = resources::FindString(167)->utf8;
  // The legal notice must hold exactly one line feed: a first one exists, and none follows it.
  ASSERT_NE(std::strchr(legal, '\n'), nullptr);
  EXPECT_EQ(std::strchr(std::strchr(legal, '\n') + 1, '\n'), nullptr);
}

// --- the loader ----------------------------------------------------------------

class StringLoaderTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, so sim exists before loader takes sim.machine(); the
  // table is then loaded into the process and its module handed to the loader.
  StringLoaderTest() : loader(sim.machine()) {
    testing::LoadStringTable(sim.process);
    loader.SetModule(sim.process.GetModuleHandle());
  }
  SimMachine sim;
  CStringLoader loader;
};

TEST_F(StringLoaderTest, EveryEntryLoadsAsTheTableHasIt) {
  for (size_t i = 0; i < resources::kStringTableSize; ++i) {
    const resources::StringEntry& e = resources::kStringTable[i];
    // GetStringRaw must return the stored text unchanged, while GetString may expand an "@" entry,
    // which is why id 99 is left out of the second check.
    EXPECT_STREQ(loader.GetStringRaw(e.id), e.ansi) << e.id;
    // 99 is the example indirection; everything else is a plain text.
    if (e.id != 99) {
      EXPECT_STREQ(loader.GetString(e.id), e.ansi) << e.id;
    }
  }
}

// A missing id yields an empty string, not a null pointer, from both calls.
TEST_F(StringLoaderTest, MissingEntryIsEmpty) {
  EXPECT_STREQ(loader.GetString(216), "");
  EXPECT_STREQ(loader.GetStringRaw(4711), "");
}

// Ids 161, 165, 166 and 185 fill four buffers; 209 lands in the first again. The pointer returned
// for 161 then shows 209's text, while the second buffer still holds 165's.
TEST_F(StringLoaderTest, FifthLoadReusesTheFirstBuffer) {
  const char* first = loader.GetString(161);
  const char* kept = loader.GetString(165);
  loader.GetString(166);
  loader.GetString(185);
  ASSERT_STREQ(first, testing::AnsiString(161).c_str());
  const char* fifth = loader.GetString(209);
  EXPECT_EQ(fifth, first);
  EXPECT_STREQ(first, "Printer Driver");
  EXPECT_STREQ(kept, "AboutBox");
}

// The "@" entry takes two buffers, the second and third here, so 165 lands in the fourth and 161's
// text in the first survives.
TEST_F(StringLoaderTest, IndirectionUsesTwoBuffers) {
  sim.files.AddFile("C:\\windows\\oem.ini", "[Texts]\nTitle=OEM title\n");
  sim.process.SetString(500, "@oem.ini@Texts@Title");
  const char* a = loader.GetString(161);
  const char* b = loader.GetString(500);
  EXPECT_STREQ(b, "OEM title");
  loader.GetString(165);  // the fourth buffer; `a` sits in the first
  EXPECT_STREQ(a, testing::AnsiString(161).c_str());
  EXPECT_STREQ(b, "OEM title");
}

// A 700-character entry comes back as 511 characters, leaving the last buffer byte for the
// terminator.
TEST_F(StringLoaderTest, LongEntryIsCutToTheBuffer) {
  sim.process.SetString(500, std::string(700, 'x'));
  EXPECT_EQ(std::strlen(loader.GetString(500)), 511u);
}

// entry is stored under id 500 and expected is what GetString must return for it.
struct IndirectionCase {
  const char* name;
  const char* entry;
  const char* expected;
};

class IndirectionTest : public StringLoaderTest, public ::testing::WithParamInterface<IndirectionCase> {};

// In the C++ source, "\\n" puts a backslash and an n into the file and "\\\n" puts a backslash
// before the line end. These give the escape and trailing-backslash cases their input.
TEST_P(IndirectionTest, ReadsTheValueTheEntryNames) {
  // A Windows-folder file, one beside the program (reachable only by the
  // search), one under a full path, and the program's own INI.
  sim.files.AddFile("C:\\windows\\oem.ini",
                    "[Texts]\nTitle=OEM title\nTwo=first\\nsecond\nk@x=four\nEndsIn=a\\\n"
                    "[Empty]\nKey=\n");
  sim.files.AddFile("C:\\Program Files\\Prunex\\beside.ini", "[Texts]\nTitle=found beside the program\n");
  sim.files.AddFile("C:\\data\\full.ini", "[Texts]\nTitle=from a full path\n");
  sim.files.AddFile("C:\\Program Files\\Prunex\\prunex.ini", "[Texts]\nTitle=program ini\n");
  // WIN.INI holds the key too, so an empty file part that reached it would show.
  sim.files.AddFile("C:\\windows\\win.ini", "[Texts]\nTitle=from win.ini\n");
  // A name whose second byte is "@" in code page 936.
  sim.files.AddFile("C:\\windows\\\x81\x40.ini", "[Texts]\nTitle=double-byte name\n");
  // Every row is stored under the same id, 500, so only the entry text changes between rows.
  sim.process.SetString(500, GetParam().entry);
  EXPECT_STREQ(loader.GetString(500), GetParam().expected);
}

// The first three "@" split file, section and key, and a fourth stays part of the key. Fewer
// parts, an empty file part, a missing file, key or value all give an empty string. An entry not
// starting with "@" is returned as it stands.
const IndirectionCase kIndirectionCases[] = {
    {"WindowsFolder", "@oem.ini@Texts@Title", "OEM title"},
    {"BackslashNBecomesLineFeed", "@oem.ini@Texts@Two", "first\nsecond"},
    {"TrailingBackslashStays", "@oem.ini@Texts@EndsIn", "a\\"},
    {"FourthAtStaysInTheKey", "@oem.ini@Texts@k@x", "four"},
    {"OnlyTwoAtIsEmpty", "@oem.ini@Texts", ""},
    {"OnlyTheAtIsEmpty", "@", ""},
    {"EmptyFilePartIsEmpty", "@@Texts@Title", ""},
    {"MissingKeyIsEmpty", "@oem.ini@Texts@Nothing", ""},
    {"EmptyValueIsEmpty", "@oem.ini@Empty@Key", ""},
    {"MissingFileIsEmpty", "@nowhere.ini@Texts@Title", ""},
    {"FoundOnlyThroughTheSearchPath", "@beside.ini@Texts@Title", "found beside the program"},
    {"FullPath", "@C:\\data\\full.ini@Texts@Title", "from a full path"},
    {"DoubleByteNameIsSteppedOverWhole", "@\x81\x40.ini@Texts@Title", "double-byte name"},
    {"NoLeadingAtIsPlainText", "oem.ini@Texts@Title", "oem.ini@Texts@Title"},
};

// Every row name is already alphanumeric, as gtest requires.
INSTANTIATE_TEST_SUITE_P(Cases, IndirectionTest, ::testing::ValuesIn(kIndirectionCases),
                         [](const ::testing::TestParamInfo<IndirectionCase>& info) { return info.param.name; });

// A null file part makes ReadIndirectString read the program's own INI beside the program.
TEST_F(StringLoaderTest, NoFileMeansTheProgramsOwnIni) {
  sim.files.AddFile("C:\\Program Files\\Prunex\\prunex.ini", "[Texts]\nTitle=program ini\n");
  EXPECT_STREQ(loader.ReadIndirectString(nullptr, "Texts", "Title"), "program ini");
}

// A 600-character INI value is cut to 511 characters, as a long entry is.
TEST_F(StringLoaderTest, ValueIsCutToTheBuffer) {
  sim.files.AddFile("C:\\windows\\long.ini", "[S]\nK=" + std::string(600, 'v') + "\n");
  EXPECT_EQ(std::strlen(loader.ReadIndirectString("long.ini", "S", "K")), 511u);
}

// With the double-byte code page on, 'a' is one step, the next two bytes are one step, and the
// last pair is one step even though its second byte is '@'. At the terminator CharNext stays put.
TEST(CharNext, StepsOverDoubleByteCharactersWhole) {
  platform::sim::SimMachine sim;
  platform::IAnsiText& ansi = sim.process;
  const char text[] = "a\xB4\xF2\x81@";
  const char* p = text;
  p = ansi.CharNext(p);
  EXPECT_EQ(p, text + 1);
  p = ansi.CharNext(p);
  EXPECT_EQ(p, text + 3);
  p = ansi.CharNext(p);
  EXPECT_EQ(p, text + 5);
  EXPECT_EQ(ansi.CharNext(p), p);
  // A lead byte right before the end is stepped alone.
  const char broken[] = "\x81";
  EXPECT_EQ(ansi.CharNext(broken), broken + 1);
  // In a single-byte code page every byte is a character.
  sim.process.SetDoubleByteCodePage(false);
  EXPECT_EQ(ansi.CharNext(text + 1), text + 2);
}

// For a missing id the call returns 0 and leaves the window's text as it was. A found text is set
// and the call returns 1.
TEST_F(StringLoaderTest, SetWindowTextLeavesThePlaceholderForAnEmptyText) {
  platform::WindowHandle window = sim.ui.CreateTopLevel("Probe", "<placeholder>");
  EXPECT_EQ(loader.SetWindowTextFromId(window, 216), 0);
  EXPECT_EQ(sim.ui.GetWindowText(window), "<placeholder>");
  EXPECT_EQ(loader.SetWindowTextFromId(window, 165), 1);
  EXPECT_EQ(sim.ui.GetWindowText(window), "AboutBox");
}

}  // namespace
}  // namespace prunex
