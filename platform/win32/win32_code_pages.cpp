#include "platform/win32/win32_api.h"

#include "platform/win32/win32_code_pages.h"

#include <climits>

#include "platform/win32/win32_error.h"

namespace prunex::platform::win32 {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows keeps UTF-16 in wchar_t");

uint32_t Win32CodePages::GetAnsiCodePage() { return ::GetACP(); }

// Each conversion is the one Windows call made twice, as the API asks: once
// for the size, once into a buffer of that size.

WinError Win32CodePages::MultiByteToWide(uint32_t codePage, uint32_t flags, std::string_view text,
                                         std::u16string* wide) {
  if (text.empty()) {
    wide->clear();
    return kErrSuccess;
  }
  if (text.size() > INT_MAX) return kErrInvalidParameter;
  const int length = static_cast<int>(text.size());
  const int n = ::MultiByteToWideChar(codePage, flags, text.data(), length, nullptr, 0);
  if (n <= 0) return LastError();
  std::u16string out(static_cast<size_t>(n), u'\0');
  if (::MultiByteToWideChar(codePage, flags, text.data(), length, reinterpret_cast<wchar_t*>(out.data()), n) != n) {
    return LastError();
  }
  *wide = std::move(out);
  return kErrSuccess;
}

WinError Win32CodePages::WideToMultiByte(uint32_t codePage, std::u16string_view wide, std::string* text,
                                         bool* usedDefault) {
  BOOL defaulted = FALSE;
  BOOL* defaultedOut = usedDefault ? &defaulted : nullptr;
  if (wide.empty()) {
    text->clear();
    if (usedDefault) *usedDefault = false;
    return kErrSuccess;
  }
  if (wide.size() > INT_MAX) return kErrInvalidParameter;
  const auto* source = reinterpret_cast<const wchar_t*>(wide.data());
  const int length = static_cast<int>(wide.size());
  const int n = ::WideCharToMultiByte(codePage, 0, source, length, nullptr, 0, nullptr, defaultedOut);
  if (n <= 0) return LastError();
  std::string out(static_cast<size_t>(n), '\0');
  if (::WideCharToMultiByte(codePage, 0, source, length, out.data(), n, nullptr, defaultedOut) != n) {
    return LastError();
  }
  *text = std::move(out);
  if (usedDefault) *usedDefault = defaulted != FALSE;
  return kErrSuccess;
}

}  // namespace prunex::platform::win32
