// Splitting and composing paths by the run-time library's rules, written
// portably so that both builds agree byte for byte.
#pragma once

#include "common/fixed_text.h"

namespace prunex {

// Drive is a leading letter and colon; directory runs to the last slash or
// backslash; extension from the last dot after the directory; name between.
void SplitPath(const char* path, FixedText* drive, FixedText* directory, FixedText* name,
               FixedText* extension);
// Drive (a colon added after a bare letter), directory (a backslash added
// unless it ends in one), name, extension (a dot added when it lacks one).
// The result is cut at 259 characters.
void MakePath(FixedText& out, const char* drive, const char* directory, const char* name,
              const char* extension);

}  // namespace prunex
