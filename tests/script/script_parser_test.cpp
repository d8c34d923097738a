// One script parsed into profiles and settings: the worked example, the two
// failures, the gathering limits, first arrival of names, and the search for
// script files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script_test_util.h"

namespace prunex {
namespace {

using platform::instrumented::Operation;
using testing::ProfileNames;
using testing::ScriptTest;
using testing::Texts;
using Strings = std::vector<std::string>;

// ParserTest adds nothing to ScriptTest, and gtest builds a new fixture object for each test. So
// every test starts with an empty db and a fresh simulated machine, and uses the fixture's Stage,
// Load, StageAndLoad and Profile.
class ParserTest : public ScriptTest {};

TEST_F(ParserTest, WorkedExampleGivesFiveProfilesAndTheSettings) {
  // StageAndLoad uses the default path C:\Drivers\Qunz__7K.unv, which is why every profile's
  // scriptPath below must equal that path.
  ASSERT_TRUE(StageAndLoad("worked_example.unv"));
  // ProfileNames keeps the order of db.profiles, and the vectors are compared element by element,
  // so the order is checked as well as the names.
  EXPECT_EQ(ProfileNames(db), (Strings{"VANTORIS", "VANTORIS Corvane Fax", "VANTORIS Corvane PCL6",
                                       "VANTORIS Corvane PS", "VANTORIS Shared"}));
  // Each row holds the expected 0/1 flags, section base and driver list of one profile. The
  // manufacturer row is the only one with no drivers.
  struct Kind {
    const char* name;
    int32_t manufacturer, catchAll, ignore;
    const char* base;
    Strings drivers;
  } kinds[] = {
      {"VANTORIS", 1, 0, 0, "VTRMFG", {}},
      {"VANTORIS Corvane Fax", 0, 0, 1, "VTRFAX", {"VANTORIS Corvane Fax"}},
      {"VANTORIS Corvane PCL6", 0, 0, 0, "VTR7KPCL", {"VANTORIS Corvane PCL6"}},
      {"VANTORIS Corvane PS", 0, 0, 0, "VTR7KPS", {"VANTORIS Corvane PS"}},
      {"VANTORIS Shared", 0, 1, 0, "VTRSHARED", {"VANTORIS Shared"}},
  };
  for (const Kind& k : kinds) {
    const CUninstallProfile* p = Profile(k.name);
    // ASSERT_NE ends the test before a null profile is dereferenced. The streamed name tells which
    // row failed.
    ASSERT_NE(p, nullptr) << k.name;
    EXPECT_EQ(p->isManufacturer, k.manufacturer) << k.name;
    EXPECT_EQ(p->isCatchAll, k.catchAll) << k.name;
    EXPECT_EQ(p->isIgnore, k.ignore) << k.name;
    EXPECT_EQ(p->sectionBase.str(), k.base) << k.name;
    EXPECT_EQ(Texts(p->drivers), k.drivers) << k.name;
    EXPECT_EQ(p->scriptPath.str(), "C:\\Drivers\\Qunz__7K.unv");
  }
  // Reaching this line means the loop found this profile, so dereferencing the result is fine
  // here.
  const CUninstallProfile& pcl = *Profile("VANTORIS Corvane PCL6");
  EXPECT_EQ(pcl.number, 1);
  // Texts copies the entries in list order. The "=1" stays part of the file entry's text.
  EXPECT_EQ(Texts(pcl.files), (Strings{"VTR7KPCL.DLL=1", "VTR7KUI.DLL"}));
  EXPECT_EQ(Texts(pcl.registryKeys), (Strings{"HKCU,\"Software\\VANTORIS\\Corvane\",\"Layout\",0",
                                              "HKLM,\"SOFTWARE\\VANTORIS\\OEM7K\",\"\",1"}));
  EXPECT_EQ(Texts(pcl.monitors), (Strings{"Corvane Port Monitor"}));
  EXPECT_EQ(Texts(pcl.shortcuts), (Strings{"\"Corvane\",\"Corvane Manual\""}));
  EXPECT_EQ(Texts(pcl.deleteIni), (Strings{"win.ini,Corvane,Settings"}));
  // Pointers to members let one loop cover every category list the PCL6 profile leaves empty;
  // pcl.*list picks that member of pcl.
  for (auto list : {&CUninstallProfile::deleteLoadRun, &CUninstallProfile::unSelfRegister,
                    &CUninstallProfile::printProcessors, &CUninstallProfile::services,
                    &CUninstallProfile::hooks, &CUninstallProfile::oemPaths}) {
    EXPECT_TRUE((pcl.*list).empty());
  }
  // These settings live on the database, not on any profile.
  EXPECT_EQ(db.pickPrinters, 1);
  EXPECT_EQ(db.removeOemInf, 1);
  EXPECT_EQ(db.oemInfMatchLineNumber, 2);
  EXPECT_EQ(db.oemInfMatchLineString.str(), "Corvane");
  EXPECT_EQ(db.uninstallScanner, 1);
  EXPECT_EQ(db.scannerProductKey.str(), "CorvaneScan");
}

// Each case builds its own database for PF_WINNT with a given major version. Versions 4 and 5 give
// the XP key, and 6 and 10 give the plain key.
TEST_F(ParserTest, ScannerKeyFollowsTheMajorVersion) {
  struct Case {
    uint32_t major;
    const char* key;
  } cases[] = {{4, "CorvaneScanXP"}, {5, "CorvaneScanXP"}, {6, "CorvaneScan"}, {10, "CorvaneScan"}};
  for (const Case& c : cases) {
    CProfileDatabase database(PF_WINNT, c.major);
    Stage("C:\\Drivers\\Qunz__7K.unv", "worked_example.unv");
    // This calls LoadUninstallScript directly rather than Load, because Load always writes into
    // the fixture's db.
    ASSERT_TRUE(LoadUninstallScript(database, "C:\\Drivers\\Qunz__7K.unv", sim.files, sim.profile));
    EXPECT_EQ(database.scannerProductKey.str(), c.key) << c.major;
  }
}

TEST_F(ParserTest, FailuresAddNothing) {
  // A good script is loaded first, so the failures below can be seen to leave its profile and
  // settings alone.
  ASSERT_TRUE(StageAndLoad("ignore_only.unv", "C:\\Ok\\Qunz__7K.unv"));
  ASSERT_EQ(ProfileNames(db), (Strings{"Keep Me"}));

  // An empty file must report kFailedToOpenFile, just as a missing one does.
  sim.files.AddFile("C:\\Empty\\Qunz__7K.unv", "");
  // This file has sections but only [CommandlineParam], so it must fail for want of starter
  // sections.
  sim.files.AddFile("C:\\NoStarter\\Qunz__7K.unv", "[CommandlineParam]\r\nNOPICK=1\r\n");
  Stage("C:\\Starters\\Qunz__7K.unv", "empty_starters.unv");
  Stage("C:\\Locked\\Qunz__7K.unv", "worked_example.unv");
  // The held-open file contains a valid script, yet loading it must fail at the open.
  sim.files.HoldOpen("C:\\Locked\\Qunz__7K.unv", 0);
  struct Case {
    const char* path;
    const char* failure;
  } cases[] = {
      {"C:\\Missing\\Qunz__7K.unv", kFailedToOpenFile},
      {"C:\\Empty\\Qunz__7K.unv", kFailedToOpenFile},
      {"C:\\Locked\\Qunz__7K.unv", kFailedToOpenFile},
      {"C:\\NoStarter\\Qunz__7K.unv", kNoStarterSections},
      {"C:\\Starters\\Qunz__7K.unv", kNoStarterSections},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh failure string, so a reason left over from an earlier case cannot
    // pass.
    std::string failure;
    EXPECT_FALSE(Load(c.path, &failure)) << c.path;
    EXPECT_EQ(failure, c.failure) << c.path;
  }
  EXPECT_EQ(ProfileNames(db), (Strings{"Keep Me"}));
  EXPECT_EQ(db.pickPrinters, 1) << "a failed script must not change the settings";
}

TEST_F(ParserTest, TenLinesOfThirtyCharactersGiveEightProfiles) {
  ASSERT_TRUE(StageAndLoad("starter_limit.unv"));
  // Only eight profiles arrive from starter_limit.unv, named Driver00 to Driver07 in order.
  EXPECT_EQ(ProfileNames(db), (Strings{"Driver00", "Driver01", "Driver02", "Driver03", "Driver04", "Driver05",
                                       "Driver06", "Driver07"}));
  // A number too large for 32 bits is stored as INT32_MAX rather than wrapping.
  EXPECT_EQ(Profile("Driver03")->number, INT32_MAX) << "a number beyond 32 bits is held at the limit";
}

TEST_F(ParserTest, LineFormsAndCategorySubsections) {
  ASSERT_TRUE(StageAndLoad("line_forms.unv"));
  // Taken whole from "UnPrinterMfgs", cut at the "=" in "UnPrinterDrivers".
  const CUninstallProfile* mfg = Profile("Acme=Works");
  ASSERT_NE(mfg, nullptr);
  EXPECT_EQ(mfg->isManufacturer, 1);
  EXPECT_EQ(mfg->sectionBase.str(), "ACME");
  EXPECT_EQ(mfg->number, 7);
  // Entries from the category subsection keep their case as written, and "=1" stays attached.
  EXPECT_EQ(Texts(mfg->files), (Strings{"A.DLL", "b.dll", "c.dll=1"}));
  // An "=" inside a quoted value name does not cut the registry entry.
  EXPECT_EQ(Texts(mfg->registryKeys), (Strings{"HKCU,\"Software\\Acme\",\"Val=Name\",0"}));
  // "Acme" is the driver line's name cut at its "="; it is a separate profile from "Acme=Works".
  // It gets an empty section base, number 0 and no files.
  const CUninstallProfile* drv = Profile("Acme");
  ASSERT_NE(drv, nullptr);
  EXPECT_EQ(drv->sectionBase.str(), "");
  EXPECT_EQ(drv->number, 0);
  EXPECT_TRUE(drv->files.empty());
  const CUninstallProfile* bare = Profile("Bare Name");
  ASSERT_NE(bare, nullptr);
  // A line holding only a name gets that name as its single driver.
  EXPECT_EQ(Texts(bare->drivers), (Strings{"Bare Name"}));
}

TEST_F(ParserTest, FirstArrivalOfANameWins) {
  // Within one script: the manufacturer line, though last in the file.
  ASSERT_TRUE(StageAndLoad("starter_order.unv"));
  // Two starter lines share a name but only one profile results, carrying the manufacturer line's
  // flag and base.
  ASSERT_EQ(ProfileNames(db), (Strings{"Same Name"}));
  EXPECT_EQ(db.profiles.front().isManufacturer, 1);
  EXPECT_EQ(db.profiles.front().sectionBase.str(), "MFGBASE");

  // Across scripts: the one whose full path sorts first, found in any order.
  CProfileDatabase across;
  // The b folder is staged and searched first, so the later sort is what puts A ahead.
  Stage("C:\\b\\Qunz__7K.unv", "dup_first.unv");
  Stage("C:\\A\\Qunz__7K.unv", "dup_second.unv");
  EntryList paths;
  FindScriptFiles(paths, "C:\\b\\", kScriptFileName, sim.files, "C:\\Program Files\\Prunex");
  FindScriptFiles(paths, "C:\\A\\", kScriptFileName, sim.files, "C:\\Program Files\\Prunex");
  FindScriptFiles(paths, "C:\\b\\", kScriptFileName, sim.files, "C:\\Program Files\\Prunex");
  SortScriptPaths(paths);
  // "C:\A" sorts before "C:\b" whether or not case is ignored, since 'A' is below 'b' in both
  // orders.
  ASSERT_EQ(Texts(paths), (Strings{"C:\\A\\Qunz__7K.unv", "C:\\b\\Qunz__7K.unv"}));
  // Loading in sorted order means dup_second.unv, which sits under C:\A, is read first.
  for (const FixedText& p : paths) LoadUninstallScript(across, p.c_str(), sim.files, sim.profile);
  ASSERT_EQ(testing::ProfileNames(across), (Strings{"Only Second", "Shared Driver"}));
  // "Shared Driver" is the last profile, and its SECONDBASE shows it came from the C:\A script,
  // the first one loaded.
  EXPECT_EQ(across.profiles.back().sectionBase.str(), "SECONDBASE");
}

TEST_F(ParserTest, SettingsFromTheProfileReader) {
  // The settings here are read through the simulated profile reader, so its quote rule applies.
  ASSERT_TRUE(StageAndLoad("settings_quoted.unv"));
  EXPECT_EQ(db.pickPrinters, 0);
  EXPECT_EQ(db.removeOemInf, 1);
  EXPECT_EQ(db.oemInfMatchLineNumber, 7);
  EXPECT_EQ(db.oemInfMatchLineString.str(), "Corvane Printer") << "one pair of quotes goes";

  CProfileDatabase untouched;
  Stage("C:\\NoOem\\Qunz__7K.unv", "no_oem.unv");
  // The GetPrivateProfileString count taken before the load must equal the count taken after it.
  // So loading no_oem.unv makes no counted call of that kind.
  int before = sim.instruments().CallCount(Operation::kGetPrivateProfileString);
  ASSERT_TRUE(LoadUninstallScript(untouched, "C:\\NoOem\\Qunz__7K.unv", sim.machine().files, sim.machine().profile));
  EXPECT_EQ(untouched.removeOemInf, 0);
  EXPECT_EQ(untouched.oemInfMatchLineNumber, 0);
  EXPECT_TRUE(untouched.oemInfMatchLineString.empty());
  EXPECT_EQ(sim.instruments().CallCount(Operation::kGetPrivateProfileString), before) << "the match keys must not be read";
}

TEST_F(ParserTest, EmptyScannerKeyClearsTheScannerFlag) {
  // The first script, at C:\A, sets the scanner flag.
  ASSERT_TRUE(StageAndLoad("worked_example.unv", "C:\\A\\Qunz__7K.unv"));
  ASSERT_EQ(db.uninstallScanner, 1);
  // A later script without the key for this platform clears it again.
  ASSERT_TRUE(StageAndLoad("scanner_empty.unv", "C:\\B\\Qunz__7K.unv"));
  EXPECT_EQ(db.uninstallScanner, 0);
  EXPECT_TRUE(db.scannerProductKey.empty());
}

TEST_F(ParserTest, HostileScriptsLoadWithoutHarm) {
  std::string binary;
  // Because 131 is odd, every run of 256 values of i yields each byte value once, NUL included.
  // The 4096-byte string repeats that run sixteen times.
  for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 131 + 7) % 256);
  // The literal holds an embedded NUL after "Tw". The expected result keeps only "One", so nothing
  // after that NUL is read as a profile.
  static const char kNulInside[] = "[UnPrinterDrivers]\r\nOne,A,0\r\nTw\0o,B,0\r\nThree,C,0\r\n";
  struct Case {
    const char* name;
    std::string text;
    bool loads;
    Strings profiles;
  } cases[] = {
      // The first line does not fit the starter buffer, and the lines after it go too.
      {"line over 259", "[UnPrinterDrivers]\r\n" + std::string(600, 'L') + "\r\nShort,S,0\r\n", true, {}},
      {"binary", binary, false, {}},
      {"NUL inside", std::string(kNulInside, sizeof kNulInside - 1), true, {"One"}},
      {"header only", "[UnPrinterDrivers]", false, {}},
  };
  for (const Case& c : cases) {
    // Each case loads into its own database, while the same simulated path is given new text every
    // time.
    CProfileDatabase database;
    sim.files.AddFile("C:\\H\\Qunz__7K.unv", c.text);
    EXPECT_EQ(LoadUninstallScript(database, "C:\\H\\Qunz__7K.unv", sim.files, sim.profile), c.loads) << c.name;
    EXPECT_EQ(ProfileNames(database), c.profiles) << c.name;
  }
}

TEST_F(ParserTest, SectionNamesThatDoNotFitAreNotLookedUp) {
  // "base.Files" fits in 259 characters; "base.PrintProcessors" does not, and
  // the reader cuts the header written for it, which must not be found.
  std::string base(250, 'B');
  // Here "<base>.Files" is 256 characters long, while "<base>.PrintProcessors" is 266.
  std::string text = "[UnPrinterDrivers]\r\nLong," + base + ",1\r\n[" + base + ".Files]\r\nx.dll\r\n[" + base +
                     ".PrintProcessors]\r\npp\r\n";
  sim.files.AddFile("C:\\L\\Qunz__7K.unv", text);
  ASSERT_TRUE(Load("C:\\L\\Qunz__7K.unv"));
  const CUninstallProfile* p = Profile("Long");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(Texts(p->files), (Strings{"x.dll"}));
  EXPECT_TRUE(p->printProcessors.empty());
  EntryList list;
  // A CScriptFile reader is loaded separately so that ReadCategorySection can be called directly.
  // It returns false for the subsection name that does not fit and true for Files.
  CScriptFile reader(sim.files);
  ASSERT_TRUE(reader.Load("C:\\L\\Qunz__7K.unv"));
  EXPECT_FALSE(ReadCategorySection(list, reader, base.c_str(), "PrintProcessors"));
  EXPECT_TRUE(ReadCategorySection(list, reader, base.c_str(), "Files"));
}

TEST_F(ParserTest, CutHeaderIsNotTakenForAShorterSubsection) {
  // "<base>.HooksXYZ" is 262 characters; cut at 259 it would read "<base>.Hooks".
  std::string base(253, 'B');
  sim.files.AddFile("C:\\C\\Qunz__7K.unv", "[UnPrinterDrivers]\r\nD," + base + ",1\r\n[" + base +
                                               ".HooksXYZ]\r\nhook.dll\r\n[" + base + ".Files]\r\nx.dll\r\n");
  ASSERT_TRUE(Load("C:\\C\\Qunz__7K.unv"));
  const CUninstallProfile* p = Profile("D");
  ASSERT_NE(p, nullptr);
  // Empty hooks show that the cut header was not matched to the Hooks subsection, while the Files
  // subsection after it still loads.
  EXPECT_TRUE(p->hooks.empty());
  EXPECT_EQ(Texts(p->files), (Strings{"x.dll"}));
}

TEST_F(ParserTest, CategoryEntriesTooLongForAFieldAreDropped) {
  // Cut, the registry entry would lose its value name and remove the whole key.
  std::string longKey = "HKLM,\"SOFTWARE\\VANTORIS\\" + std::string(232, 'K') + "\",\"Layout\",0";
  // The registry entry is 24 + 232 + 12 = 268 characters, and the file entry below is 200 + 5 + 60
  // = 265.
  ASSERT_EQ(longKey.size(), 268u);
  std::string longFile = std::string(200, 'f') + ".dll=" + std::string(60, '1');
  sim.files.AddFile("C:\\R\\Qunz__7K.unv", "[UnPrinterDrivers]\r\nD,D,1\r\n[D.RegistryKeys]\r\n" + longKey +
                                               "\r\nHKCU,\"Software\\VANTORIS\",\"Layout\",0\r\n[D.Files]\r\n" +
                                               longFile + "\r\nshort.dll\r\n");
  ASSERT_TRUE(Load("C:\\R\\Qunz__7K.unv"));
  const CUninstallProfile* p = Profile("D");
  ASSERT_NE(p, nullptr);
  // The over-long entries are dropped whole, and the short entries next to them are still read.
  EXPECT_EQ(Texts(p->registryKeys), (Strings{"HKCU,\"Software\\VANTORIS\",\"Layout\",0"}));
  EXPECT_EQ(Texts(p->files), (Strings{"short.dll"}));
}

TEST_F(ParserTest, FindScriptFilesListsFilesOnlyAndRestoresTheFolder) {
  sim.files.AddFile("C:\\Drv\\Qunz__7K.unv", "x");
  sim.files.AddFile("C:\\Drv\\other.unv", "x");
  sim.files.AddFolder("C:\\Drv\\3\\Qunz__7K.unv");  // a folder named like the script
  // This lower-case file name must still be found, so the name match ignores case.
  sim.files.AddFile("C:\\Low\\qunz__7k.UNV", "x");
  const char* program = "C:\\Program Files\\Prunex";
  struct Case {
    const char* directory;
    Strings found;
  } cases[] = {
      {"C:\\Drv\\", {"C:\\Drv\\Qunz__7K.unv"}},
      {"C:\\Drv\\3\\", {}},
      {"C:\\Drv\\ignored-last-part", {"C:\\Drv\\Qunz__7K.unv"}},
      {"C:\\Low\\", {"C:\\Low\\qunz__7k.UNV"}},
      {"C:\\Missing\\", {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    EntryList paths;
    // The current directory is reset before each search, so the check below shows what the search
    // itself left behind.
    sim.files.SetCurrentDirectory("C:\\windows");
    FindScriptFiles(paths, c.directory, kScriptFileName, sim.files, program);
    EXPECT_EQ(Texts(paths), c.found) << c.directory;
    std::string current;
    sim.files.GetCurrentDirectory(260, &current);
    // For a non-empty directory, the search must leave the current directory at the program folder
    // it was given. The empty case is not checked.
    if (*c.directory) {
      EXPECT_EQ(current, program) << c.directory;
    }
  }
}

}  // namespace
}  // namespace prunex
