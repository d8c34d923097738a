#include "removal/run_report.h"

#include "removal/removal_report.h"

namespace prunex {

namespace {

// Appends "[\n    a,\n    b\n  ]" or "[]": one item a line, as the rest of
// the document.
void AppendList(std::string* json, const std::vector<std::string>& items) {
  *json += "[";
  const char* separator = "\n";
  for (const std::string& item : items) {
    *json += separator;
    *json += "    ";
    *json += item;
    separator = ",\n";
  }
  if (!items.empty()) *json += "\n  ";
  *json += "]";
}

// A value of several lines, each line after the first indented to sit as a
// member of the document's top object.
std::string Indented(std::string_view value) {
  std::string out;
  for (const char c : value) {
    out += c;
    if (c == '\n') out += "  ";
  }
  return out;
}

}  // namespace

std::string RunReportJson(const RunReportInput& input, const ReportText& text,
                          const std::vector<std::pair<std::string, std::string>>& extra) {
  const CProfileDatabase* db = input.database;
  std::string json = "{\n";
  json += "  \"machine\": " + text(input.machine) + ",\n";
  json += "  \"commandLine\": " + text(input.commandLine) + ",\n";

  std::vector<std::string> items;
  for (const ReportedScript& s : input.scripts) {
    std::string item = "{\"path\": " + text(s.path);
    item += ", \"loaded\": ";
    item += s.loaded ? "true" : "false";
    item += ", \"failure\": " + text(s.failure) + "}";
    items.push_back(std::move(item));
  }
  json += "  \"scripts\": ";
  AppendList(&json, items);
  json += ",\n";

  items.clear();
  if (db != nullptr) {
    for (const InstalledPrinterInfo& p : db->printers) {
      std::string item = "{\"name\": " + text(p.printerName.view());
      item += ", \"driver\": " + text(p.driverName.view());
      item += ", \"outcome\": " + JsonQuoted(PrinterOutcome(p)) + "}";
      items.push_back(std::move(item));
    }
  }
  json += "  \"printers\": ";
  AppendList(&json, items);
  json += ",\n";

  json += "  \"removalPlan\": {";
  if (db != nullptr) {
    const char* separator = "\n";
    for (const ProfileListField& f : kProfileLists) {
      json += separator;
      json += "    " + JsonQuoted(f.name) + ": [";
      const char* itemSeparator = "";
      for (const FixedText& entry : db->removalPlan.*f.list) {
        json += itemSeparator;
        json += text(entry.view());
        itemSeparator = ", ";
      }
      json += "]";
      separator = ",\n";
    }
    json += "\n  ";
  }
  json += "},\n";

  // Grouped by list, the lists in the order they first come.
  json += "  \"keptForStayingPrinters\": {";
  if (db != nullptr) {
    std::vector<std::pair<std::string, std::vector<std::string>>> lists;
    for (const KeptEntry& kept : ReportKeptEntries(*db)) {
      auto it = lists.begin();
      while (it != lists.end() && it->first != kept.list) ++it;
      if (it == lists.end()) it = lists.insert(lists.end(), {kept.list, {}});
      it->second.push_back(text(kept.entry));
    }
    const char* separator = "\n";
    for (const auto& [list, entries] : lists) {
      json += separator;
      json += "    " + JsonQuoted(list) + ": [";
      for (size_t i = 0; i < entries.size(); ++i) {
        if (i > 0) json += ", ";
        json += entries[i];
      }
      json += "]";
      separator = ",\n";
    }
    if (!lists.empty()) json += "\n  ";
  }
  json += "},\n";

  items.clear();
  if (input.log != nullptr) {
    for (const ReportedChange& c : ReportChanges(*input.log)) {
      std::string item = "{\"what\": " + JsonQuoted(c.what);
      item += ", \"where\": " + text(c.where);
      item += ", \"when\": ";
      item += c.atRestart ? "\"restart\"}" : "\"now\"}";
      items.push_back(std::move(item));
    }
  }
  json += "  \"changes\": ";
  AppendList(&json, items);
  json += ",\n";

  items.clear();
  if (db != nullptr && input.log != nullptr && input.after != nullptr) {
    for (const LeftEntry& l : ReportLeftEntries(db->removalPlan, *input.log, *input.after, db->leftByRule)) {
      std::string item = "{\"list\": " + JsonQuoted(l.list);
      item += ", \"entry\": " + text(l.entry);
      item += ", \"reason\": " + JsonQuoted(l.reason);
      item += ", \"error\": " + std::to_string(l.error) + "}";
      items.push_back(std::move(item));
    }
  }
  json += "  \"left\": ";
  AppendList(&json, items);
  json += ",\n";

  items.clear();
  for (const std::string& m : input.messages) items.push_back(text(m));
  json += "  \"messages\": ";
  AppendList(&json, items);
  json += ",\n";

  json += "  \"rebootNeeded\": ";
  json += db != nullptr && db->rebootNeeded ? "true" : "false";
  for (const auto& [name, value] : extra) {
    json += ",\n  " + JsonQuoted(name) + ": " + Indented(value);
  }
  json += "\n}\n";
  return json;
}

std::string ValidUtf8(std::string_view text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    size_t length = lead < 0x80 ? 1 : (lead >= 0xC2 && lead <= 0xDF) ? 2 : (lead >= 0xE0 && lead <= 0xEF) ? 3
                                  : (lead >= 0xF0 && lead <= 0xF4) ? 4 : 0;
    bool valid = length != 0 && i + length <= text.size();
    for (size_t k = 1; valid && k < length; ++k) valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    if (valid && length >= 3) {
      // No overlong forms, surrogates or code points beyond U+10FFFF.
      const auto second = static_cast<unsigned char>(text[i + 1]);
      if (lead == 0xE0) valid = second >= 0xA0;
      if (lead == 0xED) valid = second < 0xA0;
      if (lead == 0xF0) valid = second >= 0x90;
      if (lead == 0xF4) valid = second < 0x90;
    }
    if (valid) {
      out.append(text.substr(i, length));
      i += length;
    } else {
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return out;
}

}  // namespace prunex
