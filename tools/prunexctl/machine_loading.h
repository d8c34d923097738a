// What the tool's machine-based commands share: a simulated machine loaded
// from a description file, and the loading work the program does before it
// shows its printers.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "foundation/cmd_line_options.h"
#include "foundation/platform_info.h"
#include "foundation/string_loader.h"
#include "platform/files.h"
#include "platform/machine.h"
#include "platform/sim/sim_machine.h"
#include "script/profile_database.h"

namespace prunex::tools {

// Reads the description file into the machine and gives the machine the
// program's string table, so its messages read as the program shows them.
// On failure the message, naming the file, goes to `err`.
bool LoadDescribedMachine(const std::string& file, platform::IFileSystem& files, platform::sim::SimMachine& sim,
                          std::ostream& err);

// How one uninstall script was read.
struct ScriptLoad {
  std::string path;
  bool loaded = false;
  std::string failure;
};

// The loading work on a machine: its uninstall scripts from the four
// folders, the complete plan under the command line's options, and the
// printer inventory. The inventory's message boxes go to the machine's own
// user interface, with `owner` as their owner. The removal plan is left to
// the caller: the removal builds it itself.
std::vector<ScriptLoad> LoadForRemoval(platform::Machine& machine, const CCmdLineOptions& options,
                                       const CPlatformInfo& platform, CStringLoader& strings,
                                       CProfileDatabase& db, platform::WindowHandle owner = {});

}  // namespace prunex::tools
