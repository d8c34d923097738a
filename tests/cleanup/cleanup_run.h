// What the registry, INI and load/run step tests share: the platform
// families, a staged simulated machine with the context the progress page
// would lend the step, and the dump lines a removal may take away.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cleanup/cleanup_context.h"
#include "text/text.h"
#include "tests/support/fault_loop.h"
#include "tests/support/instrumented_sim.h"
#include "tests/support/platform_families.h"
#include "tests/support/resource_templates.h"

namespace prunex::cleanup_tests {

using namespace platform;

using testing::Family;
using testing::k9x;
using testing::kFamilies;
using testing::kNt;
using testing::kWin32s;
using testing::Sorted;

// A simulated machine of the family with the string table loaded; the
// context's probe is the page's and looked before the step ran.
class CleanupRun {
 public:
  explicit CleanupRun(const Family& family) {
    sim.system.SetVersion(family.platformId, family.major, family.minor);
    testing::LoadStringTable(sim.process);
    platform = std::make_unique<CPlatformInfo>(static_cast<sim::SimMachine&>(sim).machine().system);
    strings = std::make_unique<CStringLoader>(sim.machine());
  }
  CleanupContext Context() { return CleanupContext{sim.machine(), *platform, *strings, database}; }

  testing::InstrumentedSim sim;
  std::unique_ptr<CPlatformInfo> platform;
  std::unique_ptr<CStringLoader> strings;
  CProfileDatabase database;
};

// The lines of `dump` that show the registry key `keyPath` ("HKLM\...") with
// its values and everything below it; or, with `valueName`, that one value.
inline std::vector<std::string> RegistryLines(const std::string& dump, const std::string& keyPath,
                                              const std::string* valueName = nullptr) {
  std::vector<std::string> out;
  const std::string head = "registry " + keyPath;
  size_t start = 0;
  while (start < dump.size()) {
    size_t end = dump.find('\n', start);
    if (end == std::string::npos) end = dump.size();
    const std::string line = dump.substr(start, end - start);
    start = end + 1;
    // Key names keep the letter case they were made with.
    if (line.size() < head.size() || !EqualsNoCase(std::string_view(line).substr(0, head.size()), head)) continue;
    const std::string rest = line.substr(head.size());
    if (valueName) {
      if (rest.compare(0, 3 + valueName->size() + 3, " : " + *valueName + " = ") == 0) out.push_back(line);
    } else if (rest.empty() || rest[0] == '\\' || rest.compare(0, 3, " : ") == 0) {
      out.push_back(line);
    }
  }
  return out;
}

// "- line" for each line that must go.
inline std::vector<std::string> Gone(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& l : lines) out.push_back("- " + l);
  return out;
}

}  // namespace prunex::cleanup_tests
