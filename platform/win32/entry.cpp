// The Windows entry point: builds the real machine and hands over to the
// portable program.
#include <windows.h>

#include "app/program.h"
#include "platform/win32/win32_machine.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  prunex::platform::win32::Win32Machine machine(instance);
  return prunex::RunProgram(machine.machine());
}
