// prunex_stage.exe on a real prefix: a description staged and described
// back gives the same description, less what the stager said this machine
// cannot hold; what it cannot hold is reported, not faked.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/machine_description/description_json.h"

namespace prunex::wine_tests {
namespace {

using machine::MachineDescription;

// The build's Unix paths as Wine shows them (drive Z:).
std::string WinePath(const std::string& buildPath) {
  // Only paths beginning with '/' are converted; empty and Windows paths come back unchanged.
  // Example: /b/x/prunex_stage.exe becomes Z:\b\x\prunex_stage.exe.
  if (buildPath.empty() || buildPath[0] != '/') return buildPath;
  std::string path = "Z:";
  for (char c : buildPath) path += c == '/' ? '\\' : c;
  return path;
}

// exitCode keeps 0xFFFFFFFF when the log file or the process cannot be made, so a test expecting 0
// fails.
struct StagerRun {
  DWORD exitCode = 0xFFFFFFFFu;
  std::string out;  // stdout and stderr together
};

// GetTempPathA's result ends in a backslash, which is why callers append bare file names to it.
std::string TempFolder() {
  char path[MAX_PATH + 1] = {};
  ::GetTempPathA(MAX_PATH + 1, path);
  return path;
}

// A file that cannot be opened reads as an empty string.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Runs the stager with its output in a file (helpers it starts must not
// inherit a pipe).
StagerRun RunStager(const std::string& arguments) {
  StagerRun run;
  const std::string log = TempFolder() + "prunex_stage.log";
  // The log handle is inheritable so the child can write through it; CreateProcessA below passes
  // TRUE to hand it on.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE file = ::CreateFileA(log.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return run;
  std::string line(1, '"');
  line += WinePath(PRUNEX_STAGE_EXE);
  line += "\" ";
  line += arguments;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  // Standard output and error share one file, so out holds both in the order they were written.
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = file;
  startup.hStdError = file;
  startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION process{};
  if (::CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
    // A stager still running after two minutes is ended with exit code 259, so the caller sees a
    // non-zero code.
    if (::WaitForSingleObject(process.hProcess, 120000) != WAIT_OBJECT_0) ::TerminateProcess(process.hProcess, 259);
    ::GetExitCodeProcess(process.hProcess, &run.exitCode);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
  }
  ::CloseHandle(file);
  // The log is read only after the child has ended and this process's handle is closed, so all the
  // output is in the file.
  run.out = ReadText(log);
  return run;
}

// A description that does not parse records a test failure with the reader's error and the text,
// and whatever was read is still returned.
MachineDescription Read(const std::string& text) {
  MachineDescription d;
  const auto error = machine::ReadDescription(text, &d);
  EXPECT_FALSE(error) << (error ? error->Text() : "") << "\n" << text;
  return d;
}

// Quoted names and bare words of a report line's item, up to its reason.
std::vector<std::string> ItemWords(const std::string& item) {
  std::vector<std::string> words;
  // Spaces separate words, a quoted run is one word without its quotes, and the first '(' outside
  // quotes ends the item, since the reason follows. Example: printer "Floor2" (reason) gives
  // {printer, Floor2}; an unclosed quote takes the rest of the item.
  for (size_t at = 0; at < item.size();) {
    if (item[at] == ' ') {
      ++at;
    } else if (item[at] == '"') {
      const size_t end = item.find('"', at + 1);
      words.push_back(item.substr(at + 1, end - at - 1));
      at = end == std::string::npos ? item.size() : end + 1;
    } else if (item[at] == '(') {
      break;
    } else {
      const size_t end = item.find(' ', at);
      words.push_back(item.substr(at, end - at));
      at = end == std::string::npos ? item.size() : end;
    }
  }
  return words;
}

// Each occurrence of the mark gives one item: the text after it to the end of that line, split by
// ItemWords. Searching again from at + 1 moves past the mark just found; on a last line with no
// newline, end is npos and the rest of the report is taken.
std::vector<std::vector<std::string>> NotHeld(const std::string& report) {
  std::vector<std::vector<std::string>> items;
  const std::string mark = "not on this machine: ";
  for (size_t at = report.find(mark); at != std::string::npos; at = report.find(mark, at + 1)) {
    const size_t end = report.find('\n', at);
    items.push_back(ItemWords(report.substr(at + mark.size(), end - at - mark.size())));
  }
  return items;
}

// Returns a pointer to the first matching element, or nullptr; on a non-const list the pointer can
// change the element in place.
template <typename List, typename Match>
auto* Find(List& list, Match match) {
  auto it = std::find_if(list.begin(), list.end(), match);
  return it == list.end() ? nullptr : &*it;
}

// Names and paths below are matched through machine::SameNameAscii; environments and device
// instance ids are compared exactly.
bool Same(const std::string& a, const std::string& b) { return machine::SameNameAscii(a, b); }

// What the stager reported it cannot hold is taken as this machine has it:
// a whole item leaves the comparison (what the machine has of it comes from
// elsewhere), a field of one is taken from what was described.
void Excuse(const std::vector<std::string>& w, MachineDescription* described, MachineDescription* want) {
  // w is one item from NotHeld: w[0] is the kind, the next words name the item and, when present,
  // a field. Each branch either drops a whole item from both descriptions or copies one field from
  // the described machine into want, so the comparison accepts what the machine holds.
  const MachineDescription& got = *described;
  ASSERT_FALSE(w.empty());
  const std::string& kind = w[0];
  // Past the end of w, field gives an empty string, so short items take the whole-item cases.
  auto field = [&w](size_t i) { return w.size() > i ? w[i] : std::string(); };
  // A version item copies every version field together, from the version string to the service
  // pack.
  if (kind == "system") {
    if (field(1) == "version") {
      want->system.version = got.system.version;
      want->system.platformId = got.system.platformId;
      want->system.major = got.system.major;
      want->system.minor = got.system.minor;
      want->system.build = got.system.build;
      want->system.servicePack = got.system.servicePack;
    }
    if (field(1) == "computerName") want->system.computerName = got.system.computerName;
    if (field(1) == "administrator") want->system.administrator = got.system.administrator;
    if (field(1) == "environment") want->system.environment = got.system.environment;
  } else if (kind == "folder" && w.size() == 2 && w[1] != "temp" && w[1] != "windows" && w[1] != "system" &&
             w[1] != "current") {
    // A folder named by path (see "file" below).
    Excuse({"file", w[1], "attributes"}, described, want);
  } else if (kind == "folder") {
    // Only the folders temp, windows, system and current reach here; any other two-word folder
    // item was passed on as a file's attributes above.
    if (field(1) == "windows") want->folders.windows = got.folders.windows;
    if (field(1) == "system") want->folders.system = got.folders.system;
    if (field(1) == "temp") want->folders.temp = got.folders.temp;
    if (field(1) == "current") want->folders.current = got.folders.current;
  } else if (kind == "driver" || kind == "monitor" || (kind == "print" && field(1) == "processor")) {
    // For a print processor the name follows two words, so fields start one later. The environment
    // is two words after the name and the field three after. Example: {driver, X, in, Windows x64,
    // version} gives name X, env Windows x64, what version.
    const size_t n = kind == "print" ? 2 : 1;
    const std::string name = field(n), env = field(n + 2), what = field(n + 3);
    if (kind == "driver") {
      auto match = [&](const machine::DriverDescription& d) { return Same(d.name, name) && d.environment == env; };
      auto* mine = Find(want->drivers, match);
      const auto* theirs = Find(got.drivers, match);
      // With no field named, the driver leaves both lists; a version item copies the described
      // version only when both sides have the driver.
      if (what.empty()) {
        std::erase_if(want->drivers, match);
        std::erase_if(described->drivers, match);
        return;
      }
      if (what == "version" && mine && theirs) mine->version = theirs->version;
    } else {
      auto& list = kind == "monitor" ? want->monitors : want->printProcessors;
      auto match = [&](const machine::SpoolerModule& m) { return Same(m.name, name) && m.environment == env; };
      const auto* theirs = Find(kind == "monitor" ? got.monitors : got.printProcessors, match);
      if (what.empty()) {
        std::erase_if(list, match);
        std::erase_if(kind == "monitor" ? described->monitors : described->printProcessors, match);
      }
      // A dll item takes the DLL path the machine reports into want.
      if (what == "dll" && theirs) Find(list, match)->dll = theirs->dll;
    }
  } else if (kind == "printer") {
    auto match = [&](const machine::PrinterDescription& p) { return Same(p.name, field(1)); };
    auto* mine = Find(want->printers, match);
    const auto* theirs = Find(got.printers, match);
    // Two words mean the whole printer, as for a connection the machine cannot hold; it leaves
    // both descriptions.
    if (w.size() == 2) {
      std::erase_if(want->printers, match);
      std::erase_if(described->printers, match);
      return;
    }
    if (!mine || !theirs) return;
    if (field(2) == "status") mine->status = theirs->status;
    if (field(2) == "jobs") mine->jobs = theirs->jobs;
    // A data item replaces want's value of that name with the described one, or removes it when
    // the machine has none.
    if (field(2) == "data") {
      auto named = [&](const machine::NamedValue& v) { return Same(v.name, field(3)); };
      std::erase_if(mine->data, named);
      if (const auto* value = Find(theirs->data, named)) mine->data.push_back(*value);
    }
  } else if (kind == "service") {
    auto match = [&](const machine::ServiceDescription& s) { return Same(s.name, field(1)); };
    auto* mine = Find(want->services, match);
    if (w.size() == 2) {
      std::erase_if(want->services, match);
      std::erase_if(described->services, match);
      return;
    }
    // A stop delay or delete mark the machine cannot hold is expected as none: 0 and false.
    if (mine && field(2) == "stopDelay") mine->stopDelay = 0;
    if (mine && field(2) == "markedForDelete") mine->markedForDelete = false;
  } else if (kind == "shell" && field(1) == "folder") {
    // A shell folder item names the folder either by ShellFolderName's name or by its CSIDL number
    // written out.
    auto match = [&](const machine::ShellFolderDescription& s) {
      return machine::ShellFolderName(s.csidl) == field(2) || std::to_string(s.csidl) == field(2);
    };
    auto* mine = Find(want->shellFolders, match);
    const auto* theirs = Find(got.shellFolders, match);
    if (mine && theirs) mine->path = theirs->path;
  } else if (kind == "device") {
    auto* mine = Find(want->devices, [&](const machine::DeviceDescription& d) { return d.instanceId == field(1); });
    // A device parent the machine cannot hold is expected empty.
    if (mine && field(2) == "parent") mine->parent.clear();
  } else if (kind == "file") {
    auto match = [&](const machine::FileDescription& f) { return Same(f.path, field(1)); };
    auto* mine = Find(want->files, match);
    const auto* theirs = Find(got.files, match);
    // A two-word file item drops the file; an attributes item, which is also where folders named
    // by path arrive, takes the described attributes.
    if (w.size() == 2) {
      std::erase_if(want->files, match);
      std::erase_if(described->files, match);
      return;
    }
    if (mine && theirs && field(2) == "attributes") mine->attributes = theirs->attributes;
  } else if (kind == "registry" && field(1) == "value") {
    auto* mine = Find(want->registry, [&](const machine::RegistryKeyDescription& k) { return Same(k.path, field(2)); });
    const auto* theirs = Find(got.registry, [&](const machine::RegistryKeyDescription& k) { return Same(k.path, field(2)); });
    // The key must exist on both sides; want's value of that name is then replaced by the
    // described one, or removed when the machine has none.
    if (!mine || !theirs) return;
    auto named = [&](const machine::NamedValue& v) { return Same(v.name, field(3)); };
    std::erase_if(mine->values, named);
    if (const auto* value = Find(theirs->values, named)) mine->values.push_back(*value);
  } else if (kind == "ini") {
    auto file = [&](const machine::IniFileDescription& f) { return Same(f.path, field(1)); };
    auto section = [&](const machine::IniSection& s) { return Same(s.name, field(2)); };
    auto entry = [&](const machine::IniEntry& e) { return Same(e.key, field(3)); };
    auto* mine = Find(want->ini, file);
    auto* mySection = mine ? Find(mine->sections, section) : nullptr;
    if (!mySection) return;
    std::erase_if(mySection->entries, entry);
    const auto* theirs = Find(got.ini, file);
    const auto* theirSection = theirs ? Find(theirs->sections, section) : nullptr;
    if (const auto* value = theirSection ? Find(theirSection->entries, entry) : nullptr) {
      mySection->entries.push_back(*value);
    }
    // Empty sections are dropped first and then files with no sections, so an entry that emptied
    // its only section also takes its file out of want.
    std::erase_if(mine->sections, [](const machine::IniSection& s) { return s.entries.empty(); });
    std::erase_if(want->ini, [](const machine::IniFileDescription& f) { return f.sections.empty(); });
  } else {
    // An unknown kind fails the test rather than leaving the difference it stands for unexplained.
    ADD_FAILURE() << "a report item this test does not know: " << kind;
  }
}

// A file held open by a program that shares nothing cannot be read: its
// content is described as empty.
void UnreadableHeldFiles(const MachineDescription& got, MachineDescription* want) {
  for (const auto& theirs : got.files) {
    // Only files held with a recorded sharing mode whose low bit is clear take the described
    // bytes; that bit is FILE_SHARE_READ, so a holder that lets others read is still compared byte
    // for byte.
    if (!theirs.heldOpenSharing || (*theirs.heldOpenSharing & 1)) continue;
    if (auto* mine = Find(want->files, [&](const machine::FileDescription& f) { return Same(f.path, theirs.path); })) {
      mine->bytes = theirs.bytes;
    }
  }
}

// Sort keys go through machine::FoldAscii, matching the case-blind name comparisons.
std::string Key(std::string text) { return machine::FoldAscii(std::move(text)); }

// The canonical text, lists in name order, so that the order of listing
// does not count.
std::string Canonical(MachineDescription d) {
  // by(key) makes a less-than comparator from a key function. Drivers, monitors and processors
  // sort by environment and then folded name, shell folders by CSIDL number; ini files and folders
  // keep their order. std::sort is not stable, so equal keys keep no set order.
  auto by = [](auto key) { return [key](const auto& a, const auto& b) { return key(a) < key(b); }; };
  std::sort(d.printers.begin(), d.printers.end(), by([](const auto& p) { return Key(p.name); }));
  for (auto& p : d.printers) std::sort(p.data.begin(), p.data.end(), by([](const auto& v) { return Key(v.name); }));
  std::sort(d.drivers.begin(), d.drivers.end(), by([](const auto& x) { return x.environment + Key(x.name); }));
  std::sort(d.monitors.begin(), d.monitors.end(), by([](const auto& x) { return x.environment + Key(x.name); }));
  std::sort(d.printProcessors.begin(), d.printProcessors.end(),
            by([](const auto& x) { return x.environment + Key(x.name); }));
  std::sort(d.services.begin(), d.services.end(), by([](const auto& s) { return Key(s.name); }));
  std::sort(d.registry.begin(), d.registry.end(), by([](const auto& k) { return Key(k.path); }));
  for (auto& k : d.registry) std::sort(k.values.begin(), k.values.end(), by([](const auto& v) { return Key(v.name); }));
  std::sort(d.files.begin(), d.files.end(), by([](const auto& f) { return Key(f.path); }));
  std::sort(d.devices.begin(), d.devices.end(), by([](const auto& x) { return Key(x.instanceId); }));
  std::sort(d.shellFolders.begin(), d.shellFolders.end(), by([](const auto& s) { return s.csidl; }));
  std::string text;
  // Descriptions match when the writer gives the same text for both once sorted.
  const auto error = machine::WriteDescription(d, &text);
  EXPECT_FALSE(error) << (error ? error->Text() : "");
  return text;
}

// Stages the description, describes it back and compares.
void StageAndDescribe(const std::string& descriptionPath, std::string* report) {
  // The stage run's whole output is the report even when it fails, so the tests can search it.
  const StagerRun staged = RunStager("stage \"" + descriptionPath + "\"");
  *report = staged.out;
  EXPECT_EQ(staged.exitCode, 0u) << staged.out;
  // A line containing failed: fails the test even when the exit code is 0.
  EXPECT_EQ(staged.out.find("failed:"), std::string::npos) << staged.out;

  // The old output is deleted first, so a describe that writes nothing cannot pass on an earlier
  // run's file.
  const std::string outPath = TempFolder() + "prunex_stage_described.json";
  ::DeleteFileA(outPath.c_str());
  const StagerRun described = RunStager("describe \"" + descriptionPath + "\" \"" + outPath + "\"");
  ASSERT_EQ(described.exitCode, 0u) << described.out;

  MachineDescription got = Read(ReadText(outPath));
  MachineDescription want = Read(ReadText(descriptionPath));
  // Excuses apply in report order to both sides, and UnreadableHeldFiles runs after them, so it
  // sees only files still compared.
  for (const auto& item : NotHeld(staged.out)) Excuse(item, &got, &want);
  UnreadableHeldFiles(got, &want);
  EXPECT_EQ(Canonical(want), Canonical(got)) << "stager said:\n" << staged.out;
}

// A Unix build path becomes a Z: path with every '/' turned into a backslash, the "/machines/"
// part included.
std::string DataFile(const char* name) { return WinePath(std::string(PRUNEX_TEST_DATA) + "/machines/" + name); }

// Besides the round trip, each named monitor must be reported staged in Windows x64 with the DLL
// note, and the printer reported staged.
TEST(StagerOnWine, FamilyRemovalReadsBackAsStaged) {
  std::string report;
  StageAndDescribe(DataFile("family_removal.json"), &report);
  // Monitors need a DLL the spooler can load: the stager's stand-in takes
  // the names the description gives.
  for (const char* monitor : {"Corvane Port Monitor", "Osterby Monitor"}) {
    EXPECT_NE(report.find(std::string("staged: monitor \"") + monitor + "\" in \"Windows x64\" (its DLL the stager's stand-in)"),
              std::string::npos)
        << report;
  }
  EXPECT_NE(report.find("staged: printer \"Corvane PCL6 Office\""), std::string::npos) << report;
}

TEST(StagerOnWine, RichMachineReadsBackAsStagedLessWhatWineCannotHold) {
  std::string report;
  StageAndDescribe(DataFile("rich.json"), &report);
  // Wine has no print jobs, no printer connections and no device tree.
  for (const char* item : {"printer \"Accounts\" jobs", "printer \"Floor2\" (", "device \"USBPRINT\\P1\" parent"}) {
    EXPECT_NE(report.find(std::string("not on this machine: ") + item), std::string::npos) << item << "\n" << report;
  }
}

// Services the stager makes run the stager, which holds the state asked for;
// holders keep files open with the sharing asked for.
TEST(StagerOnWine, ServiceStatesAndHoldersReadBackAsStaged) {
  const std::string path = TempFolder() + "prunex_stage_states.json";
  WriteText(path, R"({
  "services": {"StageStarting": "start pending", "StageStopping": "stop pending",
               "StageRunning": "running", "StageStopped": "stopped"},
  "files": {
    "C:\\prunex-stage\\shared.txt": {"content": "s", "heldOpen": "read write"},
    "C:\\prunex-stage\\delete.txt": {"content": "d", "heldOpen": "delete"},
    "C:\\prunex-stage\\sub\\x.bin": {"bytes": "00 01", "attributes": "HA"},
    "C:\\prunex-stage\\empty": {"folder": true}
  },
  "registry": {"HKLM\\Software\\PrunexStage\\A\\B": {"v": 1}, "HKLM\\Software\\PrunexStage": {}},
  "ini": {"C:\\prunex-stage\\p.ini": {"S": {"k": "v"}}}
})");
  // The round trip is the whole check, covering pending service states, held files, attributes, an
  // empty folder, nested and empty registry keys and one ini entry.
  std::string report;
  StageAndDescribe(path, &report);
}

// A description in the simulated machine's profile lands in this machine's
// profile, and is described back in the simulated machine's terms.
TEST(StagerOnWine, ProfileFolderMapsBothWays) {
  const std::string path = TempFolder() + "prunex_stage_profile.json";
  WriteText(path,
            "{\"files\": {\"C:\\\\users\\\\admin\\\\Documents\\\\Prunex Stage\\\\note.txt\": \"kept\"},"
            " \"shellFolders\": {\"personal\": \"C:\\\\users\\\\admin\\\\Documents\"}}");
  // Staged on its own rather than through StageAndDescribe, since the mapped file is checked on
  // disk.
  const StagerRun staged = RunStager("stage \"" + path + "\"");
  ASSERT_EQ(staged.exitCode, 0u) << staged.out;
  EXPECT_NE(staged.out.find("staged: shell folder \"personal\""), std::string::npos) << staged.out;
  char profile[MAX_PATH] = {};
  ASSERT_GT(::GetEnvironmentVariableA("USERPROFILE", profile, MAX_PATH), 0u);
  if (Same(profile, "C:\\users\\admin")) GTEST_SKIP() << "this machine's profile is the described one: nothing to map";
  const std::string real = std::string(profile) + "\\Documents\\Prunex Stage\\note.txt";
  EXPECT_EQ(ReadText(real), "kept") << real;

  // Without an output path, describe prints the description, searched here as JSON text with
  // doubled backslashes.
  const StagerRun described = RunStager("describe \"" + path + "\"");
  ASSERT_EQ(described.exitCode, 0u) << described.out;
  EXPECT_NE(described.out.find("C:\\\\users\\\\admin\\\\Documents\\\\Prunex Stage\\\\note.txt"), std::string::npos)
      << described.out;
  EXPECT_NE(described.out.find("\"personal\": \"C:\\\\users\\\\admin\\\\Documents\""), std::string::npos)
      << described.out;
}

TEST(StagerOnWine, BadDescriptionIsRefusedWithTheReadersError) {
  const std::string path = TempFolder() + "prunex_stage_bad.json";
  // printers holds a number; the reader's error names the field and its place, column 14 being
  // where the 5 stands in {"printers": 5}.
  WriteText(path, "{\"printers\": 5}");
  for (const char* command : {"stage", "describe"}) {
    const StagerRun run = RunStager(std::string(command) + " \"" + path + "\"");
    // Both commands refuse the file with exit code 2.
    EXPECT_EQ(run.exitCode, 2u) << command;
    EXPECT_NE(run.out.find("printers (line 1, column 14)"), std::string::npos) << run.out;
  }
}

}  // namespace
}  // namespace prunex::wine_tests
