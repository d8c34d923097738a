// What the backup tests share: a whole removal on a simulated machine with
// the backup wrapped around the machine the run is given, and the judge of
// a machine restored from the set: the machine before, compared whole, with
// only the listed differences allowed.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "backup/backup_machine.h"
#include "backup/restore.h"
#include "tests/removal/removal_run.h"
#include "text/text.h"

namespace prunex::backup_tests {

using namespace platform;
using removal_tests::Kind;

inline constexpr char kSetFolder[] = "C:\\ProgramData\\Prunex\\Backups\\run";

inline bool StartsWith(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

inline bool HasFolded(const std::string& text, std::string_view part) {
  return prunex::FoldedKey(text).find(prunex::FoldedKey(part)) != std::string::npos;
}

// Why a line of the dump may differ after removal and restore, when it
// may. The set's own folder; the program's window traces (its windows,
// message boxes, posts, timers and focus, the restart it asks for: the
// program running, not the machine's items); and each item the journal lists as not saved or
// as a deletion still waiting for the restart, by the dump lines that item
// has: a printer's line and its data, a driver, monitor or processor of
// that name and environment, a service, a device node, the OEM INF package
// with its file and the package's uninstall, the program started, the
// program group's folder and links, the spooler's restart.
struct Exclusions {
  std::vector<std::string> prefixes;  // "+ ..." or "- ..." or "... " for both
  std::vector<std::string> parts;     // parts of a line, either direction

  bool Allows(const std::string& change) const {
    const std::string line = change.substr(2);
    for (const std::string& p : prefixes) {
      if (StartsWith(change, p) || StartsWith(line, p)) return true;
    }
    for (const std::string& p : parts) {
      if (HasFolded(line, p)) return true;
    }
    return false;
  }
};

}  // namespace prunex::backup_tests

namespace prunex::backup_tests {

// The driver, monitor or processor a not-saved record names: "NAME" or
// "NAME (ENVIRONMENT)".
inline std::pair<std::string, std::string> NameAndEnvironment(const std::string& item) {
  if (!item.empty() && item.back() == ')') {
    const size_t open = item.rfind(" (");
    if (open != std::string::npos) return {item.substr(0, open), item.substr(open + 2, item.size() - open - 3)};
  }
  return {item, ""};
}

// Whether `line` (without its "+ "/"- ") is a dump line of the item a
// not-saved record names. `printerData` holds the data lines each printer
// had before, by printer name.
inline bool IsLineOf(const backup::JournalRecord& r, const std::string& line,
                     const std::vector<std::pair<std::string, std::string>>& printerData) {
  const std::string item = r.Get("item");
  const auto [name, environment] = NameAndEnvironment(item);
  const std::string env = environment.empty() ? std::string() : environment + " ";
  auto endsWith = [&](std::string_view tail) { return line.size() >= tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0; };
  if (r.kind == "printer deleted" || r.kind == "printer settings set") {
    if (StartsWith(line, "printer " + item + " driver=")) return true;
    return r.kind == "printer deleted" &&
           std::find(printerData.begin(), printerData.end(), std::make_pair(item, line)) != printerData.end();
  }
  if (r.kind == "printer connection deleted") return StartsWith(line, "connection " + item + " driver=");
  if (r.kind == "driver deleted") return StartsWith(line, "driver " + env) && endsWith(" " + name);
  if (r.kind == "monitor deleted") return StartsWith(line, "monitor " + env) && line.find(" " + name + " dll=") != std::string::npos;
  if (r.kind == "print processor deleted") {
    return StartsWith(line, "print processor " + env) && line.find(" " + name + " dll=") != std::string::npos;
  }
  if (r.kind == "service deleted") return StartsWith(line, "service " + item + " ");
  if (r.kind == "program started") return StartsWith(line, "process started " + item.substr(0, item.find(' ') == std::string::npos ? item.size() : item.find(".EXE") + 4));
  if (r.kind == "device removed") {
    const size_t ids = item.find(", hardware ids ");
    if (ids == std::string::npos || !StartsWith(line, "device ")) return false;
    std::string first = item.substr(ids + 15);
    first = first.substr(0, first.find(' '));
    return line.find(" ids ") != std::string::npos && HasFolded(line.substr(line.find(" ids ")), " " + first);
  }
  if (r.kind == "OEM INF package removed") {
    const std::string stem = name.substr(0, name.rfind('.'));
    return StartsWith(line, "file ") && HasFolded(line, "\\INF\\" + stem + ".");
  }
  return false;
}

// The data lines of each printer in a dump, by printer name.
inline std::vector<std::pair<std::string, std::string>> PrinterData(const std::string& dump) {
  std::vector<std::pair<std::string, std::string>> out;
  std::string printer;
  size_t at = 0;
  while (at < dump.size()) {
    size_t end = dump.find('\n', at);
    if (end == std::string::npos) end = dump.size();
    const std::string line = dump.substr(at, end - at);
    at = end + 1;
    if (StartsWith(line, "printer ")) {
      printer = line.substr(8, line.find(" driver=") - 8);
    } else if (StartsWith(line, "  ") && !printer.empty()) {
      out.emplace_back(printer, line);
    } else {
      printer.clear();
    }
  }
  return out;
}

// What may differ between the machine before the removal and after the
// restore. Returns the differences nothing allows.
inline std::vector<std::string> Unexplained(const std::string& before, const std::string& restoredDump,
                                            const std::vector<backup::JournalRecord>& journal,
                                            const backup::RestoreResult& restored,
                                            const std::vector<std::string>& messageLines) {
  const auto printerData = PrinterData(before);
  // The set's folder, and the folders made on the way to it.
  std::vector<std::string> ownFolders;
  for (std::string path = kSetFolder; path.size() > 3; path = path.substr(0, path.find_last_of('\\'))) {
    ownFolders.push_back("+ file " + path + "\\");
  }
  // What the program's own window work leaves, and the restart it asks for
  // (with the privilege that asks for it): not items of the machine.
  const char* const kWindowTraces[] = {"window ",       "message box \"",       "posted to ", "broadcast message ",
                                       "timer ",        "system exit windows ", "system token privilege 19 "};
  std::vector<std::string> out;
  for (const std::string& change : testing::DiffDumps(before, restoredDump)) {
    const std::string line = change.substr(2);
    bool allowed = std::find(ownFolders.begin(), ownFolders.end(), change) != ownFolders.end() ||
                   StartsWith(change, std::string("+ file ") + kSetFolder + "\\") ||
                   std::find(messageLines.begin(), messageLines.end(), change) != messageLines.end() ||
                   (StartsWith(change, "+ ") && line.find("\" caption \"") != std::string::npos);
    for (const char* trace : kWindowTraces) allowed = allowed || StartsWith(line, trace);
    for (const backup::JournalRecord& r : journal) {
      if (r.state == backup::state::kNotSaved) allowed = allowed || IsLineOf(r, line, printerData);
    }
    // A deletion still waiting for the restart, which the restore said it
    // could not take back.
    for (const backup::RestoreItem& item : restored.items) {
      if (item.kind == backup::kind::kFilePendingDelete && item.outcome == backup::RestoreOutcome::kCouldNot) {
        allowed = allowed || change == "+ pending rename " + item.item + " -> (delete)";
      }
    }
    if (!allowed) out.push_back(change);
  }
  return out;
}

// The lines of every message box the program showed, as "+ " dump lines:
// a text of several lines shows as several lines of the dump.
inline std::vector<std::string> MessageLines(const sim::SimMachine& sim) {
  std::vector<std::string> out;
  for (const auto& box : sim.ui.MessageBoxes()) {
    for (const std::string* text : {&box.text, &box.caption}) {
      size_t at = 0;
      while (at <= text->size()) {
        size_t end = text->find('\n', at);
        if (end == std::string::npos) end = text->size();
        out.push_back("+ " + text->substr(at, end - at));
        at = end + 1;
      }
    }
  }
  return out;
}

}  // namespace prunex::backup_tests
