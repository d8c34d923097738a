// The stager's pieces: staging a machine description on this machine and
// describing this machine back in the same terms. Windows only.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tools/machine_description/machine_description.h"

namespace prunex::stager {

// One line per item on stdout; failures are counted for the exit code.
class Report {
 public:
  void Staged(const std::string& what);
  void NotHere(const std::string& what, const std::string& why);
  void Failed(const std::string& what, const std::string& why);
  bool failed() const { return failures_ > 0; }

 private:
  int failures_ = 0;
};

// "C:\users\admin\..." in a description is this machine's profile folder.
std::string ToMachinePath(const std::string& descriptionPath);
std::string ToDescriptionPath(const std::string& machinePath);

// `"name"` for report lines.
std::string Quoted(const std::string& text);
// "error 5" with the system's text when it has one.
std::string ErrorText(DWORD error);
bool SameName(const std::string& a, const std::string& b);

// Whether bytes of a text type come back the same through the ANSI
// functions, which carry them as text of this machine's ANSI code page;
// "" when they do, else why not.
std::string AnsiLoss(uint32_t type, const std::string& bytes);

// This program's own path (the binary of staged services and holders).
std::string SelfPath();
// Starts this program detached with `arguments`; true when it started.
bool StartDetached(const std::string& arguments);
std::string QuoteArgument(const std::string& text);

// The named event a holder sets once it holds the file at `path`.
std::string HeldEventName(const std::string& path);

// Stand-ins for driver files when a description gives none (Wine's own
// PostScript driver): given as none again when described.
inline constexpr const char* kStandInDriverPath = "wineps.drv";
inline constexpr const char* kStandInDataFile = "generic.ppd";
inline constexpr const char* kStandInConfigFile = "wineps.drv";

// Staging, in the order the sections depend on each other.
void StageSystem(const machine::MachineDescription& d, Report& report);
void StageSpoolerModules(const machine::MachineDescription& d, Report& report);
void StagePrinters(const machine::MachineDescription& d, Report& report);
void StageServices(const machine::MachineDescription& d, Report& report);
void StageDevices(const machine::MachineDescription& d, Report& report);
void StageShellFolders(const machine::MachineDescription& d, Report& report);
void StageFiles(const machine::MachineDescription& d, Report& report);
void StageIni(const machine::MachineDescription& d, Report& report);
void StageFileAttributesAndHolders(const machine::MachineDescription& d, Report& report);
void StageRegistry(const machine::MachineDescription& d, Report& report);

// This machine, limited to what `scope` names.
machine::MachineDescription DescribeMachine(const machine::MachineDescription& scope);

// Reading pieces the describer shares with the stager's checks.
void DescribeSystem(const machine::MachineDescription& scope, machine::MachineDescription* out);
void DescribeDrivers(const machine::MachineDescription& scope, machine::MachineDescription* out);
void DescribePrinters(const machine::MachineDescription& scope, machine::MachineDescription* out);
void DescribeSpoolerModules(const machine::MachineDescription& scope, machine::MachineDescription* out);
void DescribeServices(const machine::MachineDescription& scope, machine::MachineDescription* out);
void DescribeDevices(const machine::MachineDescription& scope, machine::MachineDescription* out);
void DescribeRegistry(const machine::MachineDescription& scope, machine::MachineDescription* out);
void DescribeFiles(const machine::MachineDescription& scope, machine::MachineDescription* out);
void DescribeIni(const machine::MachineDescription& scope, machine::MachineDescription* out);

// Held-open probing: the sharing another program grants on `path` (a
// kFileShare... mask), or none when nothing holds it.
std::optional<uint32_t> ProbeSharing(const std::string& path);

// Services: this program runs as a staged service's binary.
int RunAsService(const std::string& name);
// Holds `path` open with `mode` ("none" or words of "read write delete"
// joined by '+') until the session ends.
int HoldFile(const std::string& path, const std::string& mode);
std::string ShareWords(uint32_t share);

}  // namespace prunex::stager
