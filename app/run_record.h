// What a run leaves behind when an administrator asks for it: a log of its
// actions (/LOG:FILE, one line each, appended to the file) and a report
// (/REPORT:FILE, one JSON document with the keys prunexctl's simulation
// writes, plus the exit code). Without either option nothing is written.
//
// Both are read from the instruments' change log of the run, through the
// removal report (removal/removal_report.h). The files themselves are
// written through the machine the recorder is given, which is the machine
// below the instruments: writing them is not part of what is reported.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/loading_sequence.h"
#include "foundation/cmd_line_options.h"
#include "platform/code_pages.h"
#include "platform/instrumented/instruments.h"
#include "platform/machine.h"
#include "script/profile_database.h"

namespace prunex {

struct RunOutputFiles {
  std::string log;     // /LOG:FILE
  std::string report;  // /REPORT:FILE
  bool Any() const { return !log.empty() || !report.empty(); }
};

// The first value of "LOG" and of "REPORT", without enclosing quotes; empty
// when the option is missing or has no value.
RunOutputFiles ReadRunOutputFiles(const CCmdLineOptions& options);

// What the report says about a run; every pointer may be null when the run
// stopped before it had that.
struct RunReport {
  const CProfileDatabase* database = nullptr;
  const std::vector<ScriptResult>* scripts = nullptr;
  const std::vector<platform::instrumented::CallRecord>* log = nullptr;
  // The machine after the run, for the plan's entries the log cannot settle.
  platform::Machine* after = nullptr;
  std::vector<std::string> messages;
  int exitCode = 0;
};

class RunRecorder {
 public:
  // The report is UTF-8: the program's texts are converted from the ANSI
  // code page through `codePages`. Without them, bytes that do not form
  // UTF-8 are written as U+FFFD, so the document stays readable JSON. The
  // log keeps the ANSI code page, as the program's other text files do.
  RunRecorder(platform::Machine& out, RunOutputFiles files, std::string commandLine,
              platform::ICodePages* codePages = nullptr);

  const RunOutputFiles& Files() const { return files_; }

  // Appends "+S.mmms<TAB>step<TAB>item<TAB>outcome" (the time since the
  // recorder was made) to the log. Line breaks in the texts become blanks.
  void Line(std::string_view step, std::string_view item, std::string_view outcome);
  // A line for each change tried in log[from...]: what it belongs to, what
  // it named, and "removed", "scheduled for the restart", what was done
  // ("service stopped" ...), "not found" or "refused" with the error code
  // and its text. Returns log.size(), where the next call starts.
  size_t Actions(const std::vector<platform::instrumented::CallRecord>& log, size_t from);
  // A line for each printer and what became of it, each plan entry kept
  // because a printer that stays needs it, and each plan entry left with
  // its reason.
  void Outcomes(const CProfileDatabase& database, const std::vector<platform::instrumented::CallRecord>& log,
                platform::Machine& after);
  // Writes the report, when one was asked for.
  void WriteReport(const RunReport& report);
  // A JSON string of the program's text, in UTF-8 as described above.
  std::string Quoted(std::string_view ansi) const;

  // The first error met writing either file, 0 when none.
  platform::WinError WriteError() const { return writeError_; }

 private:
  platform::Machine& out_;
  RunOutputFiles files_;
  std::string commandLine_;
  platform::ICodePages* codePages_ = nullptr;
  uint32_t startTick_ = 0;
  platform::WinError writeError_ = 0;
};

// The outcome the log gives a change that was tried.
std::string ActionOutcome(bool succeeded, bool atRestart, std::string_view what, platform::WinError error);

}  // namespace prunex
