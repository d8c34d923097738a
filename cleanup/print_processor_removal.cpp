#include "cleanup/print_processor_removal.h"

#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "common/text.h"
#include "printing/printer_inventory.h"

namespace prunex {

using namespace platform;

namespace {

constexpr const char kEnvironmentsKey[] = "System\\CurrentControlSet\\control\\Print\\Environments";
constexpr const char kWin9xProcessorsKey[] =
    "System\\CurrentControlSet\\control\\Print\\Environments\\Windows 4.0\\Print Processors";

void DeleteProcessorKey(ComponentRemovalContext& context, const std::string& environment, const std::string& name) {
  std::string key;
  switch (context.platform.GetPlatformFamily()) {
    case PF_WIN9X:
      key = kWin9xProcessorsKey;
      break;
    case PF_WINNT:
      key = kEnvironmentsKey;
      key += '\\';
      key += environment.empty() ? std::string(kMonitorEnvironmentNtX86) : environment;
      key += "\\Print Processors";
      break;
    default:
      return;
  }
  key += '\\';
  key += name;
  if (key.size() >= kComponentPathSize) return;
  context.machine.registry.DeleteKey(kHkeyLocalMachine, key);
}

}  // namespace

void RemovePrintProcessors(ComponentRemovalContext& context, const char* environment) {
  Machine& machine = context.machine;
  const std::string env = IsEmptyText(environment) ? std::string() : std::string(environment);
  const std::string* envArg = env.empty() ? nullptr : &env;

  uint32_t needed = 0;
  std::vector<std::string> installed;
  machine.monitors.EnumPrintProcessors(envArg, 0, &installed, &needed);
  if (needed == 0) return;
  if (machine.monitors.EnumPrintProcessors(envArg, needed, &installed, &needed) != kErrSuccess) return;

  // A print server has thousands of printers and the plan thousands of
  // processors: the plan is looked up by folded name, and the printers are
  // listed once (when the first named processor is found) and kept up to
  // date with the moves, instead of once per processor.
  std::unordered_set<std::string> planned;
  for (const FixedText& entry : context.database.removalPlan.printProcessors) planned.insert(FoldedKey(entry.view()));
  std::optional<std::vector<PrinterInfo2>> local;
  for (const std::string& name : installed) {
    if (planned.count(FoldedKey(name)) == 0) continue;
    if (!local) local = ListLocalPrinters(machine);
    if (!MoveListedPrintersToWinPrint(machine, *local, name.c_str())) continue;
    machine.monitors.DeletePrintProcessor(envArg, name);
    DeleteProcessorKey(context, env, name);
  }
}

}  // namespace prunex
