// What a removal did to a machine, in the words of a person reading it: the
// changes from the instruments' change log, in the order they were made,
// and the entries of the removal plan that are still on the machine, each
// with the reason the log gives for it.
#pragma once

#include <string>
#include <vector>

#include "platform/instrumented/instruments.h"
#include "platform/machine.h"
#include "script/uninstall_profile.h"

namespace prunex::tools {

struct ReportedChange {
  std::string what;   // "file deleted", "registry key deleted" ...
  std::string where;  // the file, key, printer ... as the log names it
  bool atRestart = false;  // scheduled for the next start rather than done now
};

struct LeftEntry {
  std::string list;    // the plan's list: "files", "drivers" ...
  std::string entry;   // the entry as the plan holds it
  std::string reason;  // "not found", "in use", "refused"
  platform::WinError error = 0;  // the code the refusing call gave; 0 when none was tried
};

// The successful state changes of the log that touch the machine (window
// traffic, timers and message boxes left out), in order.
std::vector<ReportedChange> ReportChanges(const std::vector<platform::instrumented::CallRecord>& log);

// The plan's entries the removal did not carry out. An entry counts as
// carried out when a successful change names it (its file name, key, printer
// or service name); INI entries and registry entries are looked up on the
// machine afterwards instead, since the log names only the file or key the
// change went to. What is left gets the reason of the last failed change
// that names it, else "not found".
std::vector<LeftEntry> ReportLeftEntries(const CUninstallProfile& plan,
                                         const std::vector<platform::instrumented::CallRecord>& log,
                                         platform::Machine& after);

// "not found", "in use" or "refused" for an error code a removal call gave.
const char* ReasonFor(platform::WinError error);

}  // namespace prunex::tools
