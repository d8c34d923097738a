// JSON carries UTF-8; the program's texts are in the ANSI code page. On
// Windows the tool converts between them; elsewhere texts pass unchanged.
#pragma once

#include <string>

namespace prunex::tools {

std::string AnsiToUtf8(const std::string& text);
// False when the text cannot be written in the ANSI code page.
bool Utf8ToAnsi(const std::string& text, std::string* ansi);

}  // namespace prunex::tools
