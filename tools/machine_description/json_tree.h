// A small JSON reader and writer for machine descriptions.
//
// The reader keeps the line and column of every value, so that an error in a
// hand-written description can name where it is; it refuses duplicate keys
// (a JSON library would keep one of them and silently drop the other), and
// it is bounded: the text, the nesting and the number of values have limits,
// so that a hostile description costs neither unbounded memory nor stack.
// Numbers are kept as their literal text; the reader of the format decides
// which numbers it accepts.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace prunex::machine {

struct JsonMember;

struct JsonValue {
  enum class Type { kNull, kBool, kNumber, kString, kArray, kObject };
  Type type = Type::kNull;
  bool boolean = false;
  std::string text;  // a string's UTF-8 text, or a number's literal
  std::vector<JsonValue> items;
  std::vector<JsonMember> members;  // in the order written
  size_t line = 0;    // where the value starts, 1-based; 0 for values made in code
  size_t column = 0;  // in characters

  // Out of line, where a member's type is complete.
  JsonValue();
  JsonValue(const JsonValue&);
  JsonValue(JsonValue&&) noexcept;
  JsonValue& operator=(const JsonValue&);
  JsonValue& operator=(JsonValue&&) noexcept;
  ~JsonValue();

  static JsonValue Null();
  static JsonValue Bool(bool b);
  static JsonValue String(std::string s);
  static JsonValue Number(unsigned long long n);
  static JsonValue Array();
  static JsonValue Object();
  // Appends a member to an object (no check for duplicates: the writer's
  // callers build objects from maps).
  JsonValue& Add(std::string key, JsonValue value);
  const JsonValue* Find(std::string_view key) const;
};

struct JsonMember {
  std::string first;  // the key
  JsonValue second;
};

struct JsonLimits {
  size_t maxBytes = 16u << 20;
  size_t maxDepth = 48;
  size_t maxValues = 500000;
};

struct JsonError {
  size_t line = 0;
  size_t column = 0;
  std::string message;
};

// Parses the whole text as one JSON value (blanks around it allowed).
std::optional<JsonError> ParseJson(std::string_view text, JsonValue* out, const JsonLimits& limits = {});

// Two-space indented text ending with a newline. Arrays of plain values and
// objects of a few plain members stay on one line. Texts must be UTF-8; the
// writer does not check (see IsUtf8).
std::string WriteJson(const JsonValue& value);

// True when the bytes are well-formed UTF-8 (no overlong forms, no
// surrogates, nothing past U+10FFFF).
bool IsUtf8(std::string_view text);

}  // namespace prunex::machine
