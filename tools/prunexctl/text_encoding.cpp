#include "tools/prunexctl/text_encoding.h"

namespace prunex::tools {

using namespace platform;

std::string TextEncoding::AnsiToUtf8(const std::string& text) const {
  std::u16string wide;
  std::string utf8;
  if (codePages_.MultiByteToWide(kCodePageAnsi, 0, text, &wide) != kErrSuccess ||
      codePages_.WideToMultiByte(kCodePageUtf8, wide, &utf8, nullptr) != kErrSuccess) {
    return text;  // the JSON output replaces what is not UTF-8
  }
  return utf8;
}

bool TextEncoding::Utf8ToAnsi(const std::string& text, std::string* ansi) const {
  std::u16string wide;
  if (codePages_.MultiByteToWide(kCodePageUtf8, kMbErrInvalidChars, text, &wide) != kErrSuccess) return false;
  // Windows refuses the default-character report for UTF-8, which a system
  // may have as its ANSI code page; nothing is replaced there.
  bool usedDefault = false;
  bool* report = ansiCodePage_ == kCodePageUtf8 ? nullptr : &usedDefault;
  return codePages_.WideToMultiByte(kCodePageAnsi, wide, ansi, report) == kErrSuccess && !usedDefault;
}

}  // namespace prunex::tools
