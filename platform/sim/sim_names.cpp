#include "platform/sim/sim_names.h"

namespace prunex::platform::sim {

namespace {

// Lower-case double-byte letters of code page 936 and the distance to their
// upper-case forms, which sit in the same row.
struct DoubleByteCase {
  unsigned char lead;
  unsigned char firstLower;
  unsigned char lastLower;
  int toUpper;  // added to the trail byte
};

constexpr DoubleByteCase kDoubleByteCases[] = {
    {0xA2, 0xA1, 0xAA, 0x50},   // small Roman numerals i-x
    {0xA3, 0xE1, 0xFA, -0x20},  // full-width a-z
    {0xA6, 0xC1, 0xD8, -0x20},  // Greek
    {0xA7, 0xD1, 0xF1, -0x30},  // Cyrillic
};

template <bool kAllScripts>
std::string Fold(std::string_view name) {
  std::string key(name);
  for (size_t i = 0; i < key.size(); ++i) {
    const auto c = static_cast<unsigned char>(key[i]);
    if (IsLeadByte(c) && i + 1 < key.size()) {
      if constexpr (kAllScripts) {
        const auto trail = static_cast<unsigned char>(key[i + 1]);
        for (const DoubleByteCase& d : kDoubleByteCases) {
          if (c == d.lead && trail >= d.firstLower && trail <= d.lastLower) {
            key[i + 1] = static_cast<char>(trail + d.toUpper);
          }
        }
      }
      ++i;  // the trail byte is part of this character
    } else if (c >= 'a' && c <= 'z') {
      key[i] = static_cast<char>(c - ('a' - 'A'));
    }
  }
  return key;
}

}  // namespace

std::string NameKey(std::string_view name) { return Fold<true>(name); }

std::string ProfileNameKey(std::string_view name) { return Fold<false>(name); }

}  // namespace prunex::platform::sim
