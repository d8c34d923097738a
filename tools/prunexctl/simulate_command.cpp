#include "tools/prunexctl/simulate_command.h"

#include <optional>

#include "text/text.h"
#include "foundation/platform_info.h"
#include "platform/instrumented/instrumented_machine.h"
#include "platform/sim/sim_machine.h"
#include "app/loading_sequence.h"
#include "app/program.h"
#include "removal/removal_report.h"
#include "removal/removal_run.h"
#include "removal/run_report.h"
#include "script/profile_database.h"
#include "tools/machine_description/description_json.h"
#include "tools/machine_description/sim_description.h"
#include "tools/prunexctl/backup_output.h"
#include "tools/prunexctl/machine_loading.h"
#include "tools/prunexctl/plan_command.h"

namespace prunex::tools {

const char kSimulateUsage[] =
    "       prunexctl simulate --machine FILE [--cmdline TEXT] [--keep PRINTER]... [--json]\n"
    "                          [--backup | --then-restore]\n"
    "  simulate: the whole removal on the described machine; every printer the wizard\n"
    "            offers is removed except those named by --keep; --backup saves each\n"
    "            change first and shows the set's journal, --then-restore restores the\n"
    "            set afterwards and shows what differs from the machine before\n";

namespace {

struct SimulateArgs {
  std::string machineFile;
  std::string commandLine;
  std::vector<std::string> keep;
  bool json = false;
  bool backup = false;
  bool thenRestore = false;
};

std::optional<std::string> ParseSimulateArgs(const std::vector<std::string>& args, SimulateArgs* sim) {
  bool machineGiven = false;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--json") {
      sim->json = true;
      continue;
    }
    if (a == "--backup" || a == "--then-restore") {
      sim->backup = true;
      sim->thenRestore = sim->thenRestore || a == "--then-restore";
      continue;
    }
    if (a != "--machine" && a != "--cmdline" && a != "--keep") {
      return a.size() > 1 && a[0] == '-' ? "unknown option " + a : "simulate takes no SCRIPT: the machine's own are read";
    }
    if (i + 1 >= args.size()) return "missing value after " + a;
    const std::string& value = args[++i];
    if (a == "--machine") {
      if (value.empty()) return std::string("--machine needs a file name");
      if (machineGiven) return std::string("one --machine only");
      machineGiven = true;
      sim->machineFile = value;
    } else if (a == "--cmdline") {
      sim->commandLine = value;
    } else {
      if (value.empty()) return std::string("--keep needs a printer name");
      sim->keep.push_back(value);
    }
  }
  if (!machineGiven) return std::string("simulate needs --machine FILE");
  return std::nullopt;
}

// The printers the selection page would list: its choice is written into
// their flags as the page does, a kept one not selected, every other one
// selected. Names compare without regard to case, as the page compares its
// rows. Returns the names that match no listed printer.
std::vector<std::string> ApplyKeepList(CProfileDatabase& db, const std::vector<std::string>& keep) {
  std::vector<bool> matched(keep.size(), false);
  for (InstalledPrinterInfo& p : db.printers) {
    if (p.isForeign || p.isRemoved || !p.isListed) continue;
    p.keepInstalled = 0;
    for (size_t i = 0; i < keep.size(); ++i) {
      if (EqualsNoCase(p.printerName.c_str(), keep[i])) {
        p.keepInstalled = 1;
        matched[i] = true;
      }
    }
  }
  std::vector<std::string> unknown;
  for (size_t i = 0; i < keep.size(); ++i) {
    if (!matched[i]) unknown.push_back(keep[i]);
  }
  return unknown;
}

// The machine afterwards as a description, or null when it cannot be
// written as one.
std::string MachineAfter(platform::sim::SimMachine& sim) {
  std::string text;
  if (machine::WriteDescription(machine::DescribeSimMachine(sim), &text)) return "null";
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

}  // namespace

int SimulateCommand(const std::vector<std::string>& args, platform::IFileSystem& files,
                    const TextEncoding& encoding, std::ostream& out, std::ostream& err) {
  SimulateArgs simArgs;
  if (std::optional<std::string> error = ParseSimulateArgs(args, &simArgs)) {
    err << "prunexctl: " << *error << "\n" << kSimulateUsage;
    return kExitUsage;
  }
  platform::sim::SimMachine sim;
  if (!LoadDescribedMachine(simArgs.machineFile, files, sim, err)) return kExitFailure;
  // Time passes while the program works, as on a real machine: a step that
  // polls the tick count for a while (a program group's folder that does
  // not become empty) then ends.
  sim.clock.SetReadingCost(1);
  // Every call the program makes goes through the instruments, whose change
  // log is the report.
  // With a backup, every change is saved into the set before it is made;
  // the set's own writes go to the simulated machine directly, out of the
  // change log.
  std::optional<backup::BackupMachine> saving;
  if (simArgs.backup) saving.emplace(sim.machine(), kSimulatedSetFolder);
  platform::instrumented::InstrumentedMachine instrumented(saving ? saving->machine() : sim.machine());
  platform::Machine& machine = instrumented.machine();

  // The program's own loading, as its dialog runs it: the companions
  // closed, the spooler restarted, the scripts read, the printers listed.
  CPlatformInfo platformInfo(machine.system);
  CProfileDatabase db(platformInfo.GetPlatformFamily(), platformInfo.Version().majorVersion);
  sim.process.SetCommandLine("prunex.exe " + simArgs.commandLine);
  const std::string machineBefore = sim.Dump();
  const LoadingRunResult loading = RunLoadingToEnd(machine, db);
  if (!loading.ended || loading.result != platform::kIdOk) {
    for (const auto& box : sim.ui.MessageBoxes()) err << "prunexctl: " << encoding.AnsiToUtf8(box.text) << "\n";
    err << "prunexctl: the loading ended without a plan\n";
    return kExitFailure;
  }
  if (!simArgs.keep.empty() && !db.pickPrinters) {
    err << "prunexctl: the scripts remove without a choice, so --keep has nothing to keep\n";
    return kExitUsage;
  }
  if (db.pickPrinters) {
    std::vector<std::string> unknown = ApplyKeepList(db, simArgs.keep);
    for (const std::string& name : unknown) err << "prunexctl: no offered printer is named " << name << "\n";
    if (!unknown.empty()) return kExitFailure;
  }

  // The wizard's main window and its progress page, as far as the removal
  // needs them: the owner of its message boxes and the receiver of its end.
  RemovalRunOptions runOptions;
  runOptions.parent = sim.ui.CreateTopLevel(kMainWindowClass, "");
  runOptions.page = sim.ui.CreateTopLevel("#32770", "");
  // The log holds the loading's calls too: a change it makes (the spooler
  // restarted to read the printers afresh) is a change of the run.
  RemovalRunResult run = RunRemovalToEnd(machine, db, runOptions);
  std::vector<platform::instrumented::CallRecord> log = instrumented.instruments().Log();
  if (!run.finished) {
    err << "prunexctl: the removal did not finish within " << run.ticks
        << " ticks: the aliasing utility it started is still running\n";
    return kExitFailure;
  }

  std::optional<backup::RestoreResult> restored;
  RestoreDifferences differences;
  if (simArgs.thenRestore) {
    restored = backup::RestoreBackupSet(sim.machine(), kSimulatedSetFolder);
    differences = SortDifferences(DumpDifferences(machineBefore, sim.Dump()), machineBefore, saving->journal());
  }

  if (simArgs.json) {
    RunReportInput input;
    if (sim.machine().system.GetComputerName(256, &input.machine) != platform::kErrSuccess) input.machine.clear();
    input.commandLine = simArgs.commandLine;
    input.scripts = loading.scripts;
    input.database = &db;
    input.log = &log;
    input.after = &sim.machine();
    for (size_t i = 0; i < sim.ui.MessageBoxes().size(); ++i) {
      input.messages.push_back(sim.ui.MessageBoxes()[i].text);
    }
    const ReportText text = [&encoding](std::string_view ansi) {
      return JsonQuoted(ValidUtf8(encoding.AnsiToUtf8(std::string(ansi))));
    };
    std::vector<std::pair<std::string, std::string>> extra{{"machineAfter", MachineAfter(sim)}};
    if (saving) extra.emplace_back("backup", BackupJson(*saving, encoding));
    if (restored) extra.emplace_back("restore", RestoreJson(*restored, differences, encoding));
    out << RunReportJson(input, text, extra);
    return kExitOk;
  }

  std::vector<ReportedChange> changes = ReportChanges(log);
  std::vector<LeftEntry> left = ReportLeftEntries(db.removalPlan, log, sim.machine(), db.leftByRule);
  // What the removed printers' profiles name but a printer that stays (or a
  // profile that is never removed) names too, and so stays.
  std::vector<std::pair<const char*, std::string>> kept;
  for (const KeptEntry& k : ReportKeptEntries(db)) kept.emplace_back(k.list, encoding.AnsiToUtf8(k.entry));
  std::vector<std::string> messages;
  for (size_t i = 0; i < sim.ui.MessageBoxes().size(); ++i) {
    messages.push_back(encoding.AnsiToUtf8(sim.ui.MessageBoxes()[i].text));
  }

  out << "Printers:\n";
  for (const InstalledPrinterInfo& p : db.printers) {
    out << "  " << PrinterOutcome(p) << ": " << encoding.AnsiToUtf8(p.printerName.str()) << " ("
        << encoding.AnsiToUtf8(p.driverName.str()) << ")\n";
  }
  out << "Changes, in order:\n";
  if (changes.empty()) out << "  none\n";
  for (const ReportedChange& c : changes) {
    out << "  " << (c.atRestart ? "restart  " : "now      ") << c.what << ": " << encoding.AnsiToUtf8(c.where)
        << "\n";
  }
  out << "Kept because a printer that stays needs it:\n";
  if (kept.empty()) out << "  nothing\n";
  for (const auto& [list, entry] : kept) out << "  " << list << ": " << entry << "\n";
  out << "Left though the plan names it:\n";
  if (left.empty()) out << "  nothing\n";
  for (const LeftEntry& l : left) {
    out << "  " << l.list << ": " << encoding.AnsiToUtf8(l.entry) << ": " << l.reason;
    if (l.error != 0) out << " (error " << l.error << ")";
    out << "\n";
  }
  if (!messages.empty()) {
    out << "Messages:\n";
    for (const std::string& m : messages) out << "  " << m << "\n";
  }
  if (db.rebootNeeded) out << "A restart is needed to finish the removal.\n";
  if (saving) PrintBackup(*saving, encoding, out);
  if (restored) PrintRestore(*restored, differences, encoding, out);
  return kExitOk;
}

}  // namespace prunex::tools
