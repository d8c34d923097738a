// A hook library for the hook step under Wine: its export writes what it
// received, and the current directory at the call, to a marker file in the
// folder it was handed, named for the calling process.
#include "platform/win32/win32_api.h"

#include <cstdint>
#include <cstdio>

extern "C" __declspec(dllexport) void CALLBACK PrunexHook(HWND window, HINSTANCE instance, LPSTR text, int show) {
  char path[MAX_PATH * 2] = {};
  std::snprintf(path, sizeof path, "%sprunex-hook-%lu.txt", text ? text : "", ::GetCurrentProcessId());
  char current[MAX_PATH] = {};
  ::GetCurrentDirectoryA(MAX_PATH, current);
  // Appended: a second call shows as a second line.
  if (FILE* f = std::fopen(path, "a")) {
    std::fprintf(f, "%llx|%llx|%s|%d|%s\n", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(window)),
                 static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(instance)), text ? text : "", show,
                 current);
    std::fclose(f);
  }
}
