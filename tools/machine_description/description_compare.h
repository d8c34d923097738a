// Two machine descriptions compared over what a third one names: the
// machine a piece of work left behind on a real machine (described only as
// far as the staged description reaches) against what the simulated
// machine gives after the same work.
#pragma once

#include <string>

#include "tools/machine_description/machine_description.h"

namespace prunex::machine {

// What `description` holds of the things `scope` names: its printers,
// drivers, monitors and print processors (by environment and name),
// services, registry keys named and every key below them, files named and
// everything below a named folder (or a named path that is a folder in
// `description`), INI entries named (by file, section and key) and devices.
// What is not there is left out, whether the description says so with
// `null` or by not naming it, so that both ways of saying it compare
// equal. Holders of files are left out (another program's state), and so
// are the details a real spooler fills in itself: a driver's version and
// files, a monitor's or processor's library, a printer's status figures.
MachineDescription WithinScope(const MachineDescription& description, const MachineDescription& scope);

// One line per value that differs between two descriptions, named by its
// place: "- place = value" in `expected` only, "+ place = value" in `actual`
// only. Empty when they hold the same values.
std::string DescriptionDifferences(const MachineDescription& expected, const MachineDescription& actual);

// A text on one line between double quotes, as the differences show it:
// backslashes kept (paths stay readable), line breaks, tabs and NULs as
// escapes.
std::string QuotedOnOneLine(const std::string& text);

}  // namespace prunex::machine
