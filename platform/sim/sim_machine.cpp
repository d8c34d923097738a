#include "platform/sim/sim_machine.h"

namespace prunex::platform::sim {

SimMachine::SimMachine()
    : system(clock),
      process(files),
      printers(services),
      monitors(services, printers),
      profile(files),
      ui(clock),
      setup(files),
      machine_{system, process, process, process, process, files, registry, services, shell, spooler, printers, printers, devices, profile, ui,
               setup, monitors} {
  files.AddFile(process.ModulePath(), "MZ");
  files.SetProgramFolder("C:\\Program Files\\Prunex");
  for (const char* folder : {"C:\\windows\\system32\\spool\\drivers\\x64\\3", "C:\\windows\\system32\\spool\\drivers\\w32x86\\3",
                             "C:\\windows\\system32\\spool\\drivers\\win40", "C:\\windows\\system32\\spool\\drivers\\color",
                             "C:\\windows\\system32\\spool\\prtprocs\\x64"}) {
    files.AddFolder(folder);
  }
}

}  // namespace prunex::platform::sim
