#include "script/script_discovery.h"

#include "text/text.h"
#include "foundation/folder_code.h"
#include "foundation/path_record.h"
#include "script/script_parser.h"

namespace prunex {

void FindUninstallScripts(platform::Machine& machine, EntryList& scripts) {
  CFileSpec program;
  program.SetFolder(machine, FC_PROGRAM_DIR);
  const FixedText programFolder(program.GetFolderPath());

  CFileSpec drivers;
  drivers.SetFolder(machine, FC_PRINTER_DRIVERS);
  FindScriptFiles(scripts, drivers.GetFolderPath(), kScriptFileName, machine.files, programFolder.c_str());
  // An empty driver folder must not turn into "3\" below the current folder.
  if (!IsEmptyText(drivers.GetFolderPath())) {
    FindScriptFiles(scripts, drivers.AppendSubfolder("3"), kScriptFileName, machine.files, programFolder.c_str());
  }
  FindScriptFiles(scripts, programFolder.c_str(), kScriptFileName, machine.files, programFolder.c_str());

  CFileSpec system;
  system.SetFolder(machine, FC_SYSTEM);
  FindScriptFiles(scripts, system.GetFolderPath(), kScriptFileName, machine.files, programFolder.c_str());

  SortScriptPaths(scripts);
}

FixedText DefaultScriptPath(platform::Machine& machine) {
  CFileSpec program;
  program.SetFolder(machine, FC_PROGRAM_DIR);
  FixedText script;
  // Without the program's folder a bare name would be looked for in
  // whatever folder is current.
  if (IsEmptyText(program.GetFolderPath())) return script;
  script.Assign(program.GetFolderPath());
  if (!script.Append(kScriptFileName)) script.Clear();
  return script;
}

}  // namespace prunex
