// The folders of a 64-bit Windows installed to C:\windows, as Wine lays them
// out too. The simulated machine starts with this layout, so the folder tests
// on the simulation and those on the real machine check the same answers.
#pragma once

#include <map>
#include <string>

namespace prunex::testing::layout {

inline constexpr const char* kWindows = "C:\\windows\\";
inline constexpr const char* kSystem = "C:\\windows\\system32\\";
inline constexpr const char* kColor = "C:\\windows\\system32\\spool\\drivers\\color\\";
inline constexpr const char* kPrinterDrivers = "C:\\windows\\system32\\spool\\drivers\\x64\\";
inline constexpr const char* kPrinterDriversW40 = "C:\\windows\\system32\\spool\\drivers\\win40\\";
// The program asks for the print processor folder without an environment,
// so both processor variables name the running environment's folder.
inline constexpr const char* kPrintProcessors = "C:\\windows\\system32\\spool\\prtprocs\\x64\\";
inline constexpr const char* kInf = "C:\\windows\\INF\\";
inline constexpr const char* kCommonPrograms = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\";
inline constexpr const char* kCommonStartup =
    "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Startup\\";

// What each directory variable of the scripts stands for.
inline const std::map<std::string, std::string>& DirectoryVariableFolders() {
  static const std::map<std::string, std::string> folders = {
      {"WINDIR", kWindows},
      {"SYSDIR", kSystem},
      {"COLORDIR", kColor},
      {"PRINTPROCDIR", kPrintProcessors},
      {"PRINTPROCDIR_W40", kPrintProcessors},
      {"PRINTDRIVERDIR", kPrinterDrivers},
      {"PRINTDRIVERDIR_W40", kPrinterDriversW40},
  };
  return folders;
}

}  // namespace prunex::testing::layout
