// The process and what comes with it (resources, the ANSI code page, the
// colour library), instrumented.
#pragma once

#include <map>

#include "platform/ansi_text.h"
#include "platform/instrumented/forwarding.h"
#include "platform/libraries.h"
#include "platform/process.h"
#include "platform/resources.h"

namespace prunex::platform::instrumented {

class InstrumentedProcess : public IProcess, Forwarding {
 public:
  InstrumentedProcess(IProcess& inner, Instruments& instruments) : Forwarding(instruments), inner_(inner) {}

  ModuleHandle GetModuleHandle() override {
    return Plain(Operation::kGetModuleHandle, "", [&] { return inner_.GetModuleHandle(); });
  }
  WinError GetModuleFileName(ModuleHandle module, uint32_t size, std::string* path) override {
    return Coded(Operation::kGetModuleFileName, Hex(module.value),
                 [&] { return inner_.GetModuleFileName(module, size, path); });
  }
  const char* GetCommandLine() override {
    return Valued<const char*>(Operation::kGetCommandLine, "", nullptr, [&] { return inner_.GetCommandLine(); });
  }
  // A started process's handle counts as held until the program closes it.
  WinError CreateProcess(const std::string& applicationName, const std::string& commandLine,
                         ProcessHandle* process) override {
    const WinError e = Coded(Operation::kCreateProcess, Cat(applicationName, " \"", commandLine, "\""),
                             [&] { return inner_.CreateProcess(applicationName, commandLine, process); });
    if (e == kErrSuccess) in_.Opened(HandleKind::kProcess, process->value, applicationName);
    return e;
  }
  WinError GetExitCodeProcess(ProcessHandle process, uint32_t* exitCode) override {
    return Coded(Operation::kGetExitCodeProcess, Name(process),
                 [&] { return inner_.GetExitCodeProcess(process, exitCode); });
  }
  WinError CloseHandle(ProcessHandle process) override {
    const std::string name = Name(process);
    in_.Closed(HandleKind::kProcess, process.value);
    return Coded(Operation::kCloseHandle, name, [&] { return inner_.CloseHandle(process); });
  }
  WinError ClaimInstanceName(const std::string& name) override {
    return Coded(Operation::kClaimInstanceName, name, [&] { return inner_.ClaimInstanceName(name); });
  }
  WinError WriteErrorStream(const std::string& text) override {
    return Coded(Operation::kWriteErrorStream, text, [&] { return inner_.WriteErrorStream(text); });
  }

 private:
  std::string Name(ProcessHandle process) const {
    std::string name = in_.SubjectOf(HandleKind::kProcess, process.value);
    return name.empty() ? Hex(process.value) : name;
  }

  IProcess& inner_;
};

class InstrumentedResources : public IResources, Forwarding {
 public:
  InstrumentedResources(IResources& inner, Instruments& instruments) : Forwarding(instruments), inner_(inner) {}

  int LoadString(ModuleHandle module, uint32_t id, char* buffer, int size) override {
    return Valued(Operation::kLoadString, Cat("#", id), 0,
                  [&] { return inner_.LoadString(module, id, buffer, size); });
  }
  WinError GetFileVersion(const std::string& path, uint16_t parts[4]) override {
    return Coded(Operation::kGetFileVersion, path, [&] { return inner_.GetFileVersion(path, parts); });
  }

 private:
  IResources& inner_;
};

class InstrumentedAnsiText : public IAnsiText, Forwarding {
 public:
  InstrumentedAnsiText(IAnsiText& inner, Instruments& instruments) : Forwarding(instruments), inner_(inner) {}

  const char* CharNext(const char* text) override {
    return Plain(Operation::kCharNext, "", [&] { return inner_.CharNext(text); });
  }

 private:
  IAnsiText& inner_;
};

class InstrumentedLibraries : public ILibraries, Forwarding {
 public:
  InstrumentedLibraries(ILibraries& inner, Instruments& instruments) : Forwarding(instruments), inner_(inner) {}

  WinError CallGetColorDirectory(uint32_t size, std::string* folder) override {
    return Coded(Operation::kCallGetColorDirectory, "mscms.dll",
                 [&] { return inner_.CallGetColorDirectory(size, folder); });
  }
  // A loaded library counts as a handle the program holds until it frees
  // it; an export is named by its library and its own name.
  WinError LoadLibrary(const std::string& path, LibraryHandle* library) override {
    const WinError e = Coded(Operation::kLoadLibrary, path, [&] { return inner_.LoadLibrary(path, library); });
    if (e == kErrSuccess) in_.Opened(HandleKind::kLibrary, library->value, path);
    return e;
  }
  WinError GetProcAddress(LibraryHandle library, const std::string& name, ProcAddress* proc) override {
    const std::string subject = Cat(Name(library), " ", name);
    const WinError e = Coded(Operation::kGetProcAddress, subject, [&] { return inner_.GetProcAddress(library, name, proc); });
    if (e == kErrSuccess) procs_[proc->value] = subject;
    return e;
  }
  void CallCommandExport(ProcAddress proc, WindowHandle window, ModuleHandle instance, const std::string& commandLine,
                         int show) override {
    auto it = procs_.find(proc.value);
    Plain(Operation::kCallCommandExport, Cat(it == procs_.end() ? Hex(proc.value) : it->second, " \"", commandLine, "\""),
          [&] { inner_.CallCommandExport(proc, window, instance, commandLine, show); });
  }
  WinError FreeLibrary(LibraryHandle library) override {
    const std::string name = Name(library);
    in_.Closed(HandleKind::kLibrary, library.value);
    return Coded(Operation::kFreeLibrary, name, [&] { return inner_.FreeLibrary(library); });
  }

 private:
  std::string Name(LibraryHandle library) const {
    std::string name = in_.SubjectOf(HandleKind::kLibrary, library.value);
    return name.empty() ? Hex(library.value) : name;
  }

  ILibraries& inner_;
  std::map<uintptr_t, std::string> procs_;
};

}  // namespace prunex::platform::instrumented
