// What the whole-run tests judge a removal by, beyond the changes a case
// allows: whether a change of the machine's dump takes away what the report
// calls kept.
#pragma once

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "removal/removal_report.h"

namespace prunex::removal_tests {

inline std::string Folded(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

inline bool HasPart(const std::string& text, std::string_view part) {
  return Folded(text).find(Folded(std::string(part))) != std::string::npos;
}

inline bool AnyHas(const std::vector<std::string>& lines, std::string_view part) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return HasPart(l, part); });
}

inline std::string Trimmed(std::string field) {
  while (!field.empty() && (field.front() == '"' || field.front() == ' ')) field.erase(field.begin());
  while (!field.empty() && (field.back() == '"' || field.back() == ' ')) field.pop_back();
  return field;
}

inline std::vector<std::string> FieldsOf(const std::string& entry) {
  std::vector<std::string> fields;
  std::string field;
  bool quoted = false;
  for (char c : entry) {
    if (c == '"') quoted = !quoted;
    if (c == ',' && !quoted) {
      fields.push_back(Trimmed(field));
      field.clear();
    } else {
      field += c;
    }
  }
  fields.push_back(Trimmed(field));
  return fields;
}

inline const char* RootName(const std::string& root) {
  for (const char* r : {"HKLM", "HKCU", "HKCR", "HKU"}) {
    if (Folded(root) == Folded(r)) return r;
  }
  return nullptr;
}

// Whether a change of the dump takes away what a kept entry names: the
// file of that name in any folder, the driver, monitor, processor or
// service of that name, the key (or value) of that path, the INI line of
// that key.
inline bool TakesAway(const std::string& change, const KeptEntry& kept) {
  const std::vector<std::string> f = FieldsOf(kept.entry);
  const std::string list = kept.list;
  const std::string folded = Folded(change);
  auto gone = [&](const std::string& line) { return folded == Folded("- " + line); };
  auto goneStarting = [&](const std::string& start) { return folded.rfind(Folded("- " + start), 0) == 0; };
  if (list == "files") {
    const std::string name = Folded(f[0].substr(0, f[0].find('=')));
    const bool fileGone = folded.rfind("- file ", 0) == 0 && folded.find(" | ") == std::string::npos;
    const bool scheduled = folded.rfind("+ pending rename ", 0) == 0 && folded.find(" -> (delete)") != std::string::npos;
    if (!fileGone && !scheduled) return false;
    return folded.find("\\" + name + " ") != std::string::npos;
  }
  if (list == "drivers") {
    for (const char* env : {"Windows x64", "Windows NT x86", "Windows 4.0"}) {
      if (gone(std::string("driver ") + env + " " + f[0])) return true;
    }
    return false;
  }
  if (list == "monitors" || list == "printProcessors") {
    const std::string kind = list == "monitors" ? "monitor " : "print processor ";
    for (const char* env : {"Windows x64", "Windows NT x86", "Windows 4.0"}) {
      if (goneStarting(kind + env + " " + f[0] + " dll=")) return true;
    }
    return false;
  }
  if (list == "services") {
    return goneStarting("service " + f[0] + " ") ||
           (folded.rfind(Folded("+ service " + f[0] + " "), 0) == 0 && folded.find("marked for delete") != std::string::npos);
  }
  if (list == "registryKeys") {
    const char* root = f.size() > 1 ? RootName(f[0]) : nullptr;
    if (root == nullptr) return false;
    const std::string key = std::string(root) + "\\" + f[1];
    if (f.size() > 2 && !f[2].empty()) return goneStarting("registry " + key + " : " + f[2] + " = ");
    return gone("registry " + key) || goneStarting("registry " + key + " : ");
  }
  if (list == "deleteIni" && f.size() > 2) {
    return folded.rfind("- file ", 0) == 0 && folded.find(Folded("\\" + f[0] + " | " + f[2] + "=")) != std::string::npos;
  }
  return false;
}

}  // namespace prunex::removal_tests
