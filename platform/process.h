// The running process: its own module and its command line, and the
// programs it starts.
#pragma once

#include "platform/types.h"

namespace prunex::platform {

// What GetExitCodeProcess answers for a process that has not ended.
inline constexpr uint32_t kStillActive = 259;

class IProcess {
 public:
  virtual ~IProcess() = default;

  // The instance handle of the program's own module.
  virtual ModuleHandle GetModuleHandle() = 0;
  // Full path of the module; kErrInsufficientBuffer when it does not fit
  // into `size` bytes with its NUL.
  virtual WinError GetModuleFileName(ModuleHandle module, uint32_t size, std::string* path) = 0;
  // The command line as GetCommandLineA gives it; null when it cannot be had.
  virtual const char* GetCommandLine() = 0;

  // Starts `applicationName` with `commandLine` (the text after the program,
  // as CreateProcessA takes it; may be empty). With an empty application name
  // the command line names the program itself, as its first word or quoted
  // path (found as CreateProcessA finds it). Started the plain way: no inherited
  // handles, no creation flags, this process's environment and current
  // folder, a zeroed start-up record. The process handle is the caller's to
  // close; nothing else is kept open.
  virtual WinError CreateProcess(const std::string& applicationName, const std::string& commandLine,
                                 ProcessHandle* process) = 0;
  // kStillActive while the process runs, its exit code afterwards.
  virtual WinError GetExitCodeProcess(ProcessHandle process, uint32_t* exitCode) = 0;
  virtual WinError CloseHandle(ProcessHandle process) = 0;
  // Claims `name` for this process, as a named mutex does: across the
  // session, or across the machine with the "Global\" prefix. kErrSuccess
  // when it was free and is now held until the process ends;
  // kErrAlreadyExists when a process (this one included) holds it; any other
  // code when it could not be had. On Windows the system account and
  // administrators may open a name whoever made it.
  virtual WinError ClaimInstanceName(const std::string& name) = 0;
  // Writes the text as it is to the process's standard error stream (what a
  // deployment tool or a console that started the program reads). A program
  // started without one gets kErrInvalidHandle and nothing is written.
  virtual WinError WriteErrorStream(const std::string& text) = 0;
};

}  // namespace prunex::platform
