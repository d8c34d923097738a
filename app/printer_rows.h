// What the printer selection page shows and decides, as plain data: the
// list's columns and rows, how the user's selection becomes the records'
// keepInstalled flags, and the state of the context menu. The page itself
// only hands these to the list view and the menu.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "foundation/string_loader.h"
#include "platform/machine.h"
#include "resources/resource_ids.h"
#include "script/profile_database.h"

namespace prunex {

// --- the list ---

struct PrinterColumn {
  uint32_t headingId;  // string id of the heading
  int32_t width;       // pixels, before the fill sizes it to its content
};
inline constexpr int kPrinterColumnCount = 6;
// Every column is left-aligned.
extern const std::array<PrinterColumn, kPrinterColumnCount> kPrinterColumns;

// Image index bits; the image lists hold one picture for each combination.
enum PrinterImageBit : int32_t {
  kImageDefault = 1,     // the default printer
  kImageConnection = 2,  // a printer on a server
  kImageAliased = 4,     // the aliasing utility made an alias of it
};

struct PrinterRow {
  // The record's position in the database's printer list (from 0): the row
  // is inserted at this index and carries it as its parameter.
  int32_t recordIndex = 0;
  int32_t image = 0;
  std::array<std::string, kPrinterColumnCount> cells;
};

// The image index of a printer record.
int32_t PrinterImage(const InstalledPrinterInfo& printer);

// One row per record the page offers (not foreign, not removed, listed), in
// list order; none when the database counts no listed printer.
std::vector<PrinterRow> BuildPrinterRows(const CProfileDatabase& database, CStringLoader& strings);

// --- the selection ---

// How many characters of a row's text the page reads back from the list.
inline constexpr size_t kRowTextMax = 255;

struct ListRowSelection {
  std::string text;  // the row's first cell
  bool selected = false;
};

// Writes the user's choice into keepInstalled. A row names every record of
// its printer name (case-insensitively); a name too long for the list's
// read-back is matched by the part that was read. A record is removed only
// when it is offered and every row that may name it is selected: twin
// records of one name, and a cut text that fits several different names,
// stay. Records without a row keep their flags. Returns the number of
// selected rows.
int32_t ApplySelection(CProfileDatabase& database, std::span<const ListRowSelection> rows);

// --- the list's view ---

// The list view's view style: the low two bits of its window style.
enum ListViewStyle : uint32_t {
  kListViewIcon = 0,
  kListViewDetails = 1,
  kListViewSmallIcon = 2,
  kListViewList = 3,
  kListViewStyleMask = 3,
};

// The view a menu command 40004 to 40007 asks for; nothing for any other.
std::optional<uint32_t> ViewStyleForCommand(uint32_t command);
// The menu command that stands for the view of a window style.
uint32_t ViewCommandForStyle(uint32_t windowStyle);
// The window style with its view bits replaced.
uint32_t WithViewStyle(uint32_t windowStyle, uint32_t view);

// --- the context menu ---

// The menu as the resource holds it, top to bottom; separators have id 0.
inline constexpr std::array<uint32_t, 10> kContextMenuItems = {
    ID_REMOVE_PRINTERS, 0, ID_VIEW_LARGEICONS, ID_VIEW_SMALLICONS, ID_VIEW_LIST,
    ID_VIEW_DETAILS,    0, ID_SELECT_ALL,      0,                  ID_OTHER_DETAILS};

// Where the user's settings say whether the preview is offered: the key's
// default value, a non-empty text.
inline constexpr char kPreviewSettingKey[] = "SOFTWARE\\VANTORIS\\PRUNEX7K";

// True when the default value of kPreviewSettingKey under HKEY_CURRENT_USER
// is a text that is not empty. The program reads it into 64 bytes; a longer
// text is still a non-empty one and offers the preview.
bool PreviewOffered(platform::Machine& machine);

struct ContextMenuModel {
  // The items that stay, top to bottom (0 for a separator).
  std::vector<uint32_t> items;
  // Positions to delete from the loaded menu, highest first, so that each
  // deletion leaves the next position where it was.
  std::vector<int> deletedPositions;
  uint32_t checkedView = 0;  // 40004 to 40007
  bool removeEnabled = false;   // 40009
  bool previewEnabled = false;  // 40012, when offered
  uint32_t defaultItem = 0;
};

ContextMenuModel BuildContextMenu(bool previewOffered, uint32_t listWindowStyle, int32_t selectedRows);

}  // namespace prunex
