#include "app/remove_page.h"

#include "resources/resource_ids.h"

namespace prunex {

using namespace platform;

namespace {

// The state images: cells of 16 pixels, room for 10 more, magenta shows
// through.
constexpr int kStateImageWidth = 16;
constexpr int kStateImageGrow = 10;

// A repaint at once that reaches the rows' statics as well: without the
// children flag some window managers paint the dialog alone, and the state
// images would never be drawn.
constexpr uint32_t kRepaintNow = kRdwInvalidate | kRdwUpdateNow | kRdwAllChildren;

}  // namespace

void BoldFont::MakeFrom(FontHandle normal) {
  Reset();
  normal_ = normal;
  bold_ = normal;
  LogFont description;
  if (!normal || !graphics_.GetObject(normal, &description)) return;
  description.weight = kFwBold;
  description.quality = kProofQuality;
  if (FontHandle bold = graphics_.CreateFontIndirect(description)) bold_ = bold;
}

void BoldFont::Reset() {
  if (bold_ && bold_ != normal_) graphics_.DeleteObject(bold_);
  bold_ = normal_ = FontHandle{};
}

CRemovePage::CRemovePage(Machine& machine)
    : machine_(machine), strings_(machine), stateImages_(machine.graphics), fonts_(machine.graphics) {}

CRemovePage::~CRemovePage() {
  if (sequence_) sequence_->RestoreCursor();
}

void CRemovePage::SetDatabase(CProfileDatabase* database) {
  database_ = database;
  sequence_.reset();
  if (!database_) return;
  sequence_ = std::make_unique<RemovalSequence>(machine_, *database_);
  if (window) sequence_->Attach(window, machine_.ui.GetParent(window));
}

void CRemovePage::ShowPage(bool show) { machine_.ui.ShowWindow(window, show ? kSwShow : kSwHide); }

void CRemovePage::StartRemoval() {
  const WindowHandle parent = machine_.ui.GetParent(window);
  if (parent) {
    if (WindowHandle uninstall = machine_.ui.GetDlgItem(parent, IDC_BTN_UNINSTALL)) {
      machine_.ui.EnableWindow(uninstall, false);
    }
  }
  if (!sequence_) return;
  sequence_->Attach(window, parent);
  sequence_->StartRemoval();
}

RowLook CRemovePage::LookOf(int32_t row) const {
  if (!sequence_) return RowLookFor(row, 0, false);
  return RowLookFor(row, sequence_->RowIndex(), sequence_->ProgressShown());
}

LResult CRemovePage::DlgProc(IUserInterface& ui, WindowHandle dialog, MessageId message, WParam wParam,
                             LParam lParam) {
  (void)ui;
  switch (message) {
    case kWmInitDialog:
      OnInitDialog(machine_.ui, dialog);
      return 1;
    case kWmShowWindow:
      OnShowWindow(wParam != 0);
      return 0;
    case kWmPaint:
      PaintRows();
      return 0;  // the default painting runs as well
    case kWmCtlColorStatic: {
      const int row = RowOfImage(WindowHandle{static_cast<uintptr_t>(lParam)});
      if (row < 0) return 0;
      PaintRow(static_cast<size_t>(row), DeviceContext{static_cast<uintptr_t>(wParam)});
      return static_cast<LResult>(machine_.graphics.GetStockObject(kNullBrush).value);
    }
    case kWmTimer:
      if (sequence_) sequence_->OnRemovalTimer(static_cast<uintptr_t>(wParam));
      return 0;
    case kWmCommand:
      switch (LowWord(wParam)) {
        case kIdOk:
        case kIdCancel:
        case IDC_BTN_EXIT:
          machine_.ui.EndDialog(dialog, kIdOk);
          return 1;
      }
      return 0;
    default:
      return 0;
  }
}

void CRemovePage::OnInitDialog(IUserInterface& ui, WindowHandle dialog) {
  const ModuleHandle module{static_cast<uintptr_t>(ui.GetWindowLongPtr(dialog, kGwlpHInstance))};
  strings_.SetModule(module);
  stateImages_.Reset();
  stateImages_.Reset(machine_.graphics.LoadImageList(module, ResourceName::Number(IDB_REMOVE_STATES),
                                                     kStateImageWidth, kStateImageGrow, kMagenta));
  for (const RemoveRow& row : kRemoveRows) strings_.SetDlgItemTextFromId(dialog, row.labelId, row.textId);
  fonts_.MakeFrom(FontHandle{static_cast<uintptr_t>(ui.SendMessage(dialog, kWmGetFont, 0, 0))});
  if (sequence_) sequence_->Attach(dialog, ui.GetParent(dialog));
}

void CRemovePage::OnShowWindow(bool shown) {
  if (!shown) return;
  if (sequence_) {
    sequence_->ResetProgress();  // every row pending, repainted at once
  } else {
    machine_.ui.RedrawWindow(window, kRepaintNow);
  }
}

void CRemovePage::PaintRows() {
  for (size_t row = 0; row < kRemoveRows.size(); ++row) PaintRow(row, DeviceContext{});
}

void CRemovePage::PaintRow(size_t row, DeviceContext given) {
  const RemoveRow& r = kRemoveRows[row];
  const WindowHandle image = machine_.ui.GetDlgItem(window, r.imageId);
  const DeviceContext dc = given ? given : (image ? machine_.graphics.GetDC(image) : DeviceContext{});
  const RowLook look = LookOf(static_cast<int32_t>(row));
  if (WindowHandle label = machine_.ui.GetDlgItem(window, r.labelId)) {
    const FontHandle font = look.bold ? fonts_.Bold() : fonts_.Normal();
    machine_.ui.SendMessage(label, kWmSetFont, static_cast<WParam>(font.value), 0);
  }
  if (stateImages_.Get() && dc) machine_.graphics.DrawImage(stateImages_.Get(), look.image, dc, 0, 0, kIldNormal);
  if (!given && dc) machine_.graphics.ReleaseDC(image, dc);
}

int CRemovePage::RowOfImage(WindowHandle control) const {
  if (!control) return -1;
  for (size_t row = 0; row < kRemoveRows.size(); ++row) {
    if (machine_.ui.GetDlgItem(window, kRemoveRows[row].imageId) == control) return static_cast<int>(row);
  }
  return -1;
}

}  // namespace prunex
