// Started by the Wine tests under a restricted token: reports through its
// exit code how the program's administrator check sees this process.
//   bit 0: IsUserAdmin answered true
//   bit 1: the Administrators group is in the token for deny only
#include "platform/win32/win32_api.h"  // first: Windows headers without the A/W name macros
#include "platform/win32/win32_machine.h"

#include "foundation/platform_info.h"

int main() {
  prunex::platform::win32::Win32Machine machine(nullptr);
  prunex::platform::ISystemInfo& system = machine.machine().system;
  int result = prunex::CPlatformInfo(system).IsUserAdmin() ? 1 : 0;

  prunex::platform::TokenHandle token;
  if (system.OpenProcessToken(prunex::platform::kTokenRead, &token) != prunex::platform::kErrSuccess) return 100;
  std::vector<prunex::platform::TokenGroup> groups;
  uint32_t needed = 0;
  prunex::platform::WinError error = system.GetTokenGroups(token, 65536, &groups, &needed);
  system.CloseToken(token);
  if (error != prunex::platform::kErrSuccess) return 101;
  const prunex::platform::Sid admins{{0, 0, 0, 0, 0, 5}, {32, 544}};
  for (const auto& group : groups) {
    if (group.sid == admins && (group.attributes & prunex::platform::kSeGroupUseForDenyOnly)) result |= 2;
  }
  return result;
}
