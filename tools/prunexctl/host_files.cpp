#include "tools/prunexctl/host_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "text/text.h"

namespace prunex::tools {

namespace fs = std::filesystem;
using namespace platform;

namespace {

// "*" and "?" without regard to case, as the platform matches file names.
bool Matches(const char* pattern, const char* name) {
  for (;; ++pattern, ++name) {
    if (*pattern == '*') {
      for (const char* n = name;; ++n) {
        if (Matches(pattern + 1, n)) return true;
        if (*n == '\0') return false;
      }
    }
    if (*name == '\0') return *pattern == '\0';
    if (*pattern != '?' && FoldCase(static_cast<unsigned char>(*pattern)) != FoldCase(static_cast<unsigned char>(*name))) {
      return false;
    }
  }
}

WinError Missing(const fs::path& path) {
  std::error_code ec;
  fs::path parent = path.parent_path();
  return parent.empty() || fs::is_directory(parent, ec) ? kErrFileNotFound : kErrPathNotFound;
}

// The most the tool reads of one file, as the Windows adapter allows.
constexpr off_t kMaxReadSize = 0x40000000;

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Opens for reading without waiting: a FIFO would otherwise block until some
// writer came. Only regular files count as files here; folders, FIFOs,
// devices and sockets are refused as Windows refuses a folder.
WinError OpenRegularFile(const std::string& path, int* fd, off_t* size) {
  int opened = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (opened < 0) return errno == ENOENT || errno == ENOTDIR ? Missing(path) : kErrAccessDenied;
  struct stat status {};
  if (::fstat(opened, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(opened);
    return kErrAccessDenied;
  }
  *fd = opened;
  *size = status.st_size;
  return kErrSuccess;
}

WinError Fit(const std::string& text, uint32_t size, std::string* out) {
  if (text.size() + 1 > size) return kErrInsufficientBuffer;
  *out = text;
  return kErrSuccess;
}

}  // namespace

// There is no Windows folder on this host; the profile reader then uses its
// own default for bare file names, which the tool never passes.
WinError HostFiles::GetWindowsDirectory(uint32_t, std::string*) { return kErrInvalidFunction; }
WinError HostFiles::GetSystemDirectory(uint32_t, std::string*) { return kErrInvalidFunction; }
WinError HostFiles::GetTempPath(uint32_t, std::string*) { return kErrInvalidFunction; }

WinError HostFiles::GetCurrentDirectory(uint32_t size, std::string* path) {
  std::error_code ec;
  fs::path current = fs::current_path(ec);
  if (ec) return kErrPathNotFound;
  return Fit(current.string(), size, path);
}

WinError HostFiles::SetCurrentDirectory(const std::string& path) {
  std::error_code ec;
  if (!fs::is_directory(path, ec)) return fs::exists(path, ec) ? kErrInvalidParameter : Missing(path);
  fs::current_path(path, ec);
  return ec ? kErrAccessDenied : kErrSuccess;
}

WinError HostFiles::GetTempFileName(const std::string&, const std::string&, uint32_t, std::string*) {
  return kErrAccessDenied;
}
WinError HostFiles::CreateDirectory(const std::string&) { return kErrAccessDenied; }
WinError HostFiles::RemoveDirectory(const std::string&) { return kErrAccessDenied; }

WinError HostFiles::OpenExisting(const std::string& path, uint32_t access, uint32_t) {
  if (access & kGenericWrite) return kErrAccessDenied;
  int fd = -1;
  off_t size = 0;
  WinError opened = OpenRegularFile(path, &fd, &size);
  if (opened == kErrSuccess) ::close(fd);
  return opened;
}

WinError HostFiles::ReadWholeFile(const std::string& path, uint32_t, std::string* bytes) {
  int opened = -1;
  off_t size = 0;
  if (WinError error = OpenRegularFile(path, &opened, &size); error != kErrSuccess) return error;
  FileDescriptor fd(opened);
  if (size > kMaxReadSize) return kErrNotEnoughMemory;
  // The size is a hint only: files of /proc report 0 and still have content.
  std::string data;
  char chunk[65536];
  for (;;) {
    ssize_t got = ::read(fd.get(), chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return kErrInvalidData;
    if (got == 0) break;
    if (data.size() + static_cast<size_t>(got) > static_cast<size_t>(kMaxReadSize)) return kErrNotEnoughMemory;
    data.append(chunk, static_cast<size_t>(got));
  }
  *bytes = std::move(data);
  return kErrSuccess;
}

WinError HostFiles::WriteWholeFile(const std::string&, const std::string&) { return kErrAccessDenied; }
// A view that writes nothing refuses every open for writing.
WinError HostFiles::ReadFileForUpdate(const std::string&, uint32_t, std::string*) { return kErrAccessDenied; }
WinError HostFiles::RewriteFile(const std::string&, uint32_t, const std::string&) { return kErrAccessDenied; }
WinError HostFiles::AppendToFile(const std::string&, uint32_t, const std::string&, const std::string&, bool*) {
  return kErrAccessDenied;
}
WinError HostFiles::DeleteFile(const std::string&) { return kErrAccessDenied; }
WinError HostFiles::MoveFileEx(const std::string&, const std::string*, uint32_t) { return kErrAccessDenied; }
WinError HostFiles::SetFileAttributes(const std::string&, uint32_t) { return kErrAccessDenied; }

WinError HostFiles::GetFileAttributes(const std::string& path, uint32_t* attributes) {
  std::error_code ec;
  fs::file_status status = fs::status(path, ec);
  if (!fs::exists(status)) return Missing(path);
  *attributes = fs::is_directory(status) ? kFileAttributeDirectory : kFileAttributeNormal;
  return kErrSuccess;
}

WinError HostFiles::FindFiles(const std::string& pattern, std::vector<FindData>* found) {
  size_t cut = pattern.find_last_of("\\/");
  std::string folder = cut == std::string::npos ? "." : pattern.substr(0, cut + 1);
  std::string mask = cut == std::string::npos ? pattern : pattern.substr(cut + 1);
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return kErrPathNotFound;
  std::vector<FindData> out;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (!Matches(mask.c_str(), name.c_str())) continue;
    std::error_code statusError;
    bool isFolder = it->is_directory(statusError);
    uint64_t size = isFolder ? 0 : it->file_size(statusError);
    out.push_back({name, isFolder ? kFileAttributeDirectory : kFileAttributeNormal, statusError ? 0 : size});
  }
  if (out.empty()) return kErrFileNotFound;
  std::stable_sort(out.begin(), out.end(), [](const FindData& a, const FindData& b) { return LessNoCase(a.name, b.name); });
  *found = std::move(out);
  return kErrSuccess;
}

WinError HostFiles::SearchPath(const std::string*, const std::string&, const std::string*, uint32_t, std::string*) {
  return kErrFileNotFound;
}

// Lexical, as on Windows: "." and ".." are taken off the text, and the file
// system is not asked (a ".." after a symbolic link goes back up the link).
WinError HostFiles::GetFullPathName(const std::string& path, uint32_t size, std::string* full,
                                    std::string* filePart) {
  if (path.empty()) return kErrInvalidName;
  std::error_code ec;
  fs::path absolute = fs::absolute(path, ec);
  if (ec) return kErrPathNotFound;
  std::string text = absolute.lexically_normal().string();
  if (text.size() + 1 > size) return kErrInsufficientBuffer;
  // A trailing separator stays and leaves no file-name part.
  *filePart = text.substr(text.find_last_of('/') + 1);
  *full = std::move(text);
  return kErrSuccess;
}

}  // namespace prunex::tools
