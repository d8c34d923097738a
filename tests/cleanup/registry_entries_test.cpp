// Registry keys and values of the plan, and whole key trees. Every case
// compares the whole machine before and after: exactly the named keys (with
// everything below them) and values go; siblings with similar names, the
// parents, the same paths under other roots stay.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cleanup/registry_entries.h"
#include "script/uninstall_profile.h"
#include "tests/cleanup/cleanup_run.h"

namespace prunex::cleanup_tests {
namespace {

using platform::instrumented::Operation;
using testing::DiffDumps;

// The maker's key. StageMakerKeys places look-alikes beside it ("OEM7K2", "OEM7") and the same
// path under HKCU, so a prefix match or a wrong root would show up in the dump diff.
constexpr char kOem[] = "HKLM\\SOFTWARE\\VANTORIS\\OEM7K";
// "control" is lower case on purpose. The Win9x entries appended in StageEntries spell the path
// the same way, so the expected dump lines can be built from this constant.
constexpr char kPrinters9x[] = "HKLM\\System\\CurrentControlSet\\control\\Print\\Printers";
// Only Version-3 is staged here, while the NT branch of StageEntries queues the same driver under
// all four version keys.
constexpr char kDriversNt[] =
    "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows NT x86\\Drivers\\Version-3";

// The maker's keys with a tree four levels deep, the look-alikes beside
// them, and the same path under another root.
void StageMakerKeys(sim::SimMachine& sim) {
  const std::string oem = kOem;
  sim.registry.SetString(oem, "Version", "7.1");
  // The order test counts "...\Files" as a key of its own even though no value is set on it. So
  // setting a value at a deep path leaves every intermediate key in place.
  sim.registry.SetString(oem + "\\Drivers\\Vela 7K\\Files\\Extra", "Name", "vela.dll");
  sim.registry.SetString(oem + "\\Drivers\\Vela 7K", "Model", "7K");
  sim.registry.SetString(oem + "\\OEMPaths", "Path1", "C:\\VELA");
  sim.registry.SetString(oem + "\\ProgramGroups\\Vela", "Group", "Vela");
  // "OEM7K2" starts with the full text of kOem. A string-prefix match on the key path would
  // wrongly take it.
  sim.registry.SetString(oem + "2\\Drivers", "Model", "look-alike, longer name");
  // kOem itself starts with this shorter path, so a match in the other direction would take this
  // key.
  sim.registry.SetString("HKLM\\SOFTWARE\\VANTORIS\\OEM7", "Model", "look-alike, shorter name");
  // The same sub-path under HKCU must survive a deletion rooted at HKLM.
  sim.registry.SetString("HKCU\\SOFTWARE\\VANTORIS\\OEM7K\\Drivers", "Model", "same path, another root");
}

// Keeps only successful kRegDeleteKey calls, in log order, so the result lists what actually went.
// Refused attempts are dropped.
std::vector<std::string> DeletedKeys(const instrumented::Instruments& instruments) {
  std::vector<std::string> out;
  for (const instrumented::CallRecord& r : instruments.Log()) {
    if (r.operation == Operation::kRegDeleteKey && r.succeeded) out.push_back(r.subject);
  }
  return out;
}

// Each expected key comes after every key below it, and siblings follow in the order Drivers,
// OEMPaths, ProgramGroups. The list holds only deletions that succeeded, so kOem must be the last
// key removed. The HKLM look-alikes and the HKCU copy must not appear in the diff.
TEST(RegistryEntries, DeleteKeyTreeGoesBottomUpAndKeepsLookAlikes) {
  CleanupRun run(kNt);
  StageMakerKeys(run.sim);
  const std::string before = run.sim.Dump();

  // The root is passed as a handle and the sub-key relative to it. The call reports true only when
  // the whole tree is gone.
  EXPECT_TRUE(DeleteKeyTree(run.sim.machine(), kHkeyLocalMachine, "SOFTWARE\\VANTORIS\\OEM7K"));

  // The diff must equal exactly the removal of the dump lines under kOem, so any other line in the
  // diff fails the test.
  EXPECT_EQ(DiffDumps(before, run.sim.Dump()), Gone(RegistryLines(before, kOem)));
  const std::string oem = kOem;
  const std::vector<std::string> order = {oem + "\\Drivers\\Vela 7K\\Files\\Extra",
                                          oem + "\\Drivers\\Vela 7K\\Files",
                                          oem + "\\Drivers\\Vela 7K",
                                          oem + "\\Drivers",
                                          oem + "\\OEMPaths",
                                          oem + "\\ProgramGroups\\Vela",
                                          oem + "\\ProgramGroups",
                                          oem};
  EXPECT_EQ(DeletedKeys(run.sim.instruments()), order) << "deepest first";
  // Every key handle opened during the walk must be closed by the time the call returns.
  EXPECT_TRUE(run.sim.instruments().OpenHandles().empty());
}

TEST(RegistryEntries, ASubKeyThatCannotBeDeletedKeepsItsParents) {
  CleanupRun run(kNt);
  StageMakerKeys(run.sim);
  const std::string before = run.sim.Dump();
  // The first deletion is the deepest key's.
  run.sim.instruments().Fail(Operation::kRegDeleteKey, kErrAccessDenied, 1, 1);

  // A single refused deletion makes the whole call report false.
  EXPECT_FALSE(DeleteKeyTree(run.sim.machine(), kHkeyLocalMachine, "SOFTWARE\\VANTORIS\\OEM7K"));

  // Only "Extra" is refused, so Files, Vela 7K, Drivers and kOem above it stay. The OEMPaths and
  // ProgramGroups trees still go, which shows the walk carries on with siblings after a failure.
  std::vector<std::string> gone = Gone(RegistryLines(before, std::string(kOem) + "\\OEMPaths"));
  const std::vector<std::string> groups = Gone(RegistryLines(before, std::string(kOem) + "\\ProgramGroups"));
  gone.insert(gone.end(), groups.begin(), groups.end());
  // Both sides are sorted because two separate trees go and only the set of removed lines matters
  // here.
  EXPECT_EQ(Sorted(DiffDumps(before, run.sim.Dump())), Sorted(gone));
  EXPECT_TRUE(run.sim.instruments().OpenHandles().empty());
}

// Each sub-key is tried under each of the four roots, giving 16 fresh runs. The first three
// strings name the root itself; the last names a key that does not exist.
TEST(RegistryEntries, DeleteKeyTreeRefusesTheRootAndMissingKeys) {
  for (const char* subKey : {"", "\\", "\\\\", "SOFTWARE\\Missing"}) {
    SCOPED_TRACE(subKey);
    for (KeyHandle root : {kHkeyCurrentUser, kHkeyClassesRoot, kHkeyUsers, kHkeyLocalMachine}) {
      CleanupRun run(kNt);
      StageMakerKeys(run.sim);
      run.sim.registry.SetString("HKU\\.DEFAULT\\Software", "x", "1");
      run.sim.registry.SetString("HKCR\\txtfile\\shell", "", "open");
      const std::string before = run.sim.Dump();
      EXPECT_FALSE(DeleteKeyTree(run.sim.machine(), root, subKey));
      // The whole dump is compared, so every root must come through untouched.
      EXPECT_EQ(run.sim.Dump(), before) << "the hive must stay whole";
    }
  }
}

// A chain of keys `levels` deep below HKCU\Deep\Top, the top key counting as
// level 0.
std::string StageChain(sim::SimMachine& sim, int levels) {
  // With levels = 3 the path becomes HKCU\Deep\Top\L1\L2\L3. Top is level 0.
  std::string path = "HKCU\\Deep\\Top";
  for (int i = 1; i <= levels; ++i) path += "\\L" + std::to_string(i);
  // One value at the deepest key creates the whole chain above it.
  sim.registry.SetString(path, "Leaf", "1");
  // A value on the parent of Top lets the diff show if the walk climbs above the named key.
  sim.registry.SetString("HKCU\\Deep", "Parent", "stays");
  return path;
}

TEST(RegistryEntries, TreesDeeperThanTheBoundAreLeftWhole) {
  struct Case {
    int levels;
    bool deleted;
  } cases[] = {{1, true}, {kMaxKeyTreeDepth, true}, {kMaxKeyTreeDepth + 1, false}, {kMaxKeyTreeDepth + 20, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.levels);
    CleanupRun run(kNt);
    StageChain(run.sim, c.levels);
    const std::string before = run.sim.Dump();
    // Deeper chains must return false with an empty diff. The depth is judged before anything
    // goes, so no partial tree is removed.
    EXPECT_EQ(DeleteKeyTree(run.sim.machine(), kHkeyCurrentUser, "Deep\\Top"), c.deleted);
    const std::vector<std::string> expected =
        c.deleted ? Gone(RegistryLines(before, "HKCU\\Deep\\Top")) : std::vector<std::string>{};
    EXPECT_EQ(DiffDumps(before, run.sim.Dump()), expected) << "the parent stays; a deeper tree stays whole";
    EXPECT_TRUE(run.sim.instruments().OpenHandles().empty());
  }
}

// A registry that answers deletions with success and keeps the keys, and one
// whose keys lead back to themselves (every key lists a sub-key "Loop" that
// is the key again): the walk must end, deleting nothing.
class MisbehavingRegistry : public IRegistry {
 public:
  // kClaimsDeletions fakes success on DeleteKey. kLoops adds a fake sub-key "Loop" that resolves
  // back to its own parent.
  enum class Kind { kClaimsDeletions, kLoops };
  // Holds a reference to the wrapped registry. Every call not listed below is forwarded unchanged.
  MisbehavingRegistry(IRegistry& inner, Kind kind) : inner_(inner), kind_(kind) {}

  // Only OpenKey resolves "Loop" links. Opening "X\Loop" therefore opens X again, which makes the
  // tree endless.
  WinError OpenKey(KeyHandle root, const std::string& subKey, uint32_t access, KeyHandle* key) override {
    return inner_.OpenKey(root, Resolve(subKey), access, key);
  }
  WinError CreateKey(KeyHandle root, const std::string& subKey, uint32_t access, KeyHandle* key) override {
    return inner_.CreateKey(root, subKey, access, key);
  }
  WinError CloseKey(KeyHandle key) override { return inner_.CloseKey(key); }
  WinError QueryValue(KeyHandle key, const std::string& name, RegistryValue* value) override {
    return inner_.QueryValue(key, name, value);
  }
  WinError SetValue(KeyHandle key, const std::string& name, const RegistryValue& value) override {
    return inner_.SetValue(key, name, value);
  }
  WinError DeleteValue(KeyHandle key, const std::string& name) override { return inner_.DeleteValue(key, name); }
  // Reports success without touching the inner registry. A walk that re-enumerates after deleting
  // keeps finding the same sub-keys.
  WinError DeleteKey(KeyHandle key, const std::string& subKey) override {
    if (kind_ == Kind::kClaimsDeletions) return kErrSuccess;
    return inner_.DeleteKey(key, subKey);
  }
  // In loop mode index 0 is always "Loop", and real sub-keys move up one place. For example, index
  // 1 reads inner index 0.
  WinError EnumKey(KeyHandle key, uint32_t index, std::string* name) override {
    if (kind_ == Kind::kLoops && index == 0) {
      *name = "Loop";
      return kErrSuccess;
    }
    // Reached in loop mode only with index >= 1, so index - 1 cannot wrap around.
    return inner_.EnumKey(key, kind_ == Kind::kLoops ? index - 1 : index, name);
  }
  WinError EnumValue(KeyHandle key, uint32_t index, std::string* name) override {
    return inner_.EnumValue(key, index, name);
  }


 private:
  // "A\Loop\Loop" is "A" again.
  std::string Resolve(std::string path) const {
    // Outside loop mode, paths pass through untouched.
    if (kind_ != Kind::kLoops) return path;
    const std::string link = "\\Loop";
    // Erases every "\Loop" occurrence. For example, "A\Loop\Loop\B" becomes "A\B".
    for (size_t at; (at = path.find(link)) != std::string::npos;) path.erase(at, link.size());
    return path;
  }
  // Not owned. The wrapped registry must outlive this object.
  IRegistry& inner_;
  Kind kind_;
};

TEST(RegistryEntries, DeleteKeyTreeEndsOnARegistryThatMisbehaves) {
  for (auto kind : {MisbehavingRegistry::Kind::kClaimsDeletions, MisbehavingRegistry::Kind::kLoops}) {
    SCOPED_TRACE(kind == MisbehavingRegistry::Kind::kLoops ? "loops" : "claims deletions");
    // A bare SimMachine is used, so open handles are counted on the registry itself at the end.
    sim::SimMachine sim;
    StageMakerKeys(sim);
    const std::string before = sim.Dump();
    MisbehavingRegistry registry(sim.registry, kind);
    Machine base = sim.machine();
    // The Machine is copied member by member from base with only the registry swapped for the
    // wrapper. The initializer follows Machine's member order.
    Machine machine{base.system,  base.process, base.resources, base.text,    base.libraries,
                    base.files,   registry,     base.services,  base.shell,   base.spooler,
                    base.printers, base.drivers, base.devices,  base.profile, base.ui, base.setup,
                    base.monitors, base.dde, base.menus, base.graphics, base.listViews};

    // Neither misbehaviour may let the call report success, and the call must return rather than
    // walk forever.
    EXPECT_FALSE(DeleteKeyTree(machine, kHkeyLocalMachine, "SOFTWARE\\VANTORIS\\OEM7K"));

    // Keys inside the named one may go; its look-alikes and the key itself
    // (its sub-keys never all go) stay.
    const std::vector<std::string> inside = Gone(RegistryLines(before, kOem));
    // Every change must be one of kOem's own lines, so nothing outside the named tree may go.
    for (const std::string& change : DiffDumps(before, sim.Dump())) {
      EXPECT_TRUE(std::find(inside.begin(), inside.end(), change) != inside.end()) << change;
    }
    // kOem stays because its sub-keys never all go.
    EXPECT_TRUE(sim.registry.KeyExists(kOem));
    // Handles opened through the wrapper are held by the inner registry, so they are counted
    // there.
    EXPECT_EQ(sim.registry.OpenHandleCount(), 0);
  }
}

// The plan's entries as the earlier steps and the scripts leave them: the
// full-cleanup entries, the family's queued driver or printer keys, values,
// and entries that must be passed over.
struct Staged {
  std::vector<std::string> entries;
  std::vector<std::pair<std::string, std::string>> goneKeys;  // key, "" (the key and its tree) or a value name
};

// Stages the registry for one family and fills the plan with full-cleanup entries, script lines
// and the family's queued keys. Returns the keys and values that must go.
Staged StageEntries(sim::SimMachine& sim, CUninstallProfile& plan, const Family& family) {
  StageMakerKeys(sim);
  sim.registry.SetString("HKLM\\SOFTWARE\\VANTORIS\\QSR32_7K\\Scan", "Model", "QSR");
  sim.registry.SetString("HKLM\\SOFTWARE\\VANTORIS\\Filters", "Pdf", "1");
  // A second product under the maker's key keeps VANTORIS non-empty, so the last deletion attempt
  // on it must leave it in place.
  sim.registry.SetString("HKLM\\SOFTWARE\\VANTORIS\\Keep", "Model", "another product of the maker");
  sim.registry.SetString("HKCU\\Software\\Vela", "Tray", "1");
  // Tray2 sits beside the named Tray value and must stay.
  sim.registry.SetString("HKCU\\Software\\Vela", "Tray2", "1");
  sim.registry.SetString("HKLM\\SOFTWARE\\Vela\\Keyed\\Sub", "x", "1");
  // Busy is named with a trailing 0 (the key alone). Its child keeps it in place.
  sim.registry.SetString("HKLM\\SOFTWARE\\Vela\\Busy\\Child", "x", "1");
  // Vela2 is named only by an entry with the root's full name, which is passed over, so this key
  // stays.
  sim.registry.SetString("HKLM\\SOFTWARE\\Vela2\\Tree", "x", "1");
  sim.registry.SetString("HKCU\\Printers", "x", "1");
  sim.registry.SetString("HKCR\\txtfile", "", "Text");

  Staged staged;
  // The keys and values expected to go. Pairs with an empty value name stand for the key with its
  // whole tree.
  staged.goneKeys = {{kOem, ""},
                     {"HKLM\\SOFTWARE\\VANTORIS\\QSR32_7K", ""},
                     {"HKLM\\SOFTWARE\\VANTORIS\\Filters", ""},
                     {"HKCU\\Software\\Vela", "Tray"},
                     {"HKLM\\SOFTWARE\\Vela\\Keyed", ""}};
  // AddFullCleanupEntries supplies the full-cleanup entries. The entries appended below are added
  // after them.
  CProfileDatabase database;
  database.AddFullCleanupEntries(plan);
  for (const char* e : {
           "HKCU,\"Software\\Vela\",\"Tray\"",             // a value, three fields
           "HKCU,\"Software\\Vela\"",                      // a single comma: passed over
           "HKEY_LOCAL_MACHINE,\"SOFTWARE\\Vela2\",\"\",1",  // not an abbreviation: passed over
           "HKCU,\"\",\"\",1",                             // the hive itself: passed over
           "HKCR,\"\\\",\"\",1",
           "HKU,,\"\",1",
           "hklm,\"SOFTWARE\\VANTORIS\\Filters\",\"\",1",   // a duplicate in other letter case
           "HKLM,\"SOFTWARE\\Vela\\Keyed\",\"\",0",          // a key and its sub-key: the sub-key first
           "HKLM,\"SOFTWARE\\Vela\\Keyed\\Sub\",\"\",0",
           "HKLM,\"SOFTWARE\\Vela\\Busy\",\"\",0",           // the key alone: its sub-key keeps it
           "HKLM,\"SOFTWARE\\Vela\\Missing\",\"Tray\",0",
       }) {
    // Appended as raw script lines, so the step's own parser decides how each one is read.
    plan.registryKeys.Append(e);
  }
  if (family.family == PF_WINNT) {
    // Driver removal queues the four version keys; only Version-3 exists.
    sim.registry.SetString(std::string(kDriversNt) + "\\Vela 7K", "Driver", "vela.dll");
    // "Vela 7K Plus" begins with the queued key's name and must stay.
    sim.registry.SetString(std::string(kDriversNt) + "\\Vela 7K Plus", "Driver", "velap.dll");
    for (const char* version : {"Version-0", "Version-1", "Version-2", "Version-3"}) {
      // Queued the way driver removal queues them. Three of the four version keys do not exist,
      // and their absence must not change the result.
      AddRegistryEntry(plan, kHkeyLocalMachine,
                       (std::string("SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows NT x86\\Drivers\\") +
                        version + "\\Vela 7K")
                           .c_str(),
                       "", false);
    }
    // Only the Version-3 copy exists, so it is the only driver key that can go.
    staged.goneKeys.push_back({std::string(kDriversNt) + "\\Vela 7K", ""});
  } else if (family.family == PF_WIN9X) {
    // Printer removal queues the printer's two keys in its own form: an
    // unclosed quote and no fourth field.
    const std::string printers = kPrinters9x;
    sim.registry.SetString(printers + "\\Office\\PrinterDriverData", "UniqueID", "{VELA}");
    sim.registry.SetString(printers + "\\Office", "Port", "LPT1:");
    // "Office2" begins with "Office" and holds another printer, so it must stay.
    sim.registry.SetString(printers + "\\Office2\\PrinterDriverData", "UniqueID", "{OTHER}");
    plan.registryKeys.Append("HKLM,\"System\\CurrentControlSet\\control\\Print\\Printers\\Office\\PrinterDriverData,\"\"");
    plan.registryKeys.Append("HKLM,\"System\\CurrentControlSet\\control\\Print\\Printers\\Office,\"\"");
    // Only Office is listed, because its tree already covers PrinterDriverData.
    staged.goneKeys.push_back({printers + "\\Office", ""});
  }
  return staged;
}

// For each expected entry, takes the dump lines of the key's tree or of its one value. Each line
// gets the "- " prefix of a removed line, and the result is sorted so order does not matter.
std::vector<std::string> ExpectedGone(const std::string& before, const Staged& staged) {
  std::vector<std::string> out;
  for (const auto& [key, value] : staged.goneKeys) {
    const std::vector<std::string> lines = value.empty() ? RegistryLines(before, key) : RegistryLines(before, key, &value);
    // Fails if an expected key was never staged, which would otherwise leave the expectation
    // silently empty.
    EXPECT_FALSE(lines.empty()) << key << " was staged";
    for (const std::string& l : lines) out.push_back("- " + l);
  }
  return Sorted(out);
}

TEST(RegistryEntries, RemoveRegistryEntriesPerFamily) {
  for (const Family* family : kFamilies) {
    SCOPED_TRACE(family->name);
    CleanupRun run(*family);
    const Staged staged = StageEntries(run.sim, run.database.removalPlan, *family);
    const std::string before = run.sim.Dump();
    CleanupContext context = run.Context();
    RemoveRegistryEntries(context);

    // The diff must be exactly the staged removals, for every family.
    EXPECT_EQ(Sorted(DiffDumps(before, run.sim.Dump())), ExpectedGone(before, staged));
    EXPECT_TRUE(run.sim.instruments().OpenHandles().empty());
    // The maker's key is tried last, after everything below it, and stays
    // for the other product.
    const std::vector<std::string> tried = [&] {
      std::vector<std::string> out;
      for (const instrumented::CallRecord& r : run.sim.instruments().Log()) {
        if (r.operation == Operation::kRegDeleteKey) out.push_back(r.subject);
      }
      return out;
    }();
    ASSERT_FALSE(tried.empty());
    // The maker's program-groups key is the first deletion attempted.
    EXPECT_EQ(tried.front(), "HKLM\\SOFTWARE\\VANTORIS\\OEM7K\\ProgramGroups") << "the program-groups key first";
    EXPECT_EQ(tried.back(), "HKLM\\SOFTWARE\\VANTORIS");
    const auto sub = std::find(tried.begin(), tried.end(), "HKLM\\SOFTWARE\\Vela\\Keyed\\Sub");
    const auto key = std::find(tried.begin(), tried.end(), "HKLM\\SOFTWARE\\Vela\\Keyed");
    // Compares iterators. Both keys are expected in the log, with the sub-key first.
    EXPECT_LT(sub, key) << "a key's sub-key before the key";
  }
}

TEST(RegistryEntries, TheMakersKeyGoesWhenNothingIsLeftBelowIt) {
  CleanupRun run(kNt);
  StageMakerKeys(run.sim);
  // Only the full-cleanup entries are queued. No script lines are added.
  run.database.AddFullCleanupEntries(run.database.removalPlan);
  const std::string before = run.sim.Dump();
  CleanupContext context = run.Context();
  RemoveRegistryEntries(context);
  std::vector<std::string> gone = Gone(RegistryLines(before, kOem));
  const std::vector<std::string> maker = {"- registry HKLM\\SOFTWARE\\VANTORIS"};
  EXPECT_FALSE(run.sim.registry.KeyExists("HKLM\\SOFTWARE\\VANTORIS\\OEM7K"));
  // The shorter look-alike keeps VANTORIS from being empty.
  EXPECT_TRUE(run.sim.registry.KeyExists("HKLM\\SOFTWARE\\VANTORIS\\OEM7")) << "the look-alikes keep the maker's key";
  EXPECT_TRUE(run.sim.registry.KeyExists("HKCU\\SOFTWARE\\VANTORIS\\OEM7K\\Drivers"));
  EXPECT_EQ(Sorted(DiffDumps(before, run.sim.Dump())), Sorted(gone));

  // Without the look-alikes the maker's key is empty at the end and goes.
  CleanupRun alone(kNt);
  // A single key under the maker's key, so once the full-cleanup entries run nothing else is left
  // there.
  alone.sim.registry.SetString("HKLM\\SOFTWARE\\VANTORIS\\OEM7K\\Drivers", "Model", "7K");
  alone.database.AddFullCleanupEntries(alone.database.removalPlan);
  const std::string aloneBefore = alone.sim.Dump();
  CleanupContext aloneContext = alone.Context();
  RemoveRegistryEntries(aloneContext);
  // The whole VANTORIS tree goes, including the maker's key itself.
  EXPECT_EQ(Sorted(DiffDumps(aloneBefore, alone.sim.Dump())),
            Sorted(Gone(RegistryLines(aloneBefore, "HKLM\\SOFTWARE\\VANTORIS"))));
}

// Whatever call fails, the step ends with its handles closed and takes away
// only what the full run takes away; a key goes only with everything below
// it, so a failed deletion deep down keeps the whole path above.
TEST(RegistryEntries, FaultLoop) {
  for (const Family* family : kFamilies) {
    SCOPED_TRACE(family->name);
    // A clean run fixes, once per family, the set of changes any faulted run may make.
    CleanupRun full(*family);
    const Staged staged = StageEntries(full.sim, full.database.removalPlan, *family);
    const std::string fullBefore = full.sim.Dump();
    const std::vector<std::string> fullChanges = ExpectedGone(fullBefore, staged);

    testing::FaultLoop loop;
    // Stages the machine the faults are injected into. The plan built here is thrown away.
    loop.arrange = [family](sim::SimMachine& sim) {
      sim.system.SetVersion(family->platformId, family->major, family->minor);
      CUninstallProfile unused;
      StageEntries(sim, unused, *family);
    };
    // Rebuilds the plan and the platform info on a separate probe machine. Only the step itself
    // runs against the faulted machine.
    loop.work = [family](Machine& machine) {
      sim::SimMachine probe;
      probe.system.SetVersion(family->platformId, family->major, family->minor);
      CPlatformInfo platform(probe.machine().system);
      CStringLoader loader(machine);
      CProfileDatabase database;
      StageEntries(probe, database.removalPlan, *family);
      CleanupContext context{machine, platform, loader, database};
      RemoveRegistryEntries(context);
      return 0;
    };
    // Exact lines are checked below: a prefix would let a look-alike with a
    // longer name ("OEM7K2") through.
    loop.allowedChanges = {"- registry "};
    // Under any fault, each removed line must be one the full run removes too.
    loop.check = [fullChanges](const testing::FaultRun& run) {
      for (const std::string& change : run.changes) {
        EXPECT_TRUE(std::find(fullChanges.begin(), fullChanges.end(), change) != fullChanges.end())
            << "not a change of the full run: " << change;
      }
      // A run in which no fault was injected must match the full run exactly.
      if (!run.Injected()) {
        EXPECT_EQ(Sorted(run.changes), fullChanges);
      }
    };
    testing::RunOnSimulatedMachine(loop);
  }
}

// --- the keep set ------------------------------------------------------------

namespace kept_keys {

constexpr char kVela[] = "HKLM\\SOFTWARE\\Vela";
// The program-groups key is left out of the plan in every case. It still goes in all cases except
// the last, where a kept value inside it means it is noted and never tried.
constexpr char kGroups[] = "HKLM\\SOFTWARE\\VANTORIS\\OEM7K\\ProgramGroups";

// A family tree with a kept part, its look-alike beside it and the same
// path under another root, and the maker's program-groups key with values
// only (so that its deletion, tried first, would succeed).
void Stage(sim::SimMachine& sim) {
  const std::string vela = kVela;
  sim.registry.SetString(vela, "Path", "C:\\Vela");
  sim.registry.SetString(vela + "\\Options", "Duplex", "1");
  sim.registry.SetString(vela + "\\Options", "Other", "1");
  sim.registry.SetString(vela + "\\Options\\Trays", "Count", "2");
  sim.registry.SetString(vela + "\\Cache", "x", "1");
  sim.registry.SetString(vela + "\\Cache\\Deep", "x", "1");
  sim.registry.SetString("HKLM\\SOFTWARE\\Vela2\\Options", "Duplex", "look-alike");
  sim.registry.SetString("HKCU\\SOFTWARE\\Vela\\Options", "Duplex", "another root");
  sim.registry.SetString(kGroups, "Vela", "Vela");
  // A file type seen through HKCR and written under the machine's classes
  // (separate keys on the simulated machine).
  sim.registry.SetString("HKLM\\SOFTWARE\\Classes\\VelaFile\\shell\\open", "", "vela.exe");
  sim.registry.SetString("HKCR\\VelaFile\\shell\\open", "", "vela.exe");
  sim.registry.SetString("HKCR\\VelaFile\\DefaultIcon", "", "vela.ico");
}

struct Case {
  const char* name;
  // Keep-set entries.
  std::vector<const char*> keep;
  // Removal-plan entries. No full-cleanup entries are added.
  std::vector<const char*> plan;
  std::vector<std::pair<std::string, std::string>> gone;  // key, "" (with its tree) or a value name
  std::vector<std::string> noted;                         // plan entries left by the keep set
  // No deletion may be requested for these keys, in any letter case.
  std::vector<std::string> neverTried;                    // keys no deletion may be asked of
};

const std::string kOptions = std::string(kVela) + "\\Options";
const std::string kCache = std::string(kVela) + "\\Cache";
constexpr char kVelaTree[] = "HKLM,\"SOFTWARE\\Vela\",\"\",1";

const Case kCases[] = {
    {"nothing kept: the whole tree goes", {}, {kVelaTree}, {{kVela, ""}, {kGroups, ""}}, {}, {}},
    {"a tree over a kept sub-key: the rest goes, the kept key and its parent stay",
     {"HKLM,\"SOFTWARE\\Vela\\Options\",\"\",0"}, {kVelaTree}, {{kCache, ""}, {kGroups, ""}}, {kVelaTree},
     {kVela, kOptions, kOptions + "\\Trays"}},
    {"a tree over a key whose value is kept", {"HKLM,\"SOFTWARE\\Vela\\Options\",\"Duplex\",0"}, {kVelaTree},
     {{kCache, ""}, {kGroups, ""}}, {kVelaTree}, {kVela, kOptions}},
    {"a tree over a kept key two levels down: the keys above it stay with their values",
     {"HKLM,\"SOFTWARE\\Vela\\Options\\Trays\",\"\",0"}, {kVelaTree}, {{kCache, ""}, {kGroups, ""}}, {kVelaTree},
     {kVela, kOptions, kOptions + "\\Trays"}},
    {"the kept key in other words", {"hklm,software\\\\vela\\OPTIONS\\,\"\",0"}, {kVelaTree},
     {{kCache, ""}, {kGroups, ""}}, {kVelaTree}, {kVela, kOptions}},
    {"the kept key under the root's full name", {"HKEY_LOCAL_MACHINE,\"SOFTWARE\\Vela\\Options\",\"\",0"}, {kVelaTree},
     {{kCache, ""}, {kGroups, ""}}, {kVelaTree}, {kVela, kOptions}},
    {"kept under another root: nothing here is kept", {"HKCU,\"SOFTWARE\\Vela\\Options\",\"\",0"}, {kVelaTree},
     {{kVela, ""}, {kGroups, ""}}, {}, {}},
    {"a kept look-alike keeps nothing here", {"HKLM,\"SOFTWARE\\Vela2\\Options\",\"\",0"}, {kVelaTree},
     {{kVela, ""}, {kGroups, ""}}, {}, {}},
    {"a tree inside a kept tree stays whole", {"HKLM,\"SOFTWARE\\Vela\",\"\",1"}, {"HKLM,\"SOFTWARE\\Vela\\Cache\",\"\",1"},
     {{kGroups, ""}}, {"HKLM,\"SOFTWARE\\Vela\\Cache\",\"\",1"}, {kCache, kCache + "\\Deep"}},
    {"the key alone over a kept sub-key is not asked to go", {"HKLM,\"SOFTWARE\\Vela\\Options\\Trays\",\"\",0"},
     {"HKLM,\"SOFTWARE\\Vela\\Options\",\"\",0"}, {{kGroups, ""}}, {"HKLM,\"SOFTWARE\\Vela\\Options\",\"\",0"},
     {kOptions}},
    {"a value of a kept key stays; a value above it goes", {"HKLM,\"SOFTWARE\\Vela\\Options\",\"\",0"},
     {"HKLM,\"SOFTWARE\\Vela\\Options\",\"Duplex\",0", "HKLM,\"SOFTWARE\\Vela\",\"Path\",0"},
     {{kVela, "Path"}, {kGroups, ""}}, {"HKLM,\"SOFTWARE\\Vela\\Options\",\"Duplex\",0"}, {}},
    {"another value beside a kept one goes", {"HKLM,\"SOFTWARE\\Vela\\Options\",\"Duplex\",0"},
     {"HKLM,\"SOFTWARE\\Vela\\Options\",\"Other\",0", "HKLM,\"SOFTWARE\\Vela\\Options\",\"duplex\",0"},
     {{kOptions, "Other"}, {kGroups, ""}}, {"HKLM,\"SOFTWARE\\Vela\\Options\",\"duplex\",0"}, {}},
    {"an entry queued after the plan that names a kept key", {"HKLM,\"SOFTWARE\\Vela\\Cache\",\"\",0"},
     {"HKLM,\"SOFTWARE\\Vela\\Cache\",\"\",1"}, {{kGroups, ""}}, {"HKLM,\"SOFTWARE\\Vela\\Cache\",\"\",1"},
     {kCache, kCache + "\\Deep"}},
    {"a class kept through HKCR keeps the machine's classes key", {"HKCR,\"VelaFile\",\"\",1"},
     {"HKLM,\"SOFTWARE\\Classes\\VelaFile\",\"\",1"}, {{kGroups, ""}}, {"HKLM,\"SOFTWARE\\Classes\\VelaFile\",\"\",1"},
     {"HKLM\\SOFTWARE\\Classes\\VelaFile"}},
    {"a machine's class key kept keeps it under HKCR", {"HKLM,\"Software\\Classes\\VelaFile\\shell\",\"\",0"},
     {"HKCR,\"VelaFile\",\"\",1"}, {{"HKCR\\VelaFile\\DefaultIcon", ""}, {kGroups, ""}}, {"HKCR,\"VelaFile\",\"\",1"},
     {"HKCR\\VelaFile", "HKCR\\VelaFile\\shell"}},
    {"the program-groups key holds a kept value", {"HKLM,\"SOFTWARE\\VANTORIS\\OEM7K\\ProgramGroups\",\"Vela\",0"},
     {kVelaTree}, {{kVela, ""}}, {}, {kGroups}},
};

// Builds the expected removed lines for one case, the same way ExpectedGone does.
std::vector<std::string> ExpectedChanges(const std::string& before, const Case& c) {
  std::vector<std::string> out;
  for (const auto& [key, value] : c.gone) {
    const std::vector<std::string> lines = value.empty() ? RegistryLines(before, key) : RegistryLines(before, key, &value);
    EXPECT_FALSE(lines.empty()) << key << " was staged";
    for (const std::string& l : lines) out.push_back("- " + l);
  }
  return Sorted(out);
}

// Unlike DeletedKeys, this keeps refused attempts as well, since a request alone breaks a
// never-tried rule.
std::vector<std::string> DeletionsAsked(const instrumented::Instruments& instruments) {
  std::vector<std::string> out;
  for (const instrumented::CallRecord& r : instruments.Log()) {
    if (r.operation == Operation::kRegDeleteKey) out.push_back(r.subject);
  }
  return out;
}

void Arrange(sim::SimMachine& sim, CProfileDatabase& database, const Case& c) {
  Stage(sim);
  // Keep-set entries go into the keep set and plan entries into the removal plan, both in case
  // order.
  for (const char* e : c.keep) database.keepSet.registryKeys.Append(e);
  for (const char* e : c.plan) database.removalPlan.registryKeys.Append(e);
}

TEST(RegistryEntries, NothingTheKeepSetNamesIsDeleted) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    CleanupRun run(kNt);
    Arrange(run.sim, run.database, c);
    const std::string before = run.sim.Dump();
    CleanupContext context = run.Context();
    RemoveRegistryEntries(context);

    EXPECT_EQ(Sorted(DiffDumps(before, run.sim.Dump())), ExpectedChanges(before, c));
    std::vector<std::string> noted;
    // Every noted item must carry the keep-set reason, whatever list it came from.
    for (const LeftItem& item : run.database.leftByRule.items()) {
      EXPECT_EQ(item.reason, leave_reason::kKeptByTheKeepSet) << item.item;
      // Only plan entries are compared against c.noted. The program-groups key is checked
      // separately under "registry".
      if (item.list == "registryKeys") noted.push_back(item.item);
    }
    EXPECT_EQ(noted, c.noted);
    // The program-groups key is noted exactly when the case lists it as never tried, which is only
    // the last case.
    EXPECT_EQ(run.database.leftByRule.Contains("registry", kGroups),
              std::find(c.neverTried.begin(), c.neverTried.end(), kGroups) != c.neverTried.end());
    const std::vector<std::string> asked = DeletionsAsked(run.sim.instruments());
    for (const std::string& key : c.neverTried) {
      // The comparison ignores letter case, so a request in other letters still counts as a
      // request.
      EXPECT_TRUE(std::none_of(asked.begin(), asked.end(), [&](const std::string& a) { return EqualsNoCase(a, key); }))
          << "asked to delete " << key;
    }
    EXPECT_TRUE(run.sim.instruments().OpenHandles().empty());
  }
}

// Whatever call fails, the kept keys and the keys above them are never asked
// to go, and nothing changes that the full run does not change.
TEST(RegistryEntries, FaultLoopKeepsTheKeptKeys) {
  // Cases covered: a kept sub-key, a kept key two levels down, and a tree inside a kept tree.
  for (const Case* c : {&kCases[1], &kCases[3], &kCases[8]}) {
    SCOPED_TRACE(c->name);
    CleanupRun full(kNt);
    Arrange(full.sim, full.database, *c);
    const std::string fullBefore = full.sim.Dump();
    const std::vector<std::string> fullChanges = ExpectedChanges(fullBefore, *c);

    testing::FaultLoop loop;
    loop.arrange = [](sim::SimMachine& sim) {
      sim.system.SetVersion(kNt.platformId, kNt.major, kNt.minor);
      Stage(sim);
    };
    // Builds its own keep set and plan. Platform info comes from a probe machine, not from the
    // faulted machine.
    loop.work = [c](Machine& machine) {
      sim::SimMachine probe;
      probe.system.SetVersion(kNt.platformId, kNt.major, kNt.minor);
      CPlatformInfo platform(probe.machine().system);
      CStringLoader loader(machine);
      CProfileDatabase database;
      for (const char* e : c->keep) database.keepSet.registryKeys.Append(e);
      for (const char* e : c->plan) database.removalPlan.registryKeys.Append(e);
      CleanupContext context{machine, platform, loader, database};
      RemoveRegistryEntries(context);
      return 0;
    };
    loop.allowedChanges = {"- registry "};
    loop.check = [c, fullChanges](const testing::FaultRun& run) {
      for (const std::string& change : run.changes) {
        EXPECT_TRUE(std::find(fullChanges.begin(), fullChanges.end(), change) != fullChanges.end())
            << "not a change of the full run: " << change << " " << run.Describe();
      }
      // Checks refused attempts too, so a fault can never turn into a request to delete a kept key
      // or one above it.
      const std::vector<std::string> asked = DeletionsAsked(*run.instruments);
      for (const std::string& key : c->neverTried) {
        EXPECT_TRUE(std::none_of(asked.begin(), asked.end(), [&](const std::string& a) { return EqualsNoCase(a, key); }))
            << "asked to delete " << key << " " << run.Describe();
      }
    };
    testing::RunOnSimulatedMachine(loop);
  }
}

}  // namespace kept_keys

// Entries the step cannot act on are passed over and say so, so that the
// report does not call them "not found": the machine stays as it was.
TEST(RegistryEntries, EntriesPassedOverAreNotedWithTheirRule) {
  const char* const entries[] = {
      "HKLM,SOFTWARE\\VANTORIS\\Road",   // one comma: no value field
      "HKXX,SOFTWARE\\VANTORIS,,1",      // no such root
      "HKLM,,,1",                        // the root itself
      "HKLM,\"\",,1",                    // the root itself, quoted
  };
  for (const char* entry : entries) {
    SCOPED_TRACE(entry);
    CleanupRun run(kNt);
    // The key exists, so passing over the first entry is a real choice rather than a lookup miss.
    run.sim.registry.AddKey("HKLM\\SOFTWARE\\VANTORIS\\Road");
    run.database.removalPlan.registryKeys.Append(entry);
    const std::string before = run.sim.Dump();
    CleanupContext context = run.Context();
    RemoveRegistryEntries(context);
    EXPECT_EQ(run.sim.Dump(), before);
    // A missing note shows as "no note" in the failure instead of dereferencing null.
    const LeftItem* note = run.database.leftByRule.Find("registryKeys", entry);
    EXPECT_EQ(note ? note->reason : "no note", leave_reason::kPassedOverByRule);
  }
}

}  // namespace
}  // namespace prunex::cleanup_tests
