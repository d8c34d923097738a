// What the uninstall preview shows, as plain data: for the printers the user
// selected, one category of the removal plan (or of the selected printer's
// own profile) as a table whose columns are the fields of the category's
// entries, or the folders the directory variables stand for. The dialog
// only hands the caption, the headers and the rows to its list view.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.h"
#include "script/profile_database.h"

namespace prunex {

struct PreviewCategory {
  int32_t number;          // 1 to 12, what the dialog keeps
  int radioId;             // the radio button that chooses it
  const char* buttonText;  // that button's text
  // The plan list it shows; null for the directory variables.
  EntryList CUninstallProfile::*list;
  // An entry is cut at its first `splitCommas` commas; the first
  // `columns.size()` pieces are its cells, anything after them is dropped.
  int splitCommas;
  std::vector<const char*> columns;
};

inline constexpr int32_t kPreviewFirstCategory = 1;
inline constexpr int32_t kPreviewDirectories = 12;
extern const std::array<PreviewCategory, 12> kPreviewCategories;

// The category of a number or of a radio button; null when there is none.
const PreviewCategory* PreviewCategoryByNumber(int32_t number);
const PreviewCategory* PreviewCategoryByRadio(int radioId);

inline constexpr char kPreviewCaptionMultiple[] = "Extra Info - Multiple Printers";
inline constexpr char kPreviewCaptionPrinter[] = "Extra Info - Printer: ";
inline constexpr char kPreviewCaptionManufacturer[] = "Extra Info - Mfg: ";
inline constexpr char kPreviewCaptionUnknown[] = "Extra Info - EMPTY AND UNKNOWN SETTINGS!!!";
// The row an empty list shows.
inline constexpr char kPreviewEmptyRow[] = "(empty)";
// The width every column starts with, before it is sized to its content.
inline constexpr int32_t kPreviewColumnWidth = 200;

// The "this profile only" box means something only for a single printer.
inline bool PreviewThisProfileAllowed(int32_t selectedCount) { return selectedCount == 1; }

// An entry's cells: cut at its first `splitCommas` commas, the first
// `columnCount` pieces; a piece that is missing gives an empty cell.
std::vector<std::string> SplitPreviewEntry(std::string_view entry, int splitCommas, size_t columnCount);

struct PreviewTable {
  std::string caption;
  std::vector<std::string> columns;
  std::vector<std::vector<std::string>> rows;
};

// Computes the removal plan from the printers' keepInstalled flags, on a
// copy of the database, then builds the table of `category`. The database
// itself is left as it was: the plan's alias rule clears keepInstalled on
// printers that alias a printer being removed, and written into the real
// records it would outlive the preview (an alias the list does not offer
// would still be removed after the user kept the printer it names). With `thisProfileOnly` (which
// counts only when exactly one printer is selected) it shows the profile of
// the last printer to be removed: the profile named like its driver, else
// its manufacturer's profile, else the removal plan under a caption that
// says the settings are unknown. An unknown category gives no columns and
// no rows.
PreviewTable BuildPreviewTable(platform::Machine& machine, const CProfileDatabase& database, int32_t selectedCount,
                               bool thisProfileOnly, int32_t category);

}  // namespace prunex
