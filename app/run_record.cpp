#include "app/run_record.h"

#include <cstdio>

#include "text/text.h"
#include "removal/removal_report.h"
#include "removal/run_report.h"

namespace prunex {

using namespace platform;
using platform::instrumented::CallRecord;

namespace {

std::string FirstValue(const CCmdLineOptions& options, const char* name) {
  for (const EntryList& entry : options.entries()) {
    if (entry.size() < 2 || !EqualsNoCase(entry[0].view(), name)) continue;
    std::string value(entry[1].view());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    return value;
  }
  return {};
}

std::string Refusal(WinError error) {
  std::string text = "error " + std::to_string(error);
  if (const char* words = ErrorText(error); *words != '\0') text += std::string(": ") + words;
  return text;
}

std::string OneLine(std::string_view text) {
  std::string line;
  line.reserve(text.size());
  for (const char c : text) {
    if (c == '\r' || c == '\n' || c == '\t') {
      line += ' ';
    } else {
      line += ShownControls(std::string_view(&c, 1));
    }
  }
  return line;
}

// The longest full path a log or report may have: what the ANSI file calls
// take without a prefix (MAX_PATH with its NUL).
constexpr uint32_t kMaxOutputPath = 260;

// The names that open a device in every folder, with any extension.
constexpr const char* kDeviceNames[] = {"CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4",
                                        "COM5", "COM6", "COM7", "COM8", "COM9", "LPT1", "LPT2", "LPT3",
                                        "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9", "CONIN$", "CONOUT$"};

bool IsDeviceName(std::string_view leaf) {
  std::string_view base = leaf.substr(0, leaf.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  for (const char* device : kDeviceNames) {
    if (EqualsNoCase(base, device)) return true;
  }
  return false;
}

// Whether a character of the name is one no file name may hold. Control
// bytes are looked for byte by byte: no double-byte character ends in one,
// and a lead byte before a line break must not hide it. The symbols are
// looked for a character at a time: a double-byte character's second byte
// may be "|".
bool HasForbiddenCharacter(IAnsiText& text, const std::string& name) {
  for (const char c : name) {
    if (static_cast<unsigned char>(c) < 0x20) return true;
  }
  const char* const begin = name.c_str();
  const char* const end = begin + name.size();
  for (const char* p = begin; p < end;) {
    const char* next = text.CharNext(p);
    if (next <= p || next > end) next = p + 1;
    if (next == p + 1) {
      const char c = *p;
      if (c == '<' || c == '>' || c == '"' || c == '|' || c == '?' || c == '*') return true;
    }
    p = next;
  }
  return false;
}

// Why a file cannot be written. A create that finds no file (Wine's answer
// on a missing drive) finds no folder to make it in.
std::string ErrorWords(WinError error) {
  if (error == kErrPathNotFound || error == kErrFileNotFound) return "the folder or the drive it is in is missing";
  if (error == kErrDiskFull) return "the disk is full";
  return Refusal(error);
}

bool IsRemoval(std::string_view what) {
  return what.find("deleted") != std::string_view::npos || what.find("removed") != std::string_view::npos;
}

}  // namespace

RunOutputFiles ReadRunOutputFiles(const CCmdLineOptions& options) {
  return {FirstValue(options, "LOG"), FirstValue(options, "REPORT")};
}

std::string ActionOutcome(bool succeeded, bool atRestart, std::string_view what, WinError error) {
  if (succeeded) {
    if (atRestart) return "scheduled for the restart";
    return IsRemoval(what) ? std::string("removed") : std::string(what);
  }
  const std::string reason = ReasonFor(error);
  if (reason == "not found") return "not found";
  if (reason == "in use") return "refused, in use: " + Refusal(error);
  return "refused: " + Refusal(error);
}

RunRecorder::RunRecorder(Machine& out, RunOutputFiles files, std::string commandLine, ICodePages* codePages)
    : out_(out),
      given_(std::move(files)),
      commandLine_(std::move(commandLine)),
      codePages_(codePages),
      startTick_(out.system.GetTickCount()) {}

std::string ShownControls(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) {
      shown += c;
      continue;
    }
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
    shown += escaped;
  }
  return shown;
}

OutputCheck RunRecorder::Start(std::string_view mode) {
  IFileSystem& fs = out_.files;
  files_ = {};
  problems_.clear();
  bool unusable = false;
  bool sameFile = false;
  auto refuse = [&](const char* what, const std::string& name, const std::string& why) {
    problems_.push_back(std::string("the ") + what + " " + ShownControls(name) + " cannot be written: " + why);
    unusable = true;
  };

  // Resolved now: the run changes its current folder, and a relative name
  // would otherwise split the log between two folders.
  auto resolve = [&](const char* what, const std::string& given, std::string* path) {
    if (given.empty()) return;
    if (HasForbiddenCharacter(out_.text, given)) {
      return refuse(what, given, "a file name cannot hold control characters or any of < > \" | ? *");
    }
    std::string full;
    std::string leaf;
    const WinError error = fs.GetFullPathName(given, kMaxOutputPath, &full, &leaf);
    if (error == kErrInsufficientBuffer) return refuse(what, given, "its full path is longer than 259 characters");
    if (error != kErrSuccess) return refuse(what, given, ErrorWords(error));
    if (full.rfind("\\\\.\\", 0) == 0 || IsDeviceName(leaf)) return refuse(what, full, "it names a device, not a file");
    if (leaf.empty()) return refuse(what, full, "it names a folder");
    *path = full;
  };
  resolve("log", given_.log, &files_.log);
  resolve("report", given_.report, &files_.report);
  auto oneFile = [&](const std::string& names) {
    problems_.push_back("/LOG and /REPORT name the same file: " + ShownControls(names));
    sameFile = true;
    files_.report.clear();
  };
  if (!files_.log.empty() && EqualsNoCase(files_.log, files_.report)) oneFile(files_.log);

  // Opened as every line will open it, which creates a missing log and
  // keeps what an existing one holds. The attributes come first: Wine run
  // by root opens a read-only file for writing.
  auto open = [&](const char* what, std::string* path, bool* created) {
    if (path->empty()) return;
    uint32_t attributes = 0;
    WinError error = fs.GetFileAttributes(*path, &attributes);
    if (error == kErrSuccess && (attributes & kFileAttributeDirectory)) {
      refuse(what, *path, "it is a folder");
    } else if (error == kErrSuccess && (attributes & kFileAttributeReadOnly)) {
      refuse(what, *path, "it is read-only");
    } else if (error != kErrSuccess && error != kErrFileNotFound) {
      refuse(what, *path, ErrorWords(error));
    } else if ((error = fs.AppendToFile(*path, kFileShareRead | kFileShareWrite, "", "", created)) != kErrSuccess) {
      refuse(what, *path, ErrorWords(error));
    } else {
      return;
    }
    path->clear();
  };
  bool logCreated = false;
  bool reportCreated = false;
  open("log", &files_.log, &logCreated);
  open("report", &files_.report, &reportCreated);
  // Both exist now (the log at least as its check made it): other
  // spellings of one file show as one identity.
  FileIdentity logIdentity;
  FileIdentity reportIdentity;
  if (!files_.log.empty() && !files_.report.empty() && fs.GetFileIdentity(files_.log, &logIdentity) == kErrSuccess &&
      fs.GetFileIdentity(files_.report, &reportIdentity) == kErrSuccess && logIdentity == reportIdentity) {
    reportCreated = false;  // it is the log
    oneFile(files_.log + " and " + files_.report);
  }
  // A report the check made goes again: the run's own write makes it.
  if (reportCreated) fs.DeleteFile(files_.report);

  if (!files_.log.empty()) {
    Line("start", commandLine_, mode);
    if (logError_ != kErrSuccess) {
      // A log that takes not even its first line (a full disk) is no log;
      // one the check made goes again.
      refuse("log", files_.log, ErrorWords(logError_));
      if (logCreated) fs.DeleteFile(files_.log);
      files_.log.clear();
      logError_ = kErrSuccess;
      linesLost_ = 0;
    }
  }
  if (sameFile) return OutputCheck::kSameFile;
  return unusable ? OutputCheck::kUnusable : OutputCheck::kUsable;
}

std::vector<std::string> RunRecorder::WriteFailures() const {
  std::vector<std::string> failures;
  if (logError_ != kErrSuccess) {
    failures.push_back("lines of the log " + ShownControls(files_.log) + " could not be written: " + ErrorWords(logError_));
  }
  if (reportError_ != kErrSuccess) {
    failures.push_back("the report " + ShownControls(files_.report) + " could not be written: " + ErrorWords(reportError_));
  }
  return failures;
}

void RunRecorder::TellErrorStream(std::string_view text) {
  out_.process.WriteErrorStream("prunex: " + ShownControls(text) + "\r\n");
}

std::string RunRecorder::Quoted(std::string_view ansi) const {
  if (codePages_ != nullptr) {
    std::u16string wide;
    std::string utf8;
    if (codePages_->MultiByteToWide(kCodePageAnsi, 0, ansi, &wide) == kErrSuccess &&
        codePages_->WideToMultiByte(kCodePageUtf8, wide, &utf8, nullptr) == kErrSuccess) {
      return JsonQuoted(utf8);
    }
  }
  return JsonQuoted(ValidUtf8(ansi));
}

void RunRecorder::Line(std::string_view step, std::string_view item, std::string_view outcome) {
  if (files_.log.empty()) return;
  const uint32_t elapsed = out_.system.GetTickCount() - startTick_;
  char time[32];
  std::snprintf(time, sizeof time, "+%u.%03us", elapsed / 1000, elapsed % 1000);
  std::string text;
  if (linesLost_ > 0) {
    // Said where the gap is, in the same write as the line after it.
    text += time;
    text += "\tlog\t" + std::to_string(linesLost_) + (linesLost_ == 1 ? " line" : " lines") +
            " before this one could not be written\t" + ErrorWords(lostError_) + "\r\n";
  }
  text += time;
  text += '\t';
  text += OneLine(step);
  text += '\t';
  text += OneLine(item);
  text += '\t';
  text += OneLine(outcome);
  text += "\r\n";
  bool created = false;
  const WinError error = out_.files.AppendToFile(files_.log, kFileShareRead | kFileShareWrite, "", text, &created);
  if (error == kErrSuccess) {
    linesLost_ = 0;
    return;
  }
  if (logError_ == kErrSuccess) logError_ = error;
  lostError_ = error;
  ++linesLost_;
}

size_t RunRecorder::Actions(const std::vector<CallRecord>& log, size_t from) {
  if (from >= log.size()) return log.size();
  const std::vector<CallRecord> fresh(log.begin() + static_cast<std::ptrdiff_t>(from), log.end());
  for (const ReportedChange& change : ReportAttempts(fresh)) {
    Line(change.step, change.what + ": " + change.where,
         ActionOutcome(change.succeeded, change.atRestart, change.what, change.error));
  }
  return log.size();
}

void RunRecorder::Outcomes(const CProfileDatabase& database, const std::vector<CallRecord>& log, Machine& after) {
  for (const InstalledPrinterInfo& p : database.printers) {
    Line("printers", p.printerName.str() + " (" + p.driverName.str() + ")", PrinterOutcome(p));
  }
  for (const KeptEntry& kept : ReportKeptEntries(database)) {
    Line(kept.list, kept.entry, "kept because a printer that stays needs it");
  }
  for (const LeftEntry& left : ReportLeftEntries(database.removalPlan, log, after, database.leftByRule)) {
    std::string outcome = "left: " + left.reason;
    if (left.error != 0) outcome += ", " + Refusal(left.error);
    Line(left.list, left.entry, outcome);
  }
}

void RunRecorder::WriteReport(const RunReport& report) {
  std::vector<std::string> notes;
  if (endNotes_) {
    for (const auto& [item, outcome] : endNotes_()) {
      Line("backup", item, outcome);
      notes.push_back(item + ": " + outcome);
    }
  }
  if (files_.report.empty()) return;
  RunReportInput input;
  if (out_.system.GetComputerName(256, &input.machine) != kErrSuccess) input.machine.clear();
  input.commandLine = commandLine_;
  if (report.scripts != nullptr) input.scripts = *report.scripts;
  input.database = report.database;
  input.log = report.log;
  input.after = report.after;
  input.messages = report.messages;
  input.messages.insert(input.messages.end(), notes.begin(), notes.end());
  // What a simulation adds here, the machine described afterwards, the
  // program cannot tell of itself.
  const std::string json =
      RunReportJson(input, [this](std::string_view ansi) { return Quoted(ansi); },
                    {{"machineAfter", "null"}, {"exitCode", std::to_string(report.exitCode)}});
  const WinError error = out_.files.WriteWholeFile(files_.report, json);
  if (error == kErrSuccess) return;
  if (reportError_ == kErrSuccess) reportError_ = error;
  Line("report", files_.report, "could not be written: " + ErrorWords(error));
}

}  // namespace prunex
