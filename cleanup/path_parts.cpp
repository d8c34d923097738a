/*
 * Splits a path into drive, directory, name and extension views and assigns each to the requested
 * outputs, and joins such parts back into one path, adding the colon, backslash or dot a part
 * lacks.
 */
#include "cleanup/path_parts.h"

#include <cstring>
#include <string_view>

namespace prunex {

void SplitPath(const char* path, FixedText* drive, FixedText* directory, FixedText* name,
               FixedText* extension) {
  // A null path splits like an empty one: every requested part comes back empty.
  std::string_view p = path ? path : "";
  std::string_view d;
  if (p.size() >= 2 && p[1] == ':') {
    d = p.substr(0, 2);
    p.remove_prefix(2);
  }
  size_t lastSlash = p.find_last_of("\\/");
  std::string_view dir = lastSlash == std::string_view::npos ? std::string_view() : p.substr(0, lastSlash + 1);
  std::string_view rest = lastSlash == std::string_view::npos ? p : p.substr(lastSlash + 1);
  // The dot is sought only after the last slash, so "a.b\c" has no extension, and "x.tar.gz" gives
  // name "x.tar" and extension ".gz".
  size_t dot = rest.find_last_of('.');
  std::string_view n = dot == std::string_view::npos ? rest : rest.substr(0, dot);
  std::string_view e = dot == std::string_view::npos ? std::string_view() : rest.substr(dot);
  if (drive) drive->Assign(d);
  if (directory) directory->Assign(dir);
  if (name) name->Assign(n);
  if (extension) extension->Assign(e);
}

void MakePath(FixedText& out, const char* drive, const char* directory, const char* name,
              const char* extension) {
  out.Clear();
  if (drive && *drive) {
    out.Append(drive);
    if (std::strlen(drive) == 1) out.Append(':');
  }
  if (directory && *directory) {
    out.Append(directory);
    // The directory is non-empty here, so the last character's index cannot underflow.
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
