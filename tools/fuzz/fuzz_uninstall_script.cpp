// A whole script through the parser and the plan. The last two bytes choose
// the platform, the UNDISG option and which printers stay, so that a seed
// script stays whole but for its last line break; the rest is the script.
// Printers are made from the parsed profile names so that matching, alias
// propagation and full cleanup all run.
//
// The plan is made twice from the same input and must come out the same,
// and the removal plan may hold only what the complete plan and the full
// cleanup name.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "text/text.h"
#include "platform/sim/sim_machine.h"
#include "script/profile_database.h"
#include "script/script_parser.h"

namespace {

using namespace prunex;

struct Options {
  uint8_t flags;
  uint8_t keepMask;
};

void BuildPlan(const std::string& script, Options options, CProfileDatabase& db) {
  platform::sim::SimMachine sim;
  sim.files.AddFile("C:\\f\\Qunz__7K.unv", script);
  std::string failure;
  LoadUninstallScript(db, "C:\\f\\Qunz__7K.unv", sim.files, sim.profile, &failure);
  db.PrepareCompletePlan((options.flags & 0x20) != 0);

  int index = 0;
  std::string previous;
  for (const CUninstallProfile& p : db.profiles) {
    if (index == 8) break;
    InstalledPrinterInfo printer;
    printer.printerName.Assign("Printer " + std::to_string(index));
    printer.driverName = p.name;
    printer.aliasName.Assign(previous);
    printer.keepInstalled = (options.keepMask >> index) & 1;
    printer.isForeign = (options.flags & 0x40) && index == 0;
    db.printers.push_back(printer);
    previous = printer.printerName.str();
    ++index;
  }
  db.BuildRemovalPlan();
  db.CountListedPrinters();
}

bool SamePlans(const CProfileDatabase& a, const CProfileDatabase& b) {
  for (const ProfileListField& f : kProfileLists) {
    if (!(a.completePlan.*f.list == b.completePlan.*f.list) || !(a.keepSet.*f.list == b.keepSet.*f.list) ||
        !(a.removalPlan.*f.list == b.removalPlan.*f.list)) {
      return false;
    }
  }
  if (a.printers.size() != b.printers.size()) return false;
  auto p = b.printers.begin();
  for (const InstalledPrinterInfo& q : a.printers) {
    if (q.keepInstalled != p->keepInstalled) return false;
    ++p;
  }
  return a.keptPrinterCount == b.keptPrinterCount && a.removedPrinterCount == b.removedPrinterCount &&
         a.aliasToolStays == b.aliasToolStays;
}

bool RemovalWithinCompleteAndCleanup(CProfileDatabase& db) {
  CUninstallProfile allowed = db.completePlan;
  db.AddFullCleanupEntries(allowed);
  auto less = [](const FixedText& x, const FixedText& y) { return LessNoCase(x.view(), y.view()); };
  for (const ProfileListField& f : kProfileLists) {
    EntryList& permitted = allowed.*f.list;
    permitted.Sort();
    for (const FixedText& entry : db.removalPlan.*f.list) {
      if (!std::binary_search(permitted.begin(), permitted.end(), entry, less)) return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const Options options{data[size - 2], data[size - 1]};
  const std::string script(reinterpret_cast<const char*>(data), size - 2);
  const auto family = static_cast<PlatformFamily>(options.flags & 3);
  const uint32_t major = (options.flags >> 2) & 7;

  CProfileDatabase first(family, major);
  BuildPlan(script, options, first);
  CProfileDatabase second(family, major);
  BuildPlan(script, options, second);
  if (!SamePlans(first, second)) __builtin_trap();
  if (!RemovalWithinCompleteAndCleanup(first)) __builtin_trap();
  return 0;
}
