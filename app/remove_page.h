// The wizard's second page: nine rows, one per phase of the removal, each
// with a state image (pending, current, done) and a label that turns bold
// while its phase runs. The page owns the removal sequence that does the
// work; the sequence's timer ticks arrive here and are handed on, and the
// rows are painted from where the sequence stands.
//
// A child dialog (IDD_REMOVE) the main window creates modelessly. It owns
// one RemovalSequence per database it is given, attaches it to its window
// and its parent, hands it WM_TIMER and calls its ResetProgress when shown
// again; it puts back the cursor the sequence found when it is destroyed.
// Rows paint by RowLookFor (app/remove_rows.h): on WM_PAINT through a
// context taken from and given back to each image control, and on
// WM_CTLCOLORSTATIC of an image control into the context the message
// brings (answering the hollow brush; other statics get 0). Each label's
// font is set with WM_SETFONT without redraw. The state images are bitmap
// 119 in 16-pixel cells, magenta transparent. Repaints at once pass
// kRdwAllChildren (here and in the sequence): without it Wine repaints the
// dialog alone and the statics never ask for their colours.
#pragma once

#include <cstdint>
#include <memory>

#include "app/dlg_base.h"
#include "app/owned_image_list.h"
#include "app/remove_rows.h"
#include "foundation/string_loader.h"
#include "platform/machine.h"
#include "removal/removal_sequence.h"
#include "script/profile_database.h"

namespace prunex {

// The bold variant of a dialog's font. The dialog's own font is lent, never
// deleted; a bold font made from it is deleted with its holder.
class BoldFont {
 public:
  explicit BoldFont(platform::IGraphics& graphics) : graphics_(graphics) {}
  ~BoldFont() { Reset(); }
  BoldFont(const BoldFont&) = delete;
  BoldFont& operator=(const BoldFont&) = delete;
  // Takes `normal` and makes its bold variant (weight 700, proof quality);
  // when the font cannot be described or made, the bold one is `normal`.
  void MakeFrom(platform::FontHandle normal);
  void Reset();
  platform::FontHandle Normal() const { return normal_; }
  platform::FontHandle Bold() const { return bold_; }

 private:
  platform::IGraphics& graphics_;
  platform::FontHandle normal_;
  platform::FontHandle bold_;
};

class CRemovePage : public CDlgBase {
 public:
  explicit CRemovePage(platform::Machine& machine);
  ~CRemovePage() override;

  // Lent, not owned. Makes the page's removal sequence over it (a new one
  // each time the database changes).
  void SetDatabase(CProfileDatabase* database);
  void ShowPage(bool show);
  // Disables the main window's Uninstall button and starts the sequence
  // (folders filled, every row pending, the timer running).
  void StartRemoval();
  // Null before a database is set.
  const RemovalSequence* Sequence() const { return sequence_.get(); }

  platform::LResult DlgProc(platform::IUserInterface& ui, platform::WindowHandle window,
                            platform::MessageId message, platform::WParam wParam,
                            platform::LParam lParam) override;

  // What tests read: the fonts the page paints with and its image list.
  platform::FontHandle NormalFont() const { return fonts_.Normal(); }
  platform::FontHandle BoldFontHandle() const { return fonts_.Bold(); }
  platform::ImageListHandle StateImages() const { return stateImages_.Get(); }
  // The look a row has now.
  RowLook LookOf(int32_t row) const;

 private:
  void OnInitDialog(platform::IUserInterface& ui, platform::WindowHandle window);
  void OnShowWindow(bool shown);
  // Paints one row into `dc` (null: a context of the row's image control is
  // taken and given back).
  void PaintRow(size_t row, platform::DeviceContext dc);
  void PaintRows();
  // The row whose image control `control` is, or -1.
  int RowOfImage(platform::WindowHandle control) const;

  platform::Machine& machine_;
  CStringLoader strings_;
  CProfileDatabase* database_ = nullptr;
  std::unique_ptr<RemovalSequence> sequence_;
  OwnedImageList stateImages_;
  BoldFont fonts_;
};

}  // namespace prunex
