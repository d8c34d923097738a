// How a description spells its values, for the reader and the writer: the
// checked reading of JSON values (every refusal names its place and
// position), paths on drive C:, bytes as hex, file attributes as letters
// and sharing as words.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/machine_description/description_json.h"
#include "tools/machine_description/json_tree.h"
#include "tools/machine_description/machine_description.h"

namespace prunex::machine {

// Why a file path cannot be used, or "" when it can. Paths are absolute on
// drive C: (the only drive the simulated machine has, and the one a stager
// may write to), with backslashes, and without "." or "..", so that a path
// names the same file on every machine and never climbs out of a folder.
std::string PathProblem(const std::string& path);
// The path as a description keeps it: the drive letter in upper case.
std::string CanonicalPath(const std::string& path);

// Bytes as pairs of hex digits: "4D 5A 00".
std::string HexText(const std::string& bytes);

// The file attribute bits a description gives as letters ("RHSA").
inline constexpr std::pair<uint32_t, char> kAttributeLetters[] = {{0x1u, 'R'}, {0x2u, 'H'}, {0x4u, 'S'}, {0x20u, 'A'}};
// The sharing bits (kFileShare...) a description gives as words.
inline constexpr std::pair<uint32_t, const char*> kShareWords[] = {{1u, "read"}, {2u, "write"}, {4u, "delete"}};

// A service's states as a description names them, in the order of their
// values from SERVICE_STOPPED (1) on.
inline constexpr const char* kServiceStates[] = {"stopped", "start pending", "stop pending", "running"};

// Reads JSON values into a description's terms. Each function returns false
// on a value it refuses, and the first refusal stays in `error`.
class ValueReader {
 public:
  std::optional<DescriptionError> error;

  bool Fail(const JsonValue& at, const std::string& where, std::string message);

  // An object with no keys but `keys`.
  bool Object(const JsonValue& v, const std::string& where, std::initializer_list<const char*> keys);
  // An object with keys of any name.
  bool Map(const JsonValue& v, const std::string& where);
  bool Text(const JsonValue& v, const std::string& where, std::string* out);
  // A text that is not empty.
  bool Name(const JsonValue& v, const std::string& where, std::string* out);
  // A name used as a key: the value's position stands for it.
  bool KeyName(const std::string& name, const JsonValue& at, const std::string& where);
  bool Number(const JsonValue& v, const std::string& where, uint32_t* out);
  bool Flag(const JsonValue& v, const std::string& where, bool* out);
  // A path given as a key, checked by PathProblem and made canonical.
  bool Path(const JsonValue& at, const std::string& where, const std::string& path, std::string* out);
  // Bytes as hex pairs.
  bool Hex(const JsonValue& v, const std::string& where, std::string* bytes);
  // A registry or printer data value in any of its forms.
  bool Value(const JsonValue& v, const std::string& where, DataValue* out);
  // Values of a registry key or printer data, by name.
  bool Values(const JsonValue& v, const std::string& where, bool allowAbsent, bool allowDefault,
              std::vector<NamedValue>* out);
  // A printer environment given as a value, or as a key.
  bool Environment(const JsonValue& at, const std::string& where, std::string* out);
  bool EnvironmentKey(const std::string& key, const JsonValue& at, const std::string& where, std::string* out);
};

}  // namespace prunex::machine
