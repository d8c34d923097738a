// The real prunex.exe played as a person would: its windows found, their
// texts read back and checked, and a picture of each saved. Run by
// scripts/shot-wizard.sh in a prefix of its own with a virtual desktop, so
// that the windows have their captions; the pictures go to the folder named
// by PRUNEX_SHOTS (BMP files, which the script turns into PNG).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "resources/resource_ids.h"
#include "resources/string_table.h"
#include "tests/wine/run_program.h"
#include "tests/wine/window_driver.h"

namespace prunex::wine_tests {
namespace {

constexpr DWORD kWindowWaitMs = 20000;

std::string Shots() {
  const char* folder = std::getenv("PRUNEX_SHOTS");
  return folder && *folder ? folder : ".";
}

// The string table entry as the program shows it in code page 936.
std::string Entry(uint32_t id) {
  const resources::StringEntry* entry = resources::FindString(id);
  return entry ? entry->ansi : "";
}

// The loading dialog comes up with its texts and a moving bar while the
// loading runs; on a prefix without uninstall scripts it says so and goes
// on. The main window then shows the selection page with nothing to choose
// (so Uninstall is enabled), its system menu opens the about box, and the
// exit button ends the program with 1.
TEST(WizardOnWine, LoadingNoScriptsMainWindowAboutBoxAndExit) {
  enum Stage { kLoading, kNoScripts, kMain, kAbout, kExit } stage = kLoading;
  HWND main = nullptr;
  int noScriptBoxes = 1;
  HWND answered = nullptr;
  const ProgramRun run = RunProgram("", 120000, [&](DWORD pid) {
    switch (stage) {
      case kLoading: {
        HWND loading = FindVisibleWindow(pid, "#32770", Entry(IDS_LOADING_TITLE).c_str());
        if (!loading) return;
        // Let a few ticks pass, so the bar has moved off its start.
        ::Sleep(1500);
        EXPECT_EQ(ControlText(loading, IDC_LOADING_MSG), Entry(IDS_LOADING_MSG));
        HWND bar = ::GetDlgItem(loading, IDC_LOADING_PROGRESS);
        ASSERT_NE(bar, nullptr);
        const LRESULT position = ::SendMessageA(bar, PBM_GETPOS, 0, 0);
        EXPECT_GE(position, 1) << "the bar should have left its start";
        EXPECT_LE(position, 99);
        EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(loading, IDC_LOADING_STATIC))) << "1086 stays hidden";
        EXPECT_TRUE(SaveWindowPicture(loading, Shots() + "\\loading.bmp"));
        stage = kNoScripts;
        return;
      }
      case kNoScripts: {
        HWND box = FindVisibleWindow(pid, "#32770");
        if (!box || ControlText(box, 0xFFFF) != Entry(IDS_NO_SCRIPTS)) return;
        EXPECT_EQ(TextOf(box), Entry(IDS_CAPTION));
        EXPECT_TRUE(SaveWindowPicture(box, Shots() + "\\no-scripts.bmp"));
        ClickButton(box, IDOK);
        answered = box;
        stage = kMain;
        return;
      }
      case kMain: {
        main = FindVisibleWindow(pid, "VTRUninstallWindowClass__");
        if (!main) {
          // A machine without printers makes the loading take a second
          // pass, which finds no scripts either.
          HWND box = FindVisibleWindow(pid, "#32770");
          if (box && box != answered && ControlText(box, 0xFFFF) == Entry(IDS_NO_SCRIPTS) && ClickButton(box, IDOK)) {
            answered = box;
            ++noScriptBoxes;
          }
          return;
        }
        ::Sleep(500);  // let it paint
        EXPECT_EQ(TextOf(main), Entry(IDS_CAPTION));
        EXPECT_EQ(ControlText(main, IDC_BTN_UNINSTALL), Entry(IDS_BTN_UNINSTALL));
        EXPECT_EQ(ControlText(main, IDC_BTN_EXIT), Entry(IDS_BTN_EXIT));
        EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(main, IDC_BTN_UNINSTALL))) << "no printer to choose";
        EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(main, IDC_BTN_EXIT)));
        EXPECT_TRUE(SaveWindowPicture(main, Shots() + "\\main-empty.bmp"));
        ::PostMessageA(main, WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
        stage = kAbout;
        return;
      }
      case kAbout: {
        HWND about = FindVisibleWindow(pid, "#32770", Entry(IDS_ABOUT_CAPTION).c_str());
        if (!about) return;
        ::Sleep(500);
        EXPECT_TRUE(SaveWindowPicture(about, Shots() + "\\about-from-menu.bmp"));
        ClickButton(about, IDOK);
        stage = kExit;
        return;
      }
      case kExit:
        if (FindVisibleWindow(pid, "#32770", Entry(IDS_ABOUT_CAPTION).c_str())) return;
        ClickButton(main, IDC_BTN_EXIT);
        stage = static_cast<Stage>(kExit + 1);
        return;
      default:
        return;
    }
  });
  EXPECT_GT(stage, kExit) << "stopped at stage " << stage;
  EXPECT_EQ(noScriptBoxes, 2) << "once for each pass of the loading";
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, 1u);
}

}  // namespace
}  // namespace prunex::wine_tests
