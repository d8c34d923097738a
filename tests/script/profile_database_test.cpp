// The removal plan: what printers that stay protect, what catch-all and
// ignore profiles hold back, full cleanup, alias propagation, the aliasing
// utility's profile and program, and the list operations it is built from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script_test_util.h"

namespace prunex {
namespace {

using testing::ScriptTest;
using testing::Texts;
using Strings = std::vector<std::string>;

// Builds a printer record from the four fields the plan tests vary; every other field keeps its
// default, and an alias of "" means the printer names no alias target.
InstalledPrinterInfo Printer(const char* name, const char* driver, int32_t keep, const char* alias = "") {
  InstalledPrinterInfo p;
  p.printerName = name;
  p.driverName = driver;
  p.aliasName = alias;
  p.keepInstalled = keep;
  return p;
}

// The registry entries that appear in the plan only when no printer stays, in the order Texts
// returns them; each entry is root, quoted subkey, quoted value name, then 1 for a whole-tree
// delete and 0 otherwise, as AddRegistryEntryForms shows.
const Strings kFullCleanupKeys = {
    "HKLM,\"SOFTWARE\\VANTORIS\",\"\",0",
    "HKLM,\"SOFTWARE\\VANTORIS\\Filters\",\"\",1",
    "HKLM,\"SOFTWARE\\VANTORIS\\OEM7K\",\"\",1",
    "HKLM,\"SOFTWARE\\VANTORIS\\QSR32_7K\",\"\",1",
};

// The fixture's two steps must run in order: LoadFamily fills completePlan from plan_family.unv,
// and Plan then builds the removal plan from it for the given printers.
class PlanTest : public ScriptTest {
 protected:
  void LoadFamily(bool undisg = false) {
    ASSERT_TRUE(StageAndLoad("plan_family.unv"));
    // With undisg true, AliasToolProfileAndUndisg shows the plan shrinking to the aliasing
    // utility's entries alone.
    db.PrepareCompletePlan(undisg);
  }
  void Plan(std::vector<InstalledPrinterInfo> printers) {
    // assign replaces whatever list the database held, so each case plans only its own printers.
    db.printers.assign(printers.begin(), printers.end());
    ASSERT_TRUE(db.BuildRemovalPlan());
  }
};

// Every case removes one printer, so the kept printer or its absence decides the result; for
// example, a kept PCL6 printer leaves mfg, ps, za and zb in the plan and only the PS driver,
// because its profile holds back common.dll, pcl.dll and its own driver.
TEST_F(PlanTest, SelectionDecidesWhatIsProtected) {
  InstalledPrinterInfo foreign = Printer("Foreign", "VANTORIS Corvane PCL6", 1);
  foreign.isForeign = 1;
  InstalledPrinterInfo gone = Printer("Gone", "VANTORIS Corvane PCL6", 1);
  gone.isRemoved = 1;
  InstalledPrinterInfo hidden = Printer("Hidden", "VANTORIS Corvane PCL6", 1);
  hidden.isListed = 0;
  struct Case {
    const char* name;
    std::vector<InstalledPrinterInfo> printers;
    int32_t kept, removed;
    Strings files;
    Strings drivers;
  } cases[] = {
      {"no printer stays: full cleanup",
       {Printer("P1", "VANTORIS Corvane PCL6", 0)},
       0, 1,
       {"common.dll", "DISGAR32.EXE", "DISGARA.EXE", "mfg.dll", "pcl.dll", "ps.dll", "Qunz__7K.unv", "za.dll", "zb.dll"},
       {"Disgara", "VANTORIS Corvane PCL6", "VANTORIS Corvane PS"}},
      {"a driver profile protects all it names, also what a removed printer names",
       {Printer("P1", "VANTORIS Corvane PCL6", 1), Printer("P2", "VANTORIS Corvane PS", 0)},
       1, 1,
       {"mfg.dll", "ps.dll", "za.dll", "zb.dll"},
       {"VANTORIS Corvane PS"}},
      {"a manufacturer profile protects through the first word; the name sorting last wins",
       {Printer("P1", "ZETA Gamma 9", 1), Printer("P2", "VANTORIS Corvane PS", 0)},
       1, 1,
       {"common.dll", "mfg.dll", "pcl.dll", "ps.dll", "za.dll"},
       {"VANTORIS Corvane PCL6", "VANTORIS Corvane PS"}},
      {"a printer without profile stays but protects nothing",
       {Printer("P1", "Other Vendor", 1), Printer("P2", "VANTORIS Corvane PS", 0)},
       1, 1,
       {"common.dll", "mfg.dll", "pcl.dll", "ps.dll", "za.dll", "zb.dll"},
       {"VANTORIS Corvane PCL6", "VANTORIS Corvane PS"}},
      {"foreign and removed printers count for nothing",
       {foreign, gone, Printer("P", "VANTORIS Corvane PS", 0)},
       0, 1,
       {"common.dll", "DISGAR32.EXE", "DISGARA.EXE", "mfg.dll", "pcl.dll", "ps.dll", "Qunz__7K.unv", "za.dll", "zb.dll"},
       {"Disgara", "VANTORIS Corvane PCL6", "VANTORIS Corvane PS"}},
      {"a printer not offered stays and protects",
       {hidden, Printer("P", "VANTORIS Corvane PS", 0)},
       1, 1,
       {"mfg.dll", "ps.dll", "za.dll", "zb.dll"},
       {"VANTORIS Corvane PS"}},
  };
  // A fresh database per case keeps one case's printers, profiles and plan from leaking into the
  // next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    db = CProfileDatabase();
    LoadFamily();
    Plan(c.printers);
    EXPECT_EQ(db.keptPrinterCount, c.kept);
    EXPECT_EQ(db.removedPrinterCount, c.removed);
    EXPECT_EQ(Texts(db.removalPlan.files), c.files);
    EXPECT_EQ(Texts(db.removalPlan.drivers), c.drivers);
    // Catch-all and ignore entries never reach the plan.
    EXPECT_FALSE(db.removalPlan.files.Contains("shared.dll"));
    EXPECT_FALSE(db.removalPlan.files.Contains("keep.dll"));
    // Full cleanup hangs on the kept count alone: with zero kept the four family keys are planned,
    // otherwise no registry key is.
    EXPECT_EQ(Texts(db.removalPlan.registryKeys), c.kept == 0 ? kFullCleanupKeys : Strings{});
    // aliasToolStays is 0 exactly when the program DISGAR32.EXE is in the plan, and 1 otherwise,
    // in every case.
    EXPECT_EQ(db.aliasToolStays, db.removalPlan.files.Contains("DISGAR32.EXE") ? 0 : 1);
  }
}

// The second case shows the single pass: C is visited while its target B is still kept, so C
// stays; B's target A was unselected from the start, so B goes even though A comes later in the
// list.
TEST_F(PlanTest, AliasPropagationIsOnePassInListOrder) {
  struct Case {
    const char* name;
    std::vector<InstalledPrinterInfo> printers;
    std::vector<int32_t> keepAfter;
    int32_t kept;
  } cases[] = {
      {"an alias of a removed printer goes, and hands it on when it stands later",
       {Printer("Printer A", "VANTORIS Corvane PS", 0), Printer("Printer B", "VANTORIS Corvane PCL6", 1, "PRINTER a"),
        Printer("Printer C", "VANTORIS Corvane PCL6", 1, "Printer B")},
       {0, 0, 0}, 0},
      {"a printer visited before its alias target was removed stays",
       {Printer("Printer C", "VANTORIS Corvane PCL6", 1, "Printer B"),
        Printer("Printer B", "VANTORIS Corvane PCL6", 1, "Printer A"), Printer("Printer A", "VANTORIS Corvane PS", 0)},
       {1, 0, 0}, 1},
      {"an alias of a printer that stays is left as selected",
       {Printer("Printer A", "VANTORIS Corvane PS", 1), Printer("Printer B", "VANTORIS Corvane PCL6", 1, "Printer A")},
       {1, 1}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    db = CProfileDatabase();
    LoadFamily();
    Plan(c.printers);
    std::vector<int32_t> keep;
    // BuildRemovalPlan writes the propagated decisions back into db.printers, so keepInstalled is
    // read after the build.
    for (const InstalledPrinterInfo& p : db.printers) keep.push_back(p.keepInstalled);
    EXPECT_EQ(keep, c.keepAfter);
    EXPECT_EQ(db.keptPrinterCount, c.kept);
  }
}

// The same kept PCL6 printer gives three different plans depending on UNDISG and on whether the
// script has a "Disgara" profile.
TEST_F(PlanTest, AliasToolProfileAndUndisg) {
  // With the utility's profile and UNDISG: only its entries, less the keep set.
  LoadFamily(true);
  // With UNDISG the plan holds only the utility's two programs and its driver, and no monitor,
  // even though a printer stays.
  Plan({Printer("P1", "VANTORIS Corvane PCL6", 1)});
  EXPECT_EQ(Texts(db.removalPlan.files), (Strings{"DISGAR32.EXE", "DISGARA.EXE"}));
  EXPECT_EQ(Texts(db.removalPlan.drivers), (Strings{"Disgara"}));
  EXPECT_TRUE(db.removalPlan.monitors.empty());
  EXPECT_EQ(db.aliasToolStays, 0);

  // Without UNDISG the utility's entries are held back while a printer stays.
  CProfileDatabase plain;
  ASSERT_TRUE(LoadUninstallScript(plain, "C:\\Drivers\\Qunz__7K.unv", sim.files, sim.profile));
  plain.PrepareCompletePlan(false);
  plain.printers.push_back(Printer("P1", "VANTORIS Corvane PCL6", 1));
  // The result is not asserted here; only the plan's files and the flag are checked.
  plain.BuildRemovalPlan();
  EXPECT_FALSE(plain.removalPlan.files.Contains("DISGAR32.EXE"));
  EXPECT_EQ(plain.aliasToolStays, 1);

  // Without a "Disgara" profile UNDISG changes nothing.
  CUninstallProfile plans[2];
  for (bool undisg : {false, true}) {
    CProfileDatabase other;
    // Both passes write the same worked_example.unv under the same path, so the two plans differ
    // only in the UNDISG argument.
    sim.files.AddFile("C:\\W\\Qunz__7K.unv", testing::ReadFixture("worked_example.unv"));
    ASSERT_TRUE(LoadUninstallScript(other, "C:\\W\\Qunz__7K.unv", sim.files, sim.profile));
    other.PrepareCompletePlan(undisg);
    other.printers.push_back(Printer("P", "VANTORIS Corvane PS", 1));
    other.BuildRemovalPlan();
    plans[undisg] = other.removalPlan;
  }
  // Each list of the profile is compared through its member pointer, and the next check rules out
  // two equally empty plans.
  for (const ProfileListField& f : kProfileLists) EXPECT_EQ(plans[0].*f.list, plans[1].*f.list) << f.name;
  EXPECT_FALSE(plans[0].files.empty());
}

// The program entry is recognised by its bare name per platform family: DISGAR32.EXE in any letter
// case on WINNT and WIN9X, DISGARA.EXE on WIN32S; a folder part or an "=1" suffix makes it
// unrecognised, so stays is 1.
TEST_F(PlanTest, AliasToolProgramDependsOnTheFamily) {
  struct Case {
    PlatformFamily family;
    const char* entry;
    int32_t stays;
  } cases[] = {
      {PF_WINNT, "DISGAR32.EXE", 0},   {PF_WINNT, "disgar32.exe", 0},       {PF_WINNT, "DISGARA.EXE", 1},
      {PF_WIN9X, "DISGAR32.EXE", 0},   {PF_WIN32S, "DISGARA.EXE", 0},       {PF_WIN32S, "DISGAR32.EXE", 1},
      {PF_WINNT, "C:\\Tools\\DISGAR32.EXE", 1}, {PF_WINNT, "DISGAR32.EXE=1", 1},
  };
  for (const Case& c : cases) {
    CProfileDatabase database(c.family, 4);
    // The entry goes straight into completePlan with no PrepareCompletePlan, and the kept
    // printer's "Unknown" driver matches no profile, so only the family rule decides.
    database.completePlan.files.Append(c.entry);
    database.printers.push_back(Printer("Stays", "Unknown", 1));
    database.BuildRemovalPlan();
    EXPECT_EQ(database.aliasToolStays, c.stays) << c.family << " " << c.entry;
  }
}

// A second build over unchanged input must reproduce the first plan list for list, so each build
// starts again from the complete plan instead of adding to the last result.
TEST_F(PlanTest, RepeatedPlansKeepTheRemovalPlanClean) {
  LoadFamily();
  db.printers.push_back(Printer("P1", "VANTORIS Corvane PCL6", 0));
  db.BuildRemovalPlan();
  CUninstallProfile first = db.removalPlan;
  db.BuildRemovalPlan();
  for (const ProfileListField& f : kProfileLists) EXPECT_EQ(db.removalPlan.*f.list, first.*f.list) << f.name;
  EXPECT_TRUE(db.removalPlan.files.Contains("Qunz__7K.unv"));
}

// The first build is a preview with nothing kept; it must leave completePlan untouched so that the
// second build, with one printer kept, can drop the script file and the OEM7K key again.
TEST_F(PlanTest, FullCleanupDoesNotOutliveAPlanWithoutKeptPrinters) {
  LoadFamily();
  db.printers.push_back(Printer("P1", "VANTORIS Corvane PCL6", 0));
  db.printers.push_back(Printer("P2", "VANTORIS Corvane PCL6", 0));
  db.BuildRemovalPlan();  // a preview while both printers are selected
  ASSERT_TRUE(db.removalPlan.files.Contains("Qunz__7K.unv"));
  EXPECT_FALSE(db.completePlan.files.Contains("Qunz__7K.unv"));

  db.printers.back().keepInstalled = 1;  // the user keeps one after all
  db.BuildRemovalPlan();
  EXPECT_EQ(db.keptPrinterCount, 1);
  EXPECT_FALSE(db.removalPlan.files.Contains("Qunz__7K.unv")) << "the kept printer's script stays";
  // Every registry entry left is scanned, so the OEM7K key is not in the plan under any spelling
  // or position.
  for (const FixedText& key : db.removalPlan.registryKeys) {
    EXPECT_EQ(key.view().find("SOFTWARE\\VANTORIS\\OEM7K"), std::string_view::npos) << key.c_str();
  }
}

// Traced: the plan's b.dll absorbs B.DLL and D.DLL absorbs d.dll in the plan's own spelling, the
// duplicate a.dll is merged once, and the result is ordered without regard to case as a, b, c, D.
TEST(ProfileLists, MergeKeepsThePlansLetterCaseAndSortsAnyInput) {
  CUninstallProfile plan;
  plan.files.Append("b.dll");
  plan.files.Append("D.DLL");
  CUninstallProfile profile;
  profile.name = "ignored";
  for (const char* f : {"d.dll", "a.dll", "B.DLL", "c.dll", "a.dll"}) profile.files.Append(f);
  MergeProfile(plan, profile);
  EXPECT_EQ(Texts(plan.files), (Strings{"a.dll", "b.dll", "c.dll", "D.DLL"}));
  EXPECT_TRUE(plan.name.empty());
  EXPECT_EQ(profile.files.size(), 5u) << "the profile is not consumed";
}

// Deterministic linear congruential numbers from seed 7 pick words for each list, so the
// case-clashing input is the same on every run.
TEST(ProfileLists, BatchMergeEqualsMergingOneByOne) {
  // Small pseudo-random lists with clashing letter case, unsorted.
  const char* words[] = {"a", "A", "b", "B", "c", "dd", "DD", "e"};
  std::vector<CUninstallProfile> profiles(6);
  unsigned seed = 7;
  for (CUninstallProfile& p : profiles) {
    for (int i = 0; i < 9; ++i) {
      seed = seed * 1103515245u + 12345u;
      p.files.Append(words[(seed >> 16) % 8]);
      p.monitors.Append(words[(seed >> 8) % 8]);
    }
  }
  CUninstallProfile oneByOne, batch;
  // Both targets start with "B", so each merge must keep that existing spelling over the profiles'
  // b and B alike.
  oneByOne.files.Append("B");
  batch.files.Append("B");
  std::vector<const CUninstallProfile*> pointers;
  for (const CUninstallProfile& p : profiles) {
    MergeProfile(oneByOne, p);
    pointers.push_back(&p);
  }
  MergeProfiles(batch, pointers);
  // The batch merge must match the sequential merges in every list, spelling and order included.
  for (const ProfileListField& f : kProfileLists) EXPECT_EQ(Texts(batch.*f.list), Texts(oneByOne.*f.list)) << f.name;
}

// Subtraction ignores letter case: b.dll takes away both B.dll and b.DLL, C.DLL takes away c.dll,
// and the second round's A.DLL empties the list.
TEST(ProfileLists, SubtractRemovesWhatTheOtherNamesInAnyCase) {
  CUninstallProfile plan, other;
  for (const char* f : {"a.dll", "B.dll", "c.dll", "b.DLL"}) plan.files.Append(f);
  for (const char* f : {"C.DLL", "b.dll"}) other.files.Append(f);  // unsorted on purpose
  SubtractProfile(plan, other);
  EXPECT_EQ(Texts(plan.files), (Strings{"a.dll"}));
  other.files.Clear();
  other.files.Append("A.DLL");
  SubtractProfile(plan, other);
  EXPECT_TRUE(plan.files.empty());
}

// Entries that name one item in different words are one entry when the
// keep set is taken away; entries that differ in what they name are not.
TEST(ProfileLists, SubtractGoesByTheItemNotTheSpelling) {
  using List = EntryList CUninstallProfile::*;
  // Each case pairs an entry in the keep set with one in the plan; sameItem says whether ItemKey
  // treats them as one item.
  struct Case {
    const char* name;
    List list;
    const char* kept;
    const char* removed;
    bool sameItem;
  } cases[] = {
      {"file: a value after =", &CUninstallProfile::files, "vtr7kui.dll=1", "VTR7KUI.DLL", true},
      {"file: a folder part", &CUninstallProfile::files, "System32\\VTR7KUI.DLL", "VTR7KUI.DLL=2", true},
      {"file: quotes and blanks", &CUninstallProfile::files, " \"VTR7KUI.DLL\" ", "VTR7KUI.DLL", true},
      {"file: a name that only begins alike", &CUninstallProfile::files, "VTR7KUI.DL", "VTR7KUI.DLL", false},
      {"file: a longer name", &CUninstallProfile::files, "VTR7KUI.DLL2", "VTR7KUI.DLL", false},
      {"key: case, quotes, deltree", &CUninstallProfile::registryKeys, "hklm,software\\vantoris\\shared,\"\",0",
       "HKLM,\"SOFTWARE\\VANTORIS\\Shared\",\"\",1", true},
      {"key: the root in full", &CUninstallProfile::registryKeys, "HKEY_LOCAL_MACHINE,\"SOFTWARE\\VANTORIS\\Shared\",\"\"",
       "HKLM,\"SOFTWARE\\VANTORIS\\Shared\",\"\",0", true},
      {"key: separators at the ends and doubled", &CUninstallProfile::registryKeys,
       "HKLM,\"\\SOFTWARE\\\\VANTORIS\\Shared\\\",\"\",0", "HKLM,\"SOFTWARE\\VANTORIS\\Shared\",\"\",0", true},
      {"key: no value field is the key", &CUninstallProfile::registryKeys, "HKLM,\"SOFTWARE\\VANTORIS\\Shared\"",
       "HKLM,\"SOFTWARE\\VANTORIS\\Shared\",\"\",1", true},
      {"value: blanks around the name", &CUninstallProfile::registryKeys,
       "HKCU,\"Software\\Vela\", \"LAYOUT\" ,0", "HKCU,\"Software\\Vela\",\"Layout\",0", true},
      {"key: another root", &CUninstallProfile::registryKeys, "HKCU,\"SOFTWARE\\VANTORIS\\Shared\",\"\",0",
       "HKLM,\"SOFTWARE\\VANTORIS\\Shared\",\"\",0", false},
      {"key: a value of it is another item", &CUninstallProfile::registryKeys,
       "HKLM,\"SOFTWARE\\VANTORIS\\Shared\",\"Path\",0", "HKLM,\"SOFTWARE\\VANTORIS\\Shared\",\"\",0", false},
      {"key: a look-alike name", &CUninstallProfile::registryKeys, "HKLM,\"SOFTWARE\\VANTORIS\\Shared2\",\"\",0",
       "HKLM,\"SOFTWARE\\VANTORIS\\Shared\",\"\",0", false},
      {"INI: the file's folder, blanks, case", &CUninstallProfile::deleteIni, "C:\\WINDOWS\\WIN.INI, corvane ,settings",
       "win.ini,Corvane,Settings", true},
      {"INI: a fourth field", &CUninstallProfile::deleteIni, "win.ini,Corvane,Settings,x", "win.ini,Corvane,Settings",
       true},
      {"INI: a key that only begins alike", &CUninstallProfile::deleteIni, "win.ini,Corvane,Setting",
       "win.ini,Corvane,Settings", false},
      {"monitor: quotes and case", &CUninstallProfile::monitors, "\"corvane port monitor\"", "Corvane Port Monitor",
       true},
      {"monitor: a longer name", &CUninstallProfile::monitors, "Corvane Port Monitor 2", "Corvane Port Monitor", false},
      {"service: blanks", &CUninstallProfile::services, "  corvanesvc ", "CorvaneSvc", true},
      {"shortcut: fields unquoted, an empty last field", &CUninstallProfile::shortcuts, "Corvane, Manual,\"\"",
       "\"Corvane\",\"Manual\"", true},
      {"shortcut: the group alone is another item", &CUninstallProfile::shortcuts, "\"Corvane\"",
       "\"Corvane\",\"Manual\"", false},
      {"load/run: quotes", &CUninstallProfile::deleteLoadRun, "CorvaneTray,vtrtray.exe",
       "\"CorvaneTray\",\"vtrtray.exe\"", true},
      {"driver: case", &CUninstallProfile::drivers, "vantoris corvane pcl6", "VANTORIS Corvane PCL6", true},
      {"driver: a longer name", &CUninstallProfile::drivers, "VANTORIS Corvane PCL6 Fleet", "VANTORIS Corvane PCL6",
       false},
  };
  // The plan also holds an unrelated entry so each case shows that subtraction removes only the
  // matching item.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CUninstallProfile plan, keep;
    (plan.*c.list).Append(c.removed);
    (plan.*c.list).Append("zz unrelated entry");
    (keep.*c.list).Append(c.kept);
    // ItemKey is the comparison both subtraction forms rely on, so its verdict is checked against
    // sameItem before either runs.
    EXPECT_EQ(ItemKey(c.list, c.kept) == ItemKey(c.list, c.removed), c.sameItem);
    const CUninstallProfile subtracted = SubtractedProfile(plan, keep);
    SubtractProfile(plan, keep);
    // Both the copying SubtractedProfile and the in-place SubtractProfile must leave the same
    // list.
    const Strings expected = c.sameItem ? Strings{"zz unrelated entry"} : Strings{c.removed, "zz unrelated entry"};
    EXPECT_EQ(Texts(plan.*c.list), expected);
    EXPECT_EQ(Texts(subtracted.*c.list), expected);
  }
}

// A printer that stays holds back what its profile names in its own words.
TEST(Database, KeptPrintersProtectWhatTheyNameInOtherWords) {
  // The PS profile names the shared file with a folder and "=1", the shared key with the full root
  // name, no quotes and a different tree flag, and the monitor quoted in lower case; all three
  // still count as the PCL6 profile's items.
  CProfileDatabase db;
  CUninstallProfile pcl, ps;
  pcl.name = "VANTORIS Corvane PCL6";
  pcl.drivers.Append("VANTORIS Corvane PCL6");
  for (const char* f : {"VTR7KPCL.DLL", "VTRSHARE.DLL"}) pcl.files.Append(f);
  pcl.registryKeys.Append("HKLM,\"SOFTWARE\\VANTORIS\\Shared\",\"\",1");
  pcl.monitors.Append("Corvane Port Monitor");
  ps.name = "VANTORIS Corvane PS";
  ps.drivers.Append("VANTORIS Corvane PS");
  ps.files.Append("system32\\vtrshare.dll=1");
  ps.registryKeys.Append("HKEY_LOCAL_MACHINE,software\\vantoris\\shared,\"\",0");
  ps.monitors.Append("\"corvane port monitor\"");
  db.profiles = {pcl, ps};
  db.PrepareCompletePlan(false);
  db.printers = {Printer("Office", "VANTORIS Corvane PCL6", 0), Printer("Front Desk", "VANTORIS Corvane PS", 1)};
  ASSERT_TRUE(db.BuildRemovalPlan());
  // With the PS printer kept, only the PCL6 printer's own file and driver remain to remove.
  EXPECT_EQ(Texts(db.removalPlan.files), (Strings{"VTR7KPCL.DLL"}));
  EXPECT_TRUE(db.removalPlan.registryKeys.empty());
  EXPECT_TRUE(db.removalPlan.monitors.empty());
  EXPECT_EQ(Texts(db.removalPlan.drivers), (Strings{"VANTORIS Corvane PCL6"}));

  // With the PS printer going too, everything goes.
  db.printers.back().keepInstalled = 0;
  ASSERT_TRUE(db.BuildRemovalPlan());
  EXPECT_TRUE(db.removalPlan.files.Contains("VTRSHARE.DLL"));
  EXPECT_TRUE(db.removalPlan.registryKeys.Contains("HKLM,\"SOFTWARE\\VANTORIS\\Shared\",\"\",1"));
  EXPECT_TRUE(db.removalPlan.monitors.Contains("Corvane Port Monitor"));
}

// Roots are written as HKLM, HKCR, HKCU and HKU; a null value name is written like an empty one;
// and a handle outside those four roots, an empty or null subkey, or a 250-character subkey adds
// nothing and returns false.
TEST(ProfileLists, AddRegistryEntryForms) {
  std::string longKey(250, 'K');
  struct Case {
    platform::KeyHandle base;
    const char* subKey;
    const char* value;
    bool deltree;
    bool added;
    const char* entry;
  } cases[] = {
      {platform::kHkeyLocalMachine, "SOFTWARE\\VANTORIS\\OEM7K", "", true, true, "HKLM,\"SOFTWARE\\VANTORIS\\OEM7K\",\"\",1"},
      {platform::kHkeyClassesRoot, "CLSID\\X", nullptr, false, true, "HKCR,\"CLSID\\X\",\"\",0"},
      {platform::kHkeyCurrentUser, "Software\\V", "Layout", false, true, "HKCU,\"Software\\V\",\"Layout\",0"},
      {platform::kHkeyUsers, ".DEFAULT\\V", "x", true, true, "HKU,\".DEFAULT\\V\",\"x\",1"},
      {platform::KeyHandle{0x80000005u}, "Sub", "", false, false, nullptr},
      {platform::kHkeyLocalMachine, "", "", false, false, nullptr},
      {platform::kHkeyLocalMachine, nullptr, "", false, false, nullptr},
      {platform::kHkeyLocalMachine, longKey.c_str(), "value", false, false, nullptr},
  };
  for (const Case& c : cases) {
    CUninstallProfile p;
    EXPECT_EQ(AddRegistryEntry(p, c.base, c.subKey, c.value, c.deltree), c.added);
    EXPECT_EQ(Texts(p.registryKeys), c.added ? Strings{c.entry} : Strings{});
  }
}

TEST(Database, LookupsAndCounts) {
  CProfileDatabase db;
  const char* names[] = {"ZETA Beta", "Alpha Driver", "ZETA Alpha", "alpha driver", "ZETAX"};
  int32_t mfg[] = {1, 0, 1, 1, 1};
  for (int i = 0; i < 5; ++i) {
    CUninstallProfile p;
    p.name = names[i];
    p.isManufacturer = mfg[i];
    p.number = i;
    db.profiles.push_back(p);
  }
  CUninstallProfile out;
  out.name = "stale";
  // The lookup ignores letter case and returns the first of the two equal names, number 1 rather
  // than 3.
  ASSERT_TRUE(db.FindProfileByName(out, "ALPHA DRIVER"));
  EXPECT_EQ(out.number, 1) << "the first of equal names";
  EXPECT_FALSE(db.FindProfileByName(out, "Nobody"));
  // A failed lookup clears the output profile instead of leaving the earlier "stale" name.
  EXPECT_TRUE(out.name.empty());
  // Of the manufacturer profiles whose name is the first word, ZETA Beta and ZETA Alpha match and
  // the later, number 2, wins; ZETAX, later still, is passed over, as "ZET" shows a shared
  // beginning is not enough.
  ASSERT_TRUE(db.FindManufacturerProfile(out, "zeta 300 PCL"));
  EXPECT_EQ(out.number, 2) << "the last in list order";
  EXPECT_FALSE(db.FindManufacturerProfile(out, "ZET"));
  // Sorting also drops the second of the names equal but for case, so five profiles become four
  // and "Alpha Driver" keeps its spelling.
  db.SortAll();
  EXPECT_EQ(testing::ProfileNames(db), (Strings{"Alpha Driver", "ZETA Alpha", "ZETA Beta", "ZETAX"}));

  struct Flags {
    int32_t foreign, removed, listed;
  } flags[] = {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {0, 0, 0}, {0, 0, 1}};
  EXPECT_EQ(db.CountListedPrinters(), 0);
  for (const Flags& f : flags) {
    InstalledPrinterInfo p;
    p.isForeign = f.foreign;
    p.isRemoved = f.removed;
    p.isListed = f.listed;
    db.printers.push_back(p);
  }
  // Of the five records only the first and last are listed, not foreign and not removed; the
  // unlisted one is left out of this count.
  EXPECT_EQ(db.CountListedPrinters(), 2);
}

}  // namespace
}  // namespace prunex
