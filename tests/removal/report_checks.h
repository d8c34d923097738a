// The run's report held to the machine afterwards: an entry it calls
// carried out is gone (or goes at the restart), one it calls left for any
// reason but "not found" is still there, and every item a rule left is in
// it with the rule's reason. For files, the named components and registry
// entries of the plan.
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/instrumented/instruments.h"
#include "removal/removal_report.h"
#include "script/profile_database.h"
#include "tests/removal/safety_checks.h"
#include "text/text.h"

namespace prunex::removal_tests {

// The start of the dump line of a registry entry "ROOT,"KEY","VALUE",...":
// "registry ROOT\KEY" for a whole key (the whole line),
// "registry ROOT\KEY : VALUE = " for a value (its data follows);
// empty for an entry the registry step does not take as one (fewer than
// three fields, an unknown root, no key).
inline std::string RegistryDumpLine(const std::string& entry) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (const char c : entry) {
    if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  if (fields.size() < 3 || fields[1].empty()) return {};
  const std::pair<const char*, const char*> roots[] = {{"HKEY_LOCAL_MACHINE", "HKLM"},
                                                       {"HKEY_CURRENT_USER", "HKCU"},
                                                       {"HKEY_CLASSES_ROOT", "HKCR"},
                                                       {"HKEY_USERS", "HKU"}};
  std::string root;
  for (const auto& [longName, shortName] : roots) {
    if (EqualsNoCase(fields[0], longName) || EqualsNoCase(fields[0], shortName)) root = shortName;
  }
  if (root.empty()) return {};
  std::string key = fields[1];
  while (!key.empty() && key.back() == '\\') key.pop_back();
  while (!key.empty() && key.front() == '\\') key.erase(0, 1);
  if (key.empty() || key.find("\\\\") != std::string::npos) return {};
  const std::string path = "registry " + root + "\\" + key;
  return fields[2].empty() ? path : path + " : " + fields[2] + " = ";
}

// `left` is the report's left list, `changes` the dump's differences over
// the run and `afterLines` the dump afterwards, line by line.
inline void ExpectReportAgreesWithMachine(const CProfileDatabase& db,
                                          const std::vector<platform::instrumented::CallRecord>& log,
                                          const std::vector<LeftEntry>& left, const std::vector<std::string>& changes,
                                          const std::vector<std::string>& afterLines) {
  // The report's file entries against the machine: one it calls carried
  // out lost a file of its name (now, or at the restart), and one it calls
  // left for any reason but "not found" still has a file of its name.
  const std::vector<ReportedChange> reported = ReportChanges(log);
  for (const FixedText& entry : db.removalPlan.files) {
    std::string name = entry.str().substr(0, entry.str().find('='));
    name.erase(0, name.find_last_of("\\/") + 1);
    const std::string part = "\\" + name + " ";
    bool gone = false;
    for (const std::string& change : changes) {
      const size_t at = Folded(change).find(Folded(part));
      if (change.rfind("- file ", 0) != 0 || at == std::string::npos || HasPart(change, " | ")) continue;
      const std::string path = change.substr(2, at + part.size() - 2);  // "file C:\...\NAME "
      gone = gone || !AnyHas(afterLines, path);
    }
    const bool atRestart = std::any_of(reported.begin(), reported.end(), [&](const ReportedChange& r) {
      return r.atRestart && HasPart(r.where + " ", part);
    });
    const auto isLeft = std::find_if(left.begin(), left.end(),
                                     [&](const LeftEntry& l) { return l.list == "files" && l.entry == entry.str(); });
    if (isLeft == left.end()) {
      EXPECT_TRUE(gone || atRestart) << "reported as carried out, yet no file of its name went: " << entry.str();
    } else if (isLeft->reason != "not found") {
      EXPECT_TRUE(AnyHas(afterLines, part)) << "reported as left (" << isLeft->reason << "), yet gone: " << entry.str();
    }
  }
  // The same for the named items and the registry entries: one the report
  // calls carried out is gone afterwards (or goes at the restart), one it
  // calls left for any reason but "not found" is still there.
  auto startsFolded = [](const std::string& line, const std::string& start) {
    return Folded(line).rfind(Folded(start), 0) == 0;
  };
  struct Derived {
    const char* list;
    const EntryList& entries;
    std::function<bool(const std::string& line, const std::string& entry)> isLineOf;
  };
  const Derived derived[] = {
      {"services", db.removalPlan.services,
       [&](const std::string& line, const std::string& e) { return startsFolded(line, "service " + e + " "); }},
      {"monitors", db.removalPlan.monitors,
       [&](const std::string& line, const std::string& e) {
         return startsFolded(line, "monitor ") && HasPart(line, " " + e + " dll=");
       }},
      {"printProcessors", db.removalPlan.printProcessors,
       [&](const std::string& line, const std::string& e) {
         return startsFolded(line, "print processor ") && HasPart(line, " " + e + " dll=");
       }},
      {"registryKeys", db.removalPlan.registryKeys,
       [&](const std::string& line, const std::string& e) {
         const std::string dumped = RegistryDumpLine(e);
         if (dumped.empty()) return false;
         // A value's line goes on with its data; a key's line is the key
         // alone (a longer name is a sibling, not this key).
         const bool value = dumped.size() > 3 && dumped.compare(dumped.size() - 3, 3, " = ") == 0;
         return value ? startsFolded(line, dumped) : Folded(line) == Folded(dumped);
       }},
  };
  for (const Derived& d : derived) {
    for (const FixedText& entry : d.entries) {
      const std::string e = entry.str();
      if (std::string(d.list) == "registryKeys" && RegistryDumpLine(e).empty()) continue;
      const bool there = std::any_of(afterLines.begin(), afterLines.end(),
                                     [&](const std::string& line) { return d.isLineOf(line, e); });
      const auto isLeft = std::find_if(left.begin(), left.end(),
                                       [&](const LeftEntry& l) { return l.list == d.list && l.entry == e; });
      if (isLeft == left.end()) {
        const bool atRestart = std::any_of(reported.begin(), reported.end(), [&](const ReportedChange& r) {
          return r.atRestart && HasPart(r.where, e);
        });
        // A service deleted while it runs is marked for deletion: it goes
        // when it stops, at the latest at the restart the run asks for.
        const bool markedForDelete = std::any_of(afterLines.begin(), afterLines.end(), [&](const std::string& line) {
          return d.isLineOf(line, e) && HasPart(line, "marked for delete");
        });
        EXPECT_TRUE(!there || atRestart || markedForDelete)
            << d.list << " " << e << ": reported as carried out, yet still there";
      } else if (isLeft->reason != "not found") {
        EXPECT_TRUE(there) << d.list << " " << e << ": reported as left (" << isLeft->reason << "), yet gone";
      }
    }
  }
  // Every item a rule left is in the report with the rule's reason.
  for (const LeftItem& rule : db.leftByRule.items()) {
    const bool reported = std::any_of(left.begin(), left.end(), [&](const LeftEntry& l) {
      return l.reason == rule.reason && EqualsNoCase(l.entry, rule.item);
    });
    EXPECT_TRUE(reported) << rule.list << " " << rule.item << " left (" << rule.reason << ") but not reported";
  }
}

}  // namespace prunex::removal_tests
