// A simulated machine compared with an expected machine description, with a
// readable account of what differs. Header-only: only the test binaries that
// link prunex_sim_description include it.
#pragma once

#include <algorithm>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sim/sim_machine.h"
#include "tools/machine_description/description_compare.h"
#include "tools/machine_description/description_json.h"
#include "tools/machine_description/json_tree.h"
#include "tools/machine_description/sim_description.h"

namespace prunex::testing {

// The canonical text of what the machine holds, in description terms.
inline std::string DescribedText(platform::sim::SimMachine& sim) {
  std::string text;
  if (auto error = machine::WriteDescription(machine::DescribeSimMachine(sim), &text)) {
    return "(not describable: " + error->Text() + ")";
  }
  return text;
}

// The canonical text of the machine a description gives: loaded into a fresh
// simulated machine and described again, so that it compares with
// DescribedText whatever spelling and defaults the file itself uses (a
// registry root's case, a default printer's WIN.INI line).
inline std::string ExpectedText(std::string_view description) {
  platform::sim::SimMachine fresh;
  if (auto error = machine::LoadDescriptionText(description, fresh)) {
    return "(the expected description does not load: " + error->Text() + ")";
  }
  return DescribedText(fresh);
}

namespace machine_compare_detail {

// One line per plain value, named by its place: `registry."HKLM\Software\X".Path = "C:\"`.
// An array item that is an object with a name is named by it; a plain item is
// listed as `place[] = value`.
inline void Flatten(const machine::JsonValue& value, const std::string& place, std::vector<std::string>* lines) {
  using Type = machine::JsonValue::Type;
  switch (value.type) {
    case Type::kObject:
      if (value.members.empty()) lines->push_back(place + " = {}");
      for (const machine::JsonMember& m : value.members) Flatten(m.second, place + "." + machine::QuotedOnOneLine(m.first), lines);
      return;
    case Type::kArray:
      if (value.items.empty()) lines->push_back(place + " = []");
      for (size_t i = 0; i < value.items.size(); ++i) {
        const machine::JsonValue& item = value.items[i];
        const machine::JsonValue* name = item.type == Type::kObject ? item.Find("name") : nullptr;
        if (name && name->type == Type::kString) {
          Flatten(item, place + "[" + machine::QuotedOnOneLine(name->text) + "]", lines);
        } else if (item.type == Type::kObject || item.type == Type::kArray) {
          Flatten(item, place + "[" + std::to_string(i) + "]", lines);
        } else {
          Flatten(item, place + "[]", lines);
        }
      }
      return;
    case Type::kString: lines->push_back(place + " = " + machine::QuotedOnOneLine(value.text)); return;
    case Type::kNumber: lines->push_back(place + " = " + value.text); return;
    case Type::kBool: lines->push_back(place + (value.boolean ? " = true" : " = false")); return;
    case Type::kNull: lines->push_back(place + " = null"); return;
  }
}

inline std::vector<std::string> FlatLines(const std::string& text) {
  machine::JsonValue json;
  if (machine::ParseJson(text, &json)) return {text};
  std::vector<std::string> lines;
  Flatten(json, "", &lines);
  for (std::string& line : lines) {
    if (!line.empty() && line[0] == '.') line.erase(0, 1);
  }
  return lines;
}

}  // namespace machine_compare_detail

// What differs between two canonical description texts, one place a line:
// "- place = value" expected but not there, "+ place = value" there but not
// expected. Empty when the texts hold the same values (they may still differ
// in order, which the caller's text comparison catches).
inline std::string MachineDifferences(const std::string& expected, const std::string& actual) {
  const std::vector<std::string> e = machine_compare_detail::FlatLines(expected);
  const std::vector<std::string> a = machine_compare_detail::FlatLines(actual);
  const std::multiset<std::string> expectedSet(e.begin(), e.end()), actualSet(a.begin(), a.end());
  std::vector<std::string> missing, extra;
  std::set_difference(expectedSet.begin(), expectedSet.end(), actualSet.begin(), actualSet.end(),
                      std::back_inserter(missing));
  std::set_difference(actualSet.begin(), actualSet.end(), expectedSet.begin(), expectedSet.end(),
                      std::back_inserter(extra));
  std::string out;
  for (const std::string& line : missing) out += "- " + line + "\n";
  for (const std::string& line : extra) out += "+ " + line + "\n";
  if (out.empty() && expected != actual) out = "the same values in another order\n";
  return out;
}

}  // namespace prunex::testing
