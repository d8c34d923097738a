#include "app/about_dlg.h"

#include <cinttypes>
#include <cstdio>

#include "foundation/platform_info.h"
#include "foundation/path_record.h"
#include "resources/resource_ids.h"

namespace prunex {

using namespace platform;

namespace {

constexpr int kColumnWidth = 200;

// Memory figures are shown in kilobytes, in full: a 64-bit process can have
// terabytes of address space, which a 32-bit figure would wrap.
void FormatKilobytes(char* out, size_t size, uint64_t bytes) {
  std::snprintf(out, size, "%" PRId64 " kb", static_cast<int64_t>(bytes >> 10));
}

}  // namespace

CAboutDlg::CAboutDlg(Machine& machine) : machine_(machine), strings_(machine) {}

const char* CAboutDlg::FamilyLabel(int family) {
  switch (family) {
    case 1: return "Win32s";
    case 2: return "Win9x";
    case 3: return "WinNT";
    case 4: return "WinCE";
    default: return "Windows";
  }
}

const char* CAboutDlg::BuildStamp() {
  static char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%s %s", __DATE__, __TIME__);
  return stamp;
}

intptr_t CAboutDlg::DoModal(WindowHandle owner) {
  return machine_.ui.DialogBoxParam(machine_.process.GetModuleHandle(), ResourceName::Number(IDD_ABOUT),
                                    owner, StaticDlgProc,
                                    reinterpret_cast<LParam>(static_cast<CDlgBase*>(this)));
}

LResult CAboutDlg::DlgProc(IUserInterface& ui, WindowHandle window, MessageId message, WParam wParam,
                           LParam lParam) {
  (void)lParam;
  switch (message) {
    case kWmInitDialog:
      OnInitDialog(ui, window);
      return 1;
    case kWmCommand:
      switch (LowWord(wParam)) {
        case kIdOk:
        case kIdCancel:
        case IDC_BTN_EXIT:
          ui.EndDialog(window, kIdOk);
          return 1;
      }
      return 0;
    default:
      return 0;
  }
}

void CAboutDlg::AddFact(const char* label, const char* value) {
  IListViews& lists = machine_.listViews;
  if (!list_) return;
  int row = lists.InsertItem(list_, lists.GetItemCount(list_), label);
  if (row >= 0 && value != nullptr) lists.SetItemText(list_, row, 1, value);
}

void CAboutDlg::OnInitDialog(IUserInterface& ui, WindowHandle window) {
  IListViews& lists = machine_.listViews;
  strings_.SetModule(ModuleHandle{static_cast<uintptr_t>(ui.GetWindowLongPtr(window, kGwlpHInstance))});
  strings_.SetWindowTextFromId(window, IDS_ABOUT_CAPTION);
  strings_.SetDlgItemTextFromId(window, IDC_ABOUT_LEGAL, IDS_ABOUT_LEGAL);

  list_ = ui.GetDlgItem(window, IDC_LIST);
  columnCount_ = 0;
  if (list_) {
    // The list has no header; the headings only give the columns a text.
    for (const char* heading : {".", ".."}) {
      if (lists.InsertColumn(list_, columnCount_, heading, kColumnWidth, kLvcfmtLeft) >= 0) ++columnCount_;
    }
  }

  char value[64] = "";
  CFileSpec program;
  program.SetFolder(machine_, FC_PROGRAM_FILE);
  uint16_t parts[4] = {};
  const char* version = nullptr;
  if (machine_.resources.GetFileVersion(program.GetFullPath(), parts) == kErrSuccess) {
    std::snprintf(value, sizeof value, "%u.%02u.%02u.%02u", unsigned{parts[0]}, unsigned{parts[1]},
                  unsigned{parts[2]}, unsigned{parts[3]});
    version = value;
  }
  AddFact(strings_.GetString(IDS_ABOUT_VERSION), version);
  AddFact(strings_.GetString(IDS_ABOUT_BUILD_STAMP), BuildStamp());
  AddFact(strings_.GetString(IDS_ABOUT_PLATFORM),
          FamilyLabel(CPlatformInfo(machine_.system).GetPlatformFamily()));

  MemoryStatus memory = machine_.system.GlobalMemoryStatus();
  const struct {
    const char* label;
    uint64_t bytes;
  } figures[] = {
      {"Free Physical RAM", memory.availPhys},
      {"Free Virtual RAM", memory.availVirtual},
      {"Swap File Size", memory.totalPageFile},
  };
  for (const auto& figure : figures) {
    FormatKilobytes(value, sizeof value, figure.bytes);
    AddFact(figure.label, value);
  }

  CenterWindow(ui, window);
  for (int column = 0; list_ && column < columnCount_; ++column) {
    lists.SetColumnWidth(list_, column, kLvscwAutosizeUseHeader);
  }
}

}  // namespace prunex
