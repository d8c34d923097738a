// The whole loading and removal on a print server, on the simulated
// machine: how long the program works, against the time its timer periods
// alone impose (the loading dialog's 400 ms ticks and the removal's 200 ms
// ones).
//
// At scale n the machine has n printers of the family on n/5 drivers, n/5
// driver profiles of ten lists of twenty entries, 4n files in the searched
// folders and 10n registry keys; half of the drivers' printers stay. At
// n = 5,000 that is the print server the removal is meant to handle: 5,000
// printers, 1,000 profiles, 20,000 files, 50,000 keys.
//
// The profiles are given to the database directly, beside one script file
// that the loading finds and parses: the four script files a machine can
// hold declare at most a few dozen profiles, since each starter section is
// read into 260 bytes. The rest is the program's own work: the loading
// sequence (spooler restart, scripts, complete plan, printer inventory) and
// the removal sequence, each run to its end as a tool runs it
// (RunLoadingToEnd, RunRemovalToEnd): the timer periods and the fixed waits
// pass on the simulated clock and cost nothing, so that only program time is
// measured.
//
// BM_WholeRemoval/n reports, besides its time, the share of that time
// against the timer periods of both sequences (`timerShare`, meant to stay
// at or below 0.05 at n = 5,000), the loading's share (`loadingShare`) and
// each removal state's (`s0` ... `s17`, those above 1%), with the slowest
// (`slowestState`, `slowestShare`).
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/loading_sequence.h"
#include "platform/sim/sim_machine.h"
#include "removal/removal_run.h"
#include "script/profile_database.h"

namespace prunex {
namespace {

using platform::sim::SimMachine;

constexpr int kEntriesPerList = 20;
constexpr char kDriverFolder[] = "C:\\windows\\system32\\spool\\drivers\\x64\\3\\";
constexpr char kSystemFolder[] = "C:\\windows\\system32\\";

std::string Name(const char* format, int64_t i, int64_t j = 0) {
  char text[96];
  std::snprintf(text, sizeof text, format, static_cast<long long>(i), static_cast<long long>(j));
  return text;
}

std::string DriverName(int64_t d) { return Name("VANTORIS Bench %05lld", d); }
std::string Base(int64_t d) { return Name("VB%05lld", d); }

// Profile d's ten lists: half of each list names something the machine
// has, the other half something it never had.
CUninstallProfile Profile(int64_t d) {
  CUninstallProfile p;
  p.name.Assign(DriverName(d));
  p.sectionBase.Assign(Base(d));
  p.drivers.Append(FixedText(DriverName(d)));
  for (int64_t e = 0; e < kEntriesPerList; ++e) {
    p.files.Append(FixedText(Name("VB%05lld_%02lld.DLL", d, e)));
    p.registryKeys.Append(FixedText(Name("HKLM,\"SOFTWARE\\VANTORIS\\Bench\\VB%05lld\\K%02lld\",\"\",1", d, e)));
    p.monitors.Append(FixedText(Name("VB%05lld Monitor %02lld", d, e)));
    p.printProcessors.Append(FixedText(Name("VB%05lld Processor %02lld", d, e)));
    p.services.Append(FixedText(Name("VB%05lldSvc%02lld", d, e)));
    p.deleteIni.Append(FixedText(Name("VB%05lld.ini,Settings,Key%02lld", d, e)));
    p.deleteLoadRun.Append(FixedText(Name("VB%05lld Tray %02lld,VB%05lldTR.EXE", d, e)));
    p.shortcuts.Append(FixedText(Name("\"VB%05lld\",\"Manual %02lld\"", d, e)));
    p.hooks.Append(FixedText(Name("VB%05lldHK.DLL,Uninstall%02lld", d, e)));
    p.unSelfRegister.Append(FixedText(Name("VB%05lld_%02lld.OCX", d, e)));
  }
  return p;
}

struct Server {
  std::unique_ptr<SimMachine> sim;
  CProfileDatabase db;
};

Server MakeServer(int64_t n) {
  Server s{std::make_unique<SimMachine>(), CProfileDatabase{}};
  SimMachine& sim = *s.sim;
  // A tick-count poll (a program group's folder that stays) must end.
  sim.clock.SetReadingCost(1);
  const int64_t drivers = n / 5;
  for (int64_t d = 0; d < drivers; ++d) {
    sim.printers.AddDriver(platform::DriverInfo2{3, DriverName(d), "", Base(d) + ".DLL", Base(d) + ".PPD",
                                                 Base(d) + "UI.DLL"});
    s.db.profiles.push_back(Profile(d));
    const std::string ini = "C:\\windows\\" + Base(d) + ".ini";
    std::string iniText = "[Settings]\r\n";
    for (int64_t e = 0; e < kEntriesPerList; e += 2) {
      sim.files.AddFile(std::string(kDriverFolder) + Name("VB%05lld_%02lld.DLL", d, e), "MZ");
      sim.registry.SetString(Name("HKLM\\SOFTWARE\\VANTORIS\\Bench\\VB%05lld\\K%02lld", d, e) + "\\Child", "v",
                             "1");
      sim.monitors.AddMonitor("Windows x64", Name("VB%05lld Monitor %02lld", d, e), Base(d) + "MON.DLL");
      sim.monitors.AddPrintProcessor("Windows x64", Name("VB%05lld Processor %02lld", d, e), Base(d) + "PP.DLL");
      sim.services.AddService(Name("VB%05lldSvc%02lld", d, e));
      iniText += Name("Key%02lld=1\r\n", e);
      sim.registry.SetString("HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run",
                             Name("VB%05lld Tray %02lld", d, e), Base(d) + "TR.EXE");
    }
    sim.files.AddFile(ini, iniText);
  }
  // The rest of the 4n files and 10n keys: other programs' files beside
  // the family's in the searched folders, other keys.
  for (int64_t i = 0; i < 4 * n - drivers * kEntriesPerList / 2; ++i) {
    sim.files.AddFile(std::string(i % 2 ? kDriverFolder : kSystemFolder) + Name("OTHER%06lld.DLL", i), "MZ");
  }
  for (int64_t i = 0; i < 10 * n - drivers * kEntriesPerList; ++i) {
    sim.registry.AddKey(Name("HKLM\\SOFTWARE\\Other\\Key%04lld\\Sub%05lld", i / 100, i));
  }
  for (int64_t i = 0; i < n; ++i) {
    platform::PrinterInfo2 info;
    info.printerName = Name("Bench Printer %06lld", i);
    info.driverName = DriverName(i % drivers);
    info.portName = "LPT1:";
    info.printProcessor = "winprint";
    info.datatype = "RAW";
    sim.printers.AddPrinter(info);
    sim.printers.SetPrinterData(info.printerName, "VantorDriver7K", platform::kRegSz, std::string("7K\0", 3));
  }
  return s;
}

// Program time is the thread's CPU time: on a shared build machine the wall
// clock also counts the other processes' turns.
double CpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The one script the loading finds beside the profiles given directly.
constexpr char kScript[] =
    "[Uninstall]\r\nStarter=VB99999\r\n[VB99999]\r\nName=VANTORIS Bench Script\r\n"
    "[VB99999.Files]\r\nVB99999.DLL\r\n";

void BM_WholeRemoval(benchmark::State& state) {
  const int64_t n = state.range(0);
  double programSeconds = 0;
  double timerSeconds = 0;
  std::vector<double> stateSeconds;
  double loadingSeconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Server s = MakeServer(n);
    platform::Machine& machine = s.sim->machine();
    s.sim->files.AddFile(std::string(kDriverFolder) + "Qunz__7K.unv", kScript);
    state.ResumeTiming();

    // The loading dialog's sequence: the spooler restart, the scripts, the
    // complete plan, the inventory.
    const double start = CpuSeconds();
    const LoadingRunResult loading = RunLoadingToEnd(machine, s.db);
    if (loading.result != platform::kIdOk) state.SkipWithError("the loading did not complete");
    // The user keeps the printers of every other driver.
    int64_t index = 0;
    for (InstalledPrinterInfo& p : s.db.printers) p.keepInstalled = (index++ % (n / 5)) % 2;
    const double loading_ = CpuSeconds() - start;
    // The removal sequence, each tick booked to the state it ran.
    RemovalRunOptions removal;
    removal.page = s.sim->ui.CreateTopLevel("#32770", "");
    removal.parent = s.sim->ui.CreateTopLevel("#32770", "");
    removal.maxTicks = 1000;
    std::vector<double> perState(RS_FINISH + 1, 0.0);
    double tickStart = 0;
    removal.beforeTick = [&](int32_t) { tickStart = CpuSeconds(); };
    removal.afterTick = [&](int32_t ranState) { perState[static_cast<size_t>(ranState)] += CpuSeconds() - tickStart; };
    const RemovalRunResult run = RunRemovalToEnd(machine, s.db, removal);
    programSeconds = CpuSeconds() - start;
    timerSeconds = (loading.ticks * kLoadingTimerPeriodMs + run.ticks * kRemovalTimerPeriodMs) / 1000.0;
    stateSeconds = perState;
    loadingSeconds = loading_;
    if (!run.finished) state.SkipWithError("the removal did not finish");

    state.PauseTiming();
    s.sim.reset();
    state.ResumeTiming();
  }
  size_t slowest = 0;
  for (size_t i = 1; i < stateSeconds.size(); ++i) {
    if (stateSeconds[i] > stateSeconds[slowest]) slowest = i;
  }
  state.counters["timerShare"] = programSeconds / timerSeconds;
  state.counters["slowestState"] = static_cast<double>(slowest);
  state.counters["slowestShare"] = stateSeconds.empty() ? 0 : stateSeconds[slowest] / programSeconds;
  state.counters["loadingShare"] = loadingSeconds / programSeconds;
  // Every state's share, for naming the one that dominates.
  for (size_t i = 0; i < stateSeconds.size(); ++i) {
    if (stateSeconds[i] > 0.01 * programSeconds) state.counters["s" + std::to_string(i)] = stateSeconds[i] / programSeconds;
  }
  state.SetComplexityN(n);
}
BENCHMARK(BM_WholeRemoval)
    ->Arg(1250)
    ->Arg(2500)
    ->Arg(5000)
    ->Arg(10000)
    ->Iterations(1)
    ->Complexity(benchmark::oNLogN)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace prunex
