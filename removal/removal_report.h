// What a removal did to a machine, in the words of a person reading it: the
// changes from the instruments' change log, in the order they were made,
// and the entries of the removal plan that are still on the machine, each
// with the reason the log gives for it. prunexctl's simulation and the
// program's own log and report (/LOG, /REPORT) read a run through these.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/instrumented/instruments.h"
#include "platform/machine.h"
#include "script/profile_database.h"
#include "script/uninstall_profile.h"

namespace prunex {

struct ReportedChange {
  std::string what;   // "file deleted", "registry key deleted" ...
  std::string where;  // the file, key, printer ... as the log names it
  bool atRestart = false;  // scheduled for the next start rather than done now
  std::string step;   // "printers", "drivers", "files" ...: what the change belongs to
  bool succeeded = true;
  platform::WinError error = 0;  // the code a refused change gave
};

struct LeftEntry {
  std::string list;    // the plan's list: "files", "drivers" ...
  std::string entry;   // the entry as the plan holds it
  std::string reason;  // "not found", "in use", "refused"
  platform::WinError error = 0;  // the code the refusing call gave; 0 when none was tried
};

// The successful state changes of the log that touch the machine (window
// traffic, timers and message boxes left out), in order.
std::vector<ReportedChange> ReportChanges(const std::vector<platform::instrumented::CallRecord>& log);
// The same changes, and the ones the machine refused, in order.
std::vector<ReportedChange> ReportAttempts(const std::vector<platform::instrumented::CallRecord>& log);

// The plan's entries the removal did not carry out. An entry counts as
// carried out when a successful change names it (its file name, key, printer
// or service name); INI entries and registry entries are looked up on the
// machine afterwards instead, since the log names only the file or key the
// change went to. What is left gets the reason of the last failed change
// that names it, else "not found". An entry a step left by rule has that
// rule's reason instead, and what the steps left by rule beyond the plan's
// entries (a staying driver's files, a shared class key ...) follows.
std::vector<LeftEntry> ReportLeftEntries(const CUninstallProfile& plan,
                                         const std::vector<platform::instrumented::CallRecord>& log,
                                         platform::Machine& after, const LeftItems& byRule);

// "not found", "in use" or "refused" for an error code a removal call gave.
const char* ReasonFor(platform::WinError error);

// The system's wording of the error codes a removal meets ("Access is
// denied."); an empty text for a code without one here.
const char* ErrorText(platform::WinError error);

// What became of a printer record after the removal: "removed", "another
// maker's", "kept" or "not removed".
const char* PrinterOutcome(const InstalledPrinterInfo& printer);

// What the removed printers' profiles name but a printer that stays (or a
// profile that is never removed) names too, and so stays.
struct KeptEntry {
  const char* list;   // the plan's list
  std::string entry;  // the entry as the plan holds it
};
std::vector<KeptEntry> ReportKeptEntries(const CProfileDatabase& database);

// A JSON string literal for `text`, quotes included. Bytes from 0x80 up are
// copied as they are: the caller decides what encoding the text is in.
std::string JsonQuoted(std::string_view text);

}  // namespace prunex
