#include "cleanup/file_search_folders.h"

#include "foundation/path_record.h"

namespace prunex {

namespace {

struct FolderRow {
  FolderCode code;
  bool exact;   // exactFolders, else searchFolders
  bool ntOnly;
};

constexpr FolderRow kFolderRows[] = {
    {FC_PRINTER_DRIVERS, false, false},     {FC_SYSTEM, true, false}, {FC_WINDOWS, true, false},
    {FC_PRINT_PROCESSORS, false, false},    {FC_COLOR, true, false},  {FC_INF, false, false},
    {FC_PRINTER_DRIVERS_W40, false, true},  {FC_PRINT_PROCESSORS_W40, false, true},
};

// A lookup that just found its folder is asked once more after a moment;
// the second answer counts.
constexpr uint32_t kSettleMs = 100;

FixedText ComposeFolder(platform::Machine& machine, FolderCode code) {
  CFileSpec record;
  record.SetFolder(machine, code);
  return FixedText(record.GetFolderPath());
}

}  // namespace

void FillFileSearchFolders(platform::Machine& machine, const CPlatformInfo& platform, FileSearchFolders& folders) {
  folders.exactFolders.Clear();
  folders.searchFolders.Clear();
  for (const FolderRow& row : kFolderRows) {
    if (row.ntOnly && !platform.IsWinNT()) continue;
    FixedText folder = ComposeFolder(machine, row.code);
    if (folder.size() >= 2) {
      machine.system.Sleep(kSettleMs);
      folder = ComposeFolder(machine, row.code);
    }
    if (folder.empty()) continue;
    EntryList& list = row.exact ? folders.exactFolders : folders.searchFolders;
    list.Append(folder);
    list.Sort();
    list.RemoveDuplicates();
  }
}

}  // namespace prunex
