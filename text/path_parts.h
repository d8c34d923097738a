// Splitting and composing paths by the run-time library's rules, written
// portably so that both builds agree byte for byte.
#pragma once

#include <string_view>

#include "text/fixed_text.h"

namespace prunex {

// The four parts of a path: the drive ("C:"), the directory up to and
// including the last backslash or slash, the name, and the extension from
// the name's last dot on. Views into the given text.
struct PathParts {
  std::string_view drive;
  std::string_view dir;
  std::string_view name;
  std::string_view ext;
};
PathParts SplitPathParts(std::string_view path);

// The same parts copied into text fields (any of them may be null).
void SplitPath(const char* path, FixedText* drive, FixedText* directory, FixedText* name,
               FixedText* extension);
// Drive (a colon added after a bare letter), directory (a backslash added
// unless it ends in one), name, extension (a dot added when it lacks one).
// The result is cut at 259 characters.
void MakePath(FixedText& out, const char* drive, const char* directory, const char* name,
              const char* extension);

}  // namespace prunex
