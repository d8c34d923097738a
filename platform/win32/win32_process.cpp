#include "platform/win32/win32_api.h"

#include "platform/win32/win32_process.h"

#include <sddl.h>


#include <algorithm>
#include <vector>

#include "platform/win32/win32_error.h"

namespace prunex::platform::win32 {

Win32Process::Win32Process(void* instance) {
  instance_.value = AsValue(instance ? static_cast<HMODULE>(instance) : ::GetModuleHandleA(nullptr));
}

WinError Win32Process::GetModuleFileName(ModuleHandle module, uint32_t size, std::string* path) {
  // A cut path comes back as exactly `size` characters: the same "too small"
  // rule as the folder getters.
  return FixedBufferText(size, path, [&](char* buffer, uint32_t n) {
    return ::GetModuleFileNameA(AsPointer<HINSTANCE__>(module.value), buffer, n);
  });
}

const char* Win32Process::GetCommandLine() { return ::GetCommandLineA(); }

WinError Win32Process::CreateProcess(const std::string& applicationName, const std::string& commandLine,
                                     ProcessHandle* process) {
  static_assert(sizeof(STARTUPINFOA) == 104, "the 64-bit start-up record is 104 bytes");
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  // CreateProcessA may write into the command line, so it gets a copy.
  std::string line = commandLine;
  // An empty name is passed as none: the command line then names the program.
  if (!::CreateProcessA(applicationName.empty() ? nullptr : applicationName.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &info)) {
    return LastError();
  }
  // The interface hands out the process alone; its first thread's handle
  // would otherwise stay open for the life of the program.
  ::CloseHandle(info.hThread);
  process->value = AsValue(info.hProcess);
  return kErrSuccess;
}

WinError Win32Process::GetExitCodeProcess(ProcessHandle process, uint32_t* exitCode) {
  DWORD code = 0;
  if (!::GetExitCodeProcess(AsPointer<void>(process.value), &code)) return LastError();
  *exitCode = code;
  return kErrSuccess;
}

WinError Win32Process::ClaimInstanceName(const std::string& name) {
  // The system account and administrators may open the name whoever made
  // it: with the default security, a name made by a run as the system
  // account could not be opened by a run in a user's session, which would
  // then fail with "access denied" instead of seeing the other run.
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  SECURITY_ATTRIBUTES attributes{};
  attributes.nLength = sizeof attributes;
  const bool shared = ::ConvertStringSecurityDescriptorToSecurityDescriptorA("D:(A;;GA;;;SY)(A;;GA;;;BA)",
                                                                             SDDL_REVISION_1, &descriptor, nullptr);
  attributes.lpSecurityDescriptor = shared ? descriptor : nullptr;
  HANDLE mutex = ::CreateMutexA(shared ? &attributes : nullptr, FALSE, name.c_str());
  // Read before anything else can set it.
  const DWORD error = ::GetLastError();
  if (descriptor) ::LocalFree(descriptor);
  if (!mutex) return error == 0 ? kErrInvalidFunction : static_cast<WinError>(error);
  if (error == ERROR_ALREADY_EXISTS) {
    ::CloseHandle(mutex);
    return kErrAlreadyExists;
  }
  claimed_.push_back(mutex);
  return kErrSuccess;
}

WinError Win32Process::WriteErrorStream(const std::string& text) {
  // A GUI program has a standard error stream only when whoever started it
  // handed one over (a console, a deployment tool's pipe or file).
  HANDLE stream = ::GetStdHandle(STD_ERROR_HANDLE);
  if (stream == nullptr || stream == INVALID_HANDLE_VALUE) return kErrInvalidHandle;
  size_t done = 0;
  while (done < text.size()) {
    DWORD put = 0;
    if (!::WriteFile(stream, text.data() + done, static_cast<DWORD>(text.size() - done), &put, nullptr)) {
      return LastError();
    }
    if (put == 0) return ERROR_WRITE_FAULT;
    done += put;
  }
  return kErrSuccess;
}

WinError Win32Process::CloseHandle(ProcessHandle process) {
  return BoolResult(::CloseHandle(AsPointer<void>(process.value)));
}

WinError Win32Process::CallGetColorDirectory(uint32_t size, std::string* folder) {
  using GetColorDirectoryFn = BOOL(WINAPI*)(PCSTR, PSTR, PDWORD);
  HMODULE library = ::LoadLibraryA("mscms.dll");
  if (!library) return LastError();
  auto fn = reinterpret_cast<GetColorDirectoryFn>(
      reinterpret_cast<void*>(::GetProcAddress(library, "GetColorDirectoryA")));
  if (!fn) {
    const WinError error = LastError();
    ::FreeLibrary(library);
    return error;
  }
  std::string buffer(size == 0 ? 1 : size, '\0');
  DWORD bytes = size;
  const BOOL ok = fn(nullptr, size == 0 ? nullptr : buffer.data(), &bytes);
  const WinError error = ok ? kErrSuccess : LastError();
  ::FreeLibrary(library);
  if (error != kErrSuccess) return error;
  buffer.resize(buffer.find('\0') == std::string::npos ? buffer.size() : buffer.find('\0'));
  *folder = std::move(buffer);
  return kErrSuccess;
}

WinError Win32Process::LoadLibrary(const std::string& path, LibraryHandle* library) {
  HMODULE h = ::LoadLibraryA(path.c_str());
  if (!h) return LastError();
  *library = LibraryHandle{AsValue(h)};
  return kErrSuccess;
}

WinError Win32Process::GetProcAddress(LibraryHandle library, const std::string& name, ProcAddress* proc) {
  FARPROC p = ::GetProcAddress(AsPointer<HINSTANCE__>(library.value), name.c_str());
  if (!p) return LastError();
  *proc = ProcAddress{reinterpret_cast<uintptr_t>(reinterpret_cast<void*>(p))};
  return kErrSuccess;
}

void Win32Process::CallCommandExport(ProcAddress proc, WindowHandle window, ModuleHandle instance,
                                     const std::string& commandLine, int show) {
  using CommandFn = void(CALLBACK*)(HWND, HINSTANCE, LPSTR, int);
  // The export may write into its text, as such entry points are allowed to.
  std::vector<char> text(std::max<size_t>(commandLine.size() + 1, MAX_PATH), '\0');
  std::copy(commandLine.begin(), commandLine.end(), text.begin());
  auto fn = reinterpret_cast<CommandFn>(AsPointer<void>(proc.value));
  fn(AsPointer<HWND__>(window.value), AsPointer<HINSTANCE__>(instance.value), text.data(), show);
}

WinError Win32Process::FreeLibrary(LibraryHandle library) {
  return BoolResult(::FreeLibrary(AsPointer<HINSTANCE__>(library.value)));
}

const char* Win32Process::CharNext(const char* text) { return ::CharNextA(text); }

int Win32Process::LoadString(ModuleHandle module, uint32_t id, char* buffer, int size) {
  return ::LoadStringA(AsPointer<HINSTANCE__>(module.value), id, buffer, size);
}

WinError Win32Process::GetFileVersion(const std::string& path, uint16_t parts[4]) {
  DWORD ignored = 0;
  ::SetLastError(0);
  const DWORD size = ::GetFileVersionInfoSizeA(path.c_str(), &ignored);
  if (size == 0) return LastError();
  std::vector<uint8_t> data(size);
  if (!::GetFileVersionInfoA(path.c_str(), 0, size, data.data())) return LastError();
  void* block = nullptr;
  UINT length = 0;
  // The root block always holds the fixed record; a resource without one is
  // as good as no version resource.
  if (!::VerQueryValueA(data.data(), "\\", &block, &length) || length < sizeof(VS_FIXEDFILEINFO)) {
    return kErrResourceTypeNotFound;
  }
  const auto* info = static_cast<const VS_FIXEDFILEINFO*>(block);
  parts[0] = HIWORD(info->dwFileVersionMS);
  parts[1] = LOWORD(info->dwFileVersionMS);
  parts[2] = HIWORD(info->dwFileVersionLS);
  parts[3] = LOWORD(info->dwFileVersionLS);
  return kErrSuccess;
}

}  // namespace prunex::platform::win32
