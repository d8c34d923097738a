/*
 * Loads a simulated machine from a description file, and runs the program's own loading sequence
 * on a machine for the tool's commands that read one. LoadDescribedMachine reads the file, fills
 * the simulation from it, then gives the simulated process the program's string table.
 * LoadForRemoval loads every uninstall script it finds into the profile database, then prepares
 * the complete plan, then takes the printer inventory, in that order. It leaves the removal plan
 * to the caller.
 */
#include "tools/prunexctl/machine_loading.h"

#include <optional>

#include "printing/printer_inventory.h"
#include "resources/string_table.h"
#include "script/script_discovery.h"
#include "script/script_parser.h"
#include "tools/machine_description/sim_description.h"
#include "tools/prunexctl/terminal_text.h"

namespace prunex::tools {

bool LoadDescribedMachine(const std::string& file, platform::IFileSystem& files, platform::sim::SimMachine& sim,
                          std::ostream& err) {
  std::string text;
  // Only "not found", "path not found" and "access denied" get a reason after the message; any
  // other error code leaves the message without one.
  if (platform::WinError error = files.ReadWholeFile(file, platform::kFileShareRead, &text);
      error != platform::kErrSuccess) {
    err << "prunexctl: " << EscapeControls(file) << ": cannot read the machine description"
        << (error == platform::kErrFileNotFound || error == platform::kErrPathNotFound ? ": it does not exist"
            : error == platform::kErrAccessDenied                                     ? ": not a readable file"
                                                                                       : "")
        << "\n";
    return false;
  }
  // The description's error text is escaped as well, since it can quote what the file holds.
  if (std::optional<machine::DescriptionError> error = machine::LoadDescriptionText(text, sim)) {
    err << "prunexctl: " << EscapeControls(file) << ": " << EscapeControls(error->Text()) << "\n";
    return false;
  }
  // Each entry of the program's string table is set in the simulated process by its id, so lookups
  // by id find the texts the program would show.
  for (size_t i = 0; i < resources::kStringTableSize; ++i) {
    sim.process.SetString(resources::kStringTable[i].id, resources::kStringTable[i].utf8);
  }
  return true;
}

std::vector<ScriptLoad> LoadForRemoval(platform::Machine& machine, const CCmdLineOptions& options,
                                       const CPlatformInfo& platform, CStringLoader& strings,
                                       CProfileDatabase& db, platform::WindowHandle owner) {
  EntryList paths;
  FindUninstallScripts(machine, paths);
  std::vector<ScriptLoad> scripts;
  for (const FixedText& path : paths) {
    // Each found script gets a record, including those that fail to load, so the caller can report
    // which ones did not load and why.
    ScriptLoad load{path.str(), false, {}};
    load.loaded = LoadUninstallScript(db, path.c_str(), machine.files, machine.profile, &load.failure);
    scripts.push_back(std::move(load));
  }
  // The complete plan is prepared only after every script has been loaded into `db`, and the
  // /UNDISG option decides how. The inventory is taken after that, filling `db.printers` and
  // `db.printersLeftOut`.
  db.PrepareCompletePlan(options.HasOption("UNDISG"));
  InventoryContext context{machine, owner, strings, platform, options};
  BuildListOfInstalledPrinters(context, db.printers, db.printersLeftOut);
  return scripts;
}

}  // namespace prunex::tools
