#include "platform/sim/sim_profile.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string_view>
#include <vector>

#include "platform/sim/sim_names.h"

namespace prunex::platform::sim {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// One line of an INI file. Unchanged lines are written back as they were.
struct IniLine {
  enum Kind { kOther, kSection, kKey } kind = kOther;
  std::string raw;
  std::string name;   // section or key name, trimmed
  std::string value;  // trimmed, quotes kept
  bool hasValue = false;
  // A ";" line with an equals sign: left out of listings, yet a lookup by
  // its whole name (";k") finds it.
  bool comment = false;

  bool IsListedKey() const { return kind == kKey && hasValue && !comment; }
};

struct IniFile {
  std::vector<IniLine> lines;

  static IniFile Parse(std::string_view text) {
    IniFile ini;
    // A NUL byte is a character like any other: the lines after it count.
    size_t pos = 0;
    while (pos < text.size()) {
      size_t end = text.find_first_of("\r\n", pos);
      if (end == std::string_view::npos) end = text.size();
      std::string_view raw = text.substr(pos, end - pos);
      // CR LF is one line end; a lone CR or LF is one too.
      pos = end;
      if (pos < text.size() && text[pos] == '\r') ++pos;
      if (pos < text.size() && text[pos] == '\n') ++pos;

      IniLine line;
      line.raw = std::string(raw);
      std::string_view body = TrimBlanks(raw);
      if (body.empty()) {
        line.kind = IniLine::kOther;
      } else if (body.front() == '[') {
        line.kind = IniLine::kSection;
        std::string_view name = body.substr(1);
        line.name = std::string(TrimBlanks(name.substr(0, name.find(']'))));
      } else {
        line.kind = IniLine::kKey;
        line.comment = body.front() == ';';
        size_t eq = body.find('=');
        line.name = std::string(TrimBlanks(body.substr(0, eq)));
        if (eq != std::string_view::npos) {
          line.hasValue = true;
          line.value = std::string(TrimBlanks(body.substr(eq + 1)));
        }
      }
      ini.lines.push_back(std::move(line));
    }
    return ini;
  }

  // Index of the first header of that name, or npos.
  size_t FindSection(std::string_view name) const {
    for (size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].kind == IniLine::kSection && SameProfileName(lines[i].name, name)) return i;
    }
    return npos;
  }
  // One past the last line of the section whose header is at `header`.
  size_t SectionEnd(size_t header) const {
    size_t i = header + 1;
    while (i < lines.size() && lines[i].kind != IniLine::kSection) ++i;
    return i;
  }
  // A line without an equals sign is no key.
  size_t FindKey(size_t header, std::string_view key) const {
    for (size_t i = header + 1, end = SectionEnd(header); i < end; ++i) {
      if (lines[i].kind == IniLine::kKey && lines[i].hasValue && SameProfileName(lines[i].name, key)) return i;
    }
    return npos;
  }
  std::string Text() const {
    std::string out;
    for (const IniLine& l : lines) {
      out += l.raw;
      out += "\r\n";
    }
    return out;
  }

  static constexpr size_t npos = static_cast<size_t>(-1);
};

// Copies a value as the ANSI profile functions do: at most size - 1 bytes and
// a NUL. A cut value counts size - 1, but a double-byte character that the
// cut would split is left out whole and the text ends before it.
uint32_t CopyValue(std::string_view value, char* buffer, uint32_t size) {
  if (buffer == nullptr || size == 0) return 0;
  const size_t count = std::min<size_t>(value.size(), size - 1);
  size_t whole = 0;
  while (whole < count) {
    const bool pair = IsLeadByte(static_cast<unsigned char>(value[whole])) && whole + 1 < value.size();
    const size_t next = whole + (pair ? 2 : 1);
    if (next > count) break;
    whole = next;
  }
  if (whole) std::memcpy(buffer, value.data(), whole);
  std::memset(buffer + whole, 0, count - whole + 1);
  return static_cast<uint32_t>(count);
}

// Copies a list of names as a multi-string. When it does not fit, the last
// string that fits in part is cut, two NULs end the buffer and size - 2 is
// returned.
uint32_t CopyMultiString(const std::vector<std::string>& items, char* buffer, uint32_t size) {
  if (buffer == nullptr || size == 0) return 0;
  std::string all;
  for (const std::string& s : items) {
    all += s;
    all += '\0';
  }
  if (all.size() + 1 <= size) {
    if (!all.empty()) std::memcpy(buffer, all.data(), all.size());
    buffer[all.size()] = '\0';
    if (all.empty() && size >= 2) buffer[1] = '\0';
    return static_cast<uint32_t>(all.size());
  }
  if (size < 2) {
    buffer[0] = '\0';
    return 0;
  }
  std::memcpy(buffer, all.data(), size - 2);
  buffer[size - 2] = '\0';
  buffer[size - 1] = '\0';
  return size - 2;
}

// One pair of enclosing quotes goes, double or single.
std::string StripQuotes(const std::string& value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

}  // namespace

SimProfile::SimProfile(IFileSystem& files) : files_(files) {}

std::string SimProfile::ReadFile(const std::string& path) const {
  std::string bytes;
  // A file that cannot be read (or no file at all) reads as an empty one.
  if (path.empty() || files_.ReadWholeFile(path, kFileShareRead | kFileShareWrite, &bytes) != kErrSuccess) bytes.clear();
  return bytes;
}

std::string SimProfile::Resolve(const char* file) const {
  // No name at all is WIN.INI; an empty name is no file, and stays empty.
  if (file != nullptr && *file == '\0') return {};
  std::string name = file == nullptr ? "win.ini" : file;
  if (name.find_first_of("\\/:") != std::string::npos) return name;
  std::string windows;
  if (files_.GetWindowsDirectory(260, &windows) != kErrSuccess) windows = "C:\\windows";
  if (!windows.empty() && windows.back() != '\\') windows += '\\';
  return windows + name;
}

uint32_t SimProfile::ReadString(const char* section, const char* key, const char* defaultValue,
                                char* buffer, uint32_t size, const std::string& path) {
  IniFile ini = IniFile::Parse(ReadFile(path));

  // Listings name every header and every key line, duplicates included,
  // although a lookup finds only the first.
  if (section == nullptr) {
    std::vector<std::string> names;
    for (const IniLine& l : ini.lines) {
      if (l.kind == IniLine::kSection) names.push_back(l.name);
    }
    return CopyMultiString(names, buffer, size);
  }
  size_t header = ini.FindSection(section);
  if (key == nullptr) {
    std::vector<std::string> keys;
    if (header != IniFile::npos) {
      for (size_t i = header + 1, end = ini.SectionEnd(header); i < end; ++i) {
        if (ini.lines[i].IsListedKey()) keys.push_back(ini.lines[i].name);
      }
    }
    return CopyMultiString(keys, buffer, size);
  }
  size_t line = header == IniFile::npos ? IniFile::npos : ini.FindKey(header, key);
  if (line != IniFile::npos) return CopyValue(StripQuotes(ini.lines[line].value), buffer, size);
  // The default loses its trailing blanks.
  std::string_view fallback = defaultValue ? defaultValue : "";
  while (!fallback.empty() && fallback.back() == ' ') fallback.remove_suffix(1);
  return CopyValue(fallback, buffer, size);
}

uint32_t SimProfile::GetPrivateProfileString(const char* section, const char* key, const char* defaultValue,
                                             char* buffer, uint32_t size, const char* file) {
  return ReadString(section, key, defaultValue, buffer, size, Resolve(file));
}

uint32_t SimProfile::GetProfileString(const char* section, const char* key, const char* defaultValue,
                                      char* buffer, uint32_t size) {
  return ReadString(section, key, defaultValue, buffer, size, Resolve("win.ini"));
}

uint32_t SimProfile::GetPrivateProfileSection(const char* section, char* buffer, uint32_t size,
                                              const char* file) {
  if (section == nullptr) {
    return CopyMultiString({}, buffer, size);
  }
  IniFile ini = IniFile::Parse(ReadFile(Resolve(file)));
  std::vector<std::string> lines;
  size_t header = ini.FindSection(section);
  if (header != IniFile::npos) {
    for (size_t i = header + 1, end = ini.SectionEnd(header); i < end; ++i) {
      const IniLine& l = ini.lines[i];
      if (l.kind == IniLine::kKey && !l.comment) lines.push_back(l.hasValue ? l.name + "=" + l.value : l.name);
    }
  }
  return CopyMultiString(lines, buffer, size);
}

WinError SimProfile::WriteString(const char* section, const char* key, const char* value,
                                 const std::string& path) {
  if (section == nullptr) return (key == nullptr && value == nullptr) ? kErrSuccess : kErrInvalidParameter;
  if (path.empty()) return kErrAccessDenied;
  std::string bytes;
  WinError read = files_.ReadWholeFile(path, kFileShareRead | kFileShareWrite, &bytes);
  if (read == kErrFileNotFound) {
    bytes.clear();
  } else if (read != kErrSuccess) {
    return read;
  }
  IniFile ini = IniFile::Parse(bytes);
  size_t header = ini.FindSection(section);
  std::string entry;
  if (key == nullptr) {
    if (header == IniFile::npos) return kErrSuccess;
    ini.lines.erase(ini.lines.begin() + static_cast<std::ptrdiff_t>(header),
                    ini.lines.begin() + static_cast<std::ptrdiff_t>(ini.SectionEnd(header)));
    entry = std::string("[") + section + "] (delete)";
  } else if (value == nullptr) {
    size_t line = header == IniFile::npos ? IniFile::npos : ini.FindKey(header, key);
    if (line == IniFile::npos) return kErrSuccess;
    ini.lines.erase(ini.lines.begin() + static_cast<std::ptrdiff_t>(line));
    entry = std::string("[") + section + "] " + key + " (delete)";
  } else {
    IniLine line;
    line.kind = IniLine::kKey;
    line.name = key;
    line.value = value;
    line.hasValue = true;
    line.raw = std::string(key) + "=" + value;
    if (header == IniFile::npos) {
      IniLine head;
      head.kind = IniLine::kSection;
      head.name = section;
      head.raw = std::string("[") + section + "]";
      ini.lines.push_back(std::move(head));
      ini.lines.push_back(std::move(line));
    } else if (size_t found = ini.FindKey(header, key); found != IniFile::npos) {
      ini.lines[found] = std::move(line);
    } else {
      // After the section's last key, so that blank lines and comments
      // that separate it from the next section stay where they are.
      size_t at = header + 1;
      for (size_t i = header + 1, end = ini.SectionEnd(header); i < end; ++i) {
        if (ini.lines[i].kind == IniLine::kKey) at = i + 1;
      }
      ini.lines.insert(ini.lines.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
    }
    entry = std::string("[") + section + "] " + key + "=" + value;
  }
  if (WinError e = files_.WriteWholeFile(path, ini.Text())) return e;
  return kErrSuccess;
}

WinError SimProfile::WritePrivateProfileString(const char* section, const char* key, const char* value,
                                               const char* file) {
  return WriteString(section, key, value, Resolve(file));
}

WinError SimProfile::WriteProfileString(const char* section, const char* key, const char* value) {
  return WriteString(section, key, value, Resolve("win.ini"));
}

namespace {

// The lines of a file cut at its section headers, each section's body split
// where its last key line ends: a key added to a section goes there, before
// the blank lines that part it from the next.
struct IniSections {
  struct Section {
    std::vector<IniLine> lines;  // the header (but for the lines before the first), then up to the last key line
    std::vector<IniLine> tail;   // the blank lines after it
    std::map<std::string, size_t> keys;  // ProfileNameKey -> index in `lines`, the first of each
    bool keysListed = false;
  };
  std::vector<Section> sections;
  std::map<std::string, size_t> byName;  // ProfileNameKey -> index in `sections`, the first of each

  explicit IniSections(std::vector<IniLine> lines) {
    sections.emplace_back();
    for (IniLine& line : lines) {
      if (line.kind == IniLine::kSection) {
        byName.emplace(ProfileNameKey(line.name), sections.size());
        sections.emplace_back();
      }
      Section& s = sections.back();
      if (line.kind == IniLine::kOther) {
        s.tail.push_back(std::move(line));
        continue;
      }
      for (IniLine& blank : s.tail) s.lines.push_back(std::move(blank));
      s.tail.clear();
      s.lines.push_back(std::move(line));
    }
  }

  // A line without an equals sign is no key.
  std::map<std::string, size_t>& Keys(Section& s) {
    if (!s.keysListed) {
      for (size_t i = 1; i < s.lines.size(); ++i) {
        if (s.lines[i].kind == IniLine::kKey && s.lines[i].hasValue) s.keys.emplace(ProfileNameKey(s.lines[i].name), i);
      }
      s.keysListed = true;
    }
    return s.keys;
  }

  // Found by the names as given, listed by the names as a reader finds them
  // in the lines written: "k " finds no key "k", and its line is one.
  void Write(const std::string& section, const std::string& key, IniLine header, IniLine line) {
    auto found = byName.find(ProfileNameKey(section));
    if (found == byName.end()) {
      byName.emplace(ProfileNameKey(header.name), sections.size());
      Section& s = sections.emplace_back();
      s.lines.push_back(std::move(header));
      s.lines.push_back(std::move(line));
      return;
    }
    Section& s = sections[found->second];
    auto& keys = Keys(s);
    if (auto found = keys.find(ProfileNameKey(key)); found != keys.end()) {
      s.lines[found->second] = std::move(line);
      return;
    }
    keys.emplace(ProfileNameKey(line.name), s.lines.size());
    s.lines.push_back(std::move(line));
  }

  std::string Text() const {
    std::string out;
    for (const Section& s : sections) {
      for (const auto* part : {&s.lines, &s.tail}) {
        for (const IniLine& l : *part) {
          out += l.raw;
          out += "\r\n";
        }
      }
    }
    return out;
  }
};

}  // namespace

WinError SimProfile::WritePrivateProfileStrings(const char* file, const std::vector<Entry>& entries) {
  // Texts end at a NUL as the calls' texts do. The lines the writes make
  // are taken as a reader parses them; a write whose lines would read back
  // as something else (a line break in a text, a key that reads as a
  // section) is left to the calls one by one.
  struct Parsed {
    std::string section, key;
    IniLine header, line;
  };
  std::vector<Parsed> parsed;
  bool plain = true;
  for (const Entry& e : entries) {
    const std::string section = e.section.c_str(), key = e.key.c_str(), value = e.value.c_str();
    const IniFile header = IniFile::Parse("[" + section + "]");
    const IniFile line = IniFile::Parse(key + "=" + value);
    if ((section + key + value).find_first_of("\r\n") != std::string::npos || header.lines.size() != 1 ||
        header.lines[0].kind != IniLine::kSection || line.lines.size() != 1 || line.lines[0].kind != IniLine::kKey ||
        !line.lines[0].hasValue) {
      plain = false;
      break;
    }
    IniLine written = line.lines[0];
    // The line keeps the name as a reader finds it, but its text as written.
    parsed.push_back(Parsed{section, key, header.lines[0], std::move(written)});
  }
  if (!plain) {
    for (const Entry& e : entries) {
      if (WinError error = WritePrivateProfileString(e.section.c_str(), e.key.c_str(), e.value.c_str(), file)) return error;
    }
    return kErrSuccess;
  }
  if (entries.empty()) return kErrSuccess;
  const std::string path = Resolve(file);
  if (path.empty()) return kErrAccessDenied;
  std::string bytes;
  WinError read = files_.ReadWholeFile(path, kFileShareRead | kFileShareWrite, &bytes);
  if (read == kErrFileNotFound) {
    bytes.clear();
  } else if (read != kErrSuccess) {
    return read;
  }
  IniSections ini(IniFile::Parse(bytes).lines);
  for (Parsed& p : parsed) ini.Write(p.section, p.key, std::move(p.header), std::move(p.line));
  return files_.WriteWholeFile(path, ini.Text());
}

// The value is read into a small buffer first, as the platform does, so a
// very long number is cut before it is converted. The conversion follows the
// system's integer reader: blanks, a sign, then "0x", "0o" or "0b" for
// another base; it stops at the first character that is no digit of that
// base, and a number too large wraps.
uint32_t SimProfile::GetPrivateProfileInt(const char* section, const char* key, int32_t defaultValue,
                                          const char* file) {
  char buffer[30] = {};
  if (section == nullptr || key == nullptr) return static_cast<uint32_t>(defaultValue);
  if (GetPrivateProfileString(section, key, "", buffer, sizeof buffer, file) == 0) {
    return static_cast<uint32_t>(defaultValue);
  }
  const char* p = buffer;
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  uint32_t base = 10;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    base = 16;
    p += 2;
  } else if (p[0] == '0' && (p[1] == 'o' || p[1] == 'O')) {
    base = 8;
    p += 2;
  } else if (p[0] == '0' && (p[1] == 'b' || p[1] == 'B')) {
    base = 2;
    p += 2;
  }
  uint32_t value = 0;
  for (;; ++p) {
    uint32_t digit = 0;
    if (*p >= '0' && *p <= '9') {
      digit = static_cast<uint32_t>(*p - '0');
    } else if (*p >= 'a' && *p <= 'f') {
      digit = static_cast<uint32_t>(*p - 'a' + 10);
    } else if (*p >= 'A' && *p <= 'F') {
      digit = static_cast<uint32_t>(*p - 'A' + 10);
    } else {
      break;
    }
    if (digit >= base) break;
    value = value * base + digit;
  }
  return negative ? 0u - value : value;
}

}  // namespace prunex::platform::sim
