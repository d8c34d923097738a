/*
 * Adapts the running system's version record, process token, privilege, SID, memory, timing and
 * naming calls to the portable ISystemInfo types. SIDs cross the boundary as a portable Sid, made
 * of six authority bytes plus a list of sub-authorities. ToSid copies a native SID out, and
 * ToNative rebuilds the binary form in storage the caller owns, so no native SID pointer outlives
 * a call. Token work runs OpenProcessToken, then GetTokenGroups or AdjustTokenPrivileges, then
 * CloseToken.
 */
#include "platform/win32/win32_api.h"

#include "platform/win32/win32_system_info.h"

#include <cstring>

#include "platform/win32/win32_error.h"

namespace prunex::platform::win32 {
namespace {

// Pins the record sizes that the code below relies on, so headers with another layout fail the
// build.
static_assert(sizeof(OSVERSIONINFOA) == 148, "the ANSI version record is 148 bytes");
static_assert(sizeof(MEMORYSTATUS) == 56, "the 64-bit memory record is 56 bytes");

// Reads the authority and each sub-authority through accessor calls, so native need only point at
// a valid SID. It is not freed here.
Sid ToSid(PSID native) {
  Sid sid;
  const SID_IDENTIFIER_AUTHORITY* authority = ::GetSidIdentifierAuthority(native);
  std::memcpy(sid.authority, authority->Value, 6);
  const UCHAR count = *::GetSidSubAuthorityCount(native);
  for (UCHAR i = 0; i < count; ++i) sid.subAuthorities.push_back(*::GetSidSubAuthority(native, i));
  return sid;
}

// Rebuilds the binary form in `storage`; false when the value cannot be a
// SID at all (more sub-authorities than the format holds).
bool ToNative(const Sid& sid, std::vector<uint8_t>* storage) {
  if (sid.subAuthorities.size() > SID_MAX_SUB_AUTHORITIES) return false;
  const auto count = static_cast<BYTE>(sid.subAuthorities.size());
  // The buffer is sized for exactly count sub-authorities and zeroed before InitializeSid writes
  // the header into it.
  storage->assign(::GetSidLengthRequired(count), 0);
  SID_IDENTIFIER_AUTHORITY authority;
  std::memcpy(authority.Value, sid.authority, 6);
  PSID native = storage->data();
  if (!::InitializeSid(native, &authority, count)) return false;
  for (BYTE i = 0; i < count; ++i) *::GetSidSubAuthority(native, i) = sid.subAuthorities[i];
  return true;
}

}  // namespace

WinError Win32SystemInfo::GetVersionEx(OsVersionInfo* info) {
  OSVERSIONINFOA native{};
  // The size the caller puts in info->size is handed to the system unchanged as the record size.
  native.dwOSVersionInfoSize = info->size;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  const BOOL ok = ::GetVersionExA(&native);
#pragma GCC diagnostic pop
  if (!ok) return LastError();
  info->majorVersion = native.dwMajorVersion;
  info->minorVersion = native.dwMinorVersion;
  info->buildNumber = native.dwBuildNumber;
  info->platformId = native.dwPlatformId;
  std::memcpy(info->servicePack, native.szCSDVersion, sizeof(info->servicePack));
  return kErrSuccess;
}

WinError Win32SystemInfo::OpenProcessToken(uint32_t access, TokenHandle* token) {
  HANDLE h = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), access, &h)) return LastError();
  token->value = AsValue(h);
  return kErrSuccess;
}

WinError Win32SystemInfo::GetTokenGroups(TokenHandle token, uint32_t bufferSize,
                                         std::vector<TokenGroup>* groups, uint32_t* needed) {
  // 8-byte aligned storage of exactly the size the caller offers.
  std::vector<uint64_t> storage((bufferSize + 7) / 8 + 1);
  DWORD returned = 0;
  const BOOL ok = ::GetTokenInformation(AsPointer<void>(token.value), TokenGroups,
                                        bufferSize == 0 ? nullptr : storage.data(), bufferSize,
                                        &returned);
  if (!ok) {
    const WinError error = LastError();
    // needed receives the required size only on the too-small-buffer error. Other failures leave
    // it untouched.
    if (error == kErrInsufficientBuffer && needed) *needed = returned;
    return error;
  }
  if (needed) *needed = returned;
  const auto* list = reinterpret_cast<const TOKEN_GROUPS*>(storage.data());
  std::vector<TokenGroup> result;
  // Each group's SID is copied into a portable Sid, so the result never points into storage, which
  // is freed on return.
  result.reserve(list->GroupCount);
  for (DWORD i = 0; i < list->GroupCount; ++i) {
    result.push_back({ToSid(list->Groups[i].Sid), list->Groups[i].Attributes});
  }
  *groups = std::move(result);
  return kErrSuccess;
}

WinError Win32SystemInfo::CloseToken(TokenHandle token) {
  return BoolResult(::CloseHandle(AsPointer<void>(token.value)));
}

WinError Win32SystemInfo::LookupPrivilegeValue(const char* name, Luid* luid) {
  LUID native{};
  if (!::LookupPrivilegeValueA(nullptr, name, &native)) return LastError();
  *luid = Luid{native.LowPart, native.HighPart};
  return kErrSuccess;
}

WinError Win32SystemInfo::AdjustTokenPrivileges(TokenHandle token, const Luid& luid, uint32_t attributes) {
  TOKEN_PRIVILEGES privileges{};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Luid.LowPart = luid.lowPart;
  privileges.Privileges[0].Luid.HighPart = luid.highPart;
  privileges.Privileges[0].Attributes = attributes;
  // Success of the call does not mean the privilege was assigned: the last
  // error says so, and it is set either way.
  ::SetLastError(0);
  if (!::AdjustTokenPrivileges(AsPointer<void>(token.value), FALSE, &privileges, 0, nullptr, nullptr)) {
    return LastError();
  }
  // This result can be nonzero even though the call itself returned TRUE.
  return static_cast<WinError>(::GetLastError());
}

WinError Win32SystemInfo::ExitWindowsEx(uint32_t flags, uint32_t reason) {
  return BoolResult(::ExitWindowsEx(flags, reason));
}

WinError Win32SystemInfo::AllocateAndInitializeSid(const uint8_t authority[6],
                                                   const std::vector<uint32_t>& subAuthorities,
                                                   Sid* sid) {
  // Eight is the most sub-authorities the native call takes as separate arguments. Unused ones
  // stay zero.
  if (subAuthorities.size() > 8) return kErrInvalidParameter;
  SID_IDENTIFIER_AUTHORITY nativeAuthority;
  std::memcpy(nativeAuthority.Value, authority, 6);
  DWORD s[8] = {};
  for (size_t i = 0; i < subAuthorities.size(); ++i) s[i] = subAuthorities[i];
  PSID native = nullptr;
  if (!::AllocateAndInitializeSid(&nativeAuthority, static_cast<BYTE>(subAuthorities.size()), s[0],
                                  s[1], s[2], s[3], s[4], s[5], s[6], s[7], &native)) {
    return LastError();
  }
  *sid = ToSid(native);
  ::FreeSid(native);
  return kErrSuccess;
}

bool Win32SystemInfo::EqualSid(const Sid& a, const Sid& b) {
  std::vector<uint8_t> na, nb;
  // A Sid that cannot be rebuilt, such as one with too many sub-authorities, makes the pair
  // compare unequal rather than fail.
  if (!ToNative(a, &na) || !ToNative(b, &nb)) return false;
  return ::EqualSid(na.data(), nb.data()) != FALSE;
}

MemoryStatus Win32SystemInfo::GlobalMemoryStatus() {
  MEMORYSTATUS native{};
  native.dwLength = sizeof(native);
  ::GlobalMemoryStatus(&native);
  MemoryStatus status;
  status.memoryLoad = native.dwMemoryLoad;
  status.totalPhys = native.dwTotalPhys;
  status.availPhys = native.dwAvailPhys;
  status.totalPageFile = native.dwTotalPageFile;
  status.availPageFile = native.dwAvailPageFile;
  status.totalVirtual = native.dwTotalVirtual;
  status.availVirtual = native.dwAvailVirtual;
  return status;
}

void Win32SystemInfo::Sleep(uint32_t milliseconds) { ::Sleep(milliseconds); }

uint32_t Win32SystemInfo::GetTickCount() { return ::GetTickCount(); }

WinError Win32SystemInfo::GetComputerName(uint32_t size, std::string* name) {
  // A zero size still gets a one-byte buffer so that data() is valid, while the system is told the
  // caller's size. On success, length is the character count, which trims the buffer.
  std::string buffer(size == 0 ? 1 : size, '\0');
  DWORD length = size;
  if (!::GetComputerNameA(buffer.data(), &length)) return LastError();
  buffer.resize(length);
  *name = std::move(buffer);
  return kErrSuccess;
}

void Win32SystemInfo::OutputDebugString(const char* text) { ::OutputDebugStringA(text ? text : ""); }

}  // namespace prunex::platform::win32
