// The real program's run modes: the spooler restart mode and the single
// instance check of the interactive mode.
#include <gtest/gtest.h>

#include "tests/wine/run_once_value.h"
#include "tests/wine/run_program.h"
#include "tests/wine/window_driver.h"

namespace prunex::wine_tests {
namespace {

constexpr char kValue[] = "Corvane";
constexpr char kMainClass[] = "VTRUninstallWindowClass__";
constexpr DWORD kTimeoutMs = 60000;

TEST(RestartSpoolerMode, RemovesTheRunOnceValueWithoutAWindow) {
  for (const char* word : {"RestartSpooler", "restartspooler"}) {
    SetRunOnceValue(kValue);
    ASSERT_TRUE(RunOnceValueExists(kValue));
    const ProgramRun run = RunProgram(word, kTimeoutMs);
    EXPECT_FALSE(run.timedOut) << word;
    EXPECT_EQ(run.exitCode, 0u) << word;
    EXPECT_FALSE(RunOnceValueExists(kValue)) << word;
    EXPECT_TRUE(OwnWindowClasses(run).empty()) << word << ": " << *OwnWindowClasses(run).begin();
  }
}

TEST(RestartSpoolerMode, AFurtherOptionStartsTheWizardInstead) {
  SetRunOnceValue(kValue);
  bool sawWindow = false;
  const ProgramRun run = RunProgram("RestartSpooler /x", kTimeoutMs, [&](DWORD pid) {
    if (sawWindow) return;
    // The loading runs first; on this prefix it finds no uninstall script
    // and says so, which the user answers.
    if (HWND box = FindVisibleWindow(pid, "#32770"); box && ::GetDlgItem(box, 0xFFFF)) {
      ClickButton(box, IDOK);
      return;
    }
    if (HWND main = FindVisibleWindow(pid, kMainClass)) {
      sawWindow = true;
      ::PostMessageA(main, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
    }
  });
  EXPECT_TRUE(sawWindow) << "the wizard's main window never appeared";
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, 1u);
  EXPECT_TRUE(RunOnceValueExists(kValue)) << "the wizard leaves the one-time start value alone";
  DeleteRunOnceValue(kValue);
}

// A window of the main class owned by this test stands for a running first
// instance.
class FirstInstance {
 public:
  FirstInstance() {
    WNDCLASSA dialogClass{};
    if (!::GetClassInfoA(nullptr, "#32770", &dialogClass)) return;
    dialogClass.hInstance = ::GetModuleHandleA(nullptr);
    dialogClass.lpszClassName = kMainClass;
    ::RegisterClassA(&dialogClass);
    window_ = ::CreateWindowExA(0, kMainClass, "First", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr,
                                ::GetModuleHandleA(nullptr), nullptr);
  }
  ~FirstInstance() {
    if (window_) ::DestroyWindow(window_);
    ::UnregisterClassA(kMainClass, ::GetModuleHandleA(nullptr));
  }
  HWND window() const { return window_; }

 private:
  HWND window_ = nullptr;
};

TEST(SingleInstance, ASecondStartShowsTheFirstAndEndsWithZero) {
  FirstInstance first;
  ASSERT_TRUE(first.window());
  ASSERT_FALSE(::IsWindowVisible(first.window()));
  const ProgramRun run = RunProgram("", kTimeoutMs);
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, 0u);
  const auto own = OwnWindowClasses(run);
  EXPECT_TRUE(own.empty()) << "the second start made a window of class " << *own.begin();
  EXPECT_TRUE(::IsWindowVisible(first.window())) << "the first instance was not shown";
  EXPECT_EQ(::FindWindowA(kMainClass, nullptr), first.window());
}

}  // namespace
}  // namespace prunex::wine_tests
