// The simulated process: module path and command line, the programs it
// starts (a test declares them with how long they run), and the services
// that come with a process on Windows: its resources, the ANSI code page and
// the libraries it loads (the colour library, and libraries a test declares
// with their exports; every call of an export is recorded in the dump).
#pragma once

#include <array>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "platform/ansi_text.h"
#include "platform/libraries.h"
#include "platform/process.h"
#include "platform/resources.h"
#include "platform/sim/sim_clock.h"
#include "platform/sim/sim_files.h"

namespace prunex::platform::sim {

// How a started copy of a declared program behaves. It runs while any of
// the three holds: fewer than `activeQueries` exit-code queries have been
// answered, less than `runsForMs` of simulated time has passed since its
// start, or `runsUntilEnded` is set and the test has not ended it.
struct SimProgram {
  uint32_t exitCode = 0;
  int activeQueries = 0;
  uint64_t runsForMs = 0;
  bool runsUntilEnded = false;
  // Called as it starts: what the program does on the machine (opens its
  // window, writes a file ...).
  std::function<void()> onStart;
};

class SimProcess : public IProcess, public IResources, public IAnsiText, public ILibraries {
 public:
  SimProcess(SimFiles& files, SimClock& clock);

  void SetModulePath(const std::string& path) { modulePath_ = path; }
  const std::string& ModulePath() const { return modulePath_; }
  void SetCommandLine(const std::string& line) { commandLine_ = line; }
  void SetString(uint32_t id, const std::string& text) { strings_[id] = text; }
  void ClearStrings() { strings_.clear(); }
  void SetFileVersion(const std::string& path, uint16_t a, uint16_t b, uint16_t c, uint16_t d);
  // What "GetColorDirectoryA" of "mscms.dll" answers; an empty folder means
  // the library is missing.
  void SetColorDirectory(const std::string& folder) { colorDir_ = folder; }
  // The ANSI code page: double-byte (936, the default) or single-byte.
  void SetDoubleByteCodePage(bool doubleByte) { doubleByte_ = doubleByte; }
  // A library file with the functions it exports; the file is created when
  // missing. A file that is not declared loads as no library would.
  void DeclareLibrary(const std::string& path, const std::vector<std::string>& exports);
  // What an export does when called, beyond being recorded.
  void SetExportAction(const std::string& path, const std::string& exportName, std::function<void()> action);
  // A program file that can be started (created when missing); a file that
  // is not declared starts as no program would (kErrBadExeFormat).
  void DeclareProgram(const std::string& path, SimProgram program);
  // Ends every running copy of the program with that exit code.
  void EndProgram(const std::string& path, uint32_t exitCode);
  // Copies of the program started so far, and how many of them run now.
  int StartCount(const std::string& path) const;
  int RunningCount(const std::string& path) const;
  // Another process (another session's run, say) holds the instance name,
  // as a named mutex it created; ClaimInstanceName then finds it taken.
  void HoldInstanceNameElsewhere(const std::string& name) { instanceNames_[name] = false; }
  // The holder of `name` ended (this process or another): the name is free.
  void ReleaseInstanceName(const std::string& name) { instanceNames_.erase(name); }
  // Whether this process holds `name`.
  bool HoldsInstanceName(const std::string& name) const {
    auto it = instanceNames_.find(name);
    return it != instanceNames_.end() && it->second;
  }
  // Everything written to the standard error stream so far.
  const std::string& ErrorStream() const { return errorStream_; }
  // The process has no standard error stream (a GUI program started from
  // the shell): writes to it fail with kErrInvalidHandle.
  void CloseErrorStream() { errorStreamOpen_ = false; }
  // Process handles handed out and not closed.
  int OpenProcessHandleCount() const;
  // Loads not yet freed, over every library.
  int LoadedLibraryCount() const;
  // This domain's state, one line each, in a stable order (sim_dump.cpp).
  std::string Dump() const;

  ModuleHandle GetModuleHandle() override { return ModuleHandle{0x400000}; }
  WinError GetModuleFileName(ModuleHandle module, uint32_t size, std::string* path) override;
  const char* GetCommandLine() override { return commandLine_.c_str(); }
  WinError CreateProcess(const std::string& applicationName, const std::string& commandLine,
                         ProcessHandle* process) override;
  WinError GetExitCodeProcess(ProcessHandle process, uint32_t* exitCode) override;
  WinError CloseHandle(ProcessHandle process) override;
  WinError ClaimInstanceName(const std::string& name) override;
  WinError WriteErrorStream(const std::string& text) override;
  WinError CallGetColorDirectory(uint32_t size, std::string* folder) override;
  WinError LoadLibrary(const std::string& path, LibraryHandle* library) override;
  WinError GetProcAddress(LibraryHandle library, const std::string& name, ProcAddress* proc) override;
  void CallCommandExport(ProcAddress proc, WindowHandle window, ModuleHandle instance, const std::string& commandLine,
                         int show) override;
  WinError FreeLibrary(LibraryHandle library) override;
  int LoadString(ModuleHandle module, uint32_t id, char* buffer, int size) override;
  const char* CharNext(const char* text) override;
  WinError GetFileVersion(const std::string& path, uint16_t parts[4]) override;

 private:
  struct Started {
    std::string program;  // key of programs_
    uint64_t startedAt = 0;
    int queries = 0;
    bool ended = false;
    uint32_t exitCode = 0;
    bool handleOpen = true;
  };
  bool Running(const Started& started) const;
  std::string ProgramOfCommandLine(const std::string& commandLine) const;
  static constexpr const char* kSystemFolder = "C:\\windows\\system32";

  SimFiles& files_;
  SimClock& clock_;
  std::map<std::string, std::pair<std::string, SimProgram>> programs_;  // by name key: path as declared, behaviour
  std::map<uintptr_t, Started> started_;                               // by process handle
  // Claimed names, compared as the object manager compares them; true for
  // the ones this process holds.
  std::map<std::string, bool> instanceNames_;
  std::string errorStream_;
  bool errorStreamOpen_ = true;
  uintptr_t nextProcess_ = 0x6000;
  std::string modulePath_ = "C:\\Program Files\\Prunex\\prunex.exe";
  std::string commandLine_ = "\"C:\\Program Files\\Prunex\\prunex.exe\"";
  std::map<uint32_t, std::string> strings_;
  std::map<std::string, std::array<uint16_t, 4>> versions_;  // by lower-case path
  bool doubleByte_ = true;
  std::string colorDir_ = "C:\\windows\\system32\\spool\\drivers\\color";

  struct Library {
    std::string path;                  // as declared
    std::vector<std::string> exports;  // looked up with their letter case
    std::map<std::string, std::function<void()>> actions;
    uintptr_t handle = 0;
    int loads = 0;
  };
  struct Proc {
    std::string library;  // key of libraries_
    std::string name;
  };
  std::map<std::string, Library> libraries_;  // by name key of the full path
  std::map<uintptr_t, std::string> handles_;  // module handle -> key of libraries_
  std::map<uintptr_t, Proc> procs_;
  std::vector<std::string> calls_;            // dump lines, in call order
  uintptr_t nextLibrary_ = 0x7A000000;
};

}  // namespace prunex::platform::sim
