// The simulated process: module path and command line, and the services
// that come with a process on Windows: its resources, the ANSI code page and
// the libraries it loads (the colour library).
#pragma once

#include <array>
#include <map>

#include "platform/ansi_text.h"
#include "platform/libraries.h"
#include "platform/process.h"
#include "platform/resources.h"
#include "platform/sim/sim_files.h"

namespace prunex::platform::sim {

class SimProcess : public IProcess, public IResources, public IAnsiText, public ILibraries {
 public:
  explicit SimProcess(SimFiles& files);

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
  // This domain's state, one line each, in a stable order (sim_dump.cpp).
  std::string Dump() const;

  ModuleHandle GetModuleHandle() override { return ModuleHandle{0x400000}; }
  WinError GetModuleFileName(ModuleHandle module, uint32_t size, std::string* path) override;
  const char* GetCommandLine() override { return commandLine_.c_str(); }
  WinError CallGetColorDirectory(uint32_t size, std::string* folder) override;
  int LoadString(ModuleHandle module, uint32_t id, char* buffer, int size) override;
  const char* CharNext(const char* text) override;
  WinError GetFileVersion(const std::string& path, uint16_t parts[4]) override;

 private:
  SimFiles& files_;
  std::string modulePath_ = "C:\\Program Files\\Prunex\\prunex.exe";
  std::string commandLine_ = "\"C:\\Program Files\\Prunex\\prunex.exe\"";
  std::map<uint32_t, std::string> strings_;
  std::map<std::string, std::array<uint16_t, 4>> versions_;  // by lower-case path
  bool doubleByte_ = true;
  std::string colorDir_ = "C:\\windows\\system32\\spool\\drivers\\color";
};

}  // namespace prunex::platform::sim
