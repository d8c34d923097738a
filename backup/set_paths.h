// Paths inside a backup set's folder.
#pragma once

#include <string>
#include <string_view>

namespace prunex::backup {

inline std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (!path.empty() && path.back() != '\\') path += '\\';
  path += name;
  return path;
}

// A saved file's name as the journal may give it: a plain name in the set's
// own folder, never a path that leads out of it.
inline bool IsPlainName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find_first_of("\\/:") == std::string_view::npos;
}

}  // namespace prunex::backup
