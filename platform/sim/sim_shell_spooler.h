// Simulated shell folders and the spooler's folders.
#pragma once

#include <map>

#include "platform/shell.h"
#include "platform/sim/fault_injector.h"
#include "platform/spooler.h"

namespace prunex::platform::sim {

class SimShell : public IShell {
 public:
  explicit SimShell(FaultInjector& faults);
  // An empty path removes the folder: its lookup then fails.
  void SetFolder(int csidl, const std::string& path);
  WinError GetSpecialFolderPath(int csidl, std::string* path) override;

 private:
  FaultInjector& faults_;
  std::map<int, std::string> folders_;
};

class SimSpooler : public ISpooler {
 public:
  explicit SimSpooler(FaultInjector& faults);
  // The environment the machine runs ("Windows x64" by default).
  void SetRunningEnvironment(const std::string& env) { running_ = env; }
  WinError GetPrinterDriverDirectory(const std::string* environment, std::string* path) override;
  WinError GetPrintProcessorDirectory(const std::string* environment, std::string* path) override;

 private:
  WinError Folder(const std::string* environment, const char* base, std::string* path);
  FaultInjector& faults_;
  std::string running_ = "Windows x64";
};

}  // namespace prunex::platform::sim
