#include "tools/prunexctl/console_ui.h"

namespace prunex::tools {

int ConsoleUi::MessageBox(platform::WindowHandle, const char* text, const char*, uint32_t flags) {
  messages_.emplace_back(text ? text : "");
  // The default button: the first of the box's set.
  switch (flags & 0xF) {
    case platform::kMbYesNo:
      return platform::kIdYes;
    default:
      return platform::kIdOk;
  }
}

}  // namespace prunex::tools
