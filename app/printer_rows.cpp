#include "app/printer_rows.h"

#include "text/text.h"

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

// A read-back of this length may be the start of a longer name: the list
// stops at kRowTextMax characters, or one short of it where the last would
// be the first byte of a double-byte character.
bool MayBeCut(std::string_view text) { return text.size() + 1 >= kRowTextMax; }

// Whether `name` could read back as `text`. A text that was not cut names
// the printer of that name only. A cut text names every longer name it
// begins; at one short of the limit only a name whose next byte could begin
// a double-byte character (any byte above 0x7F, whatever the code page).
bool RowMayName(std::string_view text, std::string_view name) {
  if (EqualsNoCase(text, name)) return true;
  if (!MayBeCut(text) || name.size() <= text.size() || !StartsWithNoCase(name, text)) return false;
  return text.size() == kRowTextMax || static_cast<unsigned char>(name[text.size()]) > 0x7F;
}

}  // namespace

int32_t ApplySelection(CProfileDatabase& database, std::span<const ListRowSelection> rows) {
  // What the rows say of each record: nothing yet, remove, or keep. Keep
  // wins: a record is removed only when every row that may name it is
  // selected, so twin records of one name (any case) never disagree, and a
  // cut text that fits several different names keeps all of them.
  enum class Choice { kNone, kRemove, kKeep };
  std::vector<Choice> choices(database.printers.size(), Choice::kNone);
  int32_t selectedCount = 0;
  for (const ListRowSelection& row : rows) {
    std::string_view text(row.text);
    if (text.size() > kRowTextMax) text = text.substr(0, kRowTextMax);
    if (row.selected) ++selectedCount;
    std::vector<size_t> named;
    std::string_view firstName;
    bool ambiguous = false;
    size_t index = 0;
    for (const InstalledPrinterInfo& printer : database.printers) {
      const std::string_view name = printer.printerName.view();
      if (RowMayName(text, name)) {
        if (named.empty()) {
          firstName = name;
        } else if (!EqualsNoCase(firstName, name)) {
          ambiguous = true;
        }
        named.push_back(index);
      }
      ++index;
    }
    const Choice choice = row.selected && !ambiguous ? Choice::kRemove : Choice::kKeep;
    for (const size_t i : named) {
      if (choices[i] != Choice::kKeep) choices[i] = choice;
    }
  }
  size_t index = 0;
  for (InstalledPrinterInfo& printer : database.printers) {
    // A printer the page does not offer is never chosen for removal, even
    // by a cut text that happens to fit its name.
    if (choices[index] == Choice::kKeep || (choices[index] == Choice::kRemove && !Offered(printer))) {
      printer.keepInstalled = 1;
    } else if (choices[index] == Choice::kRemove) {
      printer.keepInstalled = 0;
    }
    ++index;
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
