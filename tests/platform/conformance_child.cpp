// Started by the process conformance tests: sleeps for the first number of
// its command line (milliseconds), then exits with the second.
#include <windows.h>

#include <cstdio>

int main() {
  unsigned milliseconds = 0;
  unsigned exitCode = 0;
  std::sscanf(::GetCommandLineA(), " %u %u", &milliseconds, &exitCode);
  ::Sleep(milliseconds);
  return static_cast<int>(exitCode);
}
