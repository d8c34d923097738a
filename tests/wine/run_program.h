// Starting the real prunex.exe from a test under Wine (or Windows) and
// watching it: exit code, and the windows it owns while it runs.
#pragma once

#include <windows.h>

#include <functional>
#include <set>
#include <string>

namespace prunex::wine_tests {

// A path the build gives as a Unix path, as Wine shows it: the Unix root is
// drive Z:. Windows paths pass unchanged.
inline std::string WinePath(const std::string& buildPath) {
  if (buildPath.empty() || buildPath[0] != '/') return buildPath;
  std::string path = "Z:";
  for (char c : buildPath) path += c == '/' ? '\\' : c;
  return path;
}

#ifdef PRUNEX_EXE
// The program as a Windows path.
inline std::string ProgramPath() { return WinePath(PRUNEX_EXE); }
#endif

struct ProgramRun {
  DWORD exitCode = STILL_ACTIVE;
  bool timedOut = false;
  std::set<std::string> windowClasses;  // classes of the top-level windows seen
};

// The command line that starts `program` (its path quoted) with `arguments`.
inline std::string CommandLineOf(const std::string& program, const std::string& arguments) {
  // Appended piece by piece: GCC 12 warns falsely on "\"" + string at -O2.
  std::string commandLine(1, '"');
  commandLine += program;
  commandLine += '"';
  if (!arguments.empty()) {
    commandLine += ' ';
    commandLine += arguments;
  }
  return commandLine;
}

#ifdef PRUNEX_EXE
// Runs the program with `arguments`, keeping this thread's windows answering
// (the program may show or activate them) and noting the program's own
// top-level windows. `whileRunning` is called every few milliseconds with the
// process id; it may act on the program's windows. A run that outlasts
// `timeoutMs` is ended with exit code 259 and marked.
inline ProgramRun RunProgram(const std::string& arguments, DWORD timeoutMs,
                             const std::function<void(DWORD pid)>& whileRunning = {}) {
  ProgramRun result;
  std::string commandLine = CommandLineOf(ProgramPath(), arguments);
  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (!::CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
    result.exitCode = 0xFFFFFFFFu;
    return result;
  }
  const DWORD start = ::GetTickCount();
  for (;;) {
    const DWORD wait = ::MsgWaitForMultipleObjects(1, &process.hProcess, FALSE, 10, QS_ALLINPUT);
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageA(&msg);
    }
    if (wait == WAIT_OBJECT_0) break;
    struct Seen {
      DWORD pid;
      std::set<std::string>* classes;
    } seen{process.dwProcessId, &result.windowClasses};
    ::EnumWindows(
        [](HWND w, LPARAM p) -> BOOL {
          auto* s = reinterpret_cast<Seen*>(p);
          DWORD owner = 0;
          ::GetWindowThreadProcessId(w, &owner);
          if (owner == s->pid) {
            char name[256] = {};
            ::GetClassNameA(w, name, sizeof(name));
            s->classes->insert(name);
          }
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&seen));
    if (whileRunning) whileRunning(process.dwProcessId);
    if (::GetTickCount() - start > timeoutMs) {
      result.timedOut = true;
      ::TerminateProcess(process.hProcess, STILL_ACTIVE);
      ::WaitForSingleObject(process.hProcess, 5000);
      break;
    }
  }
  ::GetExitCodeProcess(process.hProcess, &result.exitCode);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return result;
}

#endif

// The program started and left running while a test plays it step by step;
// ended (exit code 259) if it is still running when the test lets go.
class RunningProgram {
 public:
  RunningProgram(const std::string& program, const std::string& arguments) {
    std::string commandLine = CommandLineOf(program, arguments);
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    if (!::CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &process_)) {
      process_ = {};
    }
  }
  ~RunningProgram() {
    if (!process_.hProcess) return;
    if (::WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
      ::TerminateProcess(process_.hProcess, STILL_ACTIVE);
      ::WaitForSingleObject(process_.hProcess, 5000);
    }
    ::CloseHandle(process_.hThread);
    ::CloseHandle(process_.hProcess);
  }
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  bool started() const { return process_.hProcess != nullptr; }
  DWORD pid() const { return process_.dwProcessId; }
  bool Running() const { return started() && ::WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT; }

  // Waits for the end, keeping this thread's windows answering; the exit
  // code, or 259 when the program outlasted `timeoutMs`.
  DWORD WaitForExit(DWORD timeoutMs) {
    if (!started()) return 0xFFFFFFFFu;
    const DWORD start = ::GetTickCount();
    for (;;) {
      const DWORD wait = ::MsgWaitForMultipleObjects(1, &process_.hProcess, FALSE, 20, QS_ALLINPUT);
      MSG msg;
      while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
      }
      if (wait == WAIT_OBJECT_0) break;
      if (::GetTickCount() - start > timeoutMs) return STILL_ACTIVE;
    }
    DWORD code = STILL_ACTIVE;
    ::GetExitCodeProcess(process_.hProcess, &code);
    return code;
  }

 private:
  PROCESS_INFORMATION process_{};
};

// Wine gives every thread that touches the window system a hidden input
// method window; those are not the program's own.
inline std::set<std::string> OwnWindowClasses(const ProgramRun& run) {
  std::set<std::string> own;
  for (const std::string& c : run.windowClasses) {
    if (c != "IME" && c != "MSCTFIME UI") own.insert(c);
  }
  return own;
}

}  // namespace prunex::wine_tests
