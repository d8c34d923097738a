#include "app/run_record.h"

#include <cstdio>

#include "common/text.h"
#include "removal/removal_report.h"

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

std::string OneLine(std::string_view text) {
  std::string line(text);
  for (char& c : line) {
    if (c == '\r' || c == '\n' || c == '\t') c = ' ';
  }
  return line;
}

std::string Refusal(WinError error) {
  std::string text = "error " + std::to_string(error);
  if (const char* words = ErrorText(error); *words != '\0') text += std::string(": ") + words;
  return text;
}

// The text with every byte that does not start or continue a well-formed
// UTF-8 sequence replaced by U+FFFD.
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
      files_(std::move(files)),
      commandLine_(std::move(commandLine)),
      codePages_(codePages),
      startTick_(out.system.GetTickCount()) {}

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
  std::string line = time;
  line += '\t';
  line += OneLine(step);
  line += '\t';
  line += OneLine(item);
  line += '\t';
  line += OneLine(outcome);
  line += "\r\n";
  bool created = false;
  const WinError error = out_.files.AppendToFile(files_.log, kFileShareRead, "", line, &created);
  if (error != kErrSuccess && writeError_ == kErrSuccess) writeError_ = error;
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
  if (files_.report.empty()) return;
  std::string computer;
  if (out_.system.GetComputerName(256, &computer) != kErrSuccess) computer.clear();
  std::string json = "{\n";
  json += "  \"machine\": " + Quoted(computer) + ",\n";
  json += "  \"commandLine\": " + Quoted(commandLine_) + ",\n";

  json += "  \"scripts\": [";
  if (report.scripts != nullptr) {
    const char* separator = "\n";
    for (const ScriptResult& s : *report.scripts) {
      json += separator;
      json += "    {\"path\": " + Quoted(s.path) + ", \"loaded\": " + (s.loaded ? "true" : "false") +
              ", \"failure\": " + Quoted(s.failure) + "}";
      separator = ",\n";
    }
    if (!report.scripts->empty()) json += "\n  ";
  }
  json += "],\n";

  const CProfileDatabase* db = report.database;
  json += "  \"printers\": [";
  if (db != nullptr && !db->printers.empty()) {
    const char* separator = "\n";
    for (const InstalledPrinterInfo& p : db->printers) {
      json += separator;
      json += "    {\"name\": " + Quoted(p.printerName.view()) + ", \"driver\": " + Quoted(p.driverName.view()) +
              ", \"outcome\": " + Quoted(PrinterOutcome(p)) + "}";
      separator = ",\n";
    }
    json += "\n  ";
  }
  json += "],\n";

  json += "  \"removalPlan\": {";
  if (db != nullptr) {
    const char* separator = "\n";
    for (const ProfileListField& f : kProfileLists) {
      json += separator;
      json += "    " + Quoted(f.name) + ": [";
      const char* itemSeparator = "";
      for (const FixedText& entry : db->removalPlan.*f.list) {
        json += itemSeparator + Quoted(entry.view());
        itemSeparator = ", ";
      }
      json += "]";
      separator = ",\n";
    }
    json += "\n  ";
  }
  json += "},\n";

  json += "  \"keptForStayingPrinters\": {";
  if (db != nullptr) {
    std::vector<KeptEntry> kept = ReportKeptEntries(*db);
    const char* separator = "\n";
    for (size_t i = 0; i < kept.size(); ++i) {
      if (i > 0 && std::string_view(kept[i].list) == kept[i - 1].list) {
        json += ", " + Quoted(kept[i].entry);
        continue;
      }
      if (i > 0) json += "]";
      json += separator;
      json += "    " + Quoted(kept[i].list) + ": [" + Quoted(kept[i].entry);
      separator = ",\n";
    }
    if (!kept.empty()) json += "]\n  ";
  }
  json += "},\n";

  json += "  \"changes\": [";
  if (report.log != nullptr) {
    std::vector<ReportedChange> changes = ReportChanges(*report.log);
    const char* separator = "\n";
    for (const ReportedChange& c : changes) {
      json += separator;
      json += "    {\"what\": " + Quoted(c.what) + ", \"where\": " + Quoted(c.where) +
              ", \"when\": " + Quoted(c.atRestart ? "restart" : "now") + "}";
      separator = ",\n";
    }
    if (!changes.empty()) json += "\n  ";
  }
  json += "],\n";

  json += "  \"left\": [";
  if (db != nullptr && report.log != nullptr && report.after != nullptr) {
    std::vector<LeftEntry> left = ReportLeftEntries(db->removalPlan, *report.log, *report.after, db->leftByRule);
    const char* separator = "\n";
    for (const LeftEntry& l : left) {
      json += separator;
      json += "    {\"list\": " + Quoted(l.list) + ", \"entry\": " + Quoted(l.entry) +
              ", \"reason\": " + Quoted(l.reason) + ", \"error\": " + std::to_string(l.error) + "}";
      separator = ",\n";
    }
    if (!left.empty()) json += "\n  ";
  }
  json += "],\n";

  json += "  \"messages\": [";
  {
    const char* separator = "\n";
    for (const std::string& m : report.messages) {
      json += separator;
      json += "    " + Quoted(m);
      separator = ",\n";
    }
    if (!report.messages.empty()) json += "\n  ";
  }
  json += "],\n";
  json += std::string("  \"rebootNeeded\": ") + (db != nullptr && db->rebootNeeded ? "true" : "false") + ",\n";
  // What a simulation adds here, the machine described afterwards, the
  // program cannot tell of itself.
  json += "  \"machineAfter\": null,\n";
  json += "  \"exitCode\": " + std::to_string(report.exitCode) + "\n";
  json += "}\n";
  const WinError error = out_.files.WriteWholeFile(files_.report, json);
  if (error != kErrSuccess && writeError_ == kErrSuccess) writeError_ = error;
}

}  // namespace prunex
