// How the simulated machine compares names, as Windows compares ANSI names:
// the bytes are first read as characters of the ANSI code page (936 here, a
// lead byte 0x81-0xFE takes the next byte with it), and case is folded per
// character. The second byte of a double-byte character is never a letter,
// even when its value is that of an ASCII one.
//
// This is the platform's rule, not the program's own (common/text.h folds
// bytes A-Z wherever they stand); tests can only catch the two disagreeing
// if the simulation keeps the platform's.
#pragma once

#include <string>
#include <string_view>

namespace prunex::platform::sim {

// A lead byte of code page 936.
inline bool IsLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

// Registry keys and values, files and folders, services, window classes and
// resource names: every letter the code page holds that has a case folds
// (ASCII, full-width Latin, Greek, Cyrillic, Roman numerals). The key is the
// upper-case form, so ordering by it is the platform's listing order.
std::string NameKey(std::string_view name);
inline bool SameName(std::string_view a, std::string_view b) { return NameKey(a) == NameKey(b); }

// INI section and key names: only A-Z folds, still per character.
std::string ProfileNameKey(std::string_view name);
inline bool SameProfileName(std::string_view a, std::string_view b) { return ProfileNameKey(a) == ProfileNameKey(b); }

}  // namespace prunex::platform::sim
