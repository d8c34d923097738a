// The running process: its module, command line, string table, version
// resources and the colour library looked up at run time.
#pragma once

#include <vector>

#include "platform/ansi_text.h"
#include "platform/libraries.h"
#include "platform/process.h"
#include "platform/resources.h"

namespace prunex::platform::win32 {

class Win32Process : public IProcess, public IResources, public IAnsiText, public ILibraries {
 public:
  // `instance` is the module handle WinMain received; null means the
  // executable's own module.
  explicit Win32Process(void* instance);

  ModuleHandle GetModuleHandle() override { return instance_; }
  WinError GetModuleFileName(ModuleHandle module, uint32_t size, std::string* path) override;
  const char* GetCommandLine() override;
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
  ModuleHandle instance_;
  std::vector<void*> claimed_;  // mutex handles held for the life of the process
};

}  // namespace prunex::platform::win32
