// How loading scripts and building the removal plan grow with their input.
//
// Run from a build without sanitizers for figures worth comparing:
//   cmake -S . -B build-bench -DPRUNEX_SANITIZE=OFF -DCMAKE_BUILD_TYPE=Release
//   cmake --build build-bench --target prunex_bench && build-bench/tools/bench/prunex_bench
// Loading an uninstall script is meant to grow linearly with its lines,
// whether they fall into many small sections or a few large ones; 200,000
// lines in 100,000 sections should load within three times the time of
// 200,000 lines in a single section (BM_LoadUninstallScript/*/200000).
// The plan for 1,000 profiles and printers is meant to cost at most three
// times one stable sort of its 200,000 entries (BM_StableSortEntries), and
// to grow no faster than n log n.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>

#include "platform/sim/sim_machine.h"
#include "script/profile_database.h"
#include "script/script_file.h"
#include "script/script_parser.h"

namespace prunex {
namespace {

constexpr int kListsPerProfile = 10;
constexpr int kEntriesPerList = 20;

std::string ScriptOfLines(int64_t lines) {
  std::string text = "; generated\r\n";
  char line[64];
  for (int64_t i = 0; i < lines; ++i) {
    if (i % 100 == 0) {
      std::snprintf(line, sizeof line, "[VTR%06lld.Files]\r\n", static_cast<long long>(i / 100));
    } else {
      std::snprintf(line, sizeof line, "file%08lld.dll=1 ; entry\r\n", static_cast<long long>(i));
    }
    text += line;
  }
  return text;
}

void BM_LoadScript(benchmark::State& state) {
  platform::sim::SimMachine sim;
  sim.files.AddFile("C:\\Drivers\\Qunz__7K.unv", ScriptOfLines(state.range(0)));
  for (auto _ : state) {
    CScriptFile reader(sim.files);
    benchmark::DoNotOptimize(reader.Load("C:\\Drivers\\Qunz__7K.unv"));
  }
  state.SetComplexityN(state.range(0));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LoadScript)->RangeMultiplier(4)->Range(1 << 10, 100000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

// The four starter sections, each as full as its 260-byte buffer allows:
// 65 lines "x,Z" of four bytes. Every profile then makes its ten category
// lookups for the base "Z".
std::string StarterSections(int64_t* lines) {
  std::string text;
  for (const char* section : {"UnPrinterMfgs", "UnPrinterDrivers", "Unz_CatchAll", "Unx_Ignore"}) {
    text += "[";
    text += section;
    text += "]\r\n";
    for (int i = 0; i < 65; ++i) {
      text += static_cast<char>('0' + i);
      text += ",Z\r\n";
    }
    *lines += 66;
  }
  return text;
}

// The starter sections, then sections of one entry each up to `lines`
// lines; none of them is a subsection of "Z", so every lookup misses.
std::string ManySectionsScript(int64_t lines) {
  int64_t used = 0;
  std::string text = StarterSections(&used);
  char line[64];
  for (int64_t i = 0; used + 2 <= lines; ++i, used += 2) {
    std::snprintf(line, sizeof line, "[VTR%07lld.Files]\r\nfile.dll\r\n", static_cast<long long>(i));
    text += line;
  }
  return text;
}

// The starter sections, then the ten subsections of "Z", sharing `lines`
// lines: each profile gathers a full 4,096-byte buffer from each.
std::string FewSectionsScript(int64_t lines) {
  int64_t used = 0;
  std::string text = StarterSections(&used);
  static const char* const kKeywords[] = {"DeleteIni", "DeleteLoadRun", "UnSelfRegister", "PrintProcessors",
                                          "Monitors",  "Services",      "Hooks",          "Files",
                                          "Shortcuts", "RegistryKeys"};
  const int64_t perSection = (lines - used) / 10 - 1;
  char line[64];
  for (const char* keyword : kKeywords) {
    text += "[Z.";
    text += keyword;
    text += "]\r\n";
    for (int64_t i = 0; i < perSection; ++i) {
      std::snprintf(line, sizeof line, "entry%08lld=1\r\n", static_cast<long long>(i));
      text += line;
    }
  }
  return text;
}

// One section: the driver starter section with every line a profile line
// (only the first 65 fit its buffer).
std::string SingleSectionScript(int64_t lines) {
  std::string text = "[UnPrinterDrivers]\r\n";
  for (int64_t i = 1; i < lines; ++i) text += "x,Z\r\n";
  return text;
}

template <std::string (*MakeScript)(int64_t)>
void BM_LoadUninstallScript(benchmark::State& state) {
  platform::sim::SimMachine sim;
  const std::string script = MakeScript(state.range(0));
  sim.files.AddFile("C:\\Drivers\\Qunz__7K.unv", script);
  size_t profiles = 0;
  for (auto _ : state) {
    CProfileDatabase db;
    if (!LoadUninstallScript(db, "C:\\Drivers\\Qunz__7K.unv", sim.files, sim.profile)) {
      state.SkipWithError("the script did not load");
      break;
    }
    profiles = db.profiles.size();
  }
  state.SetComplexityN(state.range(0));
  state.counters["bytes"] = static_cast<double>(script.size());
  state.counters["profiles"] = static_cast<double>(profiles);
}
BENCHMARK_TEMPLATE(BM_LoadUninstallScript, ManySectionsScript)
    ->Name("BM_LoadUninstallScript/ManySections")
    ->RangeMultiplier(2)
    ->Range(12500, 200000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_LoadUninstallScript, FewSectionsScript)
    ->Name("BM_LoadUninstallScript/FewSections")
    ->RangeMultiplier(2)
    ->Range(12500, 200000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_LoadUninstallScript, SingleSectionScript)
    ->Name("BM_LoadUninstallScript/SingleSection")
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond);

// `profiles` driver profiles of ten lists of twenty entries (two of them
// shared by every profile), one catch-all and one ignore profile, and one
// printer per driver profile, every other one staying.
CProfileDatabase MakeDatabase(int profiles, bool anyKept) {
  CProfileDatabase db;
  char text[64];
  std::mt19937 random(42);
  std::vector<int> order(static_cast<size_t>(profiles));
  for (int i = 0; i < profiles; ++i) order[static_cast<size_t>(i)] = i;
  std::shuffle(order.begin(), order.end(), random);
  for (int i : order) {
    CUninstallProfile p;
    std::snprintf(text, sizeof text, "VANTORIS Driver %05d", i);
    p.name = text;
    p.scriptPath = "C:\\Drivers\\Qunz__7K.unv";
    p.drivers.Append(p.name);
    for (int l = 0; l < kListsPerProfile; ++l) {
      EntryList& list = p.*kProfileLists[static_cast<size_t>(l == 8 ? 11 : l)].list;
      for (int e = 0; e < kEntriesPerList; ++e) {
        if (e < 2) {
          std::snprintf(text, sizeof text, "shared%02d_%02d.dll", l, e);
        } else {
          std::snprintf(text, sizeof text, "p%05d_l%02d_e%02d.dll", i, l, e);
        }
        list.Append(text);
      }
      list.Sort();
    }
    db.profiles.push_back(std::move(p));
  }
  for (const char* name : {"Shared Parts", "Protected Parts"}) {
    CUninstallProfile p;
    p.name = name;
    p.isCatchAll = name[0] == 'S';
    p.isIgnore = name[0] == 'P';
    p.files.Append("shared00_00.dll");
    p.drivers.Append(name);
    db.profiles.push_back(std::move(p));
  }
  for (int i = 0; i < profiles; ++i) {
    InstalledPrinterInfo printer;
    std::snprintf(text, sizeof text, "Printer %05d", i);
    printer.printerName = text;
    std::snprintf(text, sizeof text, "VANTORIS Driver %05d", i);
    printer.driverName = text;
    printer.keepInstalled = anyKept && (i % 2 == 0);
    db.printers.push_back(printer);
  }
  db.PrepareCompletePlan(false);
  return db;
}

void BM_BuildRemovalPlan(benchmark::State& state) {
  CProfileDatabase db = MakeDatabase(static_cast<int>(state.range(0)), true);
  for (auto _ : state) benchmark::DoNotOptimize(db.BuildRemovalPlan());
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_BuildRemovalPlan)
    ->RangeMultiplier(2)
    ->Range(125, 4000)
    ->Complexity(benchmark::oNLogN)
    ->Unit(benchmark::kMillisecond);

// No printer stays: the full cleanup adds to the complete plan on every run.
void BM_BuildRemovalPlanFullCleanup(benchmark::State& state) {
  CProfileDatabase db = MakeDatabase(static_cast<int>(state.range(0)), false);
  for (auto _ : state) benchmark::DoNotOptimize(db.BuildRemovalPlan());
}
BENCHMARK(BM_BuildRemovalPlanFullCleanup)->Arg(1000)->Unit(benchmark::kMillisecond);

// The yardstick: one stable sort of all entries of 1,000 such profiles.
void BM_StableSortEntries(benchmark::State& state) {
  CProfileDatabase db = MakeDatabase(1000, true);
  EntryList all;
  for (const CUninstallProfile& p : db.profiles) {
    for (int l = 0; l < kListsPerProfile; ++l) {
      for (const FixedText& t : p.*kProfileLists[static_cast<size_t>(l == 8 ? 11 : l)].list) all.Append(t);
    }
  }
  std::vector<FixedText> shuffled(all.begin(), all.end());
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
  for (auto _ : state) {
    state.PauseTiming();
    EntryList list;
    for (const FixedText& t : shuffled) list.Append(t);
    state.ResumeTiming();
    list.Sort();
    benchmark::DoNotOptimize(list.size());
  }
  state.counters["entries"] = static_cast<double>(shuffled.size());
}
BENCHMARK(BM_StableSortEntries)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace prunex

BENCHMARK_MAIN();
