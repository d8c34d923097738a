#include "cleanup/monitor_removal.h"

#include <string>

#include "text/text.h"
#include "foundation/left_items.h"
#include "foundation/windows_components.h"

namespace prunex {

using namespace platform;

namespace {
constexpr const char kMonitorsKey[] = "System\\CurrentControlSet\\control\\Print\\Monitors";
}  // namespace

void RemoveMonitors(ComponentRemovalContext& context, const char* environment) {
  const std::string env = IsEmptyText(environment) ? std::string() : std::string(environment);
  const std::string* envArg = env.empty() ? nullptr : &env;
  const bool deleteKeys = context.platform.GetPlatformFamily() != PF_WIN32S;
  for (const FixedText& entry : context.database.removalPlan.monitors) {
    const std::string name = entry.str();
    // Windows' own monitors carry the ports of every other printer on the
    // machine: no script takes them away.
    if (IsWindowsPortMonitor(name)) {
      context.database.leftByRule.Leave("monitors", entry.view(), leave_reason::kPartOfWindows);
      continue;
    }
    // Deleting the key of a monitor the spooler still runs would take the
    // configuration of the ports its printers print to.
    if (context.machine.monitors.DeleteMonitor(envArg, name) == kErrPrintMonitorInUse) {
      context.monitorsInUse.insert(FoldedKey(name));
    }
    if (!deleteKeys || context.monitorsInUse.count(FoldedKey(name)) != 0) continue;
    std::string key = kMonitorsKey;
    key += '\\';
    key += name;
    if (key.size() >= kComponentPathSize) continue;
    context.machine.registry.DeleteKey(kHkeyLocalMachine, key);
  }
}

}  // namespace prunex
