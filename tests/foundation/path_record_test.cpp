/*
 * Checks how CFileSpec resolves folder codes into drive, directory, name and extension on a
 * simulated machine, and the helpers for shell, colour and directory-variable folders. Each test
 * builds a fresh InstrumentedSim or SimMachine. It then changes the machine's folders or makes one
 * platform operation fail, and compares the record or output buffer with the expected text. Tests
 * also cover AppendSubfolder's length limit, FileExists with a file another program holds open,
 * and SearchFile's fallback to the system folder.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/path_record.h"
#include "platform/sim/sim_machine.h"
#include "tests/support/folder_layout.h"
#include "tests/support/instrumented_sim.h"

namespace prunex {
namespace {

using namespace platform;
using platform::sim::SimMachine;
namespace layout = testing::layout;
using platform::instrumented::Operation;
using testing::InstrumentedSim;

// A code together with the expected GetFolderPath result and name and extension. Only the program
// file code has a name and extension.
struct FolderCase {
  int code;
  const char* folder;  // drive and directory composed
  const char* name;
  const char* ext;
};

// Every folder code on the default simulated machine.
const FolderCase kFolders[] = {
    {FC_NONE, "", "", ""},
    {FC_PROGRAM_FILE, "C:\\Program Files\\Prunex\\", "prunex", ".exe"},
    {FC_PROGRAM_DIR, "C:\\Program Files\\Prunex\\", "", ""},
    {FC_WINDOWS, layout::kWindows, "", ""},
    {FC_SYSTEM, layout::kSystem, "", ""},
    {FC_TEMP, "C:\\users\\admin\\Temp\\", "", ""},
    {FC_DESKTOP, "C:\\users\\admin\\Desktop\\", "", ""},
    {FC_FAVORITES, "C:\\users\\admin\\Favorites\\", "", ""},
    {FC_APPDATA, "C:\\users\\admin\\AppData\\Roaming\\", "", ""},
    {FC_INTERNET_CACHE, "C:\\users\\admin\\AppData\\Local\\Microsoft\\Windows\\INetCache\\", "", ""},
    {FC_COOKIES, "C:\\users\\admin\\AppData\\Roaming\\Microsoft\\Windows\\Cookies\\", "", ""},
    {FC_FONTS, "C:\\windows\\Fonts\\", "", ""},
    {FC_HISTORY, "C:\\users\\admin\\AppData\\Local\\Microsoft\\Windows\\History\\", "", ""},
    {FC_NETHOOD, "C:\\users\\admin\\AppData\\Roaming\\Microsoft\\Windows\\Network Shortcuts\\", "", ""},
    {FC_PERSONAL, "C:\\users\\admin\\Documents\\", "", ""},
    {FC_PRINTHOOD, "C:\\users\\admin\\AppData\\Roaming\\Microsoft\\Windows\\Printer Shortcuts\\", "", ""},
    {FC_PROGRAMS, "C:\\users\\admin\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\", "", ""},
    {FC_RECENT, "C:\\users\\admin\\AppData\\Roaming\\Microsoft\\Windows\\Recent\\", "", ""},
    {FC_SENDTO, "C:\\users\\admin\\AppData\\Roaming\\Microsoft\\Windows\\SendTo\\", "", ""},
    {FC_STARTMENU, "C:\\users\\admin\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\", "", ""},
    {FC_STARTUP, "C:\\users\\admin\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Startup\\", "", ""},
    {FC_ALTSTARTUP, "", "", ""},
    {FC_COMMON_STARTUP, layout::kCommonStartup, "", ""},
    {FC_COMMON_ALTSTARTUP, "", "", ""},
    {FC_TEMPLATES, "C:\\users\\admin\\AppData\\Roaming\\Microsoft\\Windows\\Templates\\", "", ""},
    {FC_PRINTER_DRIVERS, layout::kPrinterDrivers, "", ""},
    {FC_PRINTER_DRIVERS_W40, layout::kPrinterDriversW40, "", ""},
    {FC_PRINT_PROCESSORS, layout::kPrintProcessors, "", ""},
    {FC_PRINT_PROCESSORS_W40, layout::kPrintProcessors, "", ""},
    {FC_PROGRAM_FILES, "C:\\Program Files\\", "", ""},
    {FC_PRINTERS, "", "", ""},
    {FC_COMMON_PROGRAMS, layout::kCommonPrograms, "", ""},
    {FC_COLOR, layout::kColor, "", ""},
    {FC_CURRENT, "C:\\", "", ""},
    {FC_INF, layout::kInf, "", ""},
    {36, "", "", ""},
    {-1, "", "", ""},
    {1000, "", "", ""},
};

TEST(SetFolder, EveryCodeOnTheDefaultMachine) {
  for (const FolderCase& c : kFolders) {
    InstrumentedSim sim;
    CFileSpec record;
    // The stale name must be gone afterwards, so SetFolder resets the whole record. That includes
    // codes with no folder, such as FC_ALTSTARTUP and FC_PRINTERS, and the unknown codes 36, -1
    // and 1000. All of these still return true.
    record.name.Assign("stale");
    EXPECT_TRUE(record.SetFolder(sim.machine(), c.code));
    EXPECT_STREQ(record.GetFolderPath(), c.folder) << "code " << c.code;
    EXPECT_EQ(record.name.str(), c.name) << "code " << c.code;
    EXPECT_EQ(record.extension.str(), c.ext) << "code " << c.code;
  }
}

// The same answers the real machine gives (tests/wine).
TEST(DirectoryVariables, NameTheStandardFolders) {
  SimMachine sim;
  // The two tables must have the same size and matching names, so each variable has exactly one
  // expected folder.
  ASSERT_EQ(std::size(kDirectoryVariables), layout::DirectoryVariableFolders().size());
  for (const DirectoryVariable& variable : kDirectoryVariables) {
    ASSERT_TRUE(layout::DirectoryVariableFolders().count(variable.name)) << variable.name;
    EXPECT_EQ(DirectoryVariableFolder(sim.machine(), variable.code).str(),
              layout::DirectoryVariableFolders().at(variable.name))
        << variable.name;
  }
}

TEST(SetFolder, TempFileCreatesAFile) {
  InstrumentedSim sim;
  CFileSpec record;
  // The temp-file code creates a real file in the temp folder and splits its path into a "~~" name
  // and a ".tmp" extension.
  EXPECT_TRUE(record.SetFolder(sim.machine(), FC_TEMP_FILE));
  EXPECT_STREQ(record.GetFolderPath(), "C:\\users\\admin\\Temp\\");
  EXPECT_EQ(record.name.view().substr(0, 2), "~~");
  EXPECT_EQ(record.extension.str(), ".tmp");
  EXPECT_TRUE(sim.files.Exists(record.GetFullPath()));
}

TEST(SetFolder, Win32sHasNoShellFoldersAndASystemColorFolder) {
  InstrumentedSim sim;
  sim.system.SetVersion(kVerPlatformWin32s, 3, 11);
  for (const FolderCase& c : kFolders) {
    // The filter skips codes below FC_DESKTOP, the temp-file code, codes above FC_COMMON_PROGRAMS,
    // and the printer driver and print processor codes. Every remaining code is a shell folder and
    // must come out empty on Win32s.
    if (c.code < FC_DESKTOP || c.code == FC_TEMP_FILE || c.code > FC_COMMON_PROGRAMS) continue;
    if (c.code >= FC_PRINTER_DRIVERS && c.code <= FC_PRINT_PROCESSORS_W40) continue;
    CFileSpec record;
    record.SetFolder(sim.machine(), c.code);
    EXPECT_STREQ(record.GetFolderPath(), "") << "code " << c.code;
  }
  CFileSpec color;
  // On Win32s the colour folder falls back to system32\Color and is created, without a single call
  // to the colour library.
  color.SetFolder(sim.machine(), FC_COLOR);
  EXPECT_STREQ(color.GetFolderPath(), "C:\\windows\\system32\\Color\\");
  EXPECT_TRUE(sim.files.IsFolder("C:\\windows\\system32\\Color"));
  EXPECT_EQ(sim.instruments().CallCount(Operation::kCallGetColorDirectory), 0) << "no colour library on Win32s";
}

TEST(SetFolder, FailedPlatformCallsLeaveTheRecordEmpty) {
  struct Case {
    int code;
    Operation operation;
  } cases[] = {
      {FC_PROGRAM_FILE, Operation::kGetModuleFileName}, {FC_PROGRAM_DIR, Operation::kGetModuleFileName},
      {FC_WINDOWS, Operation::kGetWindowsDirectory},     {FC_INF, Operation::kGetWindowsDirectory},
      {FC_SYSTEM, Operation::kGetSystemDirectory},       {FC_TEMP, Operation::kGetTempPath},
      {FC_TEMP_FILE, Operation::kGetTempFileName},       {FC_PRINTER_DRIVERS, Operation::kGetPrinterDriverDirectory},
      {FC_PRINT_PROCESSORS, Operation::kGetPrintProcessorDirectory}, {FC_CURRENT, Operation::kGetCurrentDirectory},
      {FC_PROGRAMS, Operation::kGetSpecialFolderPath},
  };
  for (const Case& c : cases) {
    InstrumentedSim sim;
    sim.instruments().Fail(c.operation, kErrAccessDenied);
    CFileSpec record;
    // Whichever platform call the code needs fails, SetFolder still returns true, and the record
    // equals a default CFileSpec. FC_INF is built on the Windows folder, so it shares that
    // folder's failure.
    EXPECT_TRUE(record.SetFolder(sim.machine(), c.code));
    EXPECT_EQ(record, CFileSpec()) << platform::instrumented::OperationName(c.operation);
  }
}

TEST(SetFolder, InfHasExactlyOneBackslashBeforeInf) {
  // With or without a trailing backslash on the Windows folder, exactly one backslash comes before
  // INF.
  for (const char* windows : {"D:\\WINNT", "D:\\WINNT\\"}) {
    InstrumentedSim sim;
    sim.files.SetWindowsDirectory(windows);
    CFileSpec record;
    record.SetFolder(sim.machine(), FC_INF);
    EXPECT_STREQ(record.GetFolderPath(), "D:\\WINNT\\INF\\") << windows;
  }
}

TEST(SetFolder, ProgramInToolsOnDriveC) {
  InstrumentedSim sim;
  sim.process.SetModulePath("C:\\Tools\\prunex.exe");
  CFileSpec dir;
  dir.SetFolder(sim.machine(), FC_PROGRAM_DIR);
  // The drive is split off as "C:", and the directory keeps both its leading and trailing
  // backslash.
  EXPECT_EQ(dir.drive.str(), "C:");
  EXPECT_EQ(dir.directory.str(), "\\Tools\\");
  EXPECT_TRUE(dir.name.empty());
  EXPECT_TRUE(dir.extension.empty());
  CFileSpec file;
  file.SetFolder(sim.machine(), FC_PROGRAM_FILE);
  EXPECT_EQ(file.directory.str(), "\\Tools\\");
  EXPECT_EQ(file.name.str(), "prunex");
  EXPECT_EQ(file.extension.str(), ".exe");
}

TEST(GetShellFolder, PathLengthLimits) {
  struct Case {
    size_t length;
    int size;
    bool ok;
  } cases[] = {
      {258, 260, true},   // 258 + backslash = 259 characters: fits
      {259, 260, false},  // treated as not found
      {10, 11, false},    // length + 1 must be below size
      {10, 12, true},
      {10, 0, false},
  };
  // The path is "C:\" plus length-3 characters, so it is exactly length long, and success appends
  // a backslash. Success needs length+1 below size: 258+1 = 259 < 260 passes, while 259+1 = 260
  // fails. On failure out keeps its '#'.
  for (const Case& c : cases) {
    InstrumentedSim sim;
    std::string path = "C:\\" + std::string(c.length - 3, 'p');
    sim.shell.SetFolder(2, path);
    char out[300];
    std::memset(out, '#', sizeof out);
    EXPECT_EQ(GetShellFolder(sim.machine(), 2, out, c.size), c.ok) << c.length << "/" << c.size;
    if (c.ok) {
      EXPECT_EQ(std::string(out), path + "\\");
    } else {
      EXPECT_EQ(out[0], '#') << "out stays untouched";
    }
  }
}

TEST(GetColorFolder, LibraryAnswerOrSystemFallback) {
  {
    InstrumentedSim sim;
    char out[260];
    ASSERT_TRUE(GetColorFolder(sim.machine(), out, sizeof out));
    // By default the library's answer is returned as it is, with no trailing backslash.
    EXPECT_STREQ(out, "C:\\windows\\system32\\spool\\drivers\\color");
  }
  // If the library is missing, lacks its function or reports too small a buffer, the answer
  // becomes the system folder plus "Color". That folder is created when absent, and the current
  // folder is restored afterwards.
  for (WinError libraryError : {kErrModNotFound, kErrProcNotFound, kErrInsufficientBuffer}) {
    InstrumentedSim sim;
    sim.instruments().Fail(Operation::kCallGetColorDirectory, libraryError);
    sim.files.SetCurrentDirectory("C:\\windows");
    char out[260];
    ASSERT_TRUE(GetColorFolder(sim.machine(), out, sizeof out));
    EXPECT_STREQ(out, "C:\\windows\\system32\\Color");
    EXPECT_TRUE(sim.files.IsFolder(out)) << "created when missing";
    std::string current;
    sim.files.GetCurrentDirectory(260, &current);
    EXPECT_EQ(current, "C:\\windows") << "current folder restored";
    // Second call: the folder exists, the current folder moves and comes back.
    sim.instruments().Fail(Operation::kCallGetColorDirectory, libraryError);
    sim.instruments().ClearLog();
    ASSERT_TRUE(GetColorFolder(sim.machine(), out, sizeof out));
    // On the second call the folder already exists, so nothing is created, and the current folder
    // still ends where it began.
    EXPECT_EQ(sim.instruments().CountLogged(Operation::kCreateDirectory), 0u);
    sim.files.GetCurrentDirectory(260, &current);
    EXPECT_EQ(current, "C:\\windows");
  }
  InstrumentedSim sim;
  sim.process.SetColorDirectory("");
  sim.instruments().Fail(Operation::kGetSystemDirectory, kErrAccessDenied);
  char out[260];
  // When the library gives an empty folder and the system folder is unavailable, there is nothing
  // to fall back on and the call fails.
  EXPECT_FALSE(GetColorFolder(sim.machine(), out, sizeof out));
}

TEST(CFileSpec, AppendSubfolder) {
  CFileSpec record;
  record.drive.Assign("C:");
  record.directory.Assign("\\drv");
  record.name.Assign("a");
  record.extension.Assign(".dll");
  // The subfolder goes between directory and name. A directory without a trailing backslash gets
  // one, so "\drv" with "3" gives "\drv\3\".
  EXPECT_STREQ(record.AppendSubfolder("3"), "C:\\drv\\3\\a.dll");
  CFileSpec before = record;
  record.AppendSubfolder("");
  before.fullPath = record.fullPath;
  EXPECT_EQ(record, before) << "an empty name changes nothing but the full path";
  CFileSpec root;
  // An empty record still gets a directory of its own: "\Data\".
  EXPECT_STREQ(root.AppendSubfolder("Data"), "\\Data\\");
}

// A folder that would not fit the record must never become another folder:
// cut at 259 characters, "<folder>\3\" was the folder itself and a long
// sub-folder name became a shorter sibling, where the steps would look for
// files to delete.
TEST(CFileSpec, AppendSubfolderPastTheLimitEmptiesTheRecord) {
  struct Case {
    size_t directoryLength;  // with its leading and trailing backslash
    const char* subfolder;
    bool fits;
  };
  const Case cases[] = {
      {259, "3", false},               // already full: would become its own parent
      {250, "SubfolderXYZ", false},     // 250 + 12 + 1 would be cut inside the name
      {257, "3", true},                 // 257 + "3\" is exactly 259
      {246, "SubfolderXYZ", true},      // 246 + 12 + 1 is exactly 259
  };
  for (const Case& c : cases) {
    CFileSpec record;
    record.drive.Assign("C:");
    // The directory is length characters long, with a backslash at each end. For example, 257 plus
    // "3" and its backslash makes exactly 259 and fits.
    std::string folder(c.directoryLength, 'd');
    folder.front() = '\\';
    folder.back() = '\\';
    record.directory.Assign(folder);
    ASSERT_EQ(record.directory.size(), c.directoryLength);
    record.name.Assign("a");
    record.extension.Assign(".unv");
    std::string expected = folder;
    expected += c.subfolder;
    expected += '\\';
    const char* full = record.AppendSubfolder(c.subfolder);
    if (c.fits) {
      EXPECT_EQ(record.directory.str(), expected) << c.directoryLength << " " << c.subfolder;
    } else {
      // When the result would not fit, the whole record is reset to default and the returned full
      // path is empty.
      EXPECT_EQ(record, CFileSpec{}) << c.directoryLength << " " << c.subfolder;
      EXPECT_STREQ(full, "");
    }
  }
}

TEST(CFileSpec, FileExistsAndSearchFile) {
  InstrumentedSim sim;
  sim.files.AddFile("C:\\windows\\system32\\found.ini", "x");
  sim.files.AddFile("C:\\Program Files\\Prunex\\locked.dat", "x");
  sim.files.HoldOpen("C:\\Program Files\\Prunex\\locked.dat", kFileShareRead | kFileShareWrite);

  CFileSpec record;
  record.SetPath("C:\\windows\\system32\\found.ini");
  EXPECT_TRUE(record.FileExists(sim.machine()));
  record.SetPath("C:\\windows\\system32\\missing.ini");
  EXPECT_FALSE(record.FileExists(sim.machine()));
  // Opening without data access is no sharing conflict: a file another
  // program holds open still exists.
  record.SetPath("C:\\Program Files\\Prunex\\locked.dat");
  EXPECT_TRUE(record.FileExists(sim.machine()));

  CFileSpec search;
  search.name.Assign("found");
  search.extension.Assign(".ini");
  // With a null second argument, a name and extension alone are found in the system folder, and
  // the record is filled with the full path there.
  ASSERT_TRUE(search.SearchFile(sim.machine(), nullptr));
  EXPECT_STREQ(search.GetFullPath(), "C:\\windows\\system32\\found.ini");
  CFileSpec missing;
  missing.directory.Assign("\\keep\\");
  missing.name.Assign("nowhere");
  EXPECT_FALSE(missing.SearchFile(sim.machine(), nullptr));
  // A failed search leaves the record's directory as it was.
  EXPECT_EQ(missing.directory.str(), "\\keep\\");
}

TEST(DirectoryVariables, FoldersInPreviewOrder) {
  InstrumentedSim sim;
  std::vector<std::pair<std::string, std::string>> seen;
  for (const DirectoryVariable& v : kDirectoryVariables) {
    seen.emplace_back(v.name, DirectoryVariableFolder(sim.machine(), v.code).str());
  }
  // Expected in table order. COLORDIR is the library's answer with a trailing backslash added.
  // Both print processor variables name the same folder, while the two driver variables differ.
  std::vector<std::pair<std::string, std::string>> expected = {
      {"WINDIR", "C:\\windows\\"},
      {"SYSDIR", "C:\\windows\\system32\\"},
      {"COLORDIR", "C:\\windows\\system32\\spool\\drivers\\color\\"},
      {"PRINTPROCDIR", "C:\\windows\\system32\\spool\\prtprocs\\x64\\"},
      {"PRINTPROCDIR_W40", "C:\\windows\\system32\\spool\\prtprocs\\x64\\"},
      {"PRINTDRIVERDIR", "C:\\windows\\system32\\spool\\drivers\\x64\\"},
      {"PRINTDRIVERDIR_W40", "C:\\windows\\system32\\spool\\drivers\\win40\\"},
  };
  EXPECT_EQ(seen, expected);
}

}  // namespace
}  // namespace prunex
