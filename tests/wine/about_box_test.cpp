// The about box on the real machine: its facts as the list view shows them.
#include "platform/win32/win32_api.h"  // first: Windows headers without the A/W name macros
#include "platform/win32/win32_machine.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "app/about_dlg.h"
#include "resources/resource_ids.h"

namespace prunex {
namespace {

using Row = std::pair<std::string, std::string>;

std::string CellText(HWND list, int item, int subItem) {
  char buffer[512] = {};
  LVITEMA lv{};
  lv.iSubItem = subItem;
  lv.pszText = buffer;
  lv.cchTextMax = sizeof buffer;
  ::SendMessageA(list, LVM_GETITEMTEXTA, item, reinterpret_cast<LPARAM>(&lv));
  return buffer;
}

// Waits for the box, reads every row and closes it with OK.
void ReadAndClose(std::vector<Row>* rows) {
  HWND box = nullptr;
  for (int i = 0; i < 200 && !box; ++i) {
    ::Sleep(25);
    // Its caption is string 165, "AboutBox".
    HWND found = ::FindWindowA("#32770", "AboutBox");
    DWORD pid = 0;
    if (found && ::IsWindowVisible(found)) ::GetWindowThreadProcessId(found, &pid);
    if (pid == ::GetCurrentProcessId()) box = found;
  }
  if (!box) return;
  HWND list = ::GetDlgItem(box, IDC_LIST);
  int count = static_cast<int>(::SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) rows->emplace_back(CellText(list, i, 0), CellText(list, i, 1));
  ::PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

bool IsKilobytes(const std::string& text) {
  size_t digits = 0;
  while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits]))) ++digits;
  return digits > 0 && text.substr(digits) == " kb";
}

TEST(AboutBox, ShowsVersionPlatformAndMemory) {
  platform::win32::Win32Machine machine(nullptr);
  machine.machine().ui.InitCommonControls();
  std::vector<Row> rows;
  std::thread reader(ReadAndClose, &rows);
  CAboutDlg about(machine.machine());
  intptr_t result = about.DoModal(platform::WindowHandle{});
  reader.join();
  EXPECT_EQ(result, IDOK);
  ASSERT_EQ(rows.size(), 6u);

  // This test program carries the program's version resource.
  const unsigned parts[4] = {PRUNEX_VERSION_PARTS};
  char version[64];
  std::snprintf(version, sizeof version, "%u.%02u.%02u.%02u", parts[0], parts[1], parts[2], parts[3]);
  EXPECT_EQ(rows[0].second, version);
  EXPECT_FALSE(rows[1].second.empty()) << "build stamp";
  EXPECT_EQ(rows[2].second, "WinNT");
  const char* memoryLabels[] = {"Free Physical RAM", "Free Virtual RAM", "Swap File Size"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(rows[3 + i].first, memoryLabels[i]);
    EXPECT_TRUE(IsKilobytes(rows[3 + i].second)) << rows[3 + i].second;
  }
}

}  // namespace
}  // namespace prunex
