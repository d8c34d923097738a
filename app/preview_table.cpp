#include "app/preview_table.h"

#include "foundation/folder_code.h"
#include "foundation/path_record.h"

namespace prunex {

const std::array<PreviewCategory, 12> kPreviewCategories = {{
    {1, 1097, "[*.DeleteIni]", &CUninstallProfile::deleteIni, 3, {"file", "section", "entry"}},
    {2, 1098, "[*.DeleteLoadRun]", &CUninstallProfile::deleteLoadRun, 2, {"Display", "File Name"}},
    {3, 1099, "Drivers", &CUninstallProfile::drivers, 0, {"driver"}},
    {4, 1100, "Files", &CUninstallProfile::files, 0, {"file"}},
    {5, 1101, "Hooks", &CUninstallProfile::hooks, 1, {"file", "export"}},
    {6, 1102, "Monitors", &CUninstallProfile::monitors, 0, {"Monitor Name"}},
    {7, 1103, "Registry", &CUninstallProfile::registryKeys, 3, {"Base Key", "Sub Key", "Value Name", "Deltree"}},
    {8, 1104, "PrintProcessors", &CUninstallProfile::printProcessors, 0, {"Print Processor Name"}},
    {9, 1105, "Services", &CUninstallProfile::services, 0, {"NT Service Name"}},
    {10, 1106, "Shortcuts", &CUninstallProfile::shortcuts, 2,
     {"Program Group", "Shortcut Description", "Special Location"}},
    {11, 1107, "[*.UnSelfRegister]", &CUninstallProfile::unSelfRegister, 1, {"FileName", "Function Export"}},
    {12, 1109, "Directories", nullptr, 0, {"Dir Variable", "Dir Location"}},
}};

const PreviewCategory* PreviewCategoryByNumber(int32_t number) {
  for (const PreviewCategory& c : kPreviewCategories) {
    if (c.number == number) return &c;
  }
  return nullptr;
}

const PreviewCategory* PreviewCategoryByRadio(int radioId) {
  for (const PreviewCategory& c : kPreviewCategories) {
    if (c.radioId == radioId) return &c;
  }
  return nullptr;
}

std::vector<std::string> SplitPreviewEntry(std::string_view entry, int splitCommas, size_t columnCount) {
  std::vector<std::string> pieces;
  for (int cut = 0; cut < splitCommas; ++cut) {
    const size_t comma = entry.find(',');
    if (comma == std::string_view::npos) break;
    pieces.emplace_back(entry.substr(0, comma));
    entry.remove_prefix(comma + 1);
  }
  pieces.emplace_back(entry);
  pieces.resize(columnCount);
  return pieces;
}

namespace {

// The printer the "this profile only" view is about: the last one that is
// to be removed. Printers of other makers and printers already removed are
// never removed by this run, whatever their flag says.
const InstalledPrinterInfo* LastPrinterToRemove(const CProfileDatabase& database) {
  const InstalledPrinterInfo* last = nullptr;
  for (const InstalledPrinterInfo& p : database.printers) {
    if (!p.keepInstalled && !p.isForeign && !p.isRemoved) last = &p;
  }
  return last;
}

}  // namespace

PreviewTable BuildPreviewTable(platform::Machine& machine, const CProfileDatabase& database,
                               int32_t selectedCount, bool thisProfileOnly, int32_t category) {
  PreviewTable table;
  CProfileDatabase scratch = database;
  scratch.BuildRemovalPlan();

  CUninstallProfile own;
  const CUninstallProfile* shown = &scratch.removalPlan;
  if (!thisProfileOnly || !PreviewThisProfileAllowed(selectedCount)) {
    table.caption = kPreviewCaptionMultiple;
  } else {
    const InstalledPrinterInfo* printer = LastPrinterToRemove(scratch);
    const char* driver = printer ? printer->driverName.c_str() : "";
    if (printer && scratch.FindProfileByName(own, driver)) {
      table.caption = std::string(kPreviewCaptionPrinter) + own.name.str();
      shown = &own;
    } else if (printer && scratch.FindManufacturerProfile(own, driver)) {
      table.caption = std::string(kPreviewCaptionManufacturer) + own.name.str();
      shown = &own;
    } else {
      table.caption = kPreviewCaptionUnknown;
    }
  }

  const PreviewCategory* c = PreviewCategoryByNumber(category);
  if (c == nullptr) return table;
  table.columns.assign(c->columns.begin(), c->columns.end());

  if (c->list == nullptr) {
    for (const DirectoryVariable& variable : kDirectoryVariables) {
      table.rows.push_back({variable.name, DirectoryVariableFolder(machine, variable.code).str()});
    }
    return table;
  }
  const EntryList& entries = shown->*(c->list);
  if (entries.empty()) {
    std::vector<std::string> row(table.columns.size());
    row[0] = kPreviewEmptyRow;
    table.rows.push_back(std::move(row));
    return table;
  }
  for (const FixedText& entry : entries) {
    table.rows.push_back(SplitPreviewEntry(entry.view(), c->splitCommas, table.columns.size()));
  }
  return table;
}

}  // namespace prunex
