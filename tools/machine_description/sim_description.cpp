// Loading a description into the simulated machine and describing one back:
// the domains in the order they depend on each other (sim_domains.h).
#include "tools/machine_description/sim_description.h"

#include "tools/machine_description/sim_domains.h"

namespace prunex::machine {

std::optional<DescriptionError> LoadDescription(const MachineDescription& d, SimMachine& sim) {
  // Folders before what lies in them, the spooler's drivers, monitors and
  // processors before the printers that use them, the INI entries after
  // the files they are written into, attributes and holders last (a
  // read-only or held file takes no INI entries).
  using Loader = std::optional<DescriptionError> (*)(const MachineDescription&, SimMachine&);
  for (const Loader load : {LoadSystem, LoadFolders, LoadDrivers, LoadSpoolerModules, LoadPrinters, LoadServices,
                            LoadShellFolders, LoadDevices, LoadFiles, LoadIni, LoadFileAttributesAndHolders,
                            LoadRegistry}) {
    if (auto error = load(d, sim)) return error;
  }
  return std::nullopt;
}

std::optional<DescriptionError> LoadDescriptionText(std::string_view text, SimMachine& sim) {
  MachineDescription description;
  if (auto error = ReadDescription(text, &description)) return error;
  return LoadDescription(description, sim);
}

MachineDescription DescribeSimMachine(SimMachine& sim) {
  using Describer = void (*)(SimMachine&, SimMachine&, MachineDescription*);
  MachineDescription d;
  SimMachine fresh;
  for (const Describer describe : {DescribeSystem, DescribeFolders, DescribePrinters, DescribeDrivers,
                                   DescribeSpoolerModules, DescribeServices, DescribeShellFolders, DescribeDevices}) {
    describe(sim, fresh, &d);
  }
  // The registry, files and INI files against a machine loaded with all of
  // the above, so that what it implies (the default printer's WIN.INI line)
  // is not repeated. The INI files come last: whether their entries write
  // a file's exact text is tried on a machine loaded with everything else.
  SimMachine baseline;
  LoadDescription(d, baseline);
  for (const Describer describe : {DescribeRegistry, DescribeFiles, DescribeIni}) describe(sim, baseline, &d);
  return d;
}

}  // namespace prunex::machine
