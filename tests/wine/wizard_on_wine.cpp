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
// loading runs; on a prefix without uninstall scripts it ends by saying so.
TEST(WizardOnWine, TheLoadingDialogShowsItsTextsAndProgress) {
  bool sawLoading = false;
  bool sawNoScripts = false;
  const ProgramRun run = RunProgram("", 120000, [&](DWORD pid) {
    if (!sawLoading) {
      HWND loading = FindVisibleWindow(pid, "#32770", Entry(IDS_LOADING_TITLE).c_str());
      if (!loading) return;
      sawLoading = true;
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
      return;
    }
    if (sawNoScripts) return;
    HWND box = FindVisibleWindow(pid, "#32770");
    if (!box || !::GetDlgItem(box, 0xFFFF)) return;
    const std::string text = ControlText(box, 0xFFFF);
    if (text != Entry(IDS_NO_SCRIPTS)) return;
    sawNoScripts = true;
    EXPECT_EQ(TextOf(box), Entry(IDS_CAPTION));
    EXPECT_TRUE(SaveWindowPicture(box, Shots() + "\\no-scripts.bmp"));
    ClickButton(box, IDOK);
  });
  EXPECT_TRUE(sawLoading) << "the loading dialog never appeared";
  EXPECT_TRUE(sawNoScripts) << "the missing scripts were not reported";
  EXPECT_FALSE(run.timedOut);
}

}  // namespace
}  // namespace prunex::wine_tests
