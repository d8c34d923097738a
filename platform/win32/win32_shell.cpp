#include "platform/win32/win32_api.h"

#include "platform/win32/win32_shell.h"


#include "platform/win32/win32_error.h"

namespace prunex::platform::win32 {
namespace {

// The shell reports through HRESULTs; the layer speaks Windows error codes.
WinError FromHresult(HRESULT hr) {
  if (HRESULT_FACILITY(hr) == FACILITY_WIN32) return static_cast<WinError>(HRESULT_CODE(hr));
  if (hr == E_OUTOFMEMORY) return kErrNotEnoughMemory;
  if (hr == E_INVALIDARG) return kErrInvalidParameter;
  // E_FAIL and friends: the folder is not there.
  return kErrFileNotFound;
}

}  // namespace

WinError Win32Shell::GetSpecialFolderPath(int csidl, std::string* path) {
  LPITEMIDLIST list = nullptr;
  const HRESULT hr = ::SHGetSpecialFolderLocation(nullptr, csidl, &list);
  if (FAILED(hr)) return FromHresult(hr);
  if (!list) return kErrFileNotFound;
  char buffer[MAX_PATH] = {};
  const BOOL ok = ::SHGetPathFromIDListA(list, buffer);
  // The item list belongs to the shell's task allocator.
  IMalloc* allocator = nullptr;
  if (SUCCEEDED(::SHGetMalloc(&allocator)) && allocator) {
    allocator->Free(list);
    allocator->Release();
  } else {
    ::CoTaskMemFree(list);
  }
  // Virtual folders (printers, network) have an item list but no path.
  if (!ok) return kErrFileNotFound;
  *path = buffer;
  return kErrSuccess;
}

}  // namespace prunex::platform::win32
