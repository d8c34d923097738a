// Conversion between a code page's bytes and UTF-16, as MultiByteToWideChar
// and WideCharToMultiByte do it. UTF-16 is held in char16_t on every build,
// whatever size the compiler gives wchar_t.
#pragma once

#include <string>
#include <string_view>

#include "platform/types.h"

namespace prunex::platform {

// Code pages and flags with their Windows values.
inline constexpr uint32_t kCodePageAnsi = 0;  // CP_ACP: the system's ANSI code page
inline constexpr uint32_t kCodePageUtf8 = 65001;
inline constexpr uint32_t kMbErrInvalidChars = 0x8;  // refuse bytes that are not valid in the code page
inline constexpr WinError kErrNoUnicodeTranslation = 1113;

class ICodePages {
 public:
  virtual ~ICodePages() = default;

  // GetACP: the number of the code page kCodePageAnsi stands for.
  virtual uint32_t GetAnsiCodePage() = 0;

  // MultiByteToWideChar. With kMbErrInvalidChars, invalid bytes fail with
  // kErrNoUnicodeTranslation; without it they become U+FFFD. An empty text
  // converts to an empty one.
  virtual WinError MultiByteToWide(uint32_t codePage, uint32_t flags, std::string_view text,
                                   std::u16string* wide) = 0;
  // WideCharToMultiByte. `usedDefault` (null for UTF-8, as Windows demands)
  // is set when some character has no form in the code page and was
  // replaced by the default character.
  virtual WinError WideToMultiByte(uint32_t codePage, std::u16string_view wide, std::string* text,
                                   bool* usedDefault) = 0;
};

}  // namespace prunex::platform
