// The program's own numbering of the folders it works with. The numbers do
// not follow the shell's CSIDL order.
#pragma once

namespace prunex {

enum FolderCode : int {
  FC_NONE = 0,
  FC_PROGRAM_FILE = 1,
  FC_PROGRAM_DIR = 2,
  FC_WINDOWS = 3,
  FC_SYSTEM = 4,
  FC_TEMP = 5,
  FC_DESKTOP = 6,
  FC_FAVORITES = 7,
  FC_TEMP_FILE = 8,
  FC_APPDATA = 9,
  FC_INTERNET_CACHE = 10,
  FC_COOKIES = 11,
  FC_FONTS = 12,
  FC_HISTORY = 13,
  FC_NETHOOD = 14,
  FC_PERSONAL = 15,
  FC_PRINTHOOD = 16,
  FC_PROGRAMS = 17,
  FC_RECENT = 18,
  FC_SENDTO = 19,
  FC_STARTMENU = 20,
  FC_STARTUP = 21,
  FC_ALTSTARTUP = 22,
  FC_COMMON_STARTUP = 23,
  FC_COMMON_ALTSTARTUP = 24,
  FC_TEMPLATES = 25,
  FC_PRINTER_DRIVERS = 26,
  FC_PRINTER_DRIVERS_W40 = 27,
  FC_PRINT_PROCESSORS = 28,
  FC_PRINT_PROCESSORS_W40 = 29,
  FC_PROGRAM_FILES = 30,
  FC_PRINTERS = 31,
  FC_COMMON_PROGRAMS = 32,
  FC_COLOR = 33,
  FC_CURRENT = 34,
  FC_INF = 35,
};

// The names under which the preview shows the folders that matter to
// printer software, in the order it lists them.
struct DirectoryVariable {
  const char* name;
  FolderCode code;
};

inline constexpr DirectoryVariable kDirectoryVariables[] = {
    {"WINDIR", FC_WINDOWS},
    {"SYSDIR", FC_SYSTEM},
    {"COLORDIR", FC_COLOR},
    {"PRINTPROCDIR", FC_PRINT_PROCESSORS},
    {"PRINTPROCDIR_W40", FC_PRINT_PROCESSORS_W40},
    {"PRINTDRIVERDIR", FC_PRINTER_DRIVERS},
    {"PRINTDRIVERDIR_W40", FC_PRINTER_DRIVERS_W40},
};

}  // namespace prunex
