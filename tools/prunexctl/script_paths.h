// Script paths from the command line, as the tool hands them to the
// program's code.
//
// The program keeps a script's path in a record of 259 bytes, and its
// profile functions take a name without a folder for a file in the Windows
// folder. A path handed over as typed could therefore be read from two
// files (the script from the current folder, its settings from the Windows
// folder), or cut to a prefix that names another file. So every path is made
// full once, before any of the program's code sees it, and one that does not
// fit the record is refused, never cut.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"

namespace prunex::tools {

// The longest full path the program holds for a script.
extern const size_t kMaxScriptPath;

struct ScriptPath {
  std::string given;  // as typed, for the messages
  std::string full;   // what the program's code gets
};

// The full path of `given`, resolved through the file system's
// GetFullPathName (the real one on Windows, against the current folder
// elsewhere). Nothing when it cannot be made full, with the message
// (without "prunexctl: ") in `error`.
std::optional<std::string> FullPath(platform::IFileSystem& files, const std::string& given, std::string* error);

// Nothing when a script at `full` fits the program's record; else the
// message (without "prunexctl: ") naming the path, its length and the limit.
std::optional<std::string> ScriptPathTooLong(const std::string& given, const std::string& full);

// The same for a folder searched for scripts named `fileName`: the full path
// of a script found there (`folder` ends in a separator) must fit.
std::optional<std::string> ScriptFolderTooLong(const std::string& given, const std::string& folder,
                                               const std::string& fileName);

// Each path made full and checked; the first that cannot be taken stops it
// with its message.
std::optional<std::string> ResolveScriptPaths(platform::IFileSystem& files, const std::vector<std::string>& given,
                                              std::vector<ScriptPath>* resolved);

}  // namespace prunex::tools
