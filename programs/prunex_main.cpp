// prunex.exe starts here: build the real machine and hand it to the program.
// The run-time library's GUI start-up calls main as it would WinMain; the
// module handle and the command line come from the machine itself. The code
// pages turn the texts of a /REPORT into UTF-8.
#include "app/program.h"
#include "platform/win32/win32_code_pages.h"
#include "platform/win32/win32_machine.h"

int main() {
  prunex::platform::win32::Win32Machine real;
  prunex::platform::win32::Win32CodePages codePages;
  return prunex::RunProgram(real.machine(), &codePages);
}
