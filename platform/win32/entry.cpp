// The Windows entry point: builds the real machine and hands over to the
// portable program.
#include "platform/win32/win32_machine.h"  // first: Windows headers without the A/W name macros

#include "app/program.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  prunex::platform::win32::Win32Machine machine(instance);
  return prunex::RunProgram(machine.machine());
}
