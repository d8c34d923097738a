// Simulated shell folders and the spooler's folders.
#pragma once

#include <map>
#include <string>

#include "platform/shell.h"
#include "platform/spooler.h"

namespace prunex::platform::sim {

class SimShell : public IShell {
 public:
  SimShell();
  // An empty path removes the folder: its lookup then fails.
  void SetFolder(int csidl, const std::string& path);
  const std::map<int, std::string>& Folders() const { return folders_; }
  // This domain's state, one line each, in a stable order (sim_dump.cpp).
  std::string Dump() const;
  WinError GetSpecialFolderPath(int csidl, std::string* path) override;

 private:
  std::map<int, std::string> folders_;
};

class SimSpooler : public ISpooler {
 public:
  // The environment the machine runs ("Windows x64" by default).
  void SetRunningEnvironment(const std::string& env) { running_ = env; }
  const std::string& RunningEnvironment() const { return running_; }
  // This domain's state, one line each, in a stable order (sim_dump.cpp).
  std::string Dump() const;
  WinError GetPrinterDriverDirectory(const std::string* environment, std::string* path) override;
  WinError GetPrintProcessorDirectory(const std::string* environment, std::string* path) override;

 private:
  WinError Folder(const std::string* environment, const char* base, std::string* path);
  std::string running_ = "Windows x64";
};

}  // namespace prunex::platform::sim
