#include "cleanup/print_processor_removal.h"

#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "text/text.h"
#include "foundation/left_items.h"
#include "foundation/windows_components.h"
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

  // A print server has thousands of printers and the plan thousands of
  // processors: the plan is looked up by folded name, and the printers are
  // listed once (when the first named processor is found), grouped by the
  // processor they print with and kept up to date with the moves, instead of
  // listed and walked once per processor.
  std::unordered_set<std::string> planned;
  for (const FixedText& entry : context.database.removalPlan.printProcessors) {
    // Windows' own processor is where every other printer's jobs go, and
    // where the family's printers were just moved.
    if (IsWindowsPrintProcessor(entry.view())) {
      context.database.leftByRule.Leave("printProcessors", entry.view(), leave_reason::kPartOfWindows);
    } else {
      planned.insert(FoldedKey(entry.view()));
    }
  }

  uint32_t needed = 0;
  std::vector<std::string> installed;
  machine.monitors.EnumPrintProcessors(envArg, 0, &installed, &needed);
  if (needed == 0) return;
  if (machine.monitors.EnumPrintProcessors(envArg, needed, &installed, &needed) != kErrSuccess) return;

  std::optional<std::unordered_map<std::string, std::vector<PrinterInfo2>>> byProcessor;
  for (const std::string& name : installed) {
    const std::string folded = FoldedKey(name);
    if (planned.count(folded) == 0) continue;
    if (!byProcessor) {
      byProcessor.emplace();
      for (PrinterInfo2& p : ListLocalPrinters(machine)) (*byProcessor)[FoldedKey(p.printProcessor)].push_back(std::move(p));
    }
    bool allMoved = true;
    auto group = byProcessor->find(folded);
    if (group != byProcessor->end()) {
      std::vector<PrinterInfo2> users = std::move(group->second);
      byProcessor->erase(group);
      allMoved = MoveListedPrintersToWinPrint(machine, users, name.c_str());
      // Moved printers now print with WinPrint; the others stay where they were.
      for (PrinterInfo2& p : users) (*byProcessor)[FoldedKey(p.printProcessor)].push_back(std::move(p));
    }
    if (!allMoved) continue;
    machine.monitors.DeletePrintProcessor(envArg, name);
    DeleteProcessorKey(context, env, name);
  }
}

}  // namespace prunex
