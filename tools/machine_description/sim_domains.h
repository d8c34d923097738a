// The description and the simulated machine, one domain at a time: a
// loader puts its sections onto a machine, a describer reads them back.
// sim_description.cpp runs them in order; a new domain is one loader and
// one describer here.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "platform/sim/sim_machine.h"
#include "tools/machine_description/description_json.h"
#include "tools/machine_description/machine_description.h"

namespace prunex::machine {

using platform::sim::SimMachine;

// Loaders: what the description's sections hold, put onto `sim`. An error
// names what could not be put there; the machine may then hold part of it.
std::optional<DescriptionError> LoadSystem(const MachineDescription& d, SimMachine& sim);
std::optional<DescriptionError> LoadFolders(const MachineDescription& d, SimMachine& sim);
std::optional<DescriptionError> LoadDrivers(const MachineDescription& d, SimMachine& sim);
std::optional<DescriptionError> LoadSpoolerModules(const MachineDescription& d, SimMachine& sim);
std::optional<DescriptionError> LoadPrinters(const MachineDescription& d, SimMachine& sim);
std::optional<DescriptionError> LoadServices(const MachineDescription& d, SimMachine& sim);
std::optional<DescriptionError> LoadShellFolders(const MachineDescription& d, SimMachine& sim);
std::optional<DescriptionError> LoadDevices(const MachineDescription& d, SimMachine& sim);
std::optional<DescriptionError> LoadFiles(const MachineDescription& d, SimMachine& sim);
std::optional<DescriptionError> LoadIni(const MachineDescription& d, SimMachine& sim);
std::optional<DescriptionError> LoadFileAttributesAndHolders(const MachineDescription& d, SimMachine& sim);
std::optional<DescriptionError> LoadRegistry(const MachineDescription& d, SimMachine& sim);

// Describers: the sections of `out` that say how `sim` differs from
// `reference` (a fresh machine, or one loaded with what `out` says so far).
void DescribeSystem(SimMachine& sim, SimMachine& reference, MachineDescription* out);
void DescribeFolders(SimMachine& sim, SimMachine& reference, MachineDescription* out);
void DescribePrinters(SimMachine& sim, SimMachine& reference, MachineDescription* out);
void DescribeDrivers(SimMachine& sim, SimMachine& reference, MachineDescription* out);
void DescribeSpoolerModules(SimMachine& sim, SimMachine& reference, MachineDescription* out);
void DescribeServices(SimMachine& sim, SimMachine& reference, MachineDescription* out);
void DescribeShellFolders(SimMachine& sim, SimMachine& reference, MachineDescription* out);
void DescribeDevices(SimMachine& sim, SimMachine& reference, MachineDescription* out);
void DescribeRegistry(SimMachine& sim, SimMachine& reference, MachineDescription* out);
// Every file that differs, INI files too; DescribeIni then takes those that
// its entries describe exactly out of `out->files`.
void DescribeFiles(SimMachine& sim, SimMachine& reference, MachineDescription* out);
void DescribeIni(SimMachine& sim, SimMachine& reference, MachineDescription* out);

// An error at a place of the description.
inline DescriptionError LoadError(std::string where, std::string message) {
  return DescriptionError{std::move(where), 0, 0, std::move(message)};
}
// `section["key"]`.
inline std::string Place(const char* section, const std::string& key) {
  return std::string(section) + "[\"" + key + "\"]";
}

}  // namespace prunex::machine
