#include "app/printer_rows.h"

#include "common/text.h"

namespace prunex {

using namespace platform;

const std::array<PrinterColumn, kPrinterColumnCount> kPrinterColumns = {{
    {IDS_COL_NAME, 100},
    {IDS_COL_DRIVER, 100},
    {IDS_COL_LOCATION, 100},
    {IDS_COL_DEFAULT, 100},
    {IDS_COL_PRODUCT, 100},
    {IDS_COL_ALIAS, 100},
}};

int32_t PrinterImage(const InstalledPrinterInfo& printer) {
  int32_t image = 0;
  if (printer.isDefault) image |= kImageDefault;
  if (!printer.serverName.empty()) image |= kImageConnection;
  if (!printer.aliasName.empty()) image |= kImageAliased;
  return image;
}

namespace {

bool Offered(const InstalledPrinterInfo& printer) {
  return !printer.isForeign && !printer.isRemoved && printer.isListed;
}

// The field's text, or the string `otherwise` when the field is empty.
std::string TextOr(const FixedText& field, CStringLoader& strings, uint32_t otherwise) {
  return field.empty() ? std::string(strings.GetString(otherwise)) : field.str();
}

std::string YesNo(int32_t flag, CStringLoader& strings) { return strings.GetString(flag ? IDS_YES : IDS_NO); }

}  // namespace

std::vector<PrinterRow> BuildPrinterRows(const CProfileDatabase& database, CStringLoader& strings) {
  std::vector<PrinterRow> rows;
  if (database.CountListedPrinters() == 0) return rows;
  int32_t index = 0;
  for (const InstalledPrinterInfo& printer : database.printers) {
    if (Offered(printer)) {
      PrinterRow row;
      row.recordIndex = index;
      row.image = PrinterImage(printer);
      row.cells = {printer.printerName.str(),
                   printer.driverName.str(),
                   TextOr(printer.serverName, strings, IDS_LOCAL),
                   YesNo(printer.isDefault, strings),
                   YesNo(printer.isVelaprint, strings),
                   TextOr(printer.aliasName, strings, IDS_NOT_APPLICABLE)};
      rows.push_back(std::move(row));
    }
    ++index;
  }
  return rows;
}

namespace {

// The record a row's text names: the first whose printer name equals it.
// When the text may have been cut by the list's read-back (it fills the
// read-back, or falls one byte short where a double-byte character would
// have been split) and no name equals it, the first name that begins with it.
InstalledPrinterInfo* RecordForRow(CProfileDatabase& database, std::string_view text) {
  for (InstalledPrinterInfo& printer : database.printers) {
    if (EqualsNoCase(text, printer.printerName.view())) return &printer;
  }
  if (text.size() + 1 < kRowTextMax) return nullptr;
  for (InstalledPrinterInfo& printer : database.printers) {
    if (printer.printerName.size() > text.size() && StartsWithNoCase(printer.printerName.view(), text)) {
      return &printer;
    }
  }
  return nullptr;
}

}  // namespace

int32_t ApplySelection(CProfileDatabase& database, std::span<const ListRowSelection> rows) {
  int32_t selectedCount = 0;
  for (const ListRowSelection& row : rows) {
    std::string_view text(row.text);
    if (text.size() > kRowTextMax) text = text.substr(0, kRowTextMax);
    if (InstalledPrinterInfo* printer = RecordForRow(database, text)) printer->keepInstalled = row.selected ? 0 : 1;
    if (row.selected) ++selectedCount;
  }
  return selectedCount;
}

std::optional<uint32_t> ViewStyleForCommand(uint32_t command) {
  switch (command) {
    case ID_VIEW_LARGEICONS:
      return kListViewIcon;
    case ID_VIEW_SMALLICONS:
      return kListViewSmallIcon;
    case ID_VIEW_LIST:
      return kListViewList;
    case ID_VIEW_DETAILS:
      return kListViewDetails;
    default:
      return std::nullopt;
  }
}

uint32_t ViewCommandForStyle(uint32_t windowStyle) {
  switch (windowStyle & kListViewStyleMask) {
    case kListViewIcon:
      return ID_VIEW_LARGEICONS;
    case kListViewSmallIcon:
      return ID_VIEW_SMALLICONS;
    case kListViewList:
      return ID_VIEW_LIST;
    default:
      return ID_VIEW_DETAILS;
  }
}

uint32_t WithViewStyle(uint32_t windowStyle, uint32_t view) {
  return (windowStyle & ~static_cast<uint32_t>(kListViewStyleMask)) | (view & kListViewStyleMask);
}

bool PreviewOffered(Machine& machine) {
  KeyHandle key;
  if (machine.registry.OpenKey(kHkeyCurrentUser, kPreviewSettingKey, kKeyQueryValue, &key) != kErrSuccess) {
    return false;
  }
  RegistryValue value;
  const bool read = machine.registry.QueryValue(key, "", &value) == kErrSuccess;
  machine.registry.CloseKey(key);
  if (!read || (value.type != kRegSz && value.type != kRegExpandSz)) return false;
  return !value.data.empty() && value.data[0] != '\0';
}

ContextMenuModel BuildContextMenu(bool previewOffered, uint32_t listWindowStyle, int32_t selectedRows) {
  ContextMenuModel menu;
  menu.items.assign(kContextMenuItems.begin(), kContextMenuItems.end());
  if (!previewOffered) {
    // "Other Details..." and the separator above it.
    menu.deletedPositions = {9, 8};
    menu.items.resize(8);
  }
  menu.checkedView = ViewCommandForStyle(listWindowStyle);
  menu.removeEnabled = selectedRows > 0;
  menu.previewEnabled = previewOffered && selectedRows > 0;
  menu.defaultItem = ID_REMOVE_PRINTERS;
  return menu;
}

}  // namespace prunex
