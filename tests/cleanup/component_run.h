// What the monitor, print processor, service and hook step tests share: the
// platform families, a simulated machine of one family with the context the
// progress page lends the steps, and the dump lines a removal may take away.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "cleanup/component_removal.h"
#include "tests/support/fault_loop.h"
#include "tests/support/instrumented_sim.h"
#include "tests/support/platform_families.h"

namespace prunex::component_tests {

using namespace platform;

using testing::Family;
using testing::k9x;
using testing::kFamilies;
using testing::kNt;
using testing::kWin32s;
using testing::Sorted;

inline constexpr ModuleHandle kPageInstance{0x400000};

// The progress page as the steps see it: its window, which belongs to the
// program's module.
class PageStub : public IRemovalPage {
 public:
  WindowHandle Window() override { return window; }
  void RepaintAndAdvance() override {}
  int ShowMessage(uint32_t, uint32_t, const char*) override {
    ADD_FAILURE() << "these steps show no message";
    return 1;
  }
  WindowHandle window;
};

// The version record is set before the probe reads it, as the page's probe
// has read it long before the steps run.
struct ComponentRun {
  explicit ComponentRun(const Family& family) {
    sim.system.SetVersion(family.platformId, family.major, family.minor);
    page.window = sim.ui.CreateTopLevel("#32770", "Prunex", kPageInstance);
    platform = std::make_unique<CPlatformInfo>(static_cast<sim::SimMachine&>(sim).machine().system);
  }
  ComponentRemovalContext Context() { return ComponentRemovalContext{sim.machine(), page, *platform, database, {}}; }

  testing::InstrumentedSim sim;
  PageStub page;
  std::unique_ptr<CPlatformInfo> platform;
  CProfileDatabase database;
};

// The dump lines of one registry key ("HKLM\...") and its values, without
// its sub-keys; each as "- line", the change its deletion makes.
inline std::vector<std::string> KeyGone(const std::string& dump, const std::string& keyPath) {
  std::vector<std::string> out;
  const std::string head = "registry " + keyPath;
  size_t start = 0;
  while (start < dump.size()) {
    size_t end = dump.find('\n', start);
    if (end == std::string::npos) end = dump.size();
    const std::string line = dump.substr(start, end - start);
    start = end + 1;
    if (line == head || line.rfind(head + " : ", 0) == 0) out.push_back("- " + line);
  }
  return out;
}

}  // namespace prunex::component_tests
