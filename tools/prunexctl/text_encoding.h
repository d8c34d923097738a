// JSON carries UTF-8; the program's texts are in the ANSI code page. The
// conversion goes through the platform's code pages, so on a host whose ANSI
// code page is UTF-8 texts keep their bytes.
#pragma once

#include <string>

#include "platform/code_pages.h"

namespace prunex::tools {

class TextEncoding {
 public:
  explicit TextEncoding(platform::ICodePages& codePages)
      : codePages_(codePages), ansiCodePage_(codePages.GetAnsiCodePage()) {}

  // Bytes that are not valid in the ANSI code page become U+FFFD.
  std::string AnsiToUtf8(const std::string& text) const;
  // False when the text is not UTF-8 or cannot be written in the ANSI code
  // page without replacing some character.
  bool Utf8ToAnsi(const std::string& text, std::string* ansi) const;

 private:
  platform::ICodePages& codePages_;
  uint32_t ansiCodePage_;
};

}  // namespace prunex::tools
