// "prunexctl plan": parses the given uninstall scripts with the program's own
// code, applies a printer list, and prints the plans as one JSON object.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "platform/code_pages.h"
#include "platform/files.h"
#include "platform/machine.h"
#include "platform/profile.h"

namespace prunex::tools {

// Exit codes of the tool.
enum : int {
  kExitOk = 0,
  kExitFailure = 1,  // an input file is unreadable or malformed, the spooler cannot be reached, or the output cannot be written
  kExitUsage = 2,    // bad arguments, a SCRIPT path the program cannot hold among them
};

// Runs the tool with its arguments (without the program name) over the
// given file system, profile reader and code pages; the output goes to `out`, messages
// to `err`. `live` is the machine the tool runs on, where the build has one
// ("--live"). Returns the exit code; output that could not be written whole
// makes it kExitFailure.
int RunPrunexctl(const std::vector<std::string>& args, platform::IFileSystem& files,
                 platform::IProfile& profileReader, platform::ICodePages& codePages, std::ostream& out,
                 std::ostream& err, platform::Machine* live = nullptr);

}  // namespace prunex::tools
