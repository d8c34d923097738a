/*
 * Tests the About box on the simulated machine. Open registers a handler for the About dialog
 * before DoModal runs, and the handler records the box's caption, rectangle, legal text and list
 * rows, then closes it with a command. The tests fix the order of the six rows and how the version
 * and memory sizes are written. They also cover which commands close the box, and what it shows
 * when the list, the strings or the version resource are absent.
 */
#include "app/about_dlg.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "foundation/platform_kind.h"
#include "platform/sim/sim_machine.h"
#include "resources/resource_ids.h"
#include "tests/support/resource_templates.h"

namespace prunex {
namespace {

using platform::ResourceName;
using platform::WindowHandle;
using platform::sim::SimMachine;
using platform::sim::SimUi;

// What the handler recorded from the open box; each entry of rows holds the two cells of one list
// row, label first and value second.
struct Shown {
  std::string caption;
  std::string legal;
  std::vector<std::vector<std::string>> rows;
  int columns = 0;
  platform::Rect rect;
};

class AboutDlgTest : public ::testing::Test {
 protected:
  AboutDlgTest() {
    testing::LoadStringTable(sim.process);
    testing::AddResourceTemplates(sim.ui);
    sim.process.SetFileVersion(sim.process.ModulePath(), 2, 1, 1, 0);
  }

  // Opens the box, reads what it shows and closes it with `command`.
  Shown Open(int command = platform::kIdOk, intptr_t* result = nullptr) {
    Shown shown;
    sim.ui.OnDialog(ResourceName::Number(IDD_ABOUT), [&](SimUi& ui, WindowHandle dialog) {
      shown.caption = ui.GetWindowText(dialog);
      ui.GetWindowRect(dialog, &shown.rect);
      shown.legal = ui.GetWindowText(ui.GetDlgItem(dialog, IDC_ABOUT_LEGAL));
      WindowHandle list = ui.GetDlgItem(dialog, IDC_LIST);
      shown.columns = ui.ColumnCount(list);
      for (int row = 0; row < sim.listViews.GetItemCount(list); ++row) {
        shown.rows.push_back({sim.listViews.GetItemText(list, row, 0), sim.listViews.GetItemText(list, row, 1)});
      }
      // The command sent from inside the handler ends the modal loop, and DoModal's return value
      // then reaches the caller through result.
      ui.SendMessage(dialog, platform::kWmCommand, platform::MakeWParam(static_cast<uint16_t>(command), 0), 0);
    });
    CAboutDlg about(sim.machine());
    intptr_t r = about.DoModal(WindowHandle{});
    if (result) *result = r;
    return shown;
  }

  SimMachine sim;
};

TEST_F(AboutDlgTest, ShowsTextsAndFactsInOrder) {
  platform::MemoryStatus memory;
  // 512 MiB is shown as 524288 kb. The page file's 1023 extra bytes fall short of a kilobyte and
  // are dropped, so it shows 3145728 kb.
  memory.availPhys = 512ull << 20;
  memory.availVirtual = 8ull << 30;
  memory.totalPageFile = (3ull << 30) + 1023;
  sim.system.SetMemory(memory);

  Shown shown = Open();
  EXPECT_EQ(shown.caption, "AboutBox");
  EXPECT_EQ(shown.legal, testing::AnsiString(IDS_ABOUT_LEGAL));
  EXPECT_EQ(shown.columns, 2);
  ASSERT_EQ(shown.rows.size(), 6u);
  EXPECT_EQ(shown.rows[0], (std::vector<std::string>{testing::AnsiString(195), "2.01.01.00"}));
  EXPECT_EQ(shown.rows[1][0], testing::AnsiString(196));
  // The second value only has to look like a month abbreviation, a day padded with a space, a
  // four-digit year and a time, so any build time passes.
  EXPECT_TRUE(std::regex_match(shown.rows[1][1], std::regex(R"([A-Z][a-z]{2} [ 0-9][0-9] [0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2})")))
      << shown.rows[1][1];
  EXPECT_EQ(shown.rows[2], (std::vector<std::string>{testing::AnsiString(197), "WinNT"}));
  EXPECT_EQ(shown.rows[3], (std::vector<std::string>{"Free Physical RAM", "524288 kb"}));
  EXPECT_EQ(shown.rows[4], (std::vector<std::string>{"Free Virtual RAM", "8388608 kb"}));
  EXPECT_EQ(shown.rows[5], (std::vector<std::string>{"Swap File Size", "3145728 kb"}));
}

TEST_F(AboutDlgTest, AddressSpaceAboveTwoTerabytesIsPrintedInFull) {
  platform::MemoryStatus memory;
  // 0x7FFFFFFE0000 bytes divided by 1024 gives 137438953344 kb, which is beyond 32 bits, so a cut
  // count would fail here; 5 << 40 bytes gives 5368709120 kb.
  memory.availVirtual = 0x7FFFFFFE0000ull;  // 128 terabytes less 128 kilobytes
  memory.totalPageFile = 5ull << 40;
  sim.system.SetMemory(memory);
  Shown shown = Open();
  ASSERT_EQ(shown.rows.size(), 6u);
  EXPECT_EQ(shown.rows[4][1], "137438953344 kb");
  EXPECT_EQ(shown.rows[5][1], "5368709120 kb");
}

TEST_F(AboutDlgTest, VersionPartsAfterTheFirstHaveTwoDigits) {
  struct Case {
    uint16_t parts[4];
    const char* shown;
  } cases[] = {
      {{2, 1, 1, 0}, "2.01.01.00"},
      {{10, 12, 0, 345}, "10.12.00.345"},
      {{65535, 65535, 65535, 65535}, "65535.65535.65535.65535"},
  };
  // Each case sets a new version and opens the box again; the value 345 shows that two digits are
  // a minimum width, not a limit.
  for (const Case& c : cases) {
    sim.process.SetFileVersion(sim.process.ModulePath(), c.parts[0], c.parts[1], c.parts[2], c.parts[3]);
    Shown shown = Open();
    ASSERT_FALSE(shown.rows.empty());
    EXPECT_EQ(shown.rows[0][1], c.shown);
  }
}

TEST_F(AboutDlgTest, MissingVersionResourceLeavesTheCellEmpty) {
  // After the module path moves, the version set by the fixture belongs to another path, so the
  // box finds no version to show.
  sim.process.SetModulePath("C:\\Elsewhere\\copy.exe");
  Shown shown = Open();
  ASSERT_EQ(shown.rows.size(), 6u);
  EXPECT_EQ(shown.rows[0], (std::vector<std::string>{testing::AnsiString(195), ""}));
}

TEST_F(AboutDlgTest, PlatformRowNamesTheFamily) {
  struct Case {
    uint32_t platformId, major, minor;
    const char* label;
  } cases[] = {
      {platform::kVerPlatformWin32Nt, 6, 1, "WinNT"},
      {platform::kVerPlatformWin32Windows, 4, 10, "Win9x"},
      {platform::kVerPlatformWin32s, 3, 10, "Win32s"},
  };
  for (const Case& c : cases) {
    sim.system.SetVersion(c.platformId, c.major, c.minor);
    Shown shown = Open();
    ASSERT_GE(shown.rows.size(), 3u);
    EXPECT_EQ(shown.rows[2][1], c.label) << c.label;
  }
}

TEST(AboutFamilyLabel, CoversEveryFamilyAndFallsBack) {
  EXPECT_STREQ(CAboutDlg::FamilyLabel(PF_WIN32S), "Win32s");
  EXPECT_STREQ(CAboutDlg::FamilyLabel(PF_WIN9X), "Win9x");
  EXPECT_STREQ(CAboutDlg::FamilyLabel(PF_WINNT), "WinNT");
  // Apart from the named families, 4 is expected to give "WinCE", while 17 and PF_UNCLASSIFIED
  // give the fallback "Windows".
  EXPECT_STREQ(CAboutDlg::FamilyLabel(4), "WinCE");
  EXPECT_STREQ(CAboutDlg::FamilyLabel(PF_UNCLASSIFIED), "Windows");
  EXPECT_STREQ(CAboutDlg::FamilyLabel(17), "Windows");
}

TEST_F(AboutDlgTest, OkCancelAndExitCloseWithOk) {
  for (int command : {int{platform::kIdOk}, int{platform::kIdCancel}, IDC_BTN_EXIT}) {
    intptr_t result = 0;
    Open(command, &result);
    EXPECT_EQ(result, platform::kIdOk) << command;
  }
}

TEST_F(AboutDlgTest, OtherCommandsLeaveItOpen) {
  bool stillOpen = false;
  sim.ui.OnDialog(ResourceName::Number(IDD_ABOUT), [&](SimUi& ui, WindowHandle dialog) {
    // A command from the legal-text control is answered with 0 and must leave the box visible; OK
    // then closes it so that DoModal returns.
    EXPECT_EQ(ui.SendMessage(dialog, platform::kWmCommand, platform::MakeWParam(IDC_ABOUT_LEGAL, 0), 0), 0);
    stillOpen = ui.IsVisible(dialog);
    ui.SendMessage(dialog, platform::kWmCommand, platform::MakeWParam(platform::kIdOk, 0), 0);
  });
  CAboutDlg about(sim.machine());
  EXPECT_EQ(about.DoModal(WindowHandle{}), platform::kIdOk);
  EXPECT_TRUE(stillOpen);
}

TEST_F(AboutDlgTest, WithoutAListItStillOpensAndCloses) {
  platform::sim::SimDialogTemplate bare;
  bare.caption = "AboutBox";
  bare.rect = {0, 0, 315, 177};
  bare.controls.push_back({IDC_ABOUT_LEGAL, "Static", "<IDS_ABOUT_LEGAL>", 0, {}});
  // This bare template replaces the usual one and has no IDC_LIST control, so the handler's list
  // reads produce no rows.
  sim.ui.AddTemplate(ResourceName::Number(IDD_ABOUT), bare);
  Shown shown = Open();
  EXPECT_EQ(shown.legal, testing::AnsiString(IDS_ABOUT_LEGAL));
  EXPECT_TRUE(shown.rows.empty());
}

TEST_F(AboutDlgTest, MissingTextsKeepThePlaceholders) {
  // With the string table cleared, the caption and legal text keep their template text and the
  // first row's label is empty, but the version cell is still filled.
  sim.process.ClearStrings();
  Shown shown = Open();
  EXPECT_EQ(shown.caption, "AboutBox");
  EXPECT_EQ(shown.legal, "<IDS_ABOUT_LEGAL>");
  ASSERT_EQ(shown.rows.size(), 6u);
  EXPECT_EQ(shown.rows[0][0], "");
  EXPECT_EQ(shown.rows[0][1], "2.01.01.00");
}

TEST_F(AboutDlgTest, IsCentredOnTheDesktop) {
  Shown shown = Open();
  ASSERT_GT(shown.rect.Width(), 0);
  // Left and top must each equal half the screen's spare width or height, rounded down by integer
  // division.
  EXPECT_EQ(shown.rect.left, (SimUi::kScreen.Width() - shown.rect.Width()) / 2);
  EXPECT_EQ(shown.rect.top, (SimUi::kScreen.Height() - shown.rect.Height()) / 2);
}

}  // namespace
}  // namespace prunex
