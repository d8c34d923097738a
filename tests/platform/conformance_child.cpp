// Started by the process conformance tests: sleeps for the first number of
// its command line (milliseconds), then exits with the second. Started with
// a program named apart, the command line holds the numbers alone; started
// by its command line alone, the program's own path comes first.
#include <windows.h>

#include <cstdio>
#include <cstring>

int main() {
  const char* line = ::GetCommandLineA();
  if (*line == '"') {
    const char* close = std::strchr(line + 1, '"');
    line = close ? close + 1 : "";
  } else if (*line != ' ' && (*line < '0' || *line > '9')) {
    while (*line && *line != ' ') ++line;
  }
  unsigned milliseconds = 0;
  unsigned exitCode = 0;
  std::sscanf(line, " %u %u", &milliseconds, &exitCode);
  ::Sleep(milliseconds);
  return static_cast<int>(exitCode);
}
