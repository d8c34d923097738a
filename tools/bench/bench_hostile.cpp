// Timed runs of machine descriptions built to be as costly as the format
// allows: many keys in one object, one INI file given as thousands of
// entries, very deep paths and keys, thousands of INI sections, devices
// given children first, thousands of sub-keys and of empty folders, and the
// scoping of a large comparison.
//
//   prunex_bench_hostile [CASE|all] [SCALE]
//
// Each case is made at its base size times SCALE (default 1) and timed
// once; beside it, the time to parse a plain description of the same number
// of bytes (an array of short texts), which is what reading the file once
// costs. The work on a hostile description is meant to stay within a small
// multiple of that, and to grow linearly (or n log n) with SCALE: run with
// 1 and 10 and compare. Nothing here asserts a time; the figures are read.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/sim/sim_machine.h"
#include "tools/machine_description/description_compare.h"
#include "tools/machine_description/description_json.h"
#include "tools/machine_description/json_tree.h"
#include "tools/machine_description/sim_description.h"

namespace {

using prunex::machine::MachineDescription;
namespace machine = prunex::machine;

std::string Numbered(const char* prefix, size_t i) {
  char text[32];
  std::snprintf(text, sizeof text, "%s%06zu", prefix, i);
  return text;
}

double Millis(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

[[noreturn]] void Die(const std::string& what) {
  std::fprintf(stderr, "bench_hostile: %s\n", what.c_str());
  std::exit(1);
}

MachineDescription Read(const std::string& text) {
  MachineDescription d;
  if (auto error = machine::ReadDescription(text, &d)) Die(error->Text());
  return d;
}

void Load(const std::string& text, prunex::platform::sim::SimMachine& sim) {
  if (auto error = machine::LoadDescriptionText(text, sim)) Die(error->Text());
}

void Describe(prunex::platform::sim::SimMachine& sim) {
  std::string out;
  if (auto error = machine::WriteDescription(machine::DescribeSimMachine(sim), &out)) Die(error->Text());
}

// A path of `levels` one-letter folders below C:.
std::string DeepPath(char letter, size_t levels) {
  std::string path = "C:";
  for (size_t i = 0; i < levels; ++i) (path += "\\\\") += letter;
  return path;
}

struct Case {
  const char* name;
  const char* what;
  size_t base;
  std::function<std::string(size_t)> make;                  // the description's text at size n
  std::function<void(const std::string&, size_t)> work;     // what is timed
};

std::vector<Case> Cases() {
  std::vector<Case> cases;
  cases.push_back({"json_keys", "keys in one object, read", 25000,
                   [](size_t n) {
                     std::string t = "{\"registry\": {\"HKLM\\\\K\": {";
                     for (size_t i = 0; i < n; ++i) t += (i ? ", \"" : "\"") + Numbered("v", i) + "\": \"x\"";
                     return t + "}}}";
                   },
                   [](const std::string& text, size_t) { Read(text); }});
  cases.push_back({"ini_entries", "entries of one INI file, loaded", 8000,
                   [](size_t n) {
                     std::string t = "{\"ini\": {\"C:\\\\data\\\\big.ini\": {\"Section\": {";
                     for (size_t i = 0; i < n; ++i) t += (i ? ", \"" : "\"") + Numbered("key", i) + "\": \"value\"";
                     return t + "}}}}";
                   },
                   [](const std::string& text, size_t) {
                     prunex::platform::sim::SimMachine sim;
                     Load(text, sim);
                   }});
  cases.push_back({"deep_files", "files in a 16,000-level folder, loaded", 2,
                   [](size_t n) {
                     std::string t = "{\"files\": {";
                     const std::string folder = DeepPath('a', 16000);
                     for (size_t i = 0; i < n; ++i) t += (i ? ", \"" : "\"") + folder + "\\\\" + Numbered("f", i) + "\": \"x\"";
                     return t + "}}";
                   },
                   [](const std::string& text, size_t) {
                     prunex::platform::sim::SimMachine sim;
                     Load(text, sim);
                   }});
  cases.push_back({"ini_sections", "sections of an INI file, loaded and described", 4000,
                   [](size_t n) {
                     std::string t = "{\"files\": {\"C:\\\\data\\\\many.ini\": \"";
                     for (size_t i = 0; i < n; ++i) t += "[" + Numbered("S", i) + "]\\r\\nkey=value\\r\\n";
                     return t + "\"}}";
                   },
                   [](const std::string& text, size_t) {
                     prunex::platform::sim::SimMachine sim;
                     Load(text, sim);
                     Describe(sim);
                   }});
  cases.push_back({"compare_scope", "files compared over a scope naming them all", 10000,
                   [](size_t n) {
                     std::string t = "{\"registry\": {";
                     for (size_t i = 0; i < n / 10; ++i) t += (i ? ", \"" : "\"") + std::string("HKLM\\\\SOFTWARE\\\\") + Numbered("K", i) + "\": {}";
                     t += "}, \"files\": {";
                     for (size_t i = 0; i < n; ++i) t += (i ? ", \"" : "\"") + std::string("C:\\\\data\\\\") + Numbered("f", i) + "\": \"x\"";
                     return t + "}}";
                   },
                   [](const std::string& text, size_t) {
                     const MachineDescription d = Read(text);
                     const std::string differences =
                         machine::DescriptionDifferences(machine::WithinScope(d, d), machine::WithinScope(d, d));
                     if (!differences.empty()) Die("a machine differs from itself");
                   }});
  cases.push_back({"deep_key", "a key made through the registry, described", 4000,
                   [](size_t n) {
                     // The key is made by the registry's own calls (a
                     // description may not be that deep); its text stands for
                     // what the same key would be in a description.
                     std::string t = "{\"registry\": {\"HKLM";
                     for (size_t i = 0; i < n; ++i) t += "\\\\k";
                     return t + "\": {\"v\": \"x\"}}}";
                   },
                   [](const std::string&, size_t n) {
                     prunex::platform::sim::SimMachine sim;
                     std::string path = "HKLM";
                     for (size_t i = 0; i < n; ++i) path += "\\k";
                     sim.registry.SetString(path, "v", "x");
                     Describe(sim);
                   }});
  cases.push_back({"devices", "a chain of devices given children first, loaded", 4000,
                   [](size_t n) {
                     std::string t = "{\"devices\": [";
                     for (size_t i = 0; i < n; ++i) {
                       t += std::string(i ? ", " : "") + "{\"id\": \"ROOT\\\\" + Numbered("D", i) + "\"";
                       if (i + 1 < n) t += ", \"parent\": \"ROOT\\\\" + Numbered("D", i + 1) + "\"";
                       t += "}";
                     }
                     return t + "]}";
                   },
                   [](const std::string& text, size_t) {
                     prunex::platform::sim::SimMachine sim;
                     Load(text, sim);
                   }});
  cases.push_back({"sub_keys", "sub-keys of one key, loaded and described", 10000,
                   [](size_t n) {
                     std::string t = "{\"registry\": {";
                     for (size_t i = 0; i < n; ++i) t += (i ? ", \"" : "\"") + std::string("HKLM\\\\SOFTWARE\\\\Many\\\\") + Numbered("s", i) + "\": {}";
                     return t + "}}";
                   },
                   [](const std::string& text, size_t) {
                     prunex::platform::sim::SimMachine sim;
                     Load(text, sim);
                     Describe(sim);
                   }});
  cases.push_back({"empty_folders", "empty folders, loaded and described", 10000,
                   [](size_t n) {
                     std::string t = "{\"files\": {";
                     for (size_t i = 0; i < n; ++i) t += (i ? ", \"" : "\"") + std::string("C:\\\\data\\\\") + Numbered("d", i) + "\": {\"folder\": true}";
                     return t + "}}";
                   },
                   [](const std::string& text, size_t) {
                     prunex::platform::sim::SimMachine sim;
                     Load(text, sim);
                     Describe(sim);
                   }});
  return cases;
}

// A plain description of about `bytes` bytes: what reading a file of that
// size costs when nothing in it is hostile.
double ReadPlain(size_t bytes) {
  std::string t = "[";
  while (t.size() < bytes) t += (t.size() > 1 ? ", " : "") + std::string("\"abcdefghij\"");
  t += "]";
  machine::JsonLimits limits;
  limits.maxBytes = t.size() + 1;
  limits.maxValues = t.size();
  return Millis([&] {
    machine::JsonValue json;
    if (auto error = machine::ParseJson(t, &json, limits)) Die(error->message);
  });
}

}  // namespace

int main(int argc, char** argv) {
  const std::string which = argc > 1 ? argv[1] : "all";
  const size_t scale = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 1;
  if (scale == 0) Die("SCALE is a whole number from 1");
  bool any = false;
  std::printf("%-14s %9s %10s %12s %12s %8s  %s\n", "case", "size", "bytes", "read once ms", "work ms", "ratio", "what");
  for (const Case& c : Cases()) {
    if (which != "all" && which != c.name) continue;
    any = true;
    const size_t n = c.base * scale;
    const std::string text = c.make(n);
    const double plain = ReadPlain(text.size());
    const double work = Millis([&] { c.work(text, n); });
    std::printf("%-14s %9zu %10zu %12.1f %12.1f %8.1f  %s\n", c.name, n, text.size(), plain, work, work / plain, c.what);
    std::fflush(stdout);
  }
  if (!any) Die("unknown case " + which);
  return 0;
}
