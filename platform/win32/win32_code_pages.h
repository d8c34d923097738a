// Code-page conversion through the Windows conversion functions.
#pragma once

#include "platform/code_pages.h"

namespace prunex::platform::win32 {

class Win32CodePages : public ICodePages {
 public:
  uint32_t GetAnsiCodePage() override;
  WinError MultiByteToWide(uint32_t codePage, uint32_t flags, std::string_view text,
                           std::u16string* wide) override;
  WinError WideToMultiByte(uint32_t codePage, std::u16string_view wide, std::string* text,
                           bool* usedDefault) override;
};

}  // namespace prunex::platform::win32
