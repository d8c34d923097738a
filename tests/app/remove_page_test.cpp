#include "app/remove_page.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/sim/sim_machine.h"
#include "resources/resource_ids.h"
#include "resources/window_messages.h"
#include "tests/removal/removal_run.h"
#include "tests/support/fault_loop.h"
#include "tests/support/resource_templates.h"

namespace prunex {
namespace {

using platform::DeviceContext;
using platform::LParam;
using platform::LResult;
using platform::Machine;
using platform::MessageId;
using platform::ResourceName;
using platform::WindowHandle;
using platform::WParam;
using platform::sim::SimGraphics;
using platform::sim::SimMachine;

LResult MainStandIn(platform::IUserInterface&, WindowHandle, MessageId message, WParam, LParam) {
  return message == platform::kWmInitDialog ? 1 : 0;
}

// The main window's template as a stand-in parent, and the page made in it
// the way the main window makes it.
WindowHandle CreateMain(Machine& machine) {
  platform::WindowClassInfo dialogClass;
  if (machine.ui.GetClassInfo(platform::ModuleHandle{}, "#32770", &dialogClass) == platform::kErrSuccess) {
    dialogClass.className = "VTRUninstallWindowClass__";
    dialogClass.instance = machine.process.GetModuleHandle();
    machine.ui.RegisterClass(dialogClass);
  }
  return machine.ui.CreateDialogParam(machine.process.GetModuleHandle(), ResourceName::Named("IDD_MAIN_NOBMP"),
                                      WindowHandle{}, MainStandIn, 0);
}
WindowHandle CreatePage(Machine& machine, CRemovePage& page, WindowHandle parent) {
  return machine.ui.CreateDialogParam(machine.process.GetModuleHandle(), ResourceName::Named("IDD_REMOVE"), parent,
                                      StaticDlgProc, reinterpret_cast<LParam>(static_cast<CDlgBase*>(&page)));
}

void PrepareResources(SimMachine& sim) {
  testing::LoadStringTable(sim.process);
  testing::AddResourceTemplates(sim.ui);
  testing::AddResourceImages(sim.graphics);
}

// What a row shows: the state image last drawn into its image control
// (-1: none) and whether its label has the bold font.
struct Shown {
  int image = -1;
  bool bold = false;
  friend bool operator==(const Shown&, const Shown&) = default;
};
std::ostream& operator<<(std::ostream& out, const Shown& s) {
  return out << "{image " << s.image << (s.bold ? ", bold}" : ", normal}");
}

std::vector<Shown> Looks(int pending, int current, int done, int rowIndex) {
  std::vector<Shown> out;
  for (int row = 0; row < kRemovalRowCount; ++row) {
    if (row < rowIndex) {
      out.push_back({done, false});
    } else if (row == rowIndex) {
      out.push_back({current, true});
    } else {
      out.push_back({pending, false});
    }
  }
  return out;
}

class RemovePageTest : public ::testing::Test {
 protected:
  RemovePageTest() {
    PrepareResources(sim);
    parent = CreateMain(sim.machine());
  }

  void Open() {
    page = std::make_unique<CRemovePage>(sim.machine());
    if (database) page->SetDatabase(database.get());
    window = CreatePage(sim.machine(), *page, parent);
    ASSERT_TRUE(window);
  }

  WindowHandle Image(int row) { return sim.ui.GetDlgItem(window, IDC_REMOVE_IMAGE_FIRST + row); }
  WindowHandle Label(int row) { return sim.ui.GetDlgItem(window, IDC_REMOVE_LABEL_FIRST + row); }

  // What each row shows after the images drawn since the last Clear.
  std::vector<Shown> Rows() {
    std::vector<Shown> out;
    for (int row = 0; row < kRemovalRowCount; ++row) {
      Shown s;
      for (const auto& drawn : sim.graphics.Drawn()) {
        if (drawn.window == Image(row)) s.image = drawn.image;
      }
      s.bold = sim.ui.FontOf(Label(row)) == page->BoldFontHandle().value &&
               page->BoldFontHandle() != page->NormalFont();
      out.push_back(s);
    }
    return out;
  }
  // The window manager repaints the page (as when it is uncovered).
  std::vector<Shown> Repaint() {
    sim.graphics.ClearDrawn();
    sim.ui.RedrawWindow(window, platform::kRdwInvalidate | platform::kRdwUpdateNow | platform::kRdwAllChildren);
    return Rows();
  }

  SimMachine sim;
  WindowHandle parent, window;
  std::unique_ptr<CProfileDatabase> database;
  std::unique_ptr<CRemovePage> page;
};

TEST_F(RemovePageTest, InitialisationSetsLabelsImagesAndFonts) {
  Open();
  for (int row = 0; row < kRemovalRowCount; ++row) {
    EXPECT_EQ(sim.ui.TextOf(Label(row)), testing::AnsiString(IDS_REMOVE_BUILD + static_cast<uint32_t>(row)))
        << "row " << row;
  }
  EXPECT_EQ(page->NormalFont(), SimGraphics::kDialogFont);
  ASSERT_TRUE(page->BoldFontHandle());
  ASSERT_NE(page->BoldFontHandle(), page->NormalFont());
  platform::LogFont bold;
  ASSERT_TRUE(sim.graphics.GetObject(page->BoldFontHandle(), &bold));
  platform::LogFont normal = SimGraphics::DialogFontDescription();
  EXPECT_EQ(bold.weight, 700);
  EXPECT_EQ(bold.quality, 2);
  EXPECT_EQ(bold.FaceName(), normal.FaceName());
  EXPECT_EQ(bold.height, normal.height);
  EXPECT_EQ(bold.charSet, normal.charSet);

  const platform::ImageListHandle images = page->StateImages();
  ASSERT_TRUE(images);
  int width = 0, height = 0;
  ASSERT_TRUE(sim.graphics.ImageListIconSize(images, &width, &height));
  EXPECT_EQ(width, 16);
  EXPECT_EQ(sim.graphics.ImageListCount(images), 3);
  EXPECT_NE(sim.graphics.Dump().find("119"), std::string::npos) << sim.graphics.Dump();
}

TEST_F(RemovePageTest, InitialisedAgainWithAFontThatCannotBeDescribed) {
  Open();
  const platform::FontHandle firstBold = page->BoldFontHandle();
  ASSERT_TRUE(sim.graphics.IsFont(firstBold));
  // A font the graphics know nothing of: no description, so no bold variant
  // to make, and none to delete later.
  const platform::FontHandle unknown{0x6FFF1};
  sim.ui.SendMessage(window, platform::kWmSetFont, unknown.value, 0);
  page->DlgProc(sim.machine().ui, window, platform::kWmInitDialog, 0, 0);
  EXPECT_EQ(page->NormalFont(), unknown);
  EXPECT_EQ(page->BoldFontHandle(), unknown);
  EXPECT_FALSE(sim.graphics.IsFont(firstBold)) << "the first bold font was left behind";
  EXPECT_EQ(sim.graphics.ImageListsHeld(), 1) << "the first image list was left behind";
  // The rows still paint, every label in that one font.
  sim.ui.RedrawWindow(window, platform::kRdwInvalidate | platform::kRdwUpdateNow | platform::kRdwAllChildren);
  for (int row = 0; row < kRemovalRowCount; ++row) EXPECT_EQ(sim.ui.FontOf(Label(row)), unknown.value);
}

TEST_F(RemovePageTest, RowsPaintByTheLookRule) {
  database = std::make_unique<CProfileDatabase>();
  Open();
  // Before the removal every row is pending in the normal font, whether the
  // page paints itself (WM_PAINT) or its statics ask (WM_CTLCOLORSTATIC).
  EXPECT_EQ(Repaint(), Looks(0, 0, 0, kRemovalRowCount));

  // The statics ask for their colours: image controls get the hollow brush
  // and their row painted into the context they bring; the labels nothing.
  const auto nullBrush = static_cast<LResult>(sim.graphics.GetStockObject(platform::kNullBrush).value);
  const DeviceContext dc = sim.graphics.GetDC(Image(3));
  sim.graphics.ClearDrawn();
  EXPECT_EQ(sim.ui.SendMessage(window, platform::kWmCtlColorStatic, dc.value, static_cast<LParam>(Image(3).value)),
            nullBrush);
  ASSERT_EQ(sim.graphics.Drawn().size(), 1u);
  EXPECT_EQ(sim.graphics.Drawn()[0].window, Image(3));
  EXPECT_EQ(sim.graphics.Drawn()[0].bitmap, IDB_REMOVE_STATES);
  EXPECT_EQ(sim.graphics.Drawn()[0].x, 0);
  EXPECT_EQ(sim.graphics.Drawn()[0].y, 0);
  sim.graphics.ReleaseDC(Image(3), dc);
  EXPECT_EQ(sim.ui.SendMessage(window, platform::kWmCtlColorStatic, 0x1234, static_cast<LParam>(Label(3).value)), 0);

  // Every device context the painting took went back.
  EXPECT_EQ(sim.graphics.OpenDeviceContexts(), 0);
}

TEST_F(RemovePageTest, StartRemovalDisablesUninstallAndRunsTheTimer) {
  database = std::make_unique<CProfileDatabase>();
  Open();
  const WindowHandle uninstall = sim.ui.GetDlgItem(parent, IDC_BTN_UNINSTALL);
  sim.ui.EnableWindow(uninstall, true);
  page->StartRemoval();
  EXPECT_FALSE(sim.ui.IsEnabled(uninstall));
  EXPECT_EQ(sim.ui.TimerPeriod(window, IDT_REMOVAL), 200u);
  ASSERT_NE(page->Sequence(), nullptr);
  EXPECT_EQ(page->Sequence()->State(), RS_BUILD_PLAN);
  EXPECT_EQ(Repaint(), Looks(0, 0, 0, kRemovalRowCount));
}

TEST_F(RemovePageTest, NoSequenceBeforeADatabase) {
  Open();
  EXPECT_EQ(page->Sequence(), nullptr);
  // Nothing to run yet; the button still goes grey and no timer starts.
  page->StartRemoval();
  EXPECT_FALSE(sim.ui.IsEnabled(sim.ui.GetDlgItem(parent, IDC_BTN_UNINSTALL)));
  EXPECT_EQ(sim.ui.TimerPeriod(window, IDT_REMOVAL), 0u);
  EXPECT_EQ(Repaint(), Looks(0, 0, 0, kRemovalRowCount));
}

TEST_F(RemovePageTest, DestructionReleasesWhatThePageOwns) {
  database = std::make_unique<CProfileDatabase>();
  Open();
  const platform::FontHandle bold = page->BoldFontHandle();
  ASSERT_TRUE(sim.graphics.IsFont(bold));
  EXPECT_EQ(sim.graphics.ImageListsHeld(), 1);
  page->StartRemoval();
  sim.ui.AdvanceTime(200);  // the first tick sets the wait cursor
  sim.ui.DestroyWindow(window);
  page.reset();
  EXPECT_FALSE(sim.graphics.IsFont(bold));
  EXPECT_TRUE(sim.graphics.IsFont(SimGraphics::kDialogFont));
  EXPECT_EQ(sim.graphics.ImageListsHeld(), 0);
  EXPECT_EQ(sim.ui.CurrentCursor(), platform::sim::SimUi::SystemCursor(platform::kIdcArrow));
}

// The whole removal on the family machine, driven by the page's timer: the
// rows advance as the phases run, a hidden and shown page starts its rows
// from the top, and at the end all nine are done.
TEST(RemovePageWholeRun, RowsFollowTheRemovalToTheEnd) {
  SimMachine sim;
  removal_tests::LoadFamilyMachine(sim);
  PrepareResources(sim);
  CProfileDatabase database;
  removal_tests::PrepareDatabase(sim.machine(), database);
  const WindowHandle parent = CreateMain(sim.machine());
  CRemovePage page(sim.machine());
  page.SetDatabase(&database);
  const WindowHandle window = CreatePage(sim.machine(), page, parent);
  ASSERT_TRUE(window);

  auto rows = [&] {
    sim.graphics.ClearDrawn();
    sim.ui.RedrawWindow(window, platform::kRdwInvalidate | platform::kRdwUpdateNow | platform::kRdwAllChildren);
    std::vector<Shown> out;
    for (int row = 0; row < kRemovalRowCount; ++row) {
      Shown s;
      for (const auto& drawn : sim.graphics.Drawn()) {
        if (drawn.window == sim.ui.GetDlgItem(window, IDC_REMOVE_IMAGE_FIRST + row)) s.image = drawn.image;
      }
      s.bold = sim.ui.FontOf(sim.ui.GetDlgItem(window, IDC_REMOVE_LABEL_FIRST + row)) == page.BoldFontHandle().value;
      out.push_back(s);
    }
    return out;
  };

  page.ShowPage(true);
  page.StartRemoval();
  std::map<int32_t, std::vector<Shown>> seen;  // by row index, while progress is shown
  for (int tick = 0; tick < 400 && !page.Sequence()->Finished(); ++tick) {
    sim.ui.AdvanceTime(200);
    if (page.Sequence()->ProgressShown()) seen.emplace(page.Sequence()->RowIndex(), rows());
  }
  ASSERT_TRUE(page.Sequence()->Finished());
  EXPECT_EQ(page.Sequence()->RowIndex(), kRemovalRowCount);
  EXPECT_EQ(rows(), Looks(0, 2, 1, kRemovalRowCount));

  ASSERT_TRUE(seen.count(4)) << "the drivers' rows were never current";
  EXPECT_EQ(seen[4], Looks(0, 2, 1, 4));
  ASSERT_TRUE(seen.count(8));
  EXPECT_EQ(seen[8], Looks(0, 2, 1, 8));

  // Hidden and shown again, the page starts its rows from the top.
  page.ShowPage(false);
  page.ShowPage(true);
  EXPECT_EQ(page.Sequence()->RowIndex(), 0);
  EXPECT_FALSE(page.Sequence()->ProgressShown());
  EXPECT_EQ(rows(), Looks(0, 0, 0, kRemovalRowCount));
}

// The page's life with the N-th platform call failing: no crash, every
// device context given back, the fonts and image lists it made gone with
// it, nothing changed outside the page but the Uninstall button.
TEST(RemovePageFaultLoop, EveryRunReleasesWhatThePageHeld) {
  WindowHandle parent;
  CProfileDatabase database;
  testing::FaultLoop loop;
  loop.arrange = [&](SimMachine& sim) {
    PrepareResources(sim);
    parent = CreateMain(sim.machine());
  };
  loop.work = [&](Machine& machine) {
    CRemovePage page(machine);
    page.SetDatabase(&database);
    const WindowHandle window = CreatePage(machine, page, parent);
    if (!window) return 0;  // only when a call the creation needs failed
    page.ShowPage(false);
    page.ShowPage(true);
    page.StartRemoval();
    machine.ui.RedrawWindow(window, platform::kRdwInvalidate | platform::kRdwUpdateNow | platform::kRdwAllChildren);
    machine.ui.DestroyWindow(window);
    return 1;
  };
  // Every change is judged below: the Uninstall button going grey (the
  // page's one change to its parent), and what a failed call leaves.
  loop.allowedChanges = {"- ", "+ "};
  loop.check = [&](const testing::FaultRun& run) {
    using platform::instrumented::Operation;
    EXPECT_EQ(run.result, run.Failed(Operation::kCreateDialogParam) ? 0 : 1) << run.Describe();
    // The window itself is the main window's to destroy; when that failed
    // here, what the window holds stays, which is not the page's doing.
    if (run.Failed(Operation::kDestroyWindow)) return;
    const bool releaseFailed = run.Failed(Operation::kReleaseDC);
    const bool listKept = run.Failed(Operation::kDestroyImageList);
    const bool fontKept = run.Failed(Operation::kDeleteObject);
    EXPECT_EQ(run.sim->graphics.ImageListsHeld(), listKept ? 1 : 0) << run.Describe();
    if (!releaseFailed) {
      EXPECT_EQ(run.sim->graphics.OpenDeviceContexts(), 0) << run.Describe();
    }
    for (const std::string& c : run.changes) {
      auto starts = [&](const char* prefix) { return c.rfind(prefix, 0) == 0; };
      const bool uninstallButton = c.find("Button \"<IDS_BTN_UNINSTALL>\" control 1080 ") != std::string::npos &&
                                   (c[0] == '-' || c.find(" disabled ") != std::string::npos);
      const bool leftByFault =
          (releaseFailed && starts("+ device context ")) || (listKept && starts("+ image list ")) ||
          (fontKept && starts("+ font ")) ||
          (c == "+ file C:\\windows\\system32\\Color\\" &&
           (run.Failed(Operation::kCallGetColorDirectory) || run.Failed(Operation::kGetVersionEx)));
      EXPECT_TRUE(uninstallButton || leftByFault) << "changed: " << c << " in " << run.Describe();
    }
  };
  testing::RunOnSimulatedMachine(loop);
}

}  // namespace
}  // namespace prunex
