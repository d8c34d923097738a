#include "platform/win32/win32_api.h"

#include "platform/win32/win32_dde.h"

#include <ddeml.h>

#include "platform/win32/win32_error.h"

namespace prunex::platform::win32 {

namespace {

// A client-only instance is told nothing it would have to answer.
HDDEDATA CALLBACK IgnoreTransactions(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) { return nullptr; }

DWORD Id(DdeInstance instance) { return static_cast<DWORD>(instance.value); }

// The library's own code for the last failed call of the instance; a
// failure that left none must still read as one.
WinError DdeLastError(DdeInstance instance) {
  const UINT e = ::DdeGetLastError(Id(instance));
  return e == DMLERR_NO_ERROR ? kDmlErrSysError : static_cast<WinError>(e);
}

}  // namespace

WinError Win32DdeClient::Initialize(uint32_t commands, DdeInstance* instance) {
  DWORD id = 0;
  const UINT e = ::DdeInitializeA(&id, IgnoreTransactions, commands, 0);
  if (e != DMLERR_NO_ERROR) return static_cast<WinError>(e);
  *instance = DdeInstance{id};
  return kDmlErrNoError;
}

WinError Win32DdeClient::Uninitialize(DdeInstance instance) {
  // Nothing is left to ask for an error once the instance is gone.
  return ::DdeUninitialize(Id(instance)) ? kDmlErrNoError : kDmlErrInvalidParameter;
}

WinError Win32DdeClient::CreateStringHandle(DdeInstance instance, const std::string& text, DdeString* handle) {
  HSZ h = ::DdeCreateStringHandleA(Id(instance), text.c_str(), CP_WINANSI);
  if (!h) return DdeLastError(instance);
  *handle = DdeString{AsValue(h)};
  return kDmlErrNoError;
}

WinError Win32DdeClient::FreeStringHandle(DdeInstance instance, DdeString handle) {
  if (::DdeFreeStringHandle(Id(instance), AsPointer<HSZ__>(handle.value))) return kDmlErrNoError;
  return DdeLastError(instance);
}

WinError Win32DdeClient::Connect(DdeInstance instance, DdeString service, DdeString topic,
                                 DdeConversation* conversation) {
  HCONV h = ::DdeConnect(Id(instance), AsPointer<HSZ__>(service.value), AsPointer<HSZ__>(topic.value), nullptr);
  if (!h) return DdeLastError(instance);
  *conversation = DdeConversation{AsValue(h)};
  return kDmlErrNoError;
}

WinError Win32DdeClient::Disconnect(DdeInstance instance, DdeConversation conversation) {
  if (::DdeDisconnect(AsPointer<HCONV__>(conversation.value))) return kDmlErrNoError;
  return DdeLastError(instance);
}

WinError Win32DdeClient::Execute(DdeInstance instance, DdeConversation conversation, const std::string& command,
                                 uint32_t format, uint32_t timeoutMs) {
  // The data is the command with its terminating NUL; the library copies it.
  std::string data = command;
  DWORD result = 0;
  HDDEDATA ok = ::DdeClientTransaction(reinterpret_cast<LPBYTE>(data.data()), static_cast<DWORD>(data.size() + 1),
                                       AsPointer<HCONV__>(conversation.value), nullptr, format, XTYP_EXECUTE,
                                       timeoutMs, &result);
  if (!ok) return DdeLastError(instance);
  return kDmlErrNoError;
}

}  // namespace prunex::platform::win32
