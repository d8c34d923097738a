#include "platform/win32/win32_api.h"

#include "platform/win32/win32_files.h"

#include "platform/win32/win32_error.h"

namespace prunex::platform::win32 {
namespace {

// Closes a file or search handle on every path out of a call.
class ScopedHandle {
 public:
  explicit ScopedHandle(HANDLE h) : h_(h) {}
  ~ScopedHandle() {
    if (h_ != INVALID_HANDLE_VALUE) ::CloseHandle(h_);
  }
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;
  HANDLE get() const { return h_; }
  bool valid() const { return h_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE h_;
};

// The whole file from its current position; at most 1 GiB, which no file
// the program reads comes near.
WinError ReadAll(HANDLE file, std::string* bytes) {
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(file, &size)) return LastError();
  if (size.QuadPart > 0x40000000) return kErrNotEnoughMemory;
  std::string data(static_cast<size_t>(size.QuadPart), '\0');
  size_t done = 0;
  while (done < data.size()) {
    DWORD got = 0;
    if (!::ReadFile(file, data.data() + done, static_cast<DWORD>(data.size() - done), &got, nullptr)) {
      return LastError();
    }
    if (got == 0) break;  // the file shrank while we read it
    done += got;
  }
  data.resize(done);
  *bytes = std::move(data);
  return kErrSuccess;
}

// Every byte, or the error; a write that reports success without taking a
// byte would otherwise repeat for ever.
WinError WriteAll(HANDLE file, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD put = 0;
    if (!::WriteFile(file, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &put, nullptr)) {
      return LastError();
    }
    if (put == 0) return ERROR_WRITE_FAULT;
    done += put;
  }
  return kErrSuccess;
}

}  // namespace

WinError Win32Files::GetWindowsDirectory(uint32_t size, std::string* path) {
  return FixedBufferText(size, path, [](char* b, uint32_t n) { return ::GetWindowsDirectoryA(b, n); });
}

WinError Win32Files::GetSystemDirectory(uint32_t size, std::string* path) {
  return FixedBufferText(size, path, [](char* b, uint32_t n) { return ::GetSystemDirectoryA(b, n); });
}

WinError Win32Files::GetTempPath(uint32_t size, std::string* path) {
  return FixedBufferText(size, path, [](char* b, uint32_t n) { return ::GetTempPathA(n, b); });
}

WinError Win32Files::GetCurrentDirectory(uint32_t size, std::string* path) {
  return FixedBufferText(size, path, [](char* b, uint32_t n) { return ::GetCurrentDirectoryA(n, b); });
}

WinError Win32Files::SetCurrentDirectory(const std::string& path) {
  return BoolResult(::SetCurrentDirectoryA(path.c_str()));
}

WinError Win32Files::GetTempFileName(const std::string& folder, const std::string& prefix,
                                     uint32_t unique, std::string* path) {
  char buffer[MAX_PATH] = {};
  if (::GetTempFileNameA(folder.c_str(), prefix.c_str(), unique, buffer) == 0) return LastError();
  *path = buffer;
  return kErrSuccess;
}

WinError Win32Files::CreateDirectory(const std::string& path) {
  return BoolResult(::CreateDirectoryA(path.c_str(), nullptr));
}

WinError Win32Files::RemoveDirectory(const std::string& path) {
  return BoolResult(::RemoveDirectoryA(path.c_str()));
}

WinError Win32Files::OpenExisting(const std::string& path, uint32_t access, uint32_t share) {
  // No flags: like the plain existence test, a folder does not open (5).
  ScopedHandle file(::CreateFileA(path.c_str(), access, share, nullptr, OPEN_EXISTING, 0, nullptr));
  return file.valid() ? kErrSuccess : LastError();
}

WinError Win32Files::ReadWholeFile(const std::string& path, uint32_t share, std::string* bytes) {
  ScopedHandle file(::CreateFileA(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return LastError();
  return ReadAll(file.get(), bytes);
}

WinError Win32Files::WriteWholeFile(const std::string& path, const std::string& bytes) {
  ScopedHandle file(::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return LastError();
  return WriteAll(file.get(), bytes);
}

WinError Win32Files::ReadFileForUpdate(const std::string& path, uint32_t share, std::string* bytes) {
  ScopedHandle file(::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return LastError();
  return ReadAll(file.get(), bytes);
}

WinError Win32Files::RewriteFile(const std::string& path, uint32_t share, const std::string& bytes) {
  ScopedHandle file(::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return LastError();
  if (::SetFilePointer(file.get(), 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return LastError();
  if (WinError e = WriteAll(file.get(), bytes)) return e;
  return BoolResult(::SetEndOfFile(file.get()));
}

WinError Win32Files::AppendToFile(const std::string& path, uint32_t share, const std::string& headerIfNew,
                                  const std::string& bytes, bool* created) {
  // Append access alone: the system puts every write of this handle at the
  // end of the file as it is at that moment, so writers sharing the file
  // (runs on other machines appending to one log) never write over each
  // other's lines, as a seek to the end followed by a write could.
  ScopedHandle file(::CreateFileA(path.c_str(), FILE_APPEND_DATA | SYNCHRONIZE, share, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return LastError();
  const bool isNew = ::GetLastError() != ERROR_ALREADY_EXISTS;
  // One write, so that the text arrives whole among the other writers'.
  if (WinError e = WriteAll(file.get(), isNew ? headerIfNew + bytes : bytes)) return e;
  *created = isNew;
  return kErrSuccess;
}

WinError Win32Files::DeleteFile(const std::string& path) {
  return BoolResult(::DeleteFileA(path.c_str()));
}

WinError Win32Files::MoveFileEx(const std::string& from, const std::string* to, uint32_t flags) {
  return BoolResult(::MoveFileExA(from.c_str(), to ? to->c_str() : nullptr, flags));
}

WinError Win32Files::GetFileAttributes(const std::string& path, uint32_t* attributes) {
  const DWORD a = ::GetFileAttributesA(path.c_str());
  if (a == INVALID_FILE_ATTRIBUTES) return LastError();
  *attributes = a;
  return kErrSuccess;
}

WinError Win32Files::SetFileAttributes(const std::string& path, uint32_t attributes) {
  return BoolResult(::SetFileAttributesA(path.c_str(), attributes));
}

WinError Win32Files::FindFiles(const std::string& pattern, std::vector<FindData>* found) {
  WIN32_FIND_DATAA data{};
  HANDLE search = ::FindFirstFileA(pattern.c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) return LastError();
  std::vector<FindData> result;
  WinError error = kErrSuccess;
  do {
    result.push_back({data.cFileName, data.dwFileAttributes,
                      (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow});
    if (!::FindNextFileA(search, &data)) {
      error = LastError();
      break;
    }
  } while (true);
  ::FindClose(search);
  if (error != kErrNoMoreFiles) return error;
  *found = std::move(result);
  return kErrSuccess;
}

WinError Win32Files::SearchPath(const std::string* searchPath, const std::string& name,
                                const std::string* extension, uint32_t size, std::string* found) {
  return FixedBufferText(size, found, [&](char* b, uint32_t n) {
    char* filePart = nullptr;
    return ::SearchPathA(searchPath ? searchPath->c_str() : nullptr, name.c_str(),
                         extension ? extension->c_str() : nullptr, n, b, &filePart);
  });
}

WinError Win32Files::GetFileIdentity(const std::string& path, FileIdentity* identity) {
  // Backup semantics let a folder open too; no data access, every sharing.
  ScopedHandle file(::CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file.valid()) return LastError();
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(file.get(), &info)) return LastError();
  // A file system without file indexes gives zeros: that identifies nothing.
  if (info.dwVolumeSerialNumber == 0 && info.nFileIndexHigh == 0 && info.nFileIndexLow == 0) return kErrNotSupported;
  identity->volume = info.dwVolumeSerialNumber;
  identity->index = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return kErrSuccess;
}

WinError Win32Files::GetFullPathName(const std::string& path, uint32_t size, std::string* full,
                                     std::string* filePart) {
  std::string buffer(size == 0 ? 1 : size, '\0');
  char* part = nullptr;
  ::SetLastError(0);
  const DWORD n = ::GetFullPathNameA(path.c_str(), size, buffer.data(), &part);
  if (n == 0) return LastError();
  if (n >= size) return kErrInsufficientBuffer;
  *filePart = part ? std::string(part) : std::string();
  buffer.resize(n);
  *full = std::move(buffer);
  return kErrSuccess;
}

}  // namespace prunex::platform::win32
