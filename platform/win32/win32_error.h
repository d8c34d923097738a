// Small helpers shared by the adapter files: the last error as our code, and
// the fixed-buffer getters that report "too small" by returning the size
// they need.
#pragma once

#include "platform/win32/win32_api.h"

#include <string>

#include "platform/types.h"

namespace prunex::platform::win32 {

inline WinError LastError() {
  const DWORD e = ::GetLastError();
  // A failed call that forgot to set an error must still read as a failure.
  return e == 0 ? kErrInvalidFunction : static_cast<WinError>(e);
}

inline WinError BoolResult(BOOL ok) { return ok ? kErrSuccess : LastError(); }

// Runs a getter of the GetWindowsDirectoryA kind (returns the length without
// the NUL, or the size needed with the NUL when the buffer is too small, or 0
// on failure) on a buffer of `size` bytes.
template <typename Getter>
WinError FixedBufferText(uint32_t size, std::string* out, Getter getter) {
  std::string buffer(size == 0 ? 1 : size, '\0');
  ::SetLastError(0);
  const DWORD n = getter(buffer.data(), size);
  if (n == 0) return LastError();
  if (n >= size) return kErrInsufficientBuffer;
  buffer.resize(n);
  *out = std::move(buffer);
  return kErrSuccess;
}

template <typename T>
T* AsPointer(uintptr_t value) { return reinterpret_cast<T*>(value); }

template <typename H>
uintptr_t AsValue(H handle) { return reinterpret_cast<uintptr_t>(handle); }

}  // namespace prunex::platform::win32
