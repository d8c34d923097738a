// Version record, process token and memory figures.
#pragma once

#include "platform/types.h"

namespace prunex::platform {

// The 148-byte version record of the ANSI version call.
struct OsVersionInfo {
  uint32_t size = 148;
  uint32_t majorVersion = 0;
  uint32_t minorVersion = 0;
  uint32_t buildNumber = 0;
  uint32_t platformId = 0;
  char servicePack[128] = {};
};

enum : uint32_t {
  kVerPlatformWin32s = 0,
  kVerPlatformWin32Windows = 1,
  kVerPlatformWin32Nt = 2,
};

// A security identifier as plain data: the six-byte identifier authority and
// its sub-authorities.
struct Sid {
  uint8_t authority[6] = {};
  std::vector<uint32_t> subAuthorities;
  friend bool operator==(const Sid&, const Sid&) = default;
};

struct TokenGroup {
  Sid sid;
  uint32_t attributes = 0;
};

enum : uint32_t {
  kSeGroupMandatory = 0x1,
  kSeGroupEnabledByDefault = 0x2,
  kSeGroupEnabled = 0x4,
  kSeGroupOwner = 0x8,
  kSeGroupUseForDenyOnly = 0x10,
};

constexpr uint32_t kTokenRead = 0x20008;
constexpr uint32_t kTokenAdjustPrivileges = 0x0020;
constexpr uint32_t kTokenQuery = 0x0008;

// A privilege's locally unique id.
struct Luid {
  uint32_t lowPart = 0;
  int32_t highPart = 0;
  friend bool operator==(const Luid&, const Luid&) = default;
};

inline constexpr char kSeShutdownName[] = "SeShutdownPrivilege";
constexpr uint32_t kSePrivilegeEnabled = 0x2;

// ExitWindowsEx.
enum : uint32_t {
  kEwxLogoff = 0x0,
  kEwxShutdown = 0x1,
  kEwxReboot = 0x2,
};

// Figures of the 56-byte memory record (every size at full 64-bit width).
struct MemoryStatus {
  uint32_t memoryLoad = 0;
  uint64_t totalPhys = 0;
  uint64_t availPhys = 0;
  uint64_t totalPageFile = 0;
  uint64_t availPageFile = 0;
  uint64_t totalVirtual = 0;
  uint64_t availVirtual = 0;
};

class ISystemInfo {
 public:
  virtual ~ISystemInfo() = default;

  // Fills the record as the ANSI version call does; its size field must be 148.
  virtual WinError GetVersionEx(OsVersionInfo* info) = 0;

  virtual WinError OpenProcessToken(uint32_t access, TokenHandle* token) = 0;
  // The token's group list. `bufferSize` is the byte size the caller offers;
  // a list whose Windows layout needs more gives kErrInsufficientBuffer and
  // the needed size in `needed`.
  virtual WinError GetTokenGroups(TokenHandle token, uint32_t bufferSize,
                                  std::vector<TokenGroup>* groups, uint32_t* needed) = 0;
  virtual WinError CloseToken(TokenHandle token) = 0;
  // The privilege of that name on the local system; kErrNoSuchPrivilege for
  // a name the system does not know.
  virtual WinError LookupPrivilegeValue(const char* name, Luid* luid) = 0;
  // AdjustTokenPrivileges with one privilege and no previous state. Answers
  // what GetLastError says afterwards: 0, or kErrNotAllAssigned when the
  // token lacks the privilege (the call itself then still succeeds), or the
  // error of a call that failed.
  virtual WinError AdjustTokenPrivileges(TokenHandle token, const Luid& luid, uint32_t attributes) = 0;
  // Logs off, shuts down or restarts the machine (`flags` kEwx...).
  virtual WinError ExitWindowsEx(uint32_t flags, uint32_t reason) = 0;
  virtual WinError AllocateAndInitializeSid(const uint8_t authority[6],
                                            const std::vector<uint32_t>& subAuthorities,
                                            Sid* sid) = 0;
  virtual bool EqualSid(const Sid& a, const Sid& b) = 0;

  virtual MemoryStatus GlobalMemoryStatus() = 0;

  // Suspends the calling thread; the simulated machine only advances its clock.
  virtual void Sleep(uint32_t milliseconds) = 0;

  // Milliseconds since the machine started, wrapping after 49.7 days.
  virtual uint32_t GetTickCount() = 0;

  // The NetBIOS name of this machine; kErrBufferOverflow when it does not
  // fit `size` bytes with its NUL.
  virtual WinError GetComputerName(uint32_t size, std::string* name) = 0;

  // A line for a debugger attached to the program; nothing else sees it.
  virtual void OutputDebugString(const char* text) = 0;
};

}  // namespace prunex::platform
