// The process and what comes with it (resources, the ANSI code page, the
// colour library), instrumented.
#pragma once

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

 private:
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

 private:
  ILibraries& inner_;
};

}  // namespace prunex::platform::instrumented
