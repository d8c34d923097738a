/*
 * Restores the backup set in the folder named by the RESTORE option. It refuses any option outside
 * kRestoreOptions and any output file the recorder found unusable, then claims the removal's
 * instance name so it never runs alongside a removal, and hands the folder to
 * backup::RestoreBackupSet. Each restored item becomes a log line and a report message, and the
 * counts go to a message box unless QUIET is given. Every return passes its exit code through
 * finish to EndRecordedRun.
 */
#include "app/restore_run.h"

#include <string>

#include "app/program.h"
#include "app/quiet_run.h"
#include "backup/restore.h"
#include "foundation/string_loader.h"
#include "resources/string_ids.h"
#include "text/text.h"

namespace prunex {

using namespace platform;

namespace {

// Each "%s" of `text` in turn gets the next of `values`.
std::string Fill(std::string text, std::initializer_list<std::string> values) {
  size_t from = 0;
  for (const std::string& value : values) {
    const size_t at = text.find("%s", from);
    // Extra values are dropped, and any "%s" left after the values run out stays as it is.
    if (at == std::string::npos) break;
    text.replace(at, 2, value);
    // The search resumes after the inserted value, so a "%s" inside a value is never filled: "%s
    // of %s" with {"a%s", "b"} gives "a%s of b".
    from = at + value.size();
  }
  return text;
}

// Only the options that tell where the run writes may go with a restore:
// a removal's option here would be a command line meant for another run.
constexpr KnownOption kRestoreOptions[] = {{"RESTORE", 1}, {"QUIET", 0}, {"LOG", 1}, {"REPORT", 1}};

}  // namespace

int RunRestore(Machine& machine, ModuleHandle instance, const CCmdLineOptions& options, RunRecorder& recorder,
               OutputCheck check) {
  const bool quiet = options.HasOption("QUIET");
  CStringLoader strings(machine);
  strings.SetModule(instance);
  RunReport report;
  // Under QUIET nothing is shown at all; the caption is loaded again for each message.
  auto tell = [&](const std::string& text, uint32_t icon) {
    if (quiet) return;
    const std::string caption = strings.GetString(IDS_CAPTION);
    machine.ui.MessageBox(WindowHandle{}, text.c_str(), caption.c_str(), kMbOk | icon);
  };
  auto finish = [&](int exitCode) { return EndRecordedRun(recorder, report, exitCode); };
  // Each refusal reason goes to three places: the log, the error stream and the report's messages.
  auto refuse = [&](const std::string& why, const char* outcome) {
    recorder.Line("options", why, outcome);
    recorder.TellErrorStream(why);
    report.messages.push_back(why);
  };

  std::string error;
  if (!CheckKnownOptions(options, kRestoreOptions, &error)) {
    refuse(error, "malformed option");
    return finish(kQuietBadOption);
  }
  if (check != OutputCheck::kUsable) {
    for (const std::string& problem : recorder.Problems()) refuse(problem, "refused");
    // Log and report naming one file counts as a bad option (kQuietBadOption); any other unusable
    // file ends with kOutputUnusable.
    return finish(check == OutputCheck::kSameFile ? kQuietBadOption : kOutputUnusable);
  }
  const WinError claim = machine.process.ClaimInstanceName(kRemovalInstanceName);
  // A removal's main window that is already open also counts as another run, even when the claim
  // itself succeeded.
  if (claim == kErrAlreadyExists || machine.ui.FindWindow(kMainWindowClass, nullptr)) {
    recorder.Line("start", kRemovalInstanceName, "another run is running");
    return finish(kQuietAlreadyRunning);
  }
  if (claim != kErrSuccess) {
    recorder.Line("start", kRemovalInstanceName, "could not be claimed, error " + std::to_string(claim));
    return finish(kQuietCouldNotRun);
  }

  const std::string folder = OptionValue(options, "RESTORE");
  const backup::RestoreResult result = backup::RestoreBackupSet(machine, folder);
  if (result.refused) {
    const std::string why = "the backup set " + folder + " was refused, nothing was changed: " + result.refusal;
    recorder.Line("restore", folder, "refused: " + result.refusal);
    report.messages.push_back(why);
    // The message box shows only the refusal, while the report's message also names the folder.
    tell(Fill(strings.GetString(IDS_RESTORE_REFUSED), {result.refusal}), kMbIconError);
    return finish(kQuietCouldNotRun);
  }
  size_t restored = 0;
  size_t there = 0;
  size_t couldNot = 0;
  for (const backup::RestoreItem& item : result.items) {
    std::string outcome = backup::OutcomeText(item.outcome);
    if (!item.why.empty()) outcome += ": " + item.why;
    const std::string what = item.kind + " " + item.item;
    recorder.Line("restore", what, outcome);
    report.messages.push_back(what + ": " + outcome);
    switch (item.outcome) {
      case backup::RestoreOutcome::kRestored: ++restored; break;
      case backup::RestoreOutcome::kAlreadyThere: ++there; break;
      case backup::RestoreOutcome::kCouldNot: ++couldNot; break;
    }
  }
  tell(Fill(strings.GetString(IDS_RESTORE_DONE),
            {std::to_string(restored), std::to_string(there), std::to_string(couldNot)}),
       couldNot ? kMbIconWarning : kMbIconInformation);
  // A single item that could not be put back is enough to make the exit 1627; otherwise the exit
  // is 0.
  return finish(couldNot ? kRestorePartlyDone : 0);
}

}  // namespace prunex
