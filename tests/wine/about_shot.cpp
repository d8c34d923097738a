// Shows the about box for a screenshot (scripts/shot-about.sh). Once the box
// is up it prints its screen rectangle as "rect LEFT TOP RIGHT BOTTOM",
// keeps it open for the given number of milliseconds so the picture can be
// taken, and then closes it as the OK button does. Windows only.
//
//   prunex_about_shot [HOLD_MS]
#include "platform/win32/win32_api.h"

#include <cstdio>
#include <cstdlib>

#include "app/about_dlg.h"
#include "platform/win32/win32_api.h"  // first: Windows headers without the A/W name macros
#include "platform/win32/win32_machine.h"

namespace {

DWORD g_holdMs = 4000;

DWORD WINAPI CloseLater(void*) {
  HWND box = nullptr;
  for (int i = 0; i < 200 && !box; ++i) {
    Sleep(50);
    box = ::FindWindowA("#32770", nullptr);
    if (box && !IsWindowVisible(box)) box = nullptr;
  }
  if (!box) return 1;
  Sleep(300);  // let it paint
  RECT r;
  GetWindowRect(box, &r);
  std::printf("rect %ld %ld %ld %ld\n", r.left, r.top, r.right, r.bottom);
  std::fflush(stdout);
  Sleep(g_holdMs);
  PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) g_holdMs = static_cast<DWORD>(std::strtoul(argv[1], nullptr, 10));
  prunex::platform::win32::Win32Machine machine(nullptr);
  machine.machine().ui.InitCommonControls();
  HANDLE closer = CreateThread(nullptr, 0, CloseLater, nullptr, 0, nullptr);
  prunex::CAboutDlg about(machine.machine());
  intptr_t result = about.DoModal(prunex::platform::WindowHandle{});
  if (closer) {
    WaitForSingleObject(closer, 5000);
    CloseHandle(closer);
  }
  std::printf("result %lld\n", static_cast<long long>(result));
  return result == IDOK ? 0 : 1;
}
