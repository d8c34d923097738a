// "prunexctl lint": what the program will never act on in uninstall scripts.
// Every rule asks the program's own reader and parser what they keep, and
// reports what they drop or change without a word.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/profile.h"
#include "tools/prunexctl/script_paths.h"

namespace prunex::tools {

extern const char kLintUsage[];

struct LintFinding {
  std::string file;  // as given on the command line
  uint32_t line = 0;
  std::string rule;
  std::string message;
};

// Why the removal step of the category `keyword` (as in a subsection name,
// e.g. "RegistryKeys") passes over the entry, or nothing when it acts on it.
std::optional<std::string> SkippedEntryReason(std::string_view keyword, std::string_view entry);

// Why the removal leaves what the entry of the category `keyword`
// ("Services", "Monitors", "PrintProcessors", or "drivers" for a driver
// profile's name) names, since it is part of Windows; nothing otherwise.
std::optional<std::string> PartOfWindowsReason(std::string_view keyword, std::string_view entry);

// The findings for the scripts, taken in the program's loading order
// (ascending full path without regard to case), each script once; the
// program's code reads each by its full path, the findings name it as given.
// A script that cannot be read is named in `unreadable` and adds no finding.
std::vector<LintFinding> LintScripts(const std::vector<ScriptPath>& scripts, platform::IFileSystem& files,
                                     platform::IProfile& profileReader, std::string* unreadable);

// `args` begins with "lint". Returns 0 when no script has a finding, 1 when
// some has (one line each on `out`), 2 for bad arguments (a script path the
// program cannot hold among them) or a script that cannot be read.
int LintCommand(const std::vector<std::string>& args, platform::IFileSystem& files,
                platform::IProfile& profileReader, std::ostream& out, std::ostream& err);

}  // namespace prunex::tools
