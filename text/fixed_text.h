// The fixed text field of 260 bytes used for names, paths, entries and record
// fields: at most 259 characters and a NUL. Every way of writing into it cuts
// at 259, so it cannot overflow.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace prunex {

class FixedText {
 public:
  static constexpr size_t kCapacity = 260;
  static constexpr size_t kMaxLength = kCapacity - 1;

  FixedText() { text_[0] = '\0'; }
  FixedText(std::string_view s) { Assign(s); }  // NOLINT: a text converts freely
  FixedText(const char* s) { Assign(s); }       // NOLINT

  // Copies at most 259 bytes; returns false when the source was cut.
  bool Assign(std::string_view s) {
    size_t n = s.size() < kMaxLength ? s.size() : kMaxLength;
    if (n) std::memmove(text_, s.data(), n);
    text_[n] = '\0';
    return n == s.size();
  }
  bool Assign(const char* s) { return Assign(s ? std::string_view(s) : std::string_view()); }
  // Appends as much as fits; returns false when the source was cut.
  bool Append(std::string_view s) {
    size_t len = size();
    size_t room = kMaxLength - len;
    size_t n = s.size() < room ? s.size() : room;
    if (n) std::memmove(text_ + len, s.data(), n);
    text_[len + n] = '\0';
    return n == s.size();
  }
  bool Append(char c) { return Append(std::string_view(&c, 1)); }
  void Clear() { text_[0] = '\0'; }

  const char* c_str() const { return text_; }
  // Writable buffer for the in-place text helpers; it always holds a NUL
  // within its 260 bytes.
  char* data() { return text_; }
  size_t size() const { return strnlen(text_, kMaxLength); }
  bool empty() const { return text_[0] == '\0'; }
  std::string_view view() const { return std::string_view(text_, size()); }
  std::string str() const { return std::string(view()); }
  char back() const { size_t n = size(); return n ? text_[n - 1] : '\0'; }

  friend bool operator==(const FixedText& a, const FixedText& b) { return a.view() == b.view(); }

 private:
  char text_[kCapacity];
};

}  // namespace prunex
