// Code-page conversion for the console tool on a machine without Windows.
// The host's texts are UTF-8, so its ANSI code page is UTF-8 (65001), the
// only code page it converts; others fail with kErrInvalidParameter.
#pragma once

#include "platform/code_pages.h"

namespace prunex::tools {

class HostCodePages : public platform::ICodePages {
 public:
  uint32_t GetAnsiCodePage() override { return platform::kCodePageUtf8; }
  platform::WinError MultiByteToWide(uint32_t codePage, uint32_t flags, std::string_view text,
                                     std::u16string* wide) override;
  platform::WinError WideToMultiByte(uint32_t codePage, std::u16string_view wide, std::string* text,
                                     bool* usedDefault) override;
};

}  // namespace prunex::tools
