// The run's report: one JSON document of what a removal read, planned,
// changed and left. The program writes it for /REPORT and prunexctl's
// simulation prints it for --json, both through RunReportJson, so the two
// keep the same keys in the same order and the same meaning; each adds its
// own members at the end ("machineAfter", "exitCode").
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/instrumented/instruments.h"
#include "platform/machine.h"
#include "script/profile_database.h"

namespace prunex {

// How one uninstall script was read.
struct ReportedScript {
  std::string path;
  bool loaded = false;
  std::string failure;  // why not, when not
};

struct RunReportInput {
  std::string machine;      // the computer's name, as the machine gives it
  std::string commandLine;  // the program's command line, as given
  std::vector<ReportedScript> scripts;
  const CProfileDatabase* database = nullptr;  // none: the run ended before its plan
  const std::vector<platform::instrumented::CallRecord>* log = nullptr;  // the removal's calls
  // The machine after the run, for the plan's entries the log cannot settle.
  platform::Machine* after = nullptr;
  std::vector<std::string> messages;  // the message boxes the removal showed
};

// A JSON string literal for one of the program's texts (they are in the
// ANSI code page; the caller knows how to make UTF-8 of them).
using ReportText = std::function<std::string(std::string_view ansi)>;

// The report, two-space indented, ending in a line feed. `extra` members
// ("name", JSON value) follow "rebootNeeded" in the order given; a value of
// several lines is indented to its place.
std::string RunReportJson(const RunReportInput& input, const ReportText& text,
                          const std::vector<std::pair<std::string, std::string>>& extra);

// `text` with every byte that is not part of well-formed UTF-8 replaced by
// U+FFFD, so that a document built of it stays readable JSON.
std::string ValidUtf8(std::string_view text);

}  // namespace prunex
