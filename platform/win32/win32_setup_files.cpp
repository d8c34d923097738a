/*
 * Wraps setupapi.dll for listing INF files and for the OEM INF uninstall, and turns each failing
 * BOOL into a WinError through LastError. LoadSetupLibrary and FreeSetupLibrary pair up around a
 * library handle that the caller holds. CallSetupUninstallOemInf loads and frees its own copy of
 * the library for one call and finds its entry point by name at run time.
 */
#include "platform/win32/win32_api.h"

#include "platform/win32/win32_setup_files.h"

#include <setupapi.h>

#include "platform/win32/win32_error.h"

namespace prunex::platform::win32 {

WinError Win32SetupFiles::LoadSetupLibrary(LibraryHandle* library) {
  HMODULE h = ::LoadLibraryA("setupapi.dll");
  if (!h) return LastError();
  *library = LibraryHandle{AsValue(h)};
  return kErrSuccess;
}

WinError Win32SetupFiles::FreeSetupLibrary(LibraryHandle library) {
  return BoolResult(::FreeLibrary(AsPointer<HINSTANCE__>(library.value)));
}

// Call with bufferSize 0 to learn the size through needed, which is written even on failure. The
// list is copied out only when a buffer was offered and the call succeeded.
WinError Win32SetupFiles::GetInfFileList(uint32_t styles, uint32_t bufferSize, std::string* list, uint32_t* needed) {
  std::string buffer(bufferSize, '\0');
  DWORD required = 0;
  const BOOL ok = ::SetupGetInfFileListA(nullptr, styles, bufferSize ? buffer.data() : nullptr, bufferSize, &required);
  *needed = required;
  if (!ok) return LastError();
  if (bufferSize != 0) *list = std::move(buffer);
  return kErrSuccess;
}

WinError Win32SetupFiles::CallSetupUninstallOemInf(const std::string& infFileName, uint32_t flags) {
  using UninstallFn = BOOL(WINAPI*)(PCSTR, DWORD, PVOID);
  HMODULE library = ::LoadLibraryA("setupapi.dll");
  if (!library) return LastError();
  auto fn = reinterpret_cast<UninstallFn>(reinterpret_cast<void*>(::GetProcAddress(library, "SetupUninstallOEMInfA")));
  if (!fn) {
    const WinError error = LastError();
    ::FreeLibrary(library);
    return error;
  }
  const BOOL ok = fn(infFileName.c_str(), flags, nullptr);
  const WinError error = ok ? kErrSuccess : LastError();
  ::FreeLibrary(library);
  return error;
}

}  // namespace prunex::platform::win32
