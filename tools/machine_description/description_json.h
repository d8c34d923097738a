// A machine description as JSON text (docs/machine-description.md).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tools/machine_description/json_tree.h"
#include "tools/machine_description/machine_description.h"

namespace prunex::machine {

// Where a description is wrong and why. `where` is the place in the
// description's terms ("printers[2].data.UniqueID"); line and column are 0
// when the place has no position in a text.
struct DescriptionError {
  std::string where;
  size_t line = 0;
  size_t column = 0;
  std::string message;
  // "printers[2].data.UniqueID (line 12, column 22): expected ..."
  std::string Text() const;
};

// Reads a description. Unknown keys, values of the wrong type, names given
// twice (as the platform compares them), paths that are not absolute or
// climb with "..", parent links that loop and numbers out of range are
// errors: a typo must not silently drop state. On an error `out` is left
// as it was.
std::optional<DescriptionError> ReadDescription(std::string_view text, MachineDescription* out,
                                                const JsonLimits& limits = {});
std::optional<DescriptionError> DescriptionFromJson(const JsonValue& json, MachineDescription* out);

// The canonical text of a description: sections and keys in a fixed order,
// defaults left out, registry roots abbreviated. Fails only when a text is
// not UTF-8 (the format carries UTF-8 text).
std::optional<DescriptionError> WriteDescription(const MachineDescription& description, std::string* text);
std::optional<DescriptionError> DescriptionToJson(const MachineDescription& description, JsonValue* json);

}  // namespace prunex::machine
