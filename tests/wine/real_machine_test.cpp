// The program's platform-dependent answers on the real machine: the folders
// of the directory variables and the administrator check.
// First: it brings the Windows headers in the form the adapter needs.
#include "platform/win32/win32_api.h"  // first: Windows headers without the A/W name macros
#include "platform/win32/win32_machine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <string>

#include "foundation/platform_info.h"
#include "foundation/path_record.h"
#include "tests/support/folder_layout.h"

namespace prunex::wine_tests {
namespace {

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

TEST(DirectoryVariables, NameTheRealFolders) {
  platform::win32::Win32Machine real(nullptr);
  const std::map<std::string, std::string>& expected = testing::layout::DirectoryVariableFolders();
  ASSERT_EQ(std::size(kDirectoryVariables), expected.size());
  for (const DirectoryVariable& variable : kDirectoryVariables) {
    const FixedText folder = DirectoryVariableFolder(real.machine(), variable.code);
    ASSERT_TRUE(expected.count(variable.name)) << variable.name;
    EXPECT_EQ(Lower(folder.c_str()), Lower(expected.at(variable.name))) << variable.name;
  }
}

TEST(PlatformProbe, WineIsAnNtXpKindAndTheUserAnAdministrator) {
  platform::win32::Win32Machine real(nullptr);
  const CPlatformInfo info(real.machine().system);
  EXPECT_TRUE(info.IsWinNT());
  EXPECT_EQ(info.GetPlatformKind(), PK_WINXP) << "6.1 is kind 8";
  EXPECT_TRUE(info.IsUserAdmin());
}

}  // namespace
}  // namespace prunex::wine_tests
