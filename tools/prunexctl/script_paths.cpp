#include "tools/prunexctl/script_paths.h"

#include "text/fixed_text.h"
#include "tools/prunexctl/terminal_text.h"

namespace prunex::tools {

const size_t kMaxScriptPath = FixedText::kMaxLength;

namespace {

// The longest path GetFullPathName can give on Windows.
constexpr uint32_t kFullPathBuffer = 32768;

// A path in a message: escaped whole, line feeds included, so that it stays
// on the message's line.
// The full path follows when it says more than the name given.
std::string Named(const std::string& given, const std::string& full) {
  std::string text = EscapeControls(given);
  const bool same = full.empty() || full == given ||
                    (full.size() == given.size() + 1 && full.compare(0, given.size(), given) == 0);
  if (!same) text += " (" + EscapeControls(full) + ")";
  return text;
}

std::string Refused(const std::string& named, const std::string& length) {
  return named + ": " + length + ", over the " + std::to_string(kMaxScriptPath) +
         " bytes a script path can have in the program; it is refused, not cut";
}

}  // namespace

std::optional<std::string> FullPath(platform::IFileSystem& files, const std::string& given, std::string* error) {
  // The program's code takes the path up to its first NUL: a NUL in it
  // would name another file.
  if (given.find('\0') != std::string::npos) {
    *error = Named(given, {}) + ": a path cannot hold a NUL byte";
    return std::nullopt;
  }
  std::string full;
  std::string filePart;
  const platform::WinError result = files.GetFullPathName(given, kFullPathBuffer, &full, &filePart);
  if (result == platform::kErrSuccess) return full;
  if (result == platform::kErrInsufficientBuffer) {
    *error = Refused(Named(given, {}), "the full path is longer than " + std::to_string(kFullPathBuffer - 1) + " bytes");
  } else {
    *error = Named(given, {}) + ": cannot make a full path of it (error " + std::to_string(result) + ")";
  }
  return std::nullopt;
}

std::optional<std::string> ScriptPathTooLong(const std::string& given, const std::string& full) {
  if (full.size() <= kMaxScriptPath) return std::nullopt;
  return Refused(Named(given, full), "the full path is " + std::to_string(full.size()) + " bytes long");
}

std::optional<std::string> ScriptFolderTooLong(const std::string& given, const std::string& folder,
                                               const std::string& fileName) {
  const size_t length = folder.size() + fileName.size();
  if (length <= kMaxScriptPath) return std::nullopt;
  return Refused(Named(given, folder),
                 "a script \"" + fileName + "\" in it would have a full path of " + std::to_string(length) + " bytes");
}

std::optional<std::string> ResolveScriptPaths(platform::IFileSystem& files, const std::vector<std::string>& given,
                                              std::vector<ScriptPath>* resolved) {
  for (const std::string& path : given) {
    std::string error;
    std::optional<std::string> full = FullPath(files, path, &error);
    if (!full) return error;
    if (std::optional<std::string> tooLong = ScriptPathTooLong(path, *full)) return tooLong;
    resolved->push_back(ScriptPath{path, *full});
  }
  return std::nullopt;
}

}  // namespace prunex::tools
