/*
 * Builds the place strings that error messages use. Child appends a member name: dotted when the
 * name is a plain word of ASCII letters, digits and underscores, quoted in brackets otherwise.
 * Index appends an array index. DescriptionError::Text joins the place, the text position and the
 * message into one line.
 */
#include "tools/machine_description/description_places.h"

#include <algorithm>

#include "tools/machine_description/description_json.h"

namespace prunex::machine {

namespace {

constexpr size_t kLongestNameShown = 200;

}  // namespace

std::string Child(const std::string& where, const std::string& original) {
  // A name of thousands of characters would bury the message: its start
  // and its length say which it is.
  std::string key = original;
  if (key.size() > kLongestNameShown) {
    // Example: a 5000-byte name keeps its first 100 bytes and then "... (5000 characters)". The
    // cut backs off over UTF-8 continuation bytes (10xxxxxx), so no multi-byte character is split.
    size_t cut = kLongestNameShown / 2;
    while (cut > 0 && (static_cast<unsigned char>(key[cut]) & 0xC0) == 0x80) --cut;
    key = key.substr(0, cut) + "... (" + std::to_string(original.size()) + " characters)";
  }
  const bool plain = !key.empty() && std::all_of(key.begin(), key.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
  if (plain) return where.empty() ? key : where + "." + key;
  return where + "[\"" + key + "\"]";
}

std::string Index(const std::string& where, size_t i) { return where + "[" + std::to_string(i) + "]"; }

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string DescriptionError::Text() const {
  std::string place;
  // A line of 0 means there is no position, so the column is left out as well.
  if (line) place = "line " + std::to_string(line) + ", column " + std::to_string(column);
  if (where.empty()) return place.empty() ? message : place + ": " + message;
  return where + (place.empty() ? std::string() : " (" + place + ")") + ": " + message;
}

}  // namespace prunex::machine
