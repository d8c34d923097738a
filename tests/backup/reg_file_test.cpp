// The registry editor's format, written and read back: every value type
// with its exact bytes, names that need escaping or lie outside ASCII, the
// default value; and files this writer would never make, refused.
#include <gtest/gtest.h>

#include "backup/reg_file.h"

namespace prunex::backup {
namespace {

using platform::RegistryValue;

// Builds a value from its type and raw bytes; the data string holds exactly the bytes the registry
// would, so a trailing NUL must be spelled out and counted, as in std::string("default\0", 8).
RegistryValue V(uint32_t type, std::string data) { return RegistryValue{type, std::move(data)}; }

// Turns the written UTF-16 bytes into text the test can search: skips the two byte-order-mark
// bytes, keeps the low byte of each unit whose high byte is zero and puts '?' for any other unit.
// For example FF FE 41 00 01 04 gives "A?"; a stray last byte is dropped.
std::string Ascii(const std::string& utf16) {
  std::string out;
  for (size_t i = 2; i + 1 < utf16.size(); i += 2) out += utf16[i + 1] == 0 ? utf16[i] : '?';
  return out;
}

// One key holds every value type, the default value, names and data that need escaping or lie
// outside ASCII, and strings that do not end in a single NUL. It is written, checked for the
// expected lines, read back and compared byte for byte.
TEST(RegFile, EveryTypeAndOddNameComesBackByteForByte) {
  RegKey key;
  // Quotes and brackets in the key path stay unescaped in the header line, as the prefix check
  // below shows.
  key.path = "HKLM\\SOFTWARE\\VANTORIS\\Corvane \"PCL6\" [x]";
  key.values = {
      {"", V(platform::kRegSz, std::string("default\0", 8))},
      {"Quote\"Back\\slash", V(platform::kRegSz, std::string("C:\\a \"b\"\0", 9))},
      {"Caf\xe9 \x81\x8d\x80", V(platform::kRegSz, std::string("\xe9t\xe9\x9d\0", 5))},
      // Not clean strings: no NUL, an inner NUL, a line break, empty.
      {"NoNul", V(platform::kRegSz, "abc")},
      {"InnerNul", V(platform::kRegSz, std::string("a\0b\0", 4))},
      {"Break", V(platform::kRegSz, std::string("a\r\nb\0", 5))},
      {"Empty", V(platform::kRegSz, "")},
      {"Expand", V(platform::kRegExpandSz, std::string("%SystemRoot%\\x\0", 15))},
      {"Dword", V(platform::kRegDword, std::string("\x78\x56\x34\x12", 4))},
      {"ShortDword", V(platform::kRegDword, std::string("\x01\x02", 2))},
      {"Multi", V(platform::kRegMultiSz, std::string("one\0two\0\0", 9))},
      {"Qword", V(11, std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8))},
      {"Binary", V(platform::kRegBinary, std::string(100, '\xab'))},
      {"None", V(platform::kRegNone, std::string("\0\xff", 2))},
      {"Odd", V(0x1234, "xyz")},
  };
  // A second key under another root, with a tab in the value name and empty binary data.
  RegKey second{"HKCU\\Printers\\Settings", {{"Tab\there", V(platform::kRegBinary, "")}}};
  std::string bytes;
  // Both WriteRegFile and ReadRegFile return something that tests false on success and, on
  // failure, holds the error text.
  ASSERT_FALSE(WriteRegFile({key, second}, &bytes));

  const std::string text = Ascii(bytes);
  // FF FE is the UTF-16 little-endian byte-order mark the editor's version 5 files begin with.
  EXPECT_EQ(bytes.substr(0, 2), "\xff\xfe");
  // rfind(..., 0) == 0 checks the prefix: the header line, a blank line, then the first key with
  // HKLM written out as HKEY_LOCAL_MACHINE.
  EXPECT_EQ(text.rfind("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\VANTORIS\\Corvane \"PCL6\" [x]]\r\n", 0), 0u);
  // Only strings ending in one NUL are written as quoted text; the rest fall back to hex(type) so
  // their exact bytes survive. A four-byte dword prints its little-endian bytes 78 56 34 12 as
  // dword:12345678, a two-byte one becomes hex(4), and types 11 and 0x1234 print as hex(b) and
  // hex(1234).
  for (const char* line : {"@=\"default\"\r\n", "\"Quote\\\"Back\\\\slash\"=\"C:\\\\a \\\"b\\\"\"\r\n",
                           "\"NoNul\"=hex(1):61,00,62,00,63,00\r\n", "\"Dword\"=dword:12345678\r\n",
                           "\"ShortDword\"=hex(4):01,02\r\n", "\"Qword\"=hex(b):01,02,03,04,05,06,07,08\r\n",
                           "\"Empty\"=hex(1):\r\n", "\"Odd\"=hex(1234):78,79,7a\r\n", "\"None\"=hex(0):00,ff\r\n",
                           "\"Expand\"=hex(2):25,00,53,00", "\"Binary\"=hex:ab,ab", ",\\\r\n  ab,ab",
                           "[HKEY_CURRENT_USER\\Printers\\Settings]\r\n"}) {
    // Each fragment is searched anywhere in the text, so "hex:ab,ab" checks only how the binary
    // line starts and ",\\\r\n  ab,ab" checks that it continues on an indented line.
    EXPECT_NE(text.find(line), std::string::npos) << "no line " << line;
  }
  // Long hex data is wrapped as the editor wraps it.
  size_t longest = 0;
  // Measures each CRLF-ended line, so the 100-byte binary value can only pass by being split over
  // continuation lines.
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find("\r\n", at);
    longest = std::max(longest, end - at);
    at = end + 2;
  }
  // 80 columns is the limit the wrapped hex lines must keep to.
  EXPECT_LE(longest, 80u);

  std::vector<RegKey> read;
  // On failure the read is run again only to print its error text.
  ASSERT_FALSE(ReadRegFile(bytes, &read)) << *ReadRegFile(bytes, &read);
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].path, key.path);
  // Values must come back in the order written, with the default value (empty name) first.
  ASSERT_EQ(read[0].values.size(), key.values.size());
  for (size_t i = 0; i < key.values.size(); ++i) {
    EXPECT_EQ(read[0].values[i].first, key.values[i].first);
    EXPECT_EQ(read[0].values[i].second.type, key.values[i].second.type) << key.values[i].first;
    // The data is compared as raw bytes, so a missing NUL, an inner NUL, a CRLF and the non-ASCII
    // bytes must all come back unchanged.
    EXPECT_EQ(read[0].values[i].second.data, key.values[i].second.data) << key.values[i].first;
  }
  EXPECT_EQ(read[1].path, second.path);
  ASSERT_EQ(read[1].values.size(), 1u);
  EXPECT_EQ(read[1].values[0].first, "Tab\there");
}

// A value name with a line break, a key path with CRLF, and an unknown root each make the write
// fail.
TEST(RegFile, NamesWithLineBreaksHaveNoForm) {
  std::string bytes = "untouched";
  EXPECT_TRUE(WriteRegFile({{"HKLM\\A", {{"two\nlines", V(platform::kRegSz, std::string("x\0", 2))}}}}, &bytes));
  EXPECT_TRUE(WriteRegFile({{"HKLM\\A\r\nB", {}}}, &bytes));
  EXPECT_TRUE(WriteRegFile({{"HKXX\\A", {}}}, &bytes));
  // A failed write leaves the output string as it was, so a caller never gets a partial file.
  EXPECT_EQ(bytes, "untouched");
}

// Builds a UTF-16 little-endian file from ASCII text: the byte-order mark, then each character
// followed by a zero byte. For example "A" gives FF FE 41 00.
std::string Utf16(const std::string& ascii) {
  std::string out = "\xff\xfe";
  for (char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

// Each case is a file the writer would not produce, paired with a fragment the read error must
// contain.
TEST(RegFile, RefusesWhatItDidNotWrite) {
  const std::string head = "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\A]\r\n";
  struct Case {
    const char* name;
    std::string bytes;
    const char* error;
  };
  // Without the byte-order mark, and with an odd length after it, the read fails with the same
  // message. The hex(1) bytes 00,04 form one UTF-16 unit that the reader cannot map to the code
  // page.
  const Case cases[] = {
      {"no byte-order mark", head, "byte-order mark"},
      {"odd length", Utf16(head) + "x", "byte-order mark"},
      {"another header", Utf16("REGEDIT4\r\n"), "Version 5.00"},
      {"unknown root", Utf16("Windows Registry Editor Version 5.00\r\n[HKEY_NOWHERE\\A]\r\n"), "no known root"},
      {"key does not close", Utf16("Windows Registry Editor Version 5.00\r\n[HKEY_LOCAL_MACHINE\\A\r\n"), "does not close"},
      {"value before key", Utf16("Windows Registry Editor Version 5.00\r\n\"a\"=dword:00000001\r\n"), "before any key"},
      {"short dword", Utf16(head + "\"a\"=dword:1\r\n"), "eight hex digits"},
      {"bad hex", Utf16(head + "\"a\"=hex:0g\r\n"), "not one"},
      {"hex without commas", Utf16(head + "\"a\"=hex:0102\r\n"), "commas"},
      {"string cut", Utf16(head + "\"a\"=\"open\r\n"), "does not close"},
      {"odd string bytes", Utf16(head + "\"a\"=hex(2):41\r\n"), "odd number"},
      {"outside the code page", Utf16(head + "\"a\"=hex(1):00,04\r\n"), "code page"},
      {"unknown form", Utf16(head + "\"a\"=qword:1\r\n"), "no known form"},
      {"no equals", Utf16(head + "\"a\" dword:00000001\r\n"), "no '='"},
      {"empty quoted name", Utf16(head + "\"\"=dword:00000001\r\n"), "default value"},
  };
  // Each case must fail, and its error must name the expected fault.
  for (const Case& c : cases) {
    std::vector<RegKey> keys;
    const auto error = ReadRegFile(c.bytes, &keys);
    ASSERT_TRUE(error) << c.name;
    EXPECT_NE(error->find(c.error), std::string::npos) << c.name << ": " << *error;
  }
}

}  // namespace
}  // namespace prunex::backup
