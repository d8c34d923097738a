// Deleting now or at the next restart, by the method of each platform kind.
// Every case compares the whole simulated machine before and after: the
// locked file stays until the restart, the list the kind uses gains exactly
// its line, nothing else changes; and a simulated restart shows which
// methods the platform itself carries out.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "foundation/deferred_deletion.h"
#include "tests/support/fault_loop.h"
#include "tests/support/instrumented_sim.h"

namespace prunex {
namespace {

using namespace platform;
using platform::instrumented::FaultMode;
using platform::instrumented::Operation;
using testing::InstrumentedSim;

// The file held open in most cases. kBystander has the same file name in another folder, so a
// deletion that reached it would show up in the dump diff.
constexpr char kLocked[] = "C:\\Vendor\\Vela\\VTR7K.DLL";
constexpr char kBystander[] = "C:\\Vendor\\Other\\VTR7K.DLL";
constexpr char kWininit[] = "C:\\windows\\WININIT.INI";
// The companion program and the rename list beside it in the program's folder; kCompanion must
// exist for the qwininit method to schedule anything.
constexpr char kCompanion[] = "C:\\Program Files\\Prunex\\qwininit.exe";
constexpr char kRenameList[] = "C:\\Program Files\\Prunex\\qwininit.ini";

// One platform version triple, together with the PlatformKind and restart method it must map to.
struct Kind {
  const char* name;
  uint32_t platformId, major, minor;
  PlatformKind kind;
  RestartDeletionMethod method;
};
// Later tests pick entries by index (0 Win32s, 1 Windows 95, 2 Windows 98, 3 Windows Me, 4 NT
// 3.51, 5 NT 4, 7 XP), so reordering this table changes what they test. A 9x version of 4.3 is
// unclassified and falls to the delayed move.
constexpr Kind kKinds[] = {
    {"Win32s", kVerPlatformWin32s, 3, 10, PK_WIN32S, RestartDeletionMethod::kQwininitList},
    {"Windows 95", kVerPlatformWin32Windows, 4, 0, PK_WIN95, RestartDeletionMethod::kWininitList},
    {"Windows 98", kVerPlatformWin32Windows, 4, 10, PK_WIN98, RestartDeletionMethod::kWininitList},
    {"Windows Me", kVerPlatformWin32Windows, 4, 90, PK_WINME, RestartDeletionMethod::kWininitList},
    {"NT 3.51", kVerPlatformWin32Nt, 3, 51, PK_WINNT3, RestartDeletionMethod::kQwininitList},
    {"NT 4", kVerPlatformWin32Nt, 4, 0, PK_WINNT4, RestartDeletionMethod::kDelayedMove},
    {"Windows 2000", kVerPlatformWin32Nt, 5, 0, PK_WIN2000, RestartDeletionMethod::kDelayedMove},
    {"Windows XP and later", kVerPlatformWin32Nt, 6, 1, PK_WINXP, RestartDeletionMethod::kDelayedMove},
    {"unclassified 9x", kVerPlatformWin32Windows, 4, 3, PK_UNCLASSIFIED, RestartDeletionMethod::kDelayedMove},
};

// The dump lines a file of these bytes shows, as "+ " changes.
std::vector<std::string> FileAdded(const std::string& path, const std::string& bytes, const std::vector<std::string>& lines) {
  // The first line gives the size with the A attribute, for example "A 9 bytes" for "MZ locked".
  // Then each text line follows as its own "| " line.
  std::vector<std::string> out = {"+ file " + path + " A " + std::to_string(bytes.size()) + " bytes"};
  for (const std::string& line : lines) out.push_back("+ file " + path + " | " + line);
  return out;
}

std::vector<std::string> Sorted(std::vector<std::string> lines) {
  // Dump diffs are compared as sets, so the order in which changes are listed does not matter.
  std::sort(lines.begin(), lines.end());
  return lines;
}

void SetKind(InstrumentedSim& sim, const Kind& kind) { sim.system.SetVersion(kind.platformId, kind.major, kind.minor); }

void StageLockedFile(InstrumentedSim& sim) {
  sim.files.AddFile(kLocked, "MZ locked");
  sim.files.AddFile(kBystander, "MZ bystander");
  // Sharing 0 makes a plain deletion fail, so the file has to be scheduled; kBystander must come
  // through unchanged.
  sim.files.HoldOpen(kLocked, 0);
}

TEST(DeferredDeletion, EachKindHasItsMethod) {
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(k.name);
    InstrumentedSim sim;
    SetKind(sim, k);
    CPlatformInfo platform(sim.machine().system);
    ASSERT_EQ(platform.GetPlatformKind(), k.kind);
    // Two steps: the version is classified into a PlatformKind, and that kind alone selects the
    // method.
    EXPECT_EQ(RestartDeletionMethodFor(platform.GetPlatformKind()), k.method);
  }
}

// A file held open without sharing, on every kind, with the lists in each
// state they can be found in. `scheduled` are the dump changes of the
// scheduling; `afterRestart` what the restart changes on top of the
// scheduled state.
TEST(DeferredDeletion, ALockedFileIsScheduledByTheKindsMethod) {
  // A 9x list line names NUL as the target and the path as the source.
  const std::string line = std::string("NUL=") + kLocked;
  const std::string oldWininit = "[Boot]\r\nshell=x\r\n";
  struct Case {
    const char* name;
    const Kind& kind;
    std::function<void(InstrumentedSim&)> arrange;
    std::vector<std::string> scheduled;
    std::vector<std::string> afterRestart;
  };
  // The two dump lines that vanish when the locked file is deleted: its "A 9 bytes … sharing 0"
  // line and its content line.
  const std::vector<std::string> lockedGone = {"- file " + std::string(kLocked) + " A 9 bytes held open by another program, sharing 0",
                                               "- file " + std::string(kLocked) + " | MZ locked"};
  const std::string newWininit = std::string(kWininitHeader) + line + "\r\n";
  const std::string extended = oldWininit + line + "\r\n";
  // The qwininit list writes the pair the other way round, path=NUL, under a [RENAME] section.
  const std::string renameList = std::string("[RENAME]\r\n") + kLocked + "=NUL\r\n";
  // Appends b to a copy of a, to build the expected change lists.
  auto with = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // The 9x restart carries the list out and keeps it as WININIT.BAK.
  auto wininitDone = [&](const std::string& bytes, const std::vector<std::string>& lines) {
    // After the 9x restart the locked file is gone. Every WININIT.INI line turns from "+ " into "-
    // " by swapping the first two characters, and the same bytes reappear as WININIT.BAK.
    std::vector<std::string> out = lockedGone;
    for (const std::string& l : FileAdded(kWininit, bytes, lines)) out.push_back("- " + l.substr(2));
    for (const std::string& l : FileAdded("C:\\windows\\WININIT.BAK", bytes, lines)) out.push_back(l);
    return out;
  };
  // The Me case appends the line to an existing file that has no rename section, so its restart
  // only releases the hold. NT 3.51 and Win32s use the qwininit list, and only when the companion
  // exists and is not held. Otherwise nothing changes, yet the call still returns true.
  const std::vector<Case> cases = {
      {"NT: the platform's delayed move", kKinds[7], nullptr,
       {"+ pending rename " + std::string(kLocked) + " -> (delete)"},
       with(lockedGone, {"- pending rename " + std::string(kLocked) + " -> (delete)"})},
      {"NT 4: the platform's delayed move", kKinds[5], nullptr,
       {"+ pending rename " + std::string(kLocked) + " -> (delete)"},
       with(lockedGone, {"- pending rename " + std::string(kLocked) + " -> (delete)"})},
      {"98 without WININIT.INI: created with the [RENAME] line", kKinds[2], nullptr,
       FileAdded(kWininit, newWininit, {"[RENAME]", line}), wininitDone(newWininit, {"[RENAME]", line})},
      {"Me with a WININIT.INI: extended at its end, its sections unchecked", kKinds[3],
       [&](InstrumentedSim& sim) { sim.files.AddFile(kWininit, oldWininit); },
       {"- file " + std::string(kWininit) + " A " + std::to_string(oldWininit.size()) + " bytes",
        "+ file " + std::string(kWininit) + " A " + std::to_string(extended.size()) + " bytes",
        "+ file " + std::string(kWininit) + " | " + line},
       // The list has no [rename] section: the restart deletes nothing.
       with({"- file " + std::string(kLocked) + " A 9 bytes held open by another program, sharing 0",
             "+ file " + std::string(kLocked) + " A 9 bytes"},
            [&] {
              // The expected Me restart: the extended three-line WININIT.INI is removed and comes
              // back as WININIT.BAK.
              std::vector<std::string> out;
              for (const std::string& l : FileAdded(kWininit, extended, {"[Boot]", "shell=x", line})) out.push_back("- " + l.substr(2));
              for (const std::string& l : FileAdded("C:\\windows\\WININIT.BAK", extended, {"[Boot]", "shell=x", line})) out.push_back(l);
              return out;
            }())},
      {"NT 3.51 with qwininit: a key of its list", kKinds[4],
       [](InstrumentedSim& sim) { sim.files.AddFile(kCompanion, "MZ"); },
       FileAdded(kRenameList, renameList, {"[RENAME]", std::string(kLocked) + "=NUL"}),
       // The maker's program, not the platform, carries that list out.
       {"- file " + std::string(kLocked) + " A 9 bytes held open by another program, sharing 0",
        "+ file " + std::string(kLocked) + " A 9 bytes"}},
      {"Win32s without qwininit: nothing is scheduled", kKinds[0], nullptr, {},
       {"- file " + std::string(kLocked) + " A 9 bytes held open by another program, sharing 0",
        "+ file " + std::string(kLocked) + " A 9 bytes"}},
      {"Win32s with qwininit held by another program: nothing is scheduled", kKinds[0],
       [](InstrumentedSim& sim) {
         sim.files.AddFile(kCompanion, "MZ");
         sim.files.HoldOpen(kCompanion, 0);
       },
       {},
       {"- file " + std::string(kLocked) + " A 9 bytes held open by another program, sharing 0",
        "+ file " + std::string(kLocked) + " A 9 bytes"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InstrumentedSim sim;
    SetKind(sim, c.kind);
    StageLockedFile(sim);
    // The arrange step runs before CPlatformInfo is built and before the first dump, so anything
    // it adds counts as the starting state.
    if (c.arrange) c.arrange(sim);
    CPlatformInfo platform(sim.machine().system);
    const std::string before = sim.Dump();
    // True means the file was sent to a restart method; whether that method actually recorded it
    // is judged only from the dumps.
    EXPECT_TRUE(DeleteFileNowOrLater(sim.machine(), platform, kLocked)) << "scheduled, whether or not a list took it";
    const std::string scheduled = sim.Dump();
    EXPECT_EQ(Sorted(testing::DiffDumps(before, scheduled)), Sorted(c.scheduled));
    // The simulated restart releases every hold, so the locked file shows up as losing its held
    // state even when nothing deletes it.
    sim.Restart();
    std::vector<std::string> restartChanges = testing::DiffDumps(scheduled, sim.Dump());
    // The companion held open is released by the restart too.
    restartChanges.erase(std::remove_if(restartChanges.begin(), restartChanges.end(),
                                        [](const std::string& l) { return l.find("qwininit.exe") != std::string::npos; }),
                         restartChanges.end());
    EXPECT_EQ(Sorted(restartChanges), Sorted(c.afterRestart));
  }
}

// WININIT.INI gets the same line twice, while the rename list, keyed by path, keeps one key. The
// companion is added in both cases, but only the qwininit method uses it.
TEST(DeferredDeletion, SchedulingTwiceAddsALineToWininitButOneKeyToTheRenameList) {
  struct Case {
    const Kind& kind;
    const char* list;
    std::string expected;
  } cases[] = {
      {kKinds[2], kWininit,
       std::string(kWininitHeader) + "NUL=" + kLocked + "\r\nNUL=" + kLocked + "\r\n"},
      {kKinds[0], kRenameList, std::string("[RENAME]\r\n") + kLocked + "=NUL\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind.name);
    InstrumentedSim sim;
    SetKind(sim, c.kind);
    sim.files.AddFile(kCompanion, "MZ");
    CPlatformInfo platform(sim.machine().system);
    ScheduleDeleteAtRestart(sim.machine(), platform, kLocked);
    ScheduleDeleteAtRestart(sim.machine(), platform, kLocked);
    EXPECT_EQ(sim.files.Contents(c.list), c.expected);
  }
}

// How the deletion itself goes: which failures schedule and what becomes of
// the attributes.
TEST(DeferredDeletion, OnlyFailuresOtherThanNotFoundSchedule) {
  constexpr char kPlain[] = "C:\\Vendor\\Vela\\plain.dll";
  constexpr char kMarked[] = "C:\\Vendor\\Vela\\marked.dll";
  // All four attribute bits; a file with them shows as "RHSA" in the dump.
  constexpr uint32_t kRhsa = kFileAttributeReadOnly | kFileAttributeHidden | kFileAttributeSystem | kFileAttributeArchive;
  struct Case {
    const char* name;
    const char* path;
    std::function<void(InstrumentedSim&)> arrange;
    bool scheduled;
    std::vector<std::string> changes;
  } cases[] = {
      {"a plain file goes at once", kPlain, nullptr, false,
       {"- file C:\\Vendor\\Vela\\plain.dll A 5 bytes", "- file C:\\Vendor\\Vela\\plain.dll | plain"}},
      {"read-only, hidden and system bits are cleared first", kMarked, nullptr, false,
       {"- file C:\\Vendor\\Vela\\marked.dll RHSA 6 bytes", "- file C:\\Vendor\\Vela\\marked.dll | marked"}},
      {"a missing file: error 2, nothing scheduled", "C:\\Vendor\\Vela\\missing.dll", nullptr, false, {}},
      {"a missing folder: error 3, nothing scheduled", "C:\\Vendor\\Gone\\missing.dll", nullptr, false, {}},
      {"a file held with delete sharing goes at once", kPlain,
       [&](InstrumentedSim& sim) { sim.files.HoldOpen(kPlain, kFileShareDelete); }, false,
       {"- file C:\\Vendor\\Vela\\plain.dll A 5 bytes held open by another program, sharing 4",
        "- file C:\\Vendor\\Vela\\plain.dll | plain"}},
      {"a held file keeps its other attributes and is scheduled", kMarked,
       [&](InstrumentedSim& sim) { sim.files.HoldOpen(kMarked, 0); }, true,
       {"- file C:\\Vendor\\Vela\\marked.dll RHSA 6 bytes held open by another program, sharing 0",
        "+ file C:\\Vendor\\Vela\\marked.dll A 6 bytes held open by another program, sharing 0",
        "+ pending rename C:\\Vendor\\Vela\\marked.dll -> (delete)"}},
      {"a read-only file whose attributes cannot be set is refused (5) and scheduled", kMarked,
       [](InstrumentedSim& sim) { sim.instruments().Fail(Operation::kSetFileAttributes, kErrAccessDenied); }, true,
       {"+ pending rename C:\\Vendor\\Vela\\marked.dll -> (delete)"}},
      {"without its attributes the file is not touched before the deletion", kPlain,
       [](InstrumentedSim& sim) { sim.instruments().Fail(Operation::kGetFileAttributes, kErrAccessDenied); }, false,
       {"- file C:\\Vendor\\Vela\\plain.dll A 5 bytes", "- file C:\\Vendor\\Vela\\plain.dll | plain"}},
      {"invalid function (1) is left alone", kPlain,
       [](InstrumentedSim& sim) { sim.instruments().Fail(Operation::kDeleteFile, kErrInvalidFunction); }, false, {}},
      {"any other error (4 and up) schedules", kPlain,
       [](InstrumentedSim& sim) { sim.instruments().Fail(Operation::kDeleteFile, 4); }, true,
       {"+ pending rename C:\\Vendor\\Vela\\plain.dll -> (delete)"}},
      {"a failed delayed move is not reported", kMarked,
       [&](InstrumentedSim& sim) {
         sim.files.HoldOpen(kMarked, 0);
         sim.instruments().Fail(Operation::kMoveFileEx, kErrAccessDenied);
       },
       true,
       {"- file C:\\Vendor\\Vela\\marked.dll RHSA 6 bytes held open by another program, sharing 0",
        "+ file C:\\Vendor\\Vela\\marked.dll A 6 bytes held open by another program, sharing 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InstrumentedSim sim;
    // Each case starts from the same three files on the default simulated kind, whose
    // pending-rename lines show that it uses the delayed move.
    sim.files.AddFile(kPlain, "plain");
    sim.files.AddFile(kMarked, "marked", kRhsa);
    sim.files.AddFile(kBystander, "MZ bystander");
    if (c.arrange) c.arrange(sim);
    CPlatformInfo platform(sim.machine().system);
    const std::string before = sim.Dump();
    // The return value says whether the file was sent to scheduling, not whether it was deleted.
    EXPECT_EQ(DeleteFileNowOrLater(sim.machine(), platform, c.path), c.scheduled);
    EXPECT_EQ(Sorted(testing::DiffDumps(before, sim.Dump())), Sorted(c.changes));
  }
}

// WININIT.INI that cannot be opened, a missing Windows folder and a program
// path that cannot be read leave everything as it was.
TEST(DeferredDeletion, AListThatCannotBeWrittenChangesNothing) {
  // Every case breaks one step the list writer needs. A read-only WININIT.INI, or one held with
  // read sharing only, cannot be written. The Windows folder may be unavailable, or "C:\" plus 250
  // characters may leave no room for the list's path. The rename list lives in the program's
  // folder, so a failed module path leaves it unwritable.
  struct Case {
    const char* name;
    const Kind& kind;
    std::function<void(InstrumentedSim&)> arrange;
  } cases[] = {
      {"WININIT.INI read-only", kKinds[1],
       [](InstrumentedSim& sim) { sim.files.AddFile(kWininit, "[rename]\r\n", kFileAttributeReadOnly); }},
      {"WININIT.INI held by another program", kKinds[1],
       [](InstrumentedSim& sim) {
         sim.files.AddFile(kWininit, "[rename]\r\n");
         sim.files.HoldOpen(kWininit, kFileShareRead);
       }},
      {"no Windows folder", kKinds[2],
       [](InstrumentedSim& sim) { sim.instruments().Fail(Operation::kGetWindowsDirectory, kErrAccessDenied); }},
      {"a Windows folder too long for the list's path", kKinds[2],
       [](InstrumentedSim& sim) {
         const std::string deep = "C:\\" + std::string(250, 'w');
         sim.files.AddFolder(deep);
         sim.files.SetWindowsDirectory(deep);
       }},
      {"no program path", kKinds[4],
       [](InstrumentedSim& sim) {
         sim.files.AddFile(kCompanion, "MZ");
         sim.instruments().Fail(Operation::kGetModuleFileName, kErrAccessDenied);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InstrumentedSim sim;
    SetKind(sim, c.kind);
    StageLockedFile(sim);
    if (c.arrange) c.arrange(sim);
    CPlatformInfo platform(sim.machine().system);
    const std::string before = sim.Dump();
    ScheduleDeleteAtRestart(sim.machine(), platform, kLocked);
    // The diff must be completely empty: no partial list, no attribute change and no pending
    // rename.
    EXPECT_EQ(testing::DiffDumps(before, sim.Dump()), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace prunex
