#include "app/select_page.h"

#include <string>
#include <vector>

#include "app/preview_dlg.h"
#include "app/printer_rows.h"
#include "app/wait_cursor.h"
#include "platform/graphics.h"
#include "platform/menus.h"
#include "resources/resource_ids.h"
#include "resources/string_ids.h"
#include "resources/window_messages.h"

namespace prunex {

using namespace platform;

namespace {

// Image cells and the room an image list grows by.
constexpr int kSmallCell = 18;
constexpr int kLargeCell = 32;
constexpr int kImageGrowth = 10;

// The list keeps its image lists when it is destroyed: the page owns them.
constexpr uint32_t kLvsShareImageLists = 0x40;

}  // namespace

CSelectPage::CSelectPage(Machine& machine)
    : machine_(machine), smallImages_(machine.graphics), largeImages_(machine.graphics), strings_(machine) {}

CSelectPage::~CSelectPage() {
  if (list_ && machine_.ui.IsWindow(list_)) DetachImageLists();
  if (menu_) machine_.menus.DestroyMenu(menu_);
}

ModuleHandle CSelectPage::Module() {
  return ModuleHandle{static_cast<uintptr_t>(machine_.ui.GetWindowLongPtr(window, kGwlpHInstance))};
}

void CSelectPage::ShowPage(bool show) {
  if (window) machine_.ui.ShowWindow(window, show ? kSwShow : kSwHide);
}

void CSelectPage::NotifyParent(uint32_t message, WParam wParam) {
  machine_.ui.SendMessage(machine_.ui.GetParent(window), message, wParam, 0);
}

void CSelectPage::DetachImageLists() {
  IListViews& lists = machine_.listViews;
  lists.SetImageList(list_, kLvsilSmall, 0);
  lists.SetImageList(list_, kLvsilNormal, 0);
}

void CSelectPage::OnInitDialog() {
  IListViews& lists = machine_.listViews;
  IUserInterface& ui = machine_.ui;
  const ModuleHandle module = Module();
  strings_.SetModule(module);
  list_ = ui.GetDlgItem(window, IDC_LIST);

  for (int column = 0; column < kPrinterColumnCount; ++column) {
    lists.InsertColumn(list_, column, strings_.GetString(kPrinterColumns[column].headingId),
                       kPrinterColumns[column].width, kLvcfmtLeft);
  }
  // The placeholder stays until the first fill.
  lists.DeleteAllItems(list_);
  lists.InsertItem(list_, 0, strings_.GetString(IDS_LOADING_ROW));

  smallImages_.Reset();
  smallImages_.Reset(machine_.graphics.LoadImageList(module, ResourceName::Number(IDB_PRINTERS_SMALL), kSmallCell,
                                                     kImageGrowth, kMagenta));
  lists.SetImageList(list_, kLvsilSmall, smallImages_.Get().value);
  largeImages_.Reset();
  largeImages_.Reset(machine_.graphics.LoadImageList(module, ResourceName::Number(IDB_PRINTERS_LARGE), kLargeCell,
                                                     kImageGrowth, kMagenta));
  lists.SetImageList(list_, kLvsilNormal, largeImages_.Get().value);

  if (list_) {
    const uint32_t style = ui.GetWindowLong(list_, kGwlStyle);
    ui.SetWindowLong(list_, kGwlStyle, style | kLvsShowSelAlways | kLvsShareImageLists);
  }
  strings_.SetDlgItemTextFromId(window, IDC_SELECT_MSG, IDS_SELECT_MSG);
  strings_.SetDlgItemTextFromId(window, IDC_SELECT_WARNING, IDS_SELECT_WARNING);
}

void CSelectPage::FillPrinterList() {
  IListViews& lists = machine_.listViews;
  if (database_ == nullptr || !list_) return;
  IUserInterface& ui = machine_.ui;
  WaitCursor wait(ui);
  SetView(kListViewDetails);
  lists.DeleteAllItems(list_);

  const std::vector<PrinterRow> rows = BuildPrinterRows(*database_, strings_);
  if (rows.empty()) return;
  for (const PrinterRow& row : rows) {
    const int item = lists.InsertItemWithImage(list_, row.recordIndex, row.cells[0].c_str(), row.image,
                                               static_cast<LParam>(row.recordIndex));
    if (item < 0) continue;
    for (int column = 1; column < kPrinterColumnCount; ++column) {
      lists.SetItemText(list_, item, column, row.cells[column].c_str());
    }
  }
  for (int column = 0; column < kPrinterColumnCount; ++column) {
    lists.SetColumnWidth(list_, column, kLvscwAutosizeUseHeader);
  }
  SetView(kListViewList);
  ui.SetFocus(list_);
  // The first row gets the focus, not the selection.
  lists.SetItemState(list_, 0, kLvisFocused, kLvisFocused);
  NotifyParent(UM_ENABLEUNINSTALL, 0);
}

void CSelectPage::ApplySelection() {
  selectedCount_ = 0;
  rowCount_ = 0;
  if (database_ == nullptr || !list_) return;
  IListViews& lists = machine_.listViews;
  std::vector<ListRowSelection> rows;
  const int count = lists.GetItemCount(list_);
  rowCount_ = count > 0 ? count : 0;
  for (int item = 0; item < count; ++item) {
    std::string text = lists.GetItemText(list_, item, 0);
    if (text.size() > kRowTextMax) text.resize(kRowTextMax);
    rows.push_back({std::move(text), lists.GetItemState(list_, item, kLvisSelected) != 0});
  }
  selectedCount_ = prunex::ApplySelection(*database_, rows);
}

void CSelectPage::SetView(uint32_t view) {
  const uint32_t style = machine_.ui.GetWindowLong(list_, kGwlStyle);
  if ((style & kListViewStyleMask) == view) return;
  machine_.ui.SetWindowLong(list_, kGwlStyle, WithViewStyle(style, view));
  // Some list views (Wine's) lay the items out anew but do not repaint
  // them, leaving the old view's picture under the new header.
  machine_.ui.RedrawWindow(list_, kRdwInvalidate | kRdwAllChildren | kRdwUpdateNow);
}

bool CSelectPage::PrepareContextMenu() {
  IMenus& menus = machine_.menus;
  if (!menu_) {
    menu_ = menus.LoadMenu(Module(), ResourceName::Number(IDM_PRINTER_CONTEXT));
    if (!menu_) return false;
    popup_ = menus.GetSubMenu(menu_, 0);
    if (!popup_) {
      // Tried again at the next right click.
      menus.DestroyMenu(menu_);
      menu_ = MenuHandle{};
      return false;
    }
    previewOffered_ = PreviewOffered(machine_);
    if (!previewOffered_) {
      for (int position : BuildContextMenu(false, 0, 0).deletedPositions) {
        menus.DeleteMenu(popup_, static_cast<uint32_t>(position), kMfByPosition);
      }
    }
  }
  const ContextMenuModel model = BuildContextMenu(previewOffered_, machine_.ui.GetWindowLong(list_, kGwlStyle),
                                                  machine_.listViews.GetSelectedCount(list_));
  for (uint32_t view : {ID_VIEW_LARGEICONS, ID_VIEW_SMALLICONS, ID_VIEW_LIST, ID_VIEW_DETAILS}) {
    menus.CheckMenuItem(popup_, view, kMfByCommand | (view == model.checkedView ? kMfChecked : kMfUnchecked));
  }
  constexpr uint32_t kOff = kMfGrayed | kMfDisabled;
  menus.EnableMenuItem(popup_, ID_REMOVE_PRINTERS, kMfByCommand | (model.removeEnabled ? kMfEnabled : kOff));
  if (previewOffered_) {
    menus.EnableMenuItem(popup_, ID_OTHER_DETAILS, kMfByCommand | (model.previewEnabled ? kMfEnabled : kOff));
  }
  menus.SetMenuDefaultItem(popup_, model.defaultItem, false);
  return true;
}

void CSelectPage::ShowContextMenu() {
  const Point where = machine_.ui.GetMessagePos();
  if (PrepareContextMenu()) machine_.menus.TrackPopupMenu(popup_, kTpmRightButton, where.x, where.y, window);
}

void CSelectPage::OnNotify(const ListViewNotify* notify) {
  if (notify == nullptr || notify->header.controlId != IDC_LIST) return;
  if (notify->header.code == kLvnItemChanged) {
    if (machine_.listViews.GetSelectedCount(list_) > 0) {
      NotifyParent(UM_ENABLEUNINSTALL, 1);
      return;
    }
    // The last row deselected: Uninstall goes back to disabled, as before
    // the first selection, so that a removal never runs on nothing chosen.
    // (A focus moving between rows changes no selection.)
    const bool selectionChanged =
        (notify->changed & kLvifState) != 0 && ((notify->newState ^ notify->oldState) & kLvisSelected) != 0;
    if (selectionChanged) NotifyParent(UM_ENABLEUNINSTALL, 0);
  } else if (notify->header.code == kNmRClick) {
    ShowContextMenu();
  }
}

void CSelectPage::SelectAll() {
  WaitCursor wait(machine_.ui);
  machine_.listViews.SetItemState(list_, -1, kLvisSelected, kLvisSelected);
}

void CSelectPage::StartRemoval() {
  WaitCursor wait(machine_.ui);
  ApplySelection();
  // The item is greyed without a selection; a command that comes anyway
  // chose nothing.
  if (NothingChosen()) return;
  machine_.ui.PostMessage(machine_.ui.GetParent(window), UM_STARTREMOVAL, 0, 0);
}

void CSelectPage::OpenPreview() {
  if (database_ == nullptr) return;
  ApplySelection();
  CPreviewDlg preview(machine_, *database_, selectedCount_);
  preview.DoModal(window);
}

void CSelectPage::OnCommand(uint32_t command) {
  if (const auto view = ViewStyleForCommand(command)) {
    WaitCursor wait(machine_.ui);
    SetView(*view);
    return;
  }
  switch (command) {
    case ID_REMOVE_PRINTERS:
      StartRemoval();
      break;
    case ID_SELECT_ALL:
      SelectAll();
      break;
    case ID_OTHER_DETAILS:
      OpenPreview();
      break;
    default:
      break;
  }
}

LResult CSelectPage::DlgProc(IUserInterface&, WindowHandle, MessageId message, WParam wParam, LParam lParam) {
  switch (message) {
    case kWmInitDialog:
      OnInitDialog();
      return 1;
    case kWmShowWindow:
      visible_ = wParam != 0;
      return 0;
    case kWmNotify:
      OnNotify(reinterpret_cast<const ListViewNotify*>(lParam));
      return 0;
    case kWmCommand:
      // The main window takes Enter, Escape and Exit itself; should they
      // reach the page, it ends.
      if (LowWord(wParam) == kIdOk || LowWord(wParam) == kIdCancel || LowWord(wParam) == IDC_BTN_EXIT) {
        machine_.ui.EndDialog(window, LowWord(wParam));
        return 1;
      }
      OnCommand(LowWord(wParam));
      return 1;
    case kWmDestroy:
      DetachImageLists();
      return 0;
    default:
      return 0;
  }
}

}  // namespace prunex
