// The setup library on the simulated machine: the INF file list read from
// the .inf files in <Windows>\INF, and the uninstall of an OEM INF file.
// The library or its uninstall function can be made to be missing.
#pragma once

#include <map>

#include "platform/setup_files.h"
#include "platform/sim/sim_files.h"

namespace prunex::platform::sim {

class SimSetupFiles : public ISetupFiles {
 public:
  explicit SimSetupFiles(SimFiles& files) : files_(files) {}

  // --- set-up and inspection for tests ---
  // "setupapi.dll" does not load at all.
  void SetLibraryMissing(bool missing) { libraryMissing_ = missing; }
  // The library loads but exports no "SetupUninstallOEMInfA".
  void SetUninstallMissing(bool missing) { uninstallMissing_ = missing; }
  int LoadedCount() const { return static_cast<int>(loaded_.size()); }
  // The library's state, one line each (sim_dump.cpp).
  std::string Dump() const;

  // Whether the file's bytes make an INF of style Windows 4: a [Version]
  // section whose Signature is "$Windows NT$" or "$Chicago$", the dollar
  // signs included, any letter case, quotes optional. Anything else is no
  // INF that the setup API of today accepts.
  static bool IsWin4Inf(const std::string& bytes);

  // --- ISetupFiles ---
  WinError LoadSetupLibrary(LibraryHandle* library) override;
  WinError FreeSetupLibrary(LibraryHandle library) override;
  WinError GetInfFileList(uint32_t styles, uint32_t bufferSize, std::string* list, uint32_t* needed) override;
  WinError CallSetupUninstallOemInf(const std::string& infFileName, uint32_t flags) override;

 private:
  std::string InfFolder();

  SimFiles& files_;
  bool libraryMissing_ = false;
  bool uninstallMissing_ = false;
  std::map<uintptr_t, int> loaded_;
  uintptr_t nextLibrary_ = 0x7FF60000;
};

}  // namespace prunex::platform::sim
