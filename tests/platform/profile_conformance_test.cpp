// The INI profile reader: how it finds sections, keys and values in a file,
// what it takes away from a value, and how it cuts to the caller's buffer.
#include <cstring>

#include "tests/platform/conformance.h"

namespace prunex::platform::conformance {
namespace {

class Profile : public Conformance {
 protected:
  IProfile& profile() { return m().profile; }
};

using namespace std::string_literals;

struct ReadCase {
  const char* what;
  std::string file;     // the file's bytes
  const char* section;  // null: the section names
  const char* key;      // null: the key names of the section
  uint32_t size;        // the buffer offered
  std::string expected;  // the text, or the multi-string without its last NUL
  uint32_t count = kCountIsSize;  // the result, when it is not the size of `expected`
  static constexpr uint32_t kCountIsSize = ~0u;
};

const std::string kLong258 = std::string(258, 'x');

const ReadCase kReadCases[] = {
    {"plain value", "[S]\r\nk=v\r\n", "S", "k", 64, "v"},
    {"names and case", "[Sec]\r\nKey=v\r\n", "sEC", "kEY", 64, "v"},
    {"blanks around name and value", "[S]\r\n  k \t=  a b \t\r\n", "S", "k", 64, "a b"},
    {"line feeds alone end lines", "[S]\nk=v\nl=w\n", "S", "l", 64, "w"},
    {"double quotes", "[S]\r\nk=\"a b\"\r\n", "S", "k", 64, "a b"},
    {"single quotes", "[S]\r\nk='a b'\r\n", "S", "k", 64, "a b"},
    {"quotes inside blanks", "[S]\r\nk= \" a \" \r\n", "S", "k", 64, " a "},
    {"one pair only", "[S]\r\nk=\"\"a\"\"\r\n", "S", "k", 64, "\"a\""},
    {"quotes that do not match", "[S]\r\nk=\"a'\r\n", "S", "k", 64, "\"a'"},
    {"an open quote", "[S]\r\nk=\"a\r\n", "S", "k", 64, "\"a"},
    {"a lone quote", "[S]\r\nk=\"\r\n", "S", "k", 64, "\""},
    {"first of duplicate sections", "[S]\r\na=1\r\n[T]\r\nt=1\r\n[S]\r\nb=2\r\n", "S", "b", 64, "dflt"},
    {"first of duplicate keys", "[S]\r\nk=1\r\nk=2\r\n", "S", "k", 64, "1"},
    {"comment line", "[S]\r\n;k=1\r\nk=2\r\n", "S", "k", 64, "2"},
    {"semicolon inside a value", "[S]\r\nk=a ;b\r\n", "S", "k", 64, "a ;b"},
    {"blank lines", "\r\n[S]\r\n\r\n\r\nk=v\r\n", "S", "k", 64, "v"},
    {"a line without equals sign is no key", "[S]\r\nk\r\n", "S", "k", 64, "dflt"},
    // A comment line is left out of listings, yet found by its whole name.
    {"a comment found by its whole name", "[S]\r\n;k=1\r\n", "S", ";k", 64, "1"},
    {"blanks inside the brackets", "[ S ]\r\nk=v\r\n", "S", "k", 64, "v"},
    {"missing key: default without trailing blanks", "[S]\r\nk=v\r\n", "S", "m", 64, "dflt"},
    {"missing section", "[S]\r\nk=v\r\n", "T", "k", 64, "dflt"},
    {"a NUL byte earlier in the file", "[S]\r\na=1\r\n\0\r\nb=2\r\n"s, "S", "b", 64, "2"},
    {"cut to the buffer", "[S]\r\nk=0123456789\r\n", "S", "k", 6, "01234"},
    // 258 single bytes and one double-byte character: the cut at 259 bytes
    // would split the character, so it is left out whole.
    {"cut before a double-byte character", "[S]\r\nk=" + kLong258 + "\xB4\xF2\r\n", "S", "k", 260, kLong258, 259},
    {"double-byte value that fits", "[S]\r\nk=\xB4\xF2\xD3\xA1\r\n", "S", "k", 64, "\xB4\xF2\xD3\xA1"},
    {"key names: no comments, no lines without equals sign, every duplicate",
     "[S]\r\nalpha=1\r\n;c=3\r\nbare\r\nbeta=2\r\nalpha=3\r\n", "S", nullptr, 64, "alpha\0beta\0alpha\0"s},
    // Cut lists end in the middle of a name: size - 2 bytes, then the NULs.
    {"key names cut", "[S]\r\nalpha=1\r\nbeta=2\r\n", "S", nullptr, 9, "alpha\0b"s},
    {"section names list every header", "[S]\r\n[T]\r\n[s]\r\n", nullptr, nullptr, 64, "S\0T\0s\0"s},
    {"section names cut", "[First]\r\n[Second]\r\n", nullptr, nullptr, 10, "First\0Se"s},
};

TEST_F(Profile, ReadsAsTheTableSays) {
  const std::string path = Scratch("reader.ini");
  for (const ReadCase& c : kReadCases) {
    ASSERT_EQ(files().WriteWholeFile(path, c.file), kErrSuccess) << c.what;
    std::string buffer(c.size, '\x7F');
    const uint32_t n = profile().GetPrivateProfileString(c.section, c.key, "dflt  ", buffer.data(), c.size, path.c_str());
    const uint32_t count = c.count == ReadCase::kCountIsSize ? static_cast<uint32_t>(c.expected.size()) : c.count;
    EXPECT_EQ(n, count) << c.what;
    EXPECT_EQ(buffer.substr(0, c.expected.size()), c.expected) << c.what;
    EXPECT_EQ(buffer[n], '\0') << c.what;
    if (n > c.expected.size()) {
      // A cut value returns size - 1 as Windows documents, but the double-byte
      // character that did not fit is left out whole. Wine leaves the byte
      // where it would have started unwritten; the simulated machine ends
      // the text there.
      if (world_->IsSimulated()) {
        EXPECT_EQ(buffer[c.expected.size()], '\0') << c.what;
      }
    }
    if (!c.key && n + 1 == c.size - 1) {
      // Windows documents two NULs after a cut list; Wine writes only the
      // first and leaves the buffer's last byte as it was.
      if (world_->IsSimulated()) {
        EXPECT_EQ(buffer[n + 1], '\0') << c.what;
      }
    }
  }
}

TEST_F(Profile, AnEmptyFileNameNamesNoFile) {
  // WIN.INI holds the key, so reading it instead would show.
  const char* section = "PrunexConformance";
  ASSERT_EQ(profile().WriteProfileString(section, "Title", "from win.ini"), kErrSuccess);
  char buffer[64];
  EXPECT_EQ(profile().GetPrivateProfileString(section, "Title", "", buffer, sizeof buffer, nullptr), 12u)
      << "no name at all is WIN.INI";
  // An empty name is no file: the default comes back, as for a missing file.
  EXPECT_EQ(profile().GetPrivateProfileString(section, "Title", "dflt", buffer, sizeof buffer, ""), 4u);
  EXPECT_STREQ(buffer, "dflt");

  EXPECT_EQ(profile().WritePrivateProfileString(section, "Title", "changed", ""), kErrAccessDenied);
  EXPECT_EQ(profile().WritePrivateProfileString(section, "Title", nullptr, ""), kErrAccessDenied);
  EXPECT_EQ(profile().GetProfileString(section, "Title", "", buffer, sizeof buffer), 12u);
  EXPECT_STREQ(buffer, "from win.ini");
  EXPECT_EQ(profile().WriteProfileString(section, nullptr, nullptr), kErrSuccess);
}

TEST_F(Profile, NumbersAreReadAsTheSystemReadsThem) {
  const std::string path = Scratch("numbers.ini");
  ASSERT_EQ(files().WriteWholeFile(path, "[Strings]\r\nUSB_PID=291\r\nhex=0x1F\r\nnegative=-5\r\ntext=abc\r\n"
                                         "mixed=12abc\r\nempty=\r\nquoted=\"42\"\r\nblanks=  7  \r\n"),
            kErrSuccess);
  struct Case {
    const char* key;
    uint32_t expected;
  } cases[] = {
      {"USB_PID", 291},  {"usb_pid", 291},   {"hex", 31},       {"negative", 0xFFFFFFFBu}, {"text", 0},
      {"mixed", 12},     {"empty", 9},       {"quoted", 42},    {"blanks", 7},             {"missing", 9},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(profile().GetPrivateProfileInt("Strings", c.key, 9, path.c_str()), c.expected) << c.key;
  }
  EXPECT_EQ(profile().GetPrivateProfileInt("Strings", "USB_PID", 9, Scratch("none.ini").c_str()), 9u)
      << "a missing file gives the default";
}

// The default printer's line: what printer removal writes when it names a
// new default.
TEST_F(Profile, TheDeviceLineOfWinIniIsWrittenAndReadBack) {
  char saved[260] = {};
  profile().GetProfileString("windows", "device", "", saved, sizeof saved);
  ASSERT_EQ(profile().WriteProfileString("windows", "device", "PrunexConformance,winspool,FILE:"), kErrSuccess);
  char buffer[260] = {};
  EXPECT_EQ(profile().GetProfileString("windows", "device", "", buffer, sizeof buffer), 32u);
  EXPECT_STREQ(buffer, "PrunexConformance,winspool,FILE:");
  EXPECT_EQ(profile().WriteProfileString("windows", "device", saved[0] ? saved : nullptr), kErrSuccess);
}

}  // namespace
}  // namespace prunex::platform::conformance
