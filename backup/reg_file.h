// Registry keys in the registry editor's own export format ("Windows
// Registry Editor Version 5.00", UTF-16LE with a byte-order mark), written
// and read back with every value's exact bytes.
//
// Names and string data are this program's ANSI bytes; the file holds them
// as code page 1252 read into UTF-16, the five bytes that page leaves
// undefined standing for the control characters of their number, so that
// every byte comes back as it was. String types in hex form (hex(1), hex(2),
// hex(7)) carry that UTF-16 text, as the editor stores them; the other types
// carry their bytes unchanged.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/registry.h"

namespace prunex::backup {

struct RegKey {
  // "HKLM\Software\...": the short root names the program uses.
  std::string path;
  // Name (empty: the key's default value) and value, in file order.
  std::vector<std::pair<std::string, platform::RegistryValue>> values;
};

// A name or path holding a line break has no form in the format: that is
// the error returned, and nothing is written.
std::optional<std::string> WriteRegFile(const std::vector<RegKey>& keys, std::string* bytes);
// The keys of a file this writer made, or the reason it is not one.
std::optional<std::string> ReadRegFile(std::string_view bytes, std::vector<RegKey>* keys);

// "HKLM\X" <-> "HKEY_LOCAL_MACHINE\X"; empty when the root is not one of
// the four.
std::string LongRootPath(std::string_view shortPath);
std::string ShortRootPath(std::string_view longPath);

}  // namespace prunex::backup
