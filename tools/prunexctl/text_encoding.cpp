#include "tools/prunexctl/text_encoding.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace prunex::tools {

#ifdef _WIN32

namespace {

std::wstring Widen(const std::string& text, UINT codePage, DWORD flags, bool* ok) {
  *ok = true;
  if (text.empty()) return {};
  int n = ::MultiByteToWideChar(codePage, flags, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (n <= 0) {
    *ok = false;
    return {};
  }
  std::wstring wide(static_cast<size_t>(n), L'\0');
  ::MultiByteToWideChar(codePage, flags, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return wide;
}

std::string Narrow(const std::wstring& wide, UINT codePage, bool* lossless) {
  *lossless = true;
  if (wide.empty()) return {};
  BOOL usedDefault = FALSE;
  BOOL* usedDefaultOut = codePage == CP_UTF8 ? nullptr : &usedDefault;
  int n = ::WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
                                usedDefaultOut);
  if (n <= 0) {
    *lossless = false;
    return {};
  }
  std::string out(static_cast<size_t>(n), '\0');
  ::WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr,
                        usedDefaultOut);
  if (usedDefault) *lossless = false;
  return out;
}

}  // namespace

std::string AnsiToUtf8(const std::string& text) {
  bool ok = false;
  std::wstring wide = Widen(text, CP_ACP, 0, &ok);
  if (!ok) return text;
  bool lossless = false;
  return Narrow(wide, CP_UTF8, &lossless);
}

bool Utf8ToAnsi(const std::string& text, std::string* ansi) {
  bool ok = false;
  std::wstring wide = Widen(text, CP_UTF8, MB_ERR_INVALID_CHARS, &ok);
  if (!ok) return false;
  bool lossless = false;
  *ansi = Narrow(wide, CP_ACP, &lossless);
  return lossless;
}

#else

std::string AnsiToUtf8(const std::string& text) { return text; }

bool Utf8ToAnsi(const std::string& text, std::string* ansi) {
  *ansi = text;
  return true;
}

#endif

}  // namespace prunex::tools
