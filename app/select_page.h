// The printer selection page: the first page of the wizard. It lists the
// printers the loading found and may remove, lets the user select some of
// them and turns the selection into the records' keepInstalled flags. Its
// context menu switches the list's view, selects every printer, starts the
// removal and, where the user's settings offer it, opens the uninstall
// preview. What it shows and decides comes from app/printer_rows.h.
//
// A child dialog (IDD_SELECT) that the main window makes with
// CreateDialogParam. At WM_INITDIALOG it sets the six columns, the
// placeholder row (198), the small and large image lists (bitmaps 116 and
// 117, 18 and 32 pixels, magenta transparent) and its two texts. The image
// lists are the page's: destroyed when replaced and with the page, and taken
// off the list at WM_DESTROY and by a page that outlives its window, so the
// list never destroys them too; the list also gets the share-image-lists
// style beside "show the selection always".
//
// FillPrinterList (under the wait cursor) lists the rows, sizes the columns,
// switches to the list view, focuses row 0 without selecting it and sends
// UM_ENABLEUNINSTALL 0 to the parent; with nothing to offer the list stays
// empty in the details view and nothing is sent. A change that leaves a
// selection sends UM_ENABLEUNINSTALL 1, one that leaves no row selected 0
// (focus changes send nothing). The menu's "Remove Printer(s)" posts no
// start when rows are offered and none is selected.
//
// A right click shows the context menu (menu 117, loaded once and destroyed
// with the page; "Other Details..." and its separator deleted for the run
// when PreviewOffered says no; states from BuildContextMenu) at
// GetMessagePos with the page as owner. Its commands set the view, select
// every row, apply the selection and post UM_STARTREMOVAL, or apply it and
// open CPreviewDlg.
#pragma once

#include <cstdint>

#include "app/dlg_base.h"
#include "app/owned_image_list.h"
#include "foundation/string_loader.h"
#include "platform/machine.h"
#include "script/profile_database.h"

namespace prunex {

class CSelectPage : public CDlgBase {
 public:
  explicit CSelectPage(platform::Machine& machine);
  // Destroys the image lists and the context menu the page loaded.
  ~CSelectPage() override;
  CSelectPage(const CSelectPage&) = delete;
  CSelectPage& operator=(const CSelectPage&) = delete;

  // Lent by the main window; not owned.
  void SetDatabase(CProfileDatabase* database) { database_ = database; }
  // Shows or hides the page's window.
  void ShowPage(bool show);
  // Whether the last WM_SHOWWINDOW showed the page.
  bool IsPageVisible() const { return visible_; }
  // Lists the printers the database offers; does nothing without a database
  // or before the page's window exists.
  void FillPrinterList();
  // Writes the list's selection into the records' keepInstalled flags and
  // counts the rows and the selected rows.
  void ApplySelection();
  int32_t SelectedCount() const { return selectedCount_; }
  // The last ApplySelection found rows to choose from and none chosen: a
  // removal now would take nothing the user asked for.
  bool NothingChosen() const { return rowCount_ > 0 && selectedCount_ == 0; }

  platform::LResult DlgProc(platform::IUserInterface& ui, platform::WindowHandle window,
                            platform::MessageId message, platform::WParam wParam,
                            platform::LParam lParam) override;

 private:
  void OnInitDialog();
  void OnNotify(const platform::ListViewNotify* notify);
  void OnCommand(uint32_t command);
  void ShowContextMenu();
  // Loads the menu on first use and sets its items' states; false when
  // there is no menu to show.
  bool PrepareContextMenu();
  void SetView(uint32_t view);
  void SelectAll();
  void StartRemoval();
  void OpenPreview();
  // Takes the image lists off the list view so that only the page destroys
  // them.
  void DetachImageLists();
  void NotifyParent(uint32_t message, platform::WParam wParam);
  platform::ModuleHandle Module();

  platform::Machine& machine_;
  CProfileDatabase* database_ = nullptr;
  platform::WindowHandle list_;
  OwnedImageList smallImages_;
  OwnedImageList largeImages_;
  platform::MenuHandle menu_;
  platform::MenuHandle popup_;
  bool previewOffered_ = false;
  bool visible_ = false;
  int32_t selectedCount_ = 0;
  int32_t rowCount_ = 0;
  CStringLoader strings_;
};

}  // namespace prunex
