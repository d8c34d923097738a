// What every part of the stager shares: the report, the profile mapping,
// starting detached copies of itself, holding files and running as a
// service.
#include "tools/stager/stager.h"

#include <shlobj.h>

#include <cstdio>

namespace prunex::stager {

void Report::Staged(const std::string& what) { std::printf("staged: %s\n", what.c_str()); }

void Report::NotHere(const std::string& what, const std::string& why) {
  std::printf("not on this machine: %s (%s)\n", what.c_str(), why.c_str());
}

// Only this method raises failures_, so failed() turns true after the first failure, while Staged
// and NotHere print without counting.
void Report::Failed(const std::string& what, const std::string& why) {
  ++failures_;
  std::printf("failed: %s (%s)\n", what.c_str(), why.c_str());
}

namespace {

// The profile folder as descriptions write it; ToMachinePath and ToDescriptionPath swap this
// prefix with MachineProfile() and leave every other path unchanged.
constexpr char kDescriptionProfile[] = "C:\\users\\admin";

std::string MachineProfile() {
  // Worked out once, on the first call: the shell's profile folder, else USERPROFILE when it fits,
  // else the description's own profile, which turns both path mappings into the identity.
  static const std::string profile = [] {
    char path[MAX_PATH] = {};
    if (SUCCEEDED(::SHGetFolderPathA(nullptr, CSIDL_PROFILE, nullptr, 0, path)) && path[0]) return std::string(path);
    const DWORD n = ::GetEnvironmentVariableA("USERPROFILE", path, MAX_PATH);
    // GetEnvironmentVariableA returns the needed size when the buffer is too small, so n >=
    // MAX_PATH means the value did not fit.
    return n > 0 && n < MAX_PATH ? std::string(path) : std::string(kDescriptionProfile);
  }();
  return profile;
}

// `path` is `prefix` or lies below it (any case); the rest after it.
bool Below(const std::string& path, const std::string& prefix, std::string* rest) {
  if (path.size() < prefix.size() || !SameName(path.substr(0, prefix.size()), prefix)) return false;
  if (path.size() > prefix.size() && path[prefix.size()] != '\\') return false;
  *rest = path.substr(prefix.size());
  return true;
}

}  // namespace

std::string ToMachinePath(const std::string& descriptionPath) {
  std::string rest;
  return Below(descriptionPath, kDescriptionProfile, &rest) ? MachineProfile() + rest : descriptionPath;
}

std::string ToDescriptionPath(const std::string& machinePath) {
  std::string rest;
  // Because the match ignores case, the result always carries kDescriptionProfile's spelling for
  // the prefix part.
  return Below(machinePath, MachineProfile(), &rest) ? kDescriptionProfile + rest : machinePath;
}

std::string Quoted(const std::string& text) { return std::string("\"") + text + "\""; }

std::string ErrorText(DWORD error) {
  char text[512] = {};
  // FormatMessageA returns the characters written, or 0 on failure, which leaves s empty and the
  // message just "error N".
  const DWORD n = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                                   sizeof text, nullptr);
  std::string message = std::string("error ") + std::to_string(error);
  std::string s(text, n);
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' || s.back() == '.')) s.pop_back();
  if (!s.empty()) message += std::string(": ") + s;
  return message;
}

bool SameName(const std::string& a, const std::string& b) { return machine::SameNameAscii(a, b); }

// Round-trips text-typed bytes through the ANSI code page; other types and empty values never
// count as a loss.
std::string AnsiLoss(uint32_t type, const std::string& bytes) {
  if (type != REG_SZ && type != REG_EXPAND_SZ && type != REG_MULTI_SZ) return {};
  if (bytes.empty()) return {};
  const int n = static_cast<int>(bytes.size());
  std::wstring wide(bytes.size(), L'\0');
  // MB_ERR_INVALID_CHARS makes w zero on a byte sequence the code page cannot decode, which is
  // reported as a loss. Each byte yields at most one wide character, so n wide slots suffice.
  const int w = ::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(), n, wide.data(), n);
  std::string back(bytes.size() * 2 + 8, '\0');
  const int b = w > 0 ? ::WideCharToMultiByte(CP_ACP, 0, wide.data(), w, back.data(), static_cast<int>(back.size()),
                                              nullptr, nullptr)
                      : 0;
  // A successful conversion still counts as a loss when the bytes that come back differ from the
  // input.
  if (w > 0 && back.substr(0, static_cast<size_t>(b)) == bytes) return {};
  return "its bytes are not text in this machine's ANSI code page " + std::to_string(::GetACP());
}

std::string SelfPath() {
  char path[MAX_PATH] = {};
  const DWORD n = ::GetModuleFileNameA(nullptr, path, MAX_PATH);
  // A return of MAX_PATH means the path was truncated, so it gives "" rather than a cut path.
  return std::string(path, n < MAX_PATH ? n : 0);
}

std::string QuoteArgument(const std::string& text) {
  // No argument of ours ends in a backslash before the closing quote but a
  // folder path might: double it so the quote stays a quote.
  std::string quoted = std::string("\"") + text;
  if (!text.empty() && text.back() == '\\') quoted += '\\';
  return quoted + "\"";
}

bool StartDetached(const std::string& arguments) {
  std::string line = QuoteArgument(SelfPath()) + " " + arguments;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // CreateProcessA may modify the command line, hence the writable line.data(). Both handles are
  // closed at once, so the child is never waited on.
  if (!::CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP,
                        nullptr, nullptr, &startup, &process)) {
    return false;
  }
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return true;
}

std::string HeldEventName(const std::string& path) {
  uint64_t hash = 1469598103934665603ull;
  for (char c : machine::FoldAscii(path)) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  char name[64];
  std::snprintf(name, sizeof name, "Local\\prunex_stage_held_%016llx", static_cast<unsigned long long>(hash));
  return name;
}

std::string ShareWords(uint32_t share) {
  std::string words;
  // The bit order matches the FILE_SHARE_READ, WRITE and DELETE masks; for example 5 gives
  // "read+delete" and 0 gives "none".
  const char* names[] = {"read", "write", "delete"};
  for (int i = 0; i < 3; ++i) {
    if (!(share & (1u << i))) continue;
    if (!words.empty()) words += '+';
    words += names[i];
  }
  return words.empty() ? "none" : words;
}

int HoldFile(const std::string& path, const std::string& mode) {
  DWORD share = 0;
  for (const char* word : {"read", "write", "delete"}) {
    // Matches by substring, so "read+write" grants read and write sharing, and "none" grants no
    // sharing at all.
    if (mode.find(word) != std::string::npos) {
      share |= std::string(word) == "read" ? FILE_SHARE_READ : std::string(word) == "write" ? FILE_SHARE_WRITE
                                                                                            : FILE_SHARE_DELETE;
    }
  }
  // FILE_FLAG_BACKUP_SEMANTICS lets a folder be held as well as a file.
  HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                              nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  // The event is created only after the open succeeds, so once it is set the file is really held.
  // The handle then stays open while the thread sleeps forever.
  HANDLE ready = ::CreateEventA(nullptr, TRUE, FALSE, HeldEventName(path).c_str());
  if (ready) ::SetEvent(ready);
  ::Sleep(INFINITE);
  return 0;
}

namespace {

// A staged service: reports the state it was started for and stops when
// asked (a service left "stop pending" ignores the request).
SERVICE_STATUS_HANDLE g_statusHandle = nullptr;
// Shared by ServiceMain and ServiceControl; the handler's edits change what later SetServiceStatus
// calls report.
SERVICE_STATUS g_status{};
HANDLE g_stopped = nullptr;

DWORD WINAPI ServiceControl(DWORD control, DWORD, void*, void*) {
  // Only the "running" state sets SERVICE_ACCEPT_STOP, so a service left start pending or stop
  // pending answers a stop request with ERROR_CALL_NOT_IMPLEMENTED.
  if (control == SERVICE_CONTROL_STOP && (g_status.dwControlsAccepted & SERVICE_ACCEPT_STOP)) {
    g_status.dwCurrentState = SERVICE_STOPPED;
    g_status.dwControlsAccepted = 0;
    ::SetServiceStatus(g_statusHandle, &g_status);
    ::SetEvent(g_stopped);
    return NO_ERROR;
  }
  if (control == SERVICE_CONTROL_INTERROGATE) return NO_ERROR;
  return ERROR_CALL_NOT_IMPLEMENTED;
}

void WINAPI ServiceMain(DWORD argc, char** argv) {
  // The name comes first; the state the stager asks for is the last
  // argument that names one (the service manager may repeat the name).
  const std::string name = argc > 0 ? argv[0] : "";
  std::string state = "running";
  // For example, argv {"svc", "svc", "stop pending"} gives state "stop pending"; an argument
  // naming no state is skipped.
  for (DWORD i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "start pending" || arg == "stop pending" || arg == "running") state = arg;
  }
  g_statusHandle = ::RegisterServiceCtrlHandlerExA(name.c_str(), ServiceControl, nullptr);
  // Without a status handle nothing can be reported, so the service returns before waiting.
  if (!g_statusHandle) return;
  g_status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  if (state == "start pending") {
    g_status.dwCurrentState = SERVICE_START_PENDING;
    g_status.dwWaitHint = 0xFFFFFFFF;
  } else if (state == "stop pending") {
    // Running first, then stopping without end: a service that reports a
    // stop while it starts counts as stopped.
    g_status.dwCurrentState = SERVICE_RUNNING;
    ::SetServiceStatus(g_statusHandle, &g_status);
    ::Sleep(200);
    g_status.dwCurrentState = SERVICE_STOP_PENDING;
    // The checkpoint is never advanced, so the service stays stop pending.
    g_status.dwCheckPoint = 1;
    g_status.dwWaitHint = 0xFFFFFFFF;
  } else {
    g_status.dwCurrentState = SERVICE_RUNNING;
    g_status.dwControlsAccepted = SERVICE_ACCEPT_STOP;
  }
  ::SetServiceStatus(g_statusHandle, &g_status);
  ::WaitForSingleObject(g_stopped, INFINITE);
}

}  // namespace

int RunAsService(const std::string& name) {
  // A manual-reset event, created before the dispatcher starts so that ServiceMain's wait and the
  // handler's SetEvent find it.
  g_stopped = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::string own = name;
  // The table needs a writable name, hence the local copy. StartServiceCtrlDispatcherA blocks
  // until the service stops and fails when the process was not started by the service manager,
  // giving exit code 1.
  SERVICE_TABLE_ENTRYA table[] = {{own.data(), ServiceMain}, {nullptr, nullptr}};
  return ::StartServiceCtrlDispatcherA(table) ? 0 : 1;
}

}  // namespace prunex::stager
