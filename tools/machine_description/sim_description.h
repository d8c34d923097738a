// A machine description and the simulated machine: loading one into the
// other, and describing a simulated machine in the same terms.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/sim/sim_machine.h"
#include "tools/machine_description/description_json.h"
#include "tools/machine_description/machine_description.h"

namespace prunex::machine {

// Puts what the description holds onto the machine, normally a fresh one:
// the version record, folders, printers and the rest, then the files, the
// INI entries (written into their files with the profile rules) and the
// registry, in that order, so that files and INI entries the description
// gives win over what its printers imply (the default printer's WIN.INI
// line). An error names what could not be put there (a file below a file, a
// parent link that loops); the machine may then hold part of the
// description.
std::optional<DescriptionError> LoadDescription(const MachineDescription& description,
                                                platform::sim::SimMachine& sim);
// Reads the text and loads it.
std::optional<DescriptionError> LoadDescriptionText(std::string_view text, platform::sim::SimMachine& sim);

// The machine in a description's terms, leaving out what a fresh machine
// with the same printers and settings has anyway; defaults that are gone
// show as null. Loading the result into a fresh machine gives the same
// machine (docs/machine-description.md lists what a description does not
// carry). An INI file is described by its entries when writing them gives
// exactly its text, else by its text.
MachineDescription DescribeSimMachine(platform::sim::SimMachine& sim);


}  // namespace prunex::machine
