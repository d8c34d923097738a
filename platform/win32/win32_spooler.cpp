/*
 * Fetches the spooler's printer-driver and print-processor folders on the local machine, both
 * through FolderOf. FolderOf runs the given query into a buffer that can grow, then copies the
 * text out. A null environment is passed to the system as a null pointer.
 */
#include "platform/win32/win32_api.h"

#include "platform/win32/win32_spooler.h"


#include <vector>

#include "platform/win32/win32_error.h"

namespace prunex::platform::win32 {
namespace {

template <typename Call>
WinError FolderOf(const std::string* environment, std::string* path, Call call) {
  std::vector<char> buffer(MAX_PATH * 2);
  LPSTR env = environment ? const_cast<LPSTR>(environment->c_str()) : nullptr;
  DWORD needed = 0;
  BOOL ok = call(env, reinterpret_cast<LPBYTE>(buffer.data()), static_cast<DWORD>(buffer.size()), &needed);
  // Retries once, at the size the first call reported, and only when the buffer really was too
  // small. For example, needed 600 against the 520-byte starting buffer grows it to 600.
  if (!ok && ::GetLastError() == ERROR_INSUFFICIENT_BUFFER && needed > buffer.size()) {
    buffer.assign(needed, '\0');
    ok = call(env, reinterpret_cast<LPBYTE>(buffer.data()), static_cast<DWORD>(buffer.size()), &needed);
  }
  if (!ok) return LastError();
  buffer.back() = '\0';
  *path = buffer.data();
  return kErrSuccess;
}

}  // namespace

WinError Win32Spooler::GetPrinterDriverDirectory(const std::string* environment, std::string* path) {
  return FolderOf(environment, path, [](LPSTR env, LPBYTE b, DWORD n, DWORD* needed) {
    return ::GetPrinterDriverDirectoryA(nullptr, env, 1, b, n, needed);
  });
}

WinError Win32Spooler::GetPrintProcessorDirectory(const std::string* environment, std::string* path) {
  return FolderOf(environment, path, [](LPSTR env, LPBYTE b, DWORD n, DWORD* needed) {
    return ::GetPrintProcessorDirectoryA(nullptr, env, 1, b, n, needed);
  });
}

}  // namespace prunex::platform::win32
