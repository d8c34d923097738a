#include "foundation/cmd_line_options.h"

#include <cstring>
#include <string>

#include "text/text.h"

namespace prunex {

// Limits. The command line is parsed whole, whatever its length: cutting it
// at the working size could leave half a value behind, and a cut value of
// "PRN" or "MFG" would select printers the user never named. For the same
// reason a name or value longer than a text field holds (259 characters) is
// never cut: an option with such a name is dropped (no queried name is that
// long), and such a value is dropped from its entry (no driver name is that
// long, so it could never match anything).

namespace {

bool Fits(const char* text) { return std::strlen(text) <= FixedText::kMaxLength; }

void AddOption(std::vector<EntryList>& entries, std::vector<std::string>& ignored, char* token) {
  char* name = token + 1;
  char* values = SplitAtUnquoted(name, ':');
  if (!Fits(name)) {
    ignored.emplace_back(token);
    return;
  }
  EntryList entry;
  entry.Append(name);
  if (values != nullptr) {
    char* value = values;
    while (value != nullptr) {
      char* next = SplitAtUnquoted(value, ',');
      if (Fits(value)) {
        entry.Append(value);
      } else {
        ignored.emplace_back(value);
      }
      value = next;
    }
  }
  entries.push_back(std::move(entry));
}

}  // namespace

bool CCmdLineOptions::ParseCommandLine(platform::IProcess& process) {
  return ParseCommandLine(process.GetCommandLine());
}

bool CCmdLineOptions::ParseCommandLine(const char* commandLine) {
  std::string working = commandLine ? commandLine : "";
  size_t before = entries_.size();
  char* token = working.data();
  while (token != nullptr) {
    char* next = SplitAtUnquoted(token, ' ');
    if (*token == '/' || *token == '-') {
      AddOption(entries_, ignored_, token);
    } else if (*token != '\0') {
      ignored_.emplace_back(token);
    }
    token = next;
  }
  return entries_.size() > before;
}

bool CCmdLineOptions::HasOption(const char* name) const {
  if (name == nullptr) return false;
  for (const EntryList& entry : entries_) {
    if (EqualsNoCase(entry[0].view(), name)) return true;
  }
  return false;
}

bool CCmdLineOptions::GetOptionValues(const char* name, char* buffer, uint32_t* length) const {
  if (length == nullptr || IsEmptyText(name)) return false;
  std::string values;
  for (const EntryList& entry : entries_) {
    if (entry.size() < 2 || !EqualsNoCase(entry[0].view(), name)) continue;
    for (size_t i = 1; i < entry.size(); ++i) {
      values.append(entry[i].view());
      values.push_back('\0');
    }
  }
  if (!values.empty()) values.push_back('\0');
  uint32_t capacity = *length;
  *length = static_cast<uint32_t>(values.size());
  if (buffer == nullptr || values.size() >= capacity) return false;
  if (!values.empty()) std::memcpy(buffer, values.data(), values.size());
  return true;
}

const char* ArgumentText(const char* commandLine) {
  if (commandLine == nullptr) return "";
  const unsigned char* p = reinterpret_cast<const unsigned char*>(commandLine);
  if (*p == '"') {
    ++p;
    while (*p && *p != '"') ++p;
    if (*p == '"') ++p;
  } else {
    while (*p > ' ') ++p;
  }
  while (*p && *p <= ' ') ++p;
  return reinterpret_cast<const char*>(p);
}

}  // namespace prunex
