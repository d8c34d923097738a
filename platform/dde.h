// The client side of dynamic data exchange, as far as a conversation with
// the Program Manager needs it: a client-only instance, string handles for
// the service and topic names, a conversation, and execute transactions.
//
// Every call answers with the DDE library's own error code (kDmlErrNoError
// when it worked), not with a Windows error code, and fills its
// out-parameter only on success. Instances, string handles and
// conversations are the caller's to release, each on its own.
#pragma once

#include <string>

#include "platform/types.h"

namespace prunex::platform {

using DdeInstance = Handle<struct DdeInstanceTag>;
using DdeString = Handle<struct DdeStringTag>;
using DdeConversation = Handle<struct DdeConversationTag>;

// Error codes as the DDE library numbers them.
enum : WinError {
  kDmlErrNoError = 0,
  kDmlErrBusy = 0x4001,
  kDmlErrDllNotInitialized = 0x4003,
  kDmlErrDllUsage = 0x4004,
  kDmlErrExecAckTimeout = 0x4005,
  kDmlErrInvalidParameter = 0x4006,
  kDmlErrMemoryError = 0x4008,
  kDmlErrNotProcessed = 0x4009,
  kDmlErrNoConvEstablished = 0x400A,
  kDmlErrServerDied = 0x400E,
  kDmlErrSysError = 0x400F,
};

// Instance flags, the code page of string handles and the text format.
enum : uint32_t {
  kAppCmdClientOnly = 0x00000010,
  kCbfSkipAllNotifications = 0x003C0000,
  kCpWinAnsi = 1004,
  kCfText = 1,
};

class IDdeClient {
 public:
  virtual ~IDdeClient() = default;

  // DdeInitializeA with a callback that answers 0 to everything.
  virtual WinError Initialize(uint32_t commands, DdeInstance* instance) = 0;
  // DdeUninitialize.
  virtual WinError Uninitialize(DdeInstance instance) = 0;

  // DdeCreateStringHandleA in the ANSI code page (kCpWinAnsi), and
  // DdeFreeStringHandle.
  virtual WinError CreateStringHandle(DdeInstance instance, const std::string& text, DdeString* handle) = 0;
  virtual WinError FreeStringHandle(DdeInstance instance, DdeString handle) = 0;

  // DdeConnect without a conversation context; kDmlErrNoConvEstablished
  // when no server answers for that service and topic.
  virtual WinError Connect(DdeInstance instance, DdeString service, DdeString topic, DdeConversation* conversation) = 0;
  // DdeDisconnect.
  virtual WinError Disconnect(DdeInstance instance, DdeConversation conversation) = 0;

  // DdeClientTransaction of type XTYP_EXECUTE: the command's bytes with its
  // terminating NUL as data, no item, the clipboard format, waiting at most
  // `timeoutMs`. kDmlErrNotProcessed when the server refused the command,
  // kDmlErrExecAckTimeout when it did not answer in time.
  virtual WinError Execute(DdeInstance instance, DdeConversation conversation, const std::string& command,
                           uint32_t format, uint32_t timeoutMs) = 0;
};

}  // namespace prunex::platform
