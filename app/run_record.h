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

#include <functional>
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

// What the check at the start found (RunRecorder::Start).
enum class OutputCheck {
  kUsable,    // every file given can be written
  kSameFile,  // the log and the report are one file: the report is given up
  kUnusable,  // a file given cannot be written: it is given up
};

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
  // Nothing is written before Start.
  RunRecorder(platform::Machine& out, RunOutputFiles files, std::string commandLine,
              platform::ICodePages* codePages = nullptr);

  // Called once, before the run changes anything (its current folder
  // included): resolves both names to full paths against the current
  // folder, which every later write uses, and checks that each can be
  // written. A name that no file can have (control characters, < > " | ? *,
  // a device, a trailing backslash) or whose full path is longer than 259
  // characters, a folder, a read-only file, a missing folder or drive, a
  // file that will not open for appending is unusable; so is a log whose
  // first line cannot be written (a full disk). The log is opened for
  // appending, created when missing, and keeps what it holds; an existing
  // report is only opened, and a missing one is created and deleted again,
  // so that the run's own write is the first change to it. The log and the
  // report are one file when their full paths are equal (without regard to
  // case) or the file system gives both one identity (a substituted drive,
  // a hard link): then the report is given up, as its write would replace
  // the log. A file that cannot be written is given up. The log's first
  // line is "start", the command line, `mode`.
  OutputCheck Start(std::string_view mode);
  // Why Start did not find kUsable, one sentence each, control characters
  // shown as \xNN: for the error stream, a message box and whichever file
  // still works.
  const std::vector<std::string>& Problems() const { return problems_; }
  // A problem found by the run itself before it changes anything (a backup
  // folder that cannot take the set): the run is refused as for the files.
  OutputCheck Refuse(std::string problem) {
    problems_.push_back(std::move(problem));
    return OutputCheck::kUnusable;
  }
  // The full paths in use (empty for a file not given or given up).
  const RunOutputFiles& Files() const { return files_; }

  // Appends "+S.mmms<TAB>step<TAB>item<TAB>outcome" (the time since the
  // recorder was made) to the log, in one write with the file shared for
  // reading and writing, so that runs appending to one log at once lose
  // nothing of each other's. Line breaks and tabs in the texts become
  // blanks, other control characters \xNN. A line that cannot be written
  // is counted; the next line that can be says how many went missing
  // before it.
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
  // Writes the report, when one is in use. A write that fails is logged.
  void WriteReport(const RunReport& report);
  // What the run's backup set could not save, asked for when the run ends:
  // each note, a (item, outcome) pair, becomes a log line and one of the
  // report's messages before the report is written.
  void SetEndNotes(std::function<std::vector<std::pair<std::string, std::string>>()> notes) {
    endNotes_ = std::move(notes);
  }
  // A JSON string of the program's text, in UTF-8 as described above.
  std::string Quoted(std::string_view ansi) const;

  // Whether a write after Start failed (a line of the log, the report).
  bool WriteFailed() const { return logError_ != platform::kErrSuccess || reportError_ != platform::kErrSuccess; }
  // One sentence for each file whose write failed after Start.
  std::vector<std::string> WriteFailures() const;
  // "prunex: TEXT" on the process's error stream, control characters as
  // \xNN; a program without one writes nothing.
  void TellErrorStream(std::string_view text);

 private:
  std::function<std::vector<std::pair<std::string, std::string>>()> endNotes_;
  platform::Machine& out_;
  RunOutputFiles given_;
  RunOutputFiles files_;
  std::string commandLine_;
  platform::ICodePages* codePages_ = nullptr;
  uint32_t startTick_ = 0;
  std::vector<std::string> problems_;
  platform::WinError logError_ = platform::kErrSuccess;     // the first failed line's
  platform::WinError reportError_ = platform::kErrSuccess;
  size_t linesLost_ = 0;        // since the last line written
  platform::WinError lostError_ = platform::kErrSuccess;
};

// The text with control characters shown as \xNN.
std::string ShownControls(std::string_view text);

// The outcome the log gives a change that was tried.
std::string ActionOutcome(bool succeeded, bool atRestart, std::string_view what, platform::WinError error);

}  // namespace prunex
