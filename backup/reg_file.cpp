/*
 * Converts RegKey lists to and from the registry editor's version 5.00 export text, stored as
 * UTF-16LE with a byte-order mark. Writing maps each ANSI byte to a UTF-16 unit through Widen,
 * renders each value as a quoted string, a dword or wrapped hex bytes, and joins lines with CRLF.
 * Reading splits on CRLF, rejoins wrapped hex lines and maps units back through Narrow, failing on
 * any unit that has no byte. String data carried in hex form is re-encoded as UTF-16 on write and
 * decoded on read, so a value's bytes come back as written.
 */
#include "backup/reg_file.h"

#include <cstdio>

#include "text/text.h"

namespace prunex::backup {
namespace {

using platform::RegistryValue;

// Code page 1252's bytes 0x80-0x9F; zero marks the five it leaves
// undefined, which stand for U+0080-U+009F of their own number.
constexpr char16_t kHigh[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178,
};

char16_t Widen(unsigned char b) {
  // Bytes 0x80 to 0x9F take the table's entry when it is non-zero; every other byte, including
  // those with a zero entry, keeps its own number as the code unit.
  if (b >= 0x80 && b < 0xA0 && kHigh[b - 0x80] != 0) return kHigh[b - 0x80];
  return b;
}

bool Narrow(char16_t c, char* out) {
  // Units below 0x80 and from 0xA0 to 0xFF are their own byte; the rest are looked up in the table
  // as the reverse of Widen, where a zero entry accepts only the unit of its own number.
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
    *out = static_cast<char>(c);
    return true;
  }
  for (int i = 0; i < 32; ++i) {
    if ((kHigh[i] == 0 && c == 0x80 + i) || (kHigh[i] != 0 && kHigh[i] == c)) {
      *out = static_cast<char>(0x80 + i);
      return true;
    }
  }
  // Callers report a false result as a character outside the code page.
  return false;
}

std::u16string Wide(std::string_view bytes) {
  std::u16string wide;
  for (char c : bytes) wide += Widen(static_cast<unsigned char>(c));
  return wide;
}

// Little-endian, low byte first, so the U+FEFF mark written first becomes the bytes FF FE.
std::string Utf16Bytes(std::u16string_view wide) {
  std::string bytes;
  for (char16_t c : wide) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}

const std::pair<const char*, const char*> kRoots[] = {
    {"HKCR", "HKEY_CLASSES_ROOT"}, {"HKCU", "HKEY_CURRENT_USER"}, {"HKLM", "HKEY_LOCAL_MACHINE"}, {"HKU", "HKEY_USERS"}};

// Matches the first path segment case-insensitively against one column of kRoots and keeps the
// rest, backslash included; with toLong, "hklm\Software" gives "HKEY_LOCAL_MACHINE\Software", a
// path with no backslash gives just the other root name, and an unknown root gives empty.
std::string SwapRoot(std::string_view path, bool toLong) {
  const size_t cut = path.find('\\');
  const std::string_view root = path.substr(0, cut);
  for (const auto& [shortName, longName] : kRoots) {
    if (EqualsNoCase(root, toLong ? shortName : longName)) {
      return std::string(toLong ? longName : shortName) + std::string(cut == std::string_view::npos ? "" : path.substr(cut));
    }
  }
  return {};
}

// Only backslash and double quote are escaped, which is what ReadQuoted undoes.
std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

// A REG_SZ is written as quoted text only when it ends in one NUL and holds no other NUL, CR or
// LF; anything else goes out in hex form so its exact bytes survive.
bool IsCleanString(const RegistryValue& v) {
  if (v.type != platform::kRegSz || v.data.empty() || v.data.back() != '\0') return false;
  for (size_t i = 0; i + 1 < v.data.size(); ++i) {
    if (v.data[i] == '\0' || v.data[i] == '\r' || v.data[i] == '\n') return false;
  }
  return true;
}

bool IsStringType(uint32_t type) {
  return type == platform::kRegSz || type == platform::kRegExpandSz || type == platform::kRegMultiSz;
}

// "hex(N):" with the bytes, wrapped as the editor wraps: a line ends with
// ",\" past 76 columns and goes on two spaces in.
std::string HexData(size_t prefixLength, uint32_t type, std::string_view bytes) {
  // Example: for a line starting "\"a\"=" (prefixLength 4) and binary type, column starts at 8;
  // each byte adds 2 and each comma 1, and once a comma takes the column past 76 the line breaks
  // with ",\" and goes on at column 2 after two spaces.
  char head[24];
  if (type == platform::kRegBinary) {
    std::snprintf(head, sizeof head, "hex:");
  } else {
    // Other types print their number in lowercase hex, so type 2 gives "hex(2):".
    std::snprintf(head, sizeof head, "hex(%x):", type);
  }
  std::string out = head;
  size_t column = prefixLength + out.size();
  for (size_t i = 0; i < bytes.size(); ++i) {
    char pair[4];
    std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned char>(bytes[i]));
    out += pair;
    column += 2;
    if (i + 1 < bytes.size()) {
      out += ',';
      ++column;
      if (column > 76) {
        out += "\\\r\n  ";
        column = 2;
      }
    }
  }
  return out;
}

std::string ValueLine(const std::string& name, const RegistryValue& v) {
  std::string line = name.empty() ? "@=" : Quoted(name) + "=";
  // The quoted form drops the terminating NUL; ReadData adds it back when reading.
  if (IsCleanString(v)) return line + Quoted(std::string_view(v.data).substr(0, v.data.size() - 1));
  if (v.type == platform::kRegDword && v.data.size() == 4) {
    uint32_t n = 0;
    // DWORD data is little-endian, so bytes 02 01 00 00 read as 0x102 and print as
    // "dword:00000102"; a DWORD of any other length falls through to hex.
    for (int i = 3; i >= 0; --i) n = (n << 8) | static_cast<unsigned char>(v.data[static_cast<size_t>(i)]);
    char text[24];
    std::snprintf(text, sizeof text, "dword:%08x", n);
    return line + text;
  }
  // String types re-encode their ANSI bytes, NULs included, as UTF-16LE, two bytes per byte; other
  // types keep their raw bytes. The prefix length is counted in UTF-16 units for the wrapping.
  const std::string bytes = IsStringType(v.type) ? Utf16Bytes(Wide(v.data)) : v.data;
  return line + HexData(Wide(line).size(), v.type, bytes);
}

// Reads a quoted text at `pos` (at the opening quote); returns false when
// it does not close.
bool ReadQuoted(std::u16string_view line, size_t* pos, std::u16string* text) {
  if (*pos >= line.size() || line[*pos] != u'"') return false;
  for (size_t i = *pos + 1; i < line.size(); ++i) {
    // A backslash takes the next unit literally; a backslash as the very last unit is kept as text
    // and, with no closing quote found, the call returns false.
    if (line[i] == u'\\' && i + 1 < line.size()) {
      *text += line[++i];
    } else if (line[i] == u'"') {
      *pos = i + 1;
      return true;
    } else {
      *text += line[i];
    }
  }
  return false;
}

bool NarrowAll(std::u16string_view wide, std::string* out) {
  for (char16_t c : wide) {
    char b = 0;
    if (!Narrow(c, &b)) return false;
    *out += b;
  }
  return true;
}

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

std::optional<std::string> ReadData(std::u16string_view data, RegistryValue* value) {
  if (!data.empty() && data[0] == u'"') {
    size_t pos = 0;
    std::u16string text;
    // The quote must close at the very end of the data; anything after it is refused.
    if (!ReadQuoted(data, &pos, &text) || pos != data.size()) return std::string("a string that does not close");
    value->type = platform::kRegSz;
    if (!NarrowAll(text, &value->data)) return std::string("a character outside the program's code page");
    value->data += '\0';
    return std::nullopt;
  }
  if (data.substr(0, 6) == u"dword:") {
    // "dword:" plus exactly eight hex digits makes fourteen units; the number is stored low byte
    // first, the reverse of ValueLine.
    if (data.size() != 14) return std::string("a dword that is not eight hex digits");
    uint32_t n = 0;
    for (size_t i = 6; i < 14; ++i) {
      const int d = HexDigit(data[i]);
      if (d < 0) return std::string("a dword that is not eight hex digits");
      n = (n << 4) | static_cast<uint32_t>(d);
    }
    value->type = platform::kRegDword;
    value->data.clear();
    for (int i = 0; i < 4; ++i) value->data += static_cast<char>((n >> (8 * i)) & 0xFF);
    return std::nullopt;
  }
  size_t pos = 0;
  if (data.substr(0, 4) == u"hex:") {
    value->type = platform::kRegBinary;
    pos = 4;
  } else if (data.substr(0, 4) == u"hex(") {
    const size_t close = data.find(u"):");
    // close == 4 means no digits and close > 12 more than eight, which a 32-bit type cannot hold.
    if (close == std::u16string_view::npos || close == 4 || close > 12) return std::string("a hex type that does not close");
    uint32_t type = 0;
    for (size_t i = 4; i < close; ++i) {
      const int d = HexDigit(data[i]);
      if (d < 0) return std::string("a hex type that is not a number");
      type = (type << 4) | static_cast<uint32_t>(d);
    }
    value->type = type;
    pos = close + 2;
  } else {
    return std::string("a value of no known form");
  }
  std::string bytes;
  // Each byte is two hex digits with one comma between; an empty list after the prefix gives empty
  // data, and a trailing comma is refused.
  while (pos < data.size()) {
    if (pos + 2 > data.size()) return std::string("a hex byte cut short");
    const int high = HexDigit(data[pos]), low = HexDigit(data[pos + 1]);
    if (high < 0 || low < 0) return std::string("a hex byte that is not one");
    bytes += static_cast<char>(high * 16 + low);
    pos += 2;
    if (pos < data.size()) {
      if (data[pos] != u',' || pos + 1 == data.size()) return std::string("hex bytes not separated by commas");
      ++pos;
    }
  }
  if (!IsStringType(value->type)) {
    value->data = bytes;
    return std::nullopt;
  }
  // String types must decode to whole UTF-16 units, each of which is then narrowed back to one
  // ANSI byte.
  if (bytes.size() % 2 != 0) return std::string("a string of an odd number of bytes");
  std::u16string wide;
  for (size_t i = 0; i < bytes.size(); i += 2) {
    wide += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
  }
  value->data.clear();
  if (!NarrowAll(wide, &value->data)) return std::string("a character outside the program's code page");
  return std::nullopt;
}

}  // namespace

std::string LongRootPath(std::string_view shortPath) { return SwapRoot(shortPath, true); }
std::string ShortRootPath(std::string_view longPath) { return SwapRoot(longPath, false); }

std::optional<std::string> WriteRegFile(const std::vector<RegKey>& keys, std::string* bytes) {
  auto breaks = [](std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; };
  // The U+FEFF mark becomes FF FE through Utf16Bytes; a blank line then precedes each key header.
  std::u16string text = u"\xFEFFWindows Registry Editor Version 5.00\r\n";
  for (const RegKey& key : keys) {
    const std::string path = LongRootPath(key.path);
    // On any error the function returns before assigning, so *bytes keeps what it held.
    if (path.empty()) return "a key under no known root: " + key.path;
    if (breaks(path)) return std::string("a key name with a line break");
    text += u"\r\n[" + Wide(path) + u"]\r\n";
    for (const auto& [name, value] : key.values) {
      if (breaks(name)) return std::string("a value name with a line break");
      text += Wide(ValueLine(name, value)) + u"\r\n";
    }
  }
  *bytes = Utf16Bytes(text);
  return std::nullopt;
}

std::optional<std::string> ReadRegFile(std::string_view bytes, std::vector<RegKey>* keys) {
  // An odd size or a missing FF FE mark fails before any decoding.
  if (bytes.size() % 2 != 0 || bytes.size() < 2 || static_cast<unsigned char>(bytes[0]) != 0xFF ||
      static_cast<unsigned char>(bytes[1]) != 0xFE) {
    return std::string("not UTF-16 text with a byte-order mark");
  }
  std::u16string text;
  for (size_t i = 2; i < bytes.size(); i += 2) {
    text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
  }
  std::vector<std::u16string> lines;
  // A final CRLF ends the last line without adding an empty one, since the loop stops once start
  // reaches the size.
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find(u"\r\n", start);
    if (end == std::u16string::npos) end = text.size();
    lines.emplace_back(text.substr(start, end - start));
    start = end + 2;
  }
  if (lines.empty() || lines[0] != u"Windows Registry Editor Version 5.00") {
    return std::string("no \"Windows Registry Editor Version 5.00\" line first");
  }
  keys->clear();
  for (size_t i = 1; i < lines.size(); ++i) {
    std::u16string line = lines[i];
    const std::string where = "line " + std::to_string(i + 1) + ": ";
    if (line.empty()) continue;
    // The header's name is narrowed and turned back to the short root form; the values that follow
    // attach to the last key pushed.
    if (line[0] == u'[') {
      if (line.back() != u']') return where + "a key that does not close";
      std::string path;
      if (!NarrowAll(std::u16string_view(line).substr(1, line.size() - 2), &path)) return where + "a key name outside the code page";
      RegKey key;
      key.path = ShortRootPath(path);
      if (key.path.empty()) return where + "a key under no known root";
      keys->push_back(std::move(key));
      continue;
    }
    if (keys->empty()) return where + "a value before any key";
    // Hex data goes on after a line ending in ",\".
    while (line.size() >= 2 && line.substr(line.size() - 2) == u",\\" && i + 1 < lines.size()) {
      line.pop_back();
      std::u16string_view next = lines[++i];
      while (!next.empty() && next[0] == u' ') next.remove_prefix(1);
      line += next;
    }
    std::string name;
    size_t pos = 0;
    if (line[0] == u'@') {
      pos = 1;
    } else {
      std::u16string wideName;
      if (!ReadQuoted(line, &pos, &wideName)) return where + "a value name that does not close";
      if (!NarrowAll(wideName, &name)) return where + "a value name outside the code page";
      // The writer gives the default value as @, so an empty quoted name would not read back as
      // the same value.
      if (name.empty()) return where + "an empty quoted value name (the default value is written @)";
    }
    if (pos >= line.size() || line[pos] != u'=') return where + "no '=' after the value name";
    RegistryValue value;
    if (auto error = ReadData(std::u16string_view(line).substr(pos + 1), &value)) return where + *error;
    keys->back().values.emplace_back(std::move(name), std::move(value));
  }
  return std::nullopt;
}

}  // namespace prunex::backup
