// How the printer inventory and the driver step grow with the printers and
// drivers of the machine, on the simulated machine.
//
// Each is meant to cost at most three times one case-insensitive sort of
// all the names it deals with (BM_SortPrinterNames, BM_SortDriverStepNames
// at the same n), and to grow no faster than n log n:
//   BM_BuildListOfInstalledPrinters/n   n printers of the family; the names
//                                       are the n printer and n driver names
//   BM_RemovePrinterDrivers/n           n printer records, half of them
//                                       removed, n/5 drivers in each of the
//                                       three environments, the three calls
//                                       of a removal; the names are the n
//                                       drivers of the records and the 3n/5
//                                       listed drivers
// The ratio is judged at n = 5,000; the sizes run from 625 to 40,000.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <list>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "text/text.h"
#include "foundation/cmd_line_options.h"
#include "foundation/platform_info.h"
#include "foundation/string_loader.h"
#include "platform/sim/sim_machine.h"
#include "printing/driver_removal.h"
#include "printing/printer_inventory.h"
#include "script/profile_database.h"

namespace prunex {
namespace {

using platform::sim::SimMachine;

// 625 to 40,000, doubling, with 5,000 among them.
void Sizes(benchmark::internal::Benchmark* b) {
  for (int64_t n = 625; n <= 40000; n *= 2) b->Arg(n);
}

std::string Name(const char* format, int64_t i) {
  char text[64];
  std::snprintf(text, sizeof text, format, static_cast<long long>(i));
  return text;
}

std::string PrinterName(int64_t i) { return Name("Vela Office Printer %06lld", i); }
std::string DriverName(int64_t i) { return Name("VANTORIS Vela Driver %05lld", i); }

int64_t DriverCount(int64_t printers) { return printers / 5; }

// Printer i uses driver i mod d; the printers of the first half of the
// drivers are removed, so exactly those drivers are candidates.
bool Removed(int64_t printer, int64_t drivers) { return printer % drivers < drivers / 2; }

platform::PrinterInfo2 Printer(int64_t i, int64_t drivers) {
  platform::PrinterInfo2 info;
  info.printerName = PrinterName(i);
  info.driverName = DriverName(i % drivers);
  info.portName = "LPT1:";
  info.printProcessor = "winprint";
  info.datatype = "RAW";
  return info;
}

// Names inserted in a random order, so that neither the sim's maps nor the
// yardstick's sort see them sorted already.
std::vector<int64_t> Shuffled(int64_t n) {
  std::vector<int64_t> order(static_cast<size_t>(n));
  for (int64_t i = 0; i < n; ++i) order[static_cast<size_t>(i)] = i;
  std::shuffle(order.begin(), order.end(), std::mt19937(42));
  return order;
}

// The yardstick: the names as strings, sorted by the program's case rule.
// Strings rather than 260-byte fields: a sort that moves small handles is
// the stricter measure.
void SortYardstick(benchmark::State& state, const std::vector<std::string>& names) {
  std::vector<std::string> shuffled = names;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<std::string> list = shuffled;
    state.ResumeTiming();
    std::sort(list.begin(), list.end(), [](const std::string& a, const std::string& b) { return LessNoCase(a, b); });
    benchmark::DoNotOptimize(list.data());
  }
  state.counters["names"] = static_cast<double>(shuffled.size());
  state.SetComplexityN(state.range(0));
}

void BM_BuildListOfInstalledPrinters(benchmark::State& state) {
  const int64_t n = state.range(0);
  const int64_t drivers = DriverCount(n);
  SimMachine sim;
  for (int64_t i : Shuffled(n)) {
    sim.printers.AddPrinter(Printer(i, drivers));
    sim.printers.SetPrinterData(PrinterName(i), "VantorDriver7K", platform::kRegSz, std::string("7K\0", 3));
  }
  CStringLoader strings(sim.machine());
  CPlatformInfo platform(sim.machine().system);
  CCmdLineOptions options;
  options.ParseCommandLine("prunex.exe");
  InventoryContext context{sim.machine(), platform::WindowHandle{}, strings, platform, options};
  for (auto _ : state) {
    std::list<InstalledPrinterInfo> printers;
    std::vector<PrinterLeftOut> leftOut;
    benchmark::DoNotOptimize(BuildListOfInstalledPrinters(context, printers, leftOut));
  }
  state.SetComplexityN(n);
}
BENCHMARK(BM_BuildListOfInstalledPrinters)
    ->Apply(Sizes)
    ->Complexity(benchmark::oNLogN)
    ->Unit(benchmark::kMillisecond);

void BM_SortPrinterNames(benchmark::State& state) {
  const int64_t n = state.range(0);
  std::vector<std::string> names;
  for (int64_t i = 0; i < n; ++i) {
    names.push_back(PrinterName(i));
    names.push_back(DriverName(i % DriverCount(n)));
  }
  SortYardstick(state, names);
}
BENCHMARK(BM_SortPrinterNames)
    ->Apply(Sizes)
    ->Complexity(benchmark::oNLogN)
    ->Unit(benchmark::kMillisecond);

// The machine after the printer step: the staying printers are on the
// spooler, every driver in all three environments, and a few INF files,
// two of them OEM files naming removed printers' drivers.
std::unique_ptr<SimMachine> DriverStepMachine(int64_t n) {
  auto sim = std::make_unique<SimMachine>();
  const int64_t drivers = DriverCount(n);
  for (int64_t d : Shuffled(drivers)) {
    for (const char* env : {"", "Windows NT x86", "Windows 4.0"}) {
      sim->printers.AddDriver(platform::DriverInfo2{3, DriverName(d), env, "vela.dll", "vela.ppd", "velaui.dll"});
    }
  }
  for (int64_t i : Shuffled(n)) {
    if (!Removed(i, drivers)) sim->printers.AddPrinter(Printer(i, drivers));
  }
  const std::string inf = "C:\\windows\\INF\\";
  const std::string version = "[Version]\r\nSignature=\"$Windows NT$\"\r\n[Strings]\r\nPrinterName1=\"";
  sim->files.AddFile(inf + "machine.inf", version + "Standard\"\r\n");
  sim->files.AddFile(inf + "oem1.inf", version + DriverName(0) + "\"\r\n");
  sim->files.AddFile(inf + "oem2.inf", version + DriverName(1) + "\"\r\n");
  sim->files.AddFile(inf + "oem3.inf", version + "Another Maker\"\r\n");
  return sim;
}

CProfileDatabase DriverStepDatabase(int64_t n) {
  CProfileDatabase database;
  const int64_t drivers = DriverCount(n);
  for (int64_t i = 0; i < n; ++i) {
    InstalledPrinterInfo record;
    record.printerName.Assign(PrinterName(i));
    record.driverName.Assign(DriverName(i % drivers));
    record.keepInstalled = Removed(i, drivers) ? 0 : 1;
    database.printers.push_back(record);
  }
  database.aliasToolStays = 1;
  return database;
}

void BM_RemovePrinterDrivers(benchmark::State& state) {
  const int64_t n = state.range(0);
  int64_t deleted = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<SimMachine> sim = DriverStepMachine(n);
    CProfileDatabase database = DriverStepDatabase(n);
    CPlatformInfo platform(sim->machine().system);
    DriverRemovalContext context{sim->machine(), platform, database};
    state.ResumeTiming();
    RemovePrinterDrivers(context);
    state.PauseTiming();
    deleted = static_cast<int64_t>(database.removalPlan.registryKeys.size()) / 4;
    sim.reset();
    state.ResumeTiming();
  }
  state.counters["deleted"] = static_cast<double>(deleted);
  state.SetComplexityN(n);
}
BENCHMARK(BM_RemovePrinterDrivers)
    ->Apply(Sizes)
    ->Complexity(benchmark::oNLogN)
    ->Unit(benchmark::kMillisecond);

void BM_SortDriverStepNames(benchmark::State& state) {
  const int64_t n = state.range(0);
  const int64_t drivers = DriverCount(n);
  std::vector<std::string> names;
  for (int64_t i = 0; i < n; ++i) names.push_back(DriverName(i % drivers));
  for (int env = 0; env < 3; ++env) {
    for (int64_t d = 0; d < drivers; ++d) names.push_back(DriverName(d));
  }
  SortYardstick(state, names);
}
BENCHMARK(BM_SortDriverStepNames)
    ->Apply(Sizes)
    ->Complexity(benchmark::oNLogN)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace prunex
