// The report's "left" list from a change log as the steps write it: a file
// entry counts as carried out only when a change removed a file of its whole
// name, wherever the entry's folder part points; a load entry of the Win32s
// line when WIN.INI's load line was written and no longer holds its word.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/sim_machine.h"
#include "removal/removal_report.h"

namespace prunex {
namespace {

using platform::instrumented::CallRecord;
using platform::instrumented::Operation;

// Each case reports one file entry against a log alone: the whole name after the last folder
// separator must match a removed file, case aside. "ROAD.DLL" is not met by "VTRROAD.DLL" or
// "ROAD.DLL.BAK", and a refused deletion after its attributes were cleared reads as "in use".
TEST(ReportLeftFiles, EntriesAreMatchedByTheirWholeFileName) {
  struct Case {
    const char* name;
    const char* entry;
    std::vector<CallRecord> log;
    const char* reason;  // null: not left
  };
  // Log paths are built on this folder, so only the file name part differs between cases.
  const std::string system = "C:\\windows\\system32\\";
  const Case cases[] = {
      {"deleted", "ROAD.DLL=1", {{Operation::kDeleteFile, system + "ROAD.DLL", true, 0}}, nullptr},
      {"another name ending in it", "ROAD.DLL=1", {{Operation::kDeleteFile, system + "VTRROAD.DLL", true, 0}},
       "not found"},
      {"another name starting with it", "ROAD.DLL=1",
       {{Operation::kDeleteFile, system + "ROAD.DLL.BAK", true, 0}}, "not found"},
      {"a folder part the step does not search by", "..\\..\\NAME.DLL=1",
       {{Operation::kDeleteFile, system + "name.dll", true, 0}}, nullptr},
      {"at the restart", "ROAD.DLL=1", {{Operation::kMoveFileEx, system + "ROAD.DLL -> (delete)", true, 0}}, nullptr},
      {"in a restart list", "ROAD.DLL=1",
       {{Operation::kAppendToFile, "C:\\windows\\WININIT.INI += NUL=" + system + "ROAD.DLL\r\n", true, 0}}, nullptr},
      {"its attributes cleared, the deletion refused", "ROAD.DLL=1",
       {{Operation::kSetFileAttributes, system + "ROAD.DLL", true, 0},
        {Operation::kDeleteFile, system + "ROAD.DLL", false, platform::kErrSharingViolation}},
       "in use"},
      {"its attributes cleared and nothing more", "ROAD.DLL=1",
       {{Operation::kSetFileAttributes, system + "ROAD.DLL", true, 0}}, "not found"},
  };
  // A fresh machine per case, so no case sees another's files or log.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::sim::SimMachine sim;
    CUninstallProfile plan;
    plan.files.Append(c.entry);
    // With no rule-left items, only the log and the machine decide what is left.
    const std::vector<LeftEntry> left = ReportLeftEntries(plan, c.log, sim.machine(), LeftItems());
    if (c.reason == nullptr) {
      // The message streams only when the check fails, that is when left is not empty, so front()
      // is never read on an empty list.
      EXPECT_TRUE(left.empty()) << left.front().entry << ": " << left.front().reason;
      continue;
    }
    // An ASSERT here ends the whole test, so later cases do not run after a count mismatch.
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].entry, c.entry);
    EXPECT_EQ(left[0].reason, c.reason);
  }
}

// The load line is set to its state after the run, and the log says whether the run wrote it; the
// word must be gone and the line written.
TEST(ReportLeftLoadEntries, AWordTakenFromTheLoadLineIsCarriedOut) {
  struct Case {
    const char* name;
    const char* loadLineAfter;
    bool lineWritten;
    const char* reason;  // null: not left
  };
  const Case cases[] = {
      {"the word went", "other.exe", true, nullptr},
      {"the word went, the line is empty", "", true, nullptr},
      {"the line was written, the word is still there", "other.exe CORVTRAY.EXE", true, "not found"},
      {"only a longer word is there", "corvtray.exe.old", true, nullptr},
      {"the line was never written", "other.exe", false, "not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::sim::SimMachine sim;
    sim.profile.WriteProfileString("windows", "load", c.loadLineAfter);
    std::vector<CallRecord> log;
    if (c.lineWritten) {
      // Written in the same form the steps log a WIN.INI write.
      log.push_back({Operation::kWriteProfileString, std::string("win.ini [windows] load=") + c.loadLineAfter, true, 0});
    }
    CUninstallProfile plan;
    plan.deleteLoadRun.Append("CorvaneTray,corvtray.exe");
    const std::vector<LeftEntry> left = ReportLeftEntries(plan, log, sim.machine(), LeftItems());
    if (c.reason == nullptr) {
      EXPECT_TRUE(left.empty()) << left.front().entry << ": " << left.front().reason;
      continue;
    }
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].reason, c.reason);
  }
}

}  // namespace
}  // namespace prunex
