/*
 * Splits a path into drive, directory, name and extension as views into the given text, and
 * composes a path from such parts. SplitPath runs the view-based split and copies each part into
 * the fields it is given; MakePath builds the result from scratch, adding the separators the parts
 * lack.
 */
#include "text/path_parts.h"

#include <cstring>

namespace prunex {

PathParts SplitPathParts(std::string_view path) {
  PathParts parts;
  // The drive is taken only when the second character is a colon: "C:\a\b.txt" gives "C:", "\a\",
  // "b", ".txt".
  if (path.size() >= 2 && path[1] == ':') {
    parts.drive = path.substr(0, 2);
    path.remove_prefix(2);
  }
  size_t lastSlash = path.find_last_of("\\/");
  std::string_view rest = path;
  if (lastSlash != std::string_view::npos) {
    parts.dir = path.substr(0, lastSlash + 1);
    rest = path.substr(lastSlash + 1);
  }
  // The dot is searched only after the last separator, so "x.tar.gz" gives name "x.tar" and
  // extension ".gz".
  size_t dot = rest.find_last_of('.');
  parts.name = dot == std::string_view::npos ? rest : rest.substr(0, dot);
  if (dot != std::string_view::npos) parts.ext = rest.substr(dot);
  return parts;
}

void SplitPath(const char* path, FixedText* drive, FixedText* directory, FixedText* name,
               FixedText* extension) {
  // A null path splits as an empty one, so every requested field is emptied.
  PathParts parts = SplitPathParts(path ? path : "");
  if (drive) drive->Assign(parts.drive);
  if (directory) directory->Assign(parts.dir);
  if (name) name->Assign(parts.name);
  if (extension) extension->Assign(parts.ext);
}

void MakePath(FixedText& out, const char* drive, const char* directory, const char* name,
              const char* extension) {
  out.Clear();
  if (drive && *drive) {
    out.Append(drive);
    // A bare letter such as "C" becomes "C:".
    if (std::strlen(drive) == 1) out.Append(':');
  }
  if (directory && *directory) {
    out.Append(directory);
    char last = directory[std::strlen(directory) - 1];
    if (last != '\\' && last != '/') out.Append('\\');
  }
  if (name) out.Append(name);
  if (extension && *extension) {
    if (*extension != '.') out.Append('.');
    out.Append(extension);
  }
}

}  // namespace prunex
