/*
 * Turns JSON text into a JsonValue tree, and a tree back into indented text. A Parser reads the
 * text once by recursive descent: Value looks at the first character and hands off to Object,
 * Array, String, Number or a keyword, while Advance keeps the line and column that values and
 * errors report. These methods share the parser's position, value count and first error, and
 * reading stops at the first failure. Write recurses over the tree the same way, asking Inline
 * first whether a container fits on one line. Utf8Length serves both the string reader and IsUtf8.
 */
#include "tools/machine_description/json_tree.h"

#include <cstdio>
#include <unordered_set>

namespace prunex::machine {

namespace {

// Length of the UTF-8 sequence that starts at `at`, or 0 when it is not
// well formed.
size_t Utf8Length(std::string_view s, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  // Precondition: `at` < s.size(), which both callers check. Leads 0x80 to 0xC1 are refused at
  // once: these are continuation bytes, or 2-byte leads that could only encode values below 0x80.
  const unsigned char c = byte(at);
  if (c < 0x80) return 1;
  size_t n = 0;
  uint32_t cp = 0;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    cp = c & 0x07;
  } else {
    return 0;
  }
  if (at + n > s.size()) return 0;
  for (size_t i = 1; i < n; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (byte(at + i) & 0x3F);
  }
  // Refuses what the lead ranges let through: overlong 3- and 4-byte forms, encoded surrogates and
  // values past U+10FFFF. E0 80 80 decodes to 0, ED A0 80 to 0xD800 and F4 90 80 80 to 0x110000,
  // so each returns 0.
  if ((n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

// Picks 1 to 4 bytes by range; 0x1F600 becomes F0 9F 98 80.
void AppendUtf8(uint32_t cp, std::string* out) {
  if (cp < 0x80) {
    *out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    *out += static_cast<char>(0xC0 | (cp >> 6));
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *out += static_cast<char>(0xE0 | (cp >> 12));
    *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | (cp >> 18));
    *out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Single use: position, line, column, count and error are never reset, so Run is called once per
// Parser.
class Parser {
 public:
  Parser(std::string_view text, const JsonLimits& limits) : s_(text), limits_(limits) {}

  std::optional<JsonError> Run(JsonValue* out) {
    if (s_.size() > limits_.maxBytes) {
      return JsonError{1, 1, "the description is longer than " + std::to_string(limits_.maxBytes) + " bytes"};
    }
    // A byte order mark is no part of the text.
    if (s_.substr(0, 3) == "\xEF\xBB\xBF") Advance(3);
    SkipBlanks();
    // Value returns false only after Fail has run, so error_ is set here.
    if (!Value(out, 0)) return error_;
    SkipBlanks();
    // Only blanks may follow the one top-level value: "1 2" fails at the '2'.
    if (pos_ < s_.size()) {
      Fail("unexpected text after the end of the description");
      return error_;
    }
    return std::nullopt;
  }

 private:
  // Keeps only the first message, so the innermost failure is the one reported as the recursion
  // unwinds. Returning false lets callers write return Fail(...).
  bool Fail(const std::string& message) {
    if (!error_) error_ = JsonError{line_, column_, message};
    return false;
  }

  // Never moves past the end, and counts characters rather than bytes. A newline starts column 1
  // of the next line. UTF-8 continuation bytes add no column, so "é" moves one column. A tab or
  // '\r' counts as one.
  void Advance(size_t n) {
    for (size_t i = 0; i < n && pos_ < s_.size(); ++i, ++pos_) {
      const unsigned char c = static_cast<unsigned char>(s_[pos_]);
      if (c == '\n') {
        ++line_;
        column_ = 1;
      } else if ((c & 0xC0) != 0x80) {
        ++column_;  // continuation bytes belong to the character before
      }
    }
  }

  void SkipBlanks() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r')) Advance(1);
  }

  bool Value(JsonValue* v, size_t depth) {
    // Every value, nested ones included, counts before it is read, so the tree cannot outgrow
    // maxValues.
    if (++count_ > limits_.maxValues) {
      return Fail("more than " + std::to_string(limits_.maxValues) + " values in the description");
    }
    // Blanks were skipped before this call, so the position is the value's first character.
    v->line = line_;
    v->column = column_;
    if (pos_ >= s_.size()) return Fail("unexpected end of the description: expected a value");
    const char c = s_[pos_];
    if (c == '{' || c == '[') {
      // Only containers deepen the recursion, so only they are checked. With maxDepth 48,
      // containers at depths 0 to 47 are read and one at depth 48 is refused.
      if (depth >= limits_.maxDepth) return Fail("nested deeper than " + std::to_string(limits_.maxDepth) + " levels");
      return c == '{' ? Object(v, depth) : Array(v, depth);
    }
    if (c == '"') {
      v->type = JsonValue::Type::kString;
      return String(&v->text);
    }
    if (c == '-' || (c >= '0' && c <= '9')) return Number(v);
    struct Word {
      std::string_view text;
      JsonValue::Type type;
      bool value;
    };
    static const Word kWords[] = {{"true", JsonValue::Type::kBool, true},
                                  {"false", JsonValue::Type::kBool, false},
                                  {"null", JsonValue::Type::kNull, false}};
    for (const Word& word : kWords) {
      const std::string_view w = word.text;
      const JsonValue::Type type = word.type;
      const bool b = word.value;
      // Matches a prefix only: in "nullx" the "x" is left for the caller, which then fails on it.
      if (s_.substr(pos_, w.size()) == w) {
        v->type = type;
        v->boolean = b;
        Advance(w.size());
        return true;
      }
    }
    return Fail("expected a value (an object, array, text, number, true, false or null)");
  }

  bool Object(JsonValue* v, size_t depth) {
    v->type = JsonValue::Type::kObject;
    Advance(1);
    SkipBlanks();
    if (pos_ < s_.size() && s_[pos_] == '}') {
      Advance(1);
      return true;
    }
    // The keys so far, so that each new one is checked in constant time: an
    // object may hold hundreds of thousands of them.
    std::unordered_set<std::string> seen;
    while (true) {
      if (pos_ >= s_.size() || s_[pos_] != '"') return Fail("expected a key in double quotes");
      const size_t keyLine = line_, keyColumn = column_;
      std::string key;
      if (!String(&key)) return false;
      // Line and column go back to the key's opening quote, so the error names the repeated key
      // rather than the text after it; parsing stops here anyway.
      if (!seen.insert(key).second) {
        line_ = keyLine;
        column_ = keyColumn;
        return Fail("the key \"" + key + "\" is given twice");
      }
      SkipBlanks();
      if (pos_ >= s_.size() || s_[pos_] != ':') return Fail("expected ':' after the key");
      Advance(1);
      SkipBlanks();
      // The member is appended first and filled in place. The reference stays valid because during
      // the nested call only the child's own vectors grow.
      v->members.push_back(JsonMember{std::move(key), JsonValue{}});
      if (!Value(&v->members.back().second, depth + 1)) return false;
      SkipBlanks();
      // After a ',' the loop demands a key, so a trailing comma as in {"a":1,} fails.
      if (pos_ < s_.size() && s_[pos_] == ',') {
        Advance(1);
        SkipBlanks();
        continue;
      }
      if (pos_ < s_.size() && s_[pos_] == '}') {
        Advance(1);
        return true;
      }
      return Fail("expected ',' or '}'");
    }
  }

  // Follows Object's shape. A trailing comma fails because Value then meets ']' where a value must
  // start.
  bool Array(JsonValue* v, size_t depth) {
    v->type = JsonValue::Type::kArray;
    Advance(1);
    SkipBlanks();
    if (pos_ < s_.size() && s_[pos_] == ']') {
      Advance(1);
      return true;
    }
    while (true) {
      v->items.emplace_back();
      if (!Value(&v->items.back(), depth + 1)) return false;
      SkipBlanks();
      if (pos_ < s_.size() && s_[pos_] == ',') {
        Advance(1);
        SkipBlanks();
        continue;
      }
      if (pos_ < s_.size() && s_[pos_] == ']') {
        Advance(1);
        return true;
      }
      return Fail("expected ',' or ']'");
    }
  }

  // Takes exactly four hex digits of either case, and advances only after all four are valid. A
  // failure therefore reports the position of the first digit.
  bool Hex4(uint32_t* value) {
    if (pos_ + 4 > s_.size()) return Fail("expected four hex digits after \\u");
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) {
      const char h = s_[pos_ + i];
      v <<= 4;
      if (h >= '0' && h <= '9') v |= static_cast<uint32_t>(h - '0');
      else if (h >= 'a' && h <= 'f') v |= static_cast<uint32_t>(h - 'a' + 10);
      else if (h >= 'A' && h <= 'F') v |= static_cast<uint32_t>(h - 'A' + 10);
      else return Fail("expected four hex digits after \\u");
    }
    Advance(4);
    *value = v;
    return true;
  }

  // Called on the opening quote. Unescaped bytes are copied as whole sequences once Utf8Length
  // accepts them.
  bool String(std::string* out) {
    Advance(1);
    while (true) {
      if (pos_ >= s_.size()) return Fail("a text is not closed by '\"'");
      const unsigned char c = static_cast<unsigned char>(s_[pos_]);
      if (c == '"') {
        Advance(1);
        return true;
      }
      if (c < 0x20) return Fail("a control character inside a text (write it as \\n, \\t or \\u00XX)");
      if (c != '\\') {
        const size_t n = Utf8Length(s_, pos_);
        if (n == 0) return Fail("the text is not UTF-8");
        out->append(s_.substr(pos_, n));
        Advance(n);
        continue;
      }
      Advance(1);
      if (pos_ >= s_.size()) return Fail("a text is not closed by '\"'");
      const char e = s_[pos_];
      Advance(1);
      switch (e) {
        case '"': *out += '"'; break;
        case '\\': *out += '\\'; break;
        case '/': *out += '/'; break;
        case 'b': *out += '\b'; break;
        case 'f': *out += '\f'; break;
        case 'n': *out += '\n'; break;
        case 'r': *out += '\r'; break;
        case 't': *out += '\t'; break;
        case 'u': {
          uint32_t cp = 0;
          if (!Hex4(&cp)) return false;
          // A low surrogate may only follow a high one, and the branch below consumes it there.
          if (cp >= 0xDC00 && cp <= 0xDFFF) return Fail("a lone low surrogate in \\u escapes");
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            uint32_t low = 0;
            if (s_.substr(pos_, 2) != "\\u") return Fail("a high surrogate without its low surrogate");
            Advance(2);
            if (!Hex4(&low)) return false;
            if (low < 0xDC00 || low > 0xDFFF) return Fail("a high surrogate without its low surrogate");
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          }
          AppendUtf8(cp, out);
          break;
        }
        default:
          return Fail(std::string("unknown escape \\") + e);
      }
    }
  }

  // Checks the grammar on a lookahead index p and advances only on success. The literal, e.g.
  // "-0.5e+3", is stored unchanged.
  bool Number(JsonValue* v) {
    const size_t start = pos_;
    size_t p = pos_;
    const auto digits = [&] {
      const size_t from = p;
      while (p < s_.size() && s_[p] >= '0' && s_[p] <= '9') ++p;
      return p > from;
    };
    // Value calls this only on '-' or a digit, so this first read is in range.
    if (s_[p] == '-') ++p;
    if (p < s_.size() && s_[p] == '0') {
      ++p;
    } else if (!digits()) {
      return Fail("a malformed number");
    }
    if (p < s_.size() && s_[p] == '.') {
      ++p;
      if (!digits()) return Fail("a malformed number");
    }
    if (p < s_.size() && (s_[p] == 'e' || s_[p] == 'E')) {
      ++p;
      if (p < s_.size() && (s_[p] == '+' || s_[p] == '-')) ++p;
      if (!digits()) return Fail("a malformed number");
    }
    // A digit can follow the integer part only after a lone 0 ("01", "-00"), since digits()
    // consumed every other run.
    if (p < s_.size() && s_[p] >= '0' && s_[p] <= '9') return Fail("a malformed number (leading zero)");
    v->type = JsonValue::Type::kNumber;
    v->text = std::string(s_.substr(start, p - start));
    Advance(p - start);
    return true;
  }

  // s_ views the caller's text, which must outlive the parser. pos_ is a byte offset; line_ and
  // column_ give its 1-based character position.
  std::string_view s_;
  JsonLimits limits_;
  size_t pos_ = 0;
  size_t line_ = 1;
  size_t column_ = 1;
  size_t count_ = 0;
  std::optional<JsonError> error_;
};

void WriteString(const std::string& s, std::string* out) {
  *out += '"';
  for (unsigned char c : s) {
    switch (c) {
      case '"': *out += "\\\""; break;
      case '\\': *out += "\\\\"; break;
      case '\n': *out += "\\n"; break;
      case '\r': *out += "\\r"; break;
      case '\t': *out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char hex[8];
          std::snprintf(hex, sizeof hex, "\\u%04X", c);
          *out += hex;
        } else {
          *out += static_cast<char>(c);
        }
    }
  }
  *out += '"';
}

bool IsPlain(const JsonValue& v) {
  return v.type != JsonValue::Type::kArray && v.type != JsonValue::Type::kObject;
}

// Declared early because Inline and Write call each other.
void Write(const JsonValue& v, size_t indent, std::string* out);

// The one-line form of a value, when it has one worth using.
std::optional<std::string> Inline(const JsonValue& v) {
  std::string text;
  if (v.type == JsonValue::Type::kArray) {
    for (const JsonValue& item : v.items) {
      if (!IsPlain(item)) return std::nullopt;
    }
    text = "[";
    for (size_t i = 0; i < v.items.size(); ++i) {
      if (i) text += ", ";
      Write(v.items[i], 0, &text);
    }
    text += "]";
  } else if (v.type == JsonValue::Type::kObject) {
    if (v.members.size() > 3) return std::nullopt;
    for (const auto& [k, m] : v.members) {
      if (!IsPlain(m)) return std::nullopt;
    }
    text = "{";
    for (size_t i = 0; i < v.members.size(); ++i) {
      if (i) text += ", ";
      WriteString(v.members[i].first, &text);
      text += ": ";
      Write(v.members[i].second, 0, &text);
    }
    text += "}";
  } else {
    return std::nullopt;
  }
  // Short enough to read on one line, or a single item that would not be
  // shorter on lines of its own.
  const size_t limit = v.type == JsonValue::Type::kArray ? 100 : 60;
  // The length counts brackets and separators. A one-member object of 80 characters stays inline;
  // two members with the same total length do not.
  if (text.size() > limit && v.items.size() + v.members.size() > 1) return std::nullopt;
  return text;
}

// A container that Inline refuses gets one element per line at indent+2, with its closing bracket
// back at indent.
void Write(const JsonValue& v, size_t indent, std::string* out) {
  switch (v.type) {
    case JsonValue::Type::kNull: *out += "null"; return;
    case JsonValue::Type::kBool: *out += v.boolean ? "true" : "false"; return;
    case JsonValue::Type::kNumber: *out += v.text; return;
    case JsonValue::Type::kString: WriteString(v.text, out); return;
    default: break;
  }
  if (auto line = Inline(v)) {
    *out += *line;
    return;
  }
  const std::string pad(indent + 2, ' ');
  const bool array = v.type == JsonValue::Type::kArray;
  *out += array ? "[\n" : "{\n";
  const size_t n = array ? v.items.size() : v.members.size();
  for (size_t i = 0; i < n; ++i) {
    *out += pad;
    if (array) {
      Write(v.items[i], indent + 2, out);
    } else {
      WriteString(v.members[i].first, out);
      *out += ": ";
      Write(v.members[i].second, indent + 2, out);
    }
    *out += i + 1 < n ? ",\n" : "\n";
  }
  *out += std::string(indent, ' ') + (array ? "]" : "}");
}

}  // namespace

JsonValue::JsonValue() = default;
JsonValue::JsonValue(const JsonValue&) = default;
JsonValue::JsonValue(JsonValue&&) noexcept = default;
JsonValue& JsonValue::operator=(const JsonValue&) = default;
JsonValue& JsonValue::operator=(JsonValue&&) noexcept = default;
JsonValue::~JsonValue() = default;

JsonValue JsonValue::Null() { return {}; }

JsonValue JsonValue::Bool(bool b) {
  JsonValue v;
  v.type = Type::kBool;
  v.boolean = b;
  return v;
}

JsonValue JsonValue::String(std::string s) {
  JsonValue v;
  v.type = Type::kString;
  v.text = std::move(s);
  return v;
}

// The decimal text matches the literal form the parser keeps for numbers.
JsonValue JsonValue::Number(unsigned long long n) {
  JsonValue v;
  v.type = Type::kNumber;
  v.text = std::to_string(n);
  return v;
}

JsonValue JsonValue::Array() {
  JsonValue v;
  v.type = Type::kArray;
  return v;
}

JsonValue JsonValue::Object() {
  JsonValue v;
  v.type = Type::kObject;
  return v;
}

// The returned reference lives in members, so the next Add may invalidate it by growing the
// vector.
JsonValue& JsonValue::Add(std::string key, JsonValue value) {
  members.push_back(JsonMember{std::move(key), std::move(value)});
  return members.back().second;
}

// A linear, case-sensitive scan that returns the first matching member. After Add, duplicate keys
// can exist; the first one is found. Returns nullptr when no key matches.
const JsonValue* JsonValue::Find(std::string_view key) const {
  for (const auto& [k, v] : members) {
    if (k == key) return &v;
  }
  return nullptr;
}

// Parses into a local tree and moves it into *out only on success, so *out is left untouched when
// an error is returned.
std::optional<JsonError> ParseJson(std::string_view text, JsonValue* out, const JsonLimits& limits) {
  JsonValue value;
  Parser parser(text, limits);
  if (auto error = parser.Run(&value)) return error;
  *out = std::move(value);
  return std::nullopt;
}

std::string WriteJson(const JsonValue& value) {
  std::string out;
  Write(value, 0, &out);
  out += '\n';
  return out;
}

// An empty text passes; any malformed sequence fails the whole text.
bool IsUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const size_t n = Utf8Length(text, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

}  // namespace prunex::machine
