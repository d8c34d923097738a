// Programs started and waited for, cursors, repainting at once, and the
// shutdown privilege: what the removal sequence relies on.
#include <gtest/gtest.h>

#include <string>

#include "tests/platform/conformance.h"
#include "tests/platform/world.h"

namespace prunex::platform::conformance {
namespace {

TEST(Processes, AStartedProgramIsActiveUntilItEndsWithItsCode) {
  auto world = MakeWorld();
  Machine& m = world->machine();
  std::string commandLine;
  const std::string program = world->ProgramThatRuns(400, 7, &commandLine);
  ProcessHandle process;
  ASSERT_EQ(m.process.CreateProcess(program, commandLine, &process), kErrSuccess);
  ASSERT_TRUE(process);
  uint32_t code = 0;
  ASSERT_EQ(m.process.GetExitCodeProcess(process, &code), kErrSuccess);
  EXPECT_EQ(code, kStillActive) << "asked at once, the program still runs";
  // Polled as the sequence polls it, with a limit far beyond the run.
  for (int i = 0; i < 300 && code == kStillActive; ++i) {
    m.system.Sleep(50);
    ASSERT_EQ(m.process.GetExitCodeProcess(process, &code), kErrSuccess);
  }
  EXPECT_EQ(code, 7u);
  EXPECT_EQ(m.process.CloseHandle(process), kErrSuccess);
}

// Without an application name the command line names the program: quoted
// (a folder may hold blanks), or as its first word.
TEST(Processes, ACommandLineAloneNamesTheProgram) {
  auto world = MakeWorld();
  Machine& m = world->machine();
  std::string arguments;
  const std::string program = world->ProgramThatRuns(0, 5, &arguments);
  std::string quoted(1, '"');
  quoted += program;
  quoted += '"';
  for (const std::string& line : {quoted + arguments, program + arguments}) {
    ProcessHandle process;
    ASSERT_EQ(m.process.CreateProcess("", line, &process), kErrSuccess) << line;
    uint32_t code = kStillActive;
    for (int i = 0; i < 300 && code == kStillActive; ++i) {
      m.system.Sleep(50);
      ASSERT_EQ(m.process.GetExitCodeProcess(process, &code), kErrSuccess);
    }
    EXPECT_EQ(code, 5u) << line;
    EXPECT_EQ(m.process.CloseHandle(process), kErrSuccess);
  }
  const std::string folder = world->ScratchFolder();
  m.files.CreateDirectory(folder);
  ProcessHandle process;
  std::string missing(1, '"');
  missing += folder;
  missing += "\\missing.exe\" /x";
  EXPECT_EQ(m.process.CreateProcess("", missing, &process), kErrFileNotFound);
  EXPECT_FALSE(process);
  m.files.RemoveDirectory(folder);
}

TEST(Processes, AMissingProgramFailsWithTwoAndAFileThatIsNoProgramWith193) {
  auto world = MakeWorld();
  Machine& m = world->machine();
  const std::string folder = world->ScratchFolder();
  m.files.CreateDirectory(folder);
  ProcessHandle process;
  EXPECT_EQ(m.process.CreateProcess(folder + "\\missing.exe", " /d", &process), kErrFileNotFound);
  EXPECT_FALSE(process);
  const std::string text = folder + "\\text.exe";
  ASSERT_EQ(m.files.WriteWholeFile(text, "just text, no program\r\n"), kErrSuccess);
  EXPECT_EQ(m.process.CreateProcess(text, " /d", &process), kErrBadExeFormat);
  m.files.DeleteFile(text);
  m.files.RemoveDirectory(folder);
}

// One run at a time: the first claim of a name holds it, every later one
// (from this process or another) is told it is taken.
TEST(Processes, AnInstanceNameIsHeldByItsFirstClaim) {
  auto world = MakeWorld();
  Machine& m = world->machine();
  const std::string name = "PrunexConformanceInstance";
  EXPECT_EQ(m.process.ClaimInstanceName(name), kErrSuccess);
  EXPECT_EQ(m.process.ClaimInstanceName(name), kErrAlreadyExists);
  EXPECT_EQ(m.process.ClaimInstanceName(name + "Other"), kErrSuccess) << "another name is free";
}

TEST(Cursors, TheWaitCursorLoadsAndSetCursorAnswersThePreviousOne) {
  auto world = MakeWorld();
  IUserInterface& ui = world->machine().ui;
  const CursorHandle wait = ui.LoadCursor(kIdcWait);
  ASSERT_TRUE(wait);
  EXPECT_EQ(ui.LoadCursor(kIdcWait), wait) << "a system cursor is shared, not loaded anew";
  EXPECT_NE(ui.LoadCursor(kIdcArrow), wait);
  EXPECT_FALSE(ui.LoadCursor(12345)) << "no system cursor has that number";
  const CursorHandle previous = ui.SetCursor(wait);
  EXPECT_EQ(ui.SetCursor(previous), wait);
}

TEST(Privileges, TheShutdownPrivilegeIsLookedUpAndEnabled) {
  auto world = MakeWorld();
  ISystemInfo& system = world->machine().system;
  Luid luid;
  ASSERT_EQ(system.LookupPrivilegeValue(kSeShutdownName, &luid), kErrSuccess);
  EXPECT_EQ(luid, (Luid{19, 0})) << "the id Windows gives SeShutdownPrivilege";
  Luid unknown;
  EXPECT_EQ(system.LookupPrivilegeValue("SeNoSuchPrivilege", &unknown), kErrNoSuchPrivilege);

  TokenHandle token;
  ASSERT_EQ(system.OpenProcessToken(kTokenAdjustPrivileges | kTokenQuery, &token), kErrSuccess);
  // The administrator running the tests holds it.
  EXPECT_EQ(system.AdjustTokenPrivileges(token, luid, kSePrivilegeEnabled), kErrSuccess);
  EXPECT_EQ(system.AdjustTokenPrivileges(token, luid, 0), kErrSuccess);
  EXPECT_EQ(system.CloseToken(token), kErrSuccess);
}

// A restart cannot be tried on the machine that runs the tests; the refusal
// without the privilege is the simulated machine's to show.
TEST(Privileges, ARestartOnNtNeedsTheEnabledPrivilege) {
  auto world = MakeWorld();
  if (!world->IsSimulated()) GTEST_SKIP() << "would restart the machine running the tests";
  ISystemInfo& system = world->machine().system;
  EXPECT_EQ(system.ExitWindowsEx(kEwxReboot, 0), kErrPrivilegeNotHeld);
  TokenHandle token;
  ASSERT_EQ(system.OpenProcessToken(kTokenAdjustPrivileges | kTokenQuery, &token), kErrSuccess);
  Luid luid;
  ASSERT_EQ(system.LookupPrivilegeValue(kSeShutdownName, &luid), kErrSuccess);
  ASSERT_EQ(system.AdjustTokenPrivileges(token, luid, kSePrivilegeEnabled), kErrSuccess);
  EXPECT_EQ(system.ExitWindowsEx(kEwxReboot, 0), kErrSuccess);
  system.CloseToken(token);
}

// A repaint made at once reaches the dialog's procedure before RedrawWindow
// returns, as the progress page's rows rely on.
struct PaintScript {
  Machine* machine = nullptr;
  int paints = 0;
  int paintedInside = -1;
  bool redrew = false;
};
PaintScript* g_paint = nullptr;

LResult PaintProc(IUserInterface& ui, WindowHandle window, MessageId message, WParam, LParam) {
  if (message == kWmInitDialog) {
    ui.SetTimer(window, 7, 50);
    return 1;
  }
  if (message == kWmPaint) {
    ++g_paint->paints;
    return 0;
  }
  if (message == kWmTimer) {
    ui.KillTimer(window, 7);
    const int before = g_paint->paints;
    g_paint->redrew = ui.RedrawWindow(window, kRdwInvalidate | kRdwUpdateNow);
    g_paint->paintedInside = g_paint->paints - before;
    ui.EndDialog(window, 1);
    return 1;
  }
  return 0;
}

TEST(Repaint, AnUpdateNowPaintsBeforeTheCallReturns) {
  auto world = MakeWorld();
  world->ProvideDialogTemplate(ResourceName::Number(kConformanceDialogId));
  PaintScript script;
  script.machine = &world->machine();
  g_paint = &script;
  IUserInterface& ui = world->machine().ui;
  ASSERT_EQ(ui.DialogBoxParam(world->machine().process.GetModuleHandle(), ResourceName::Number(kConformanceDialogId),
                              WindowHandle{}, PaintProc, 0),
            1);
  g_paint = nullptr;
  EXPECT_TRUE(script.redrew);
  EXPECT_EQ(script.paintedInside, 1);
}

}  // namespace
}  // namespace prunex::platform::conformance
