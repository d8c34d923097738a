// A whole script through the parser and the plan: the first bytes choose
// the platform, the UNDISG option and which printers stay; the rest is the
// script. Printers are made from the parsed profile names so that matching,
// alias propagation and full cleanup all run.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/sim/sim_machine.h"
#include "script/profile_database.h"
#include "script/script_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t options = data[0];
  const uint8_t keepMask = data[1];
  prunex::platform::sim::SimMachine sim;
  sim.files.AddFile("C:\\f\\Qunz__7K.unv", std::string(reinterpret_cast<const char*>(data + 2), size - 2));

  auto family = static_cast<prunex::PlatformFamily>(options & 3);
  prunex::CProfileDatabase db(family, (options >> 2) & 7);
  std::string failure;
  prunex::LoadUninstallScript(db, "C:\\f\\Qunz__7K.unv", sim.files, sim.profile, &failure);
  db.PrepareCompletePlan((options & 0x20) != 0);

  int index = 0;
  std::string previous;
  for (const prunex::CUninstallProfile& p : db.profiles) {
    if (index == 8) break;
    prunex::InstalledPrinterInfo printer;
    printer.printerName.Assign("Printer " + std::to_string(index));
    printer.driverName = p.name;
    printer.aliasName.Assign(previous);
    printer.keepInstalled = (keepMask >> index) & 1;
    printer.isForeign = (options & 0x40) && index == 0;
    db.printers.push_back(printer);
    previous = printer.printerName.str();
    ++index;
  }
  db.BuildRemovalPlan();
  db.BuildRemovalPlan();  // the full cleanup additions pile up in the complete plan
  db.CountListedPrinters();
  return 0;
}
