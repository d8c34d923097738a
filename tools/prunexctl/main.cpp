// prunexctl: the console companion for people who write uninstall scripts.
#include <iostream>
#include <string>
#include <vector>

#include "tools/prunexctl/plan_command.h"
#include "tools/prunexctl/terminal_text.h"

#ifdef _WIN32
#include "platform/win32/win32_code_pages.h"
#include "platform/win32/win32_files.h"
#include "platform/win32/win32_machine.h"
#include "platform/win32/win32_profile.h"
#else
#include "platform/sim/sim_profile.h"
#include "tools/prunexctl/host_code_pages.h"
#include "tools/prunexctl/host_files.h"
#endif

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  // Messages name what the user gave; none of it may act on the terminal.
  prunex::tools::ControlEscapingBuf errBuffer(std::cerr.rdbuf());
  std::ostream err(&errBuffer);
#ifdef _WIN32
  // The real platform: its file API, its own profile functions and its code
  // pages.
  prunex::platform::win32::Win32Files files;
  prunex::platform::win32::Win32Profile profile;
  prunex::platform::win32::Win32CodePages codePages;
  // "--live" reads the machine itself through the same adapter the program
  // uses.
  prunex::platform::win32::Win32Machine live;
  return prunex::tools::RunPrunexctl(args, files, profile, codePages, std::cout, err, &live.machine());
#else
  // No Windows here: the host's files, read with the platform's profile
  // rules, and the host's UTF-8 texts.
  prunex::tools::HostFiles files;
  prunex::platform::sim::SimProfile profile(files);
  prunex::tools::HostCodePages codePages;
  return prunex::tools::RunPrunexctl(args, files, profile, codePages, std::cout, err);
#endif
}
