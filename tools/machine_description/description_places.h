// The places of a description's values, as its errors name them:
// "printers[2].data.UniqueID", "files[\"C:\\x y\"]".
#pragma once

#include <cstddef>
#include <string>

namespace prunex::machine {

// The member `key` of the value at `where`: dotted when the key is a plain
// word, else quoted in brackets; a very long key by its start and length.
std::string Child(const std::string& where, const std::string& key);
// The item `i` of the array at `where`.
std::string Index(const std::string& where, size_t i);
// `"text"`.
std::string Quoted(const std::string& text);

}  // namespace prunex::machine
