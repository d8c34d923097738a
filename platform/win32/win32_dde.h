// The DDE client through the DDE management library.
#pragma once

#include "platform/dde.h"

namespace prunex::platform::win32 {

class Win32DdeClient : public IDdeClient {
 public:
  WinError Initialize(uint32_t commands, DdeInstance* instance) override;
  WinError Uninitialize(DdeInstance instance) override;
  WinError CreateStringHandle(DdeInstance instance, const std::string& text, DdeString* handle) override;
  WinError FreeStringHandle(DdeInstance instance, DdeString handle) override;
  WinError Connect(DdeInstance instance, DdeString service, DdeString topic, DdeConversation* conversation) override;
  WinError Disconnect(DdeInstance instance, DdeConversation conversation) override;
  WinError Execute(DdeInstance instance, DdeConversation conversation, const std::string& command, uint32_t format,
                   uint32_t timeoutMs) override;
};

}  // namespace prunex::platform::win32
