// Two machines compared over what a third description names: the same
// state said two ways agrees, anything named that differs shows, anything
// not named does not.
#include <gtest/gtest.h>

#include <string>

#include "tools/machine_description/description_compare.h"
#include "tools/machine_description/description_json.h"

namespace prunex::machine {
namespace {

MachineDescription Read(const std::string& text) {
  MachineDescription d;
  if (auto error = ReadDescription(text, &d)) ADD_FAILURE() << error->Text() << "\n" << text;
  return d;
}

std::string Differences(const std::string& scope, const std::string& expected, const std::string& actual) {
  const MachineDescription s = Read(scope);
  return DescriptionDifferences(WithinScope(Read(expected), s), WithinScope(Read(actual), s));
}

constexpr char kScope[] = R"({
  "printers": [{"name": "Office", "driver": "PCL"}],
  "drivers": {"Windows x64": ["PCL"]},
  "services": {"CorvaneSvc": "running"},
  "registry": {"HKLM\\SOFTWARE\\VANTORIS\\Corvane": {"Path": "C:\\V"}},
  "files": {
    "C:\\Program Files\\VANTORIS\\tool.ini": "[Tool]\r\nMode=1\r\n",
    "C:\\Program Files\\VANTORIS\\Docs": {"folder": true},
    "C:\\windows\\system32\\VTR.DLL": {"bytes": "4D 5A"}
  },
  "ini": {"win.ini": {"Corvane": {"Settings": "1"}}}
})";

struct Case {
  const char* name;
  const char* expected;
  const char* actual;
  const char* differences;  // "" when the two agree
};

const Case kCases[] = {
    // Gone said by null and gone said by silence; case of paths and names;
    // an INI file by its text and by its entries; a holder and a driver's
    // files the real spooler fills in.
    {"SameStateSaidTwoWays",
     R"({"registry": {"HKLM\\SOFTWARE\\VANTORIS\\Corvane": null},
         "files": {"C:\\Program Files\\VANTORIS\\tool.ini": "[Tool]\r\nMode=1\r\n",
                   "C:\\windows\\system32\\VTR.DLL": {"bytes": "4D 5A", "heldOpen": "read"}},
         "drivers": {"Windows x64": [{"name": "PCL", "driverPath": "VTR.DLL"}]}})",
     R"({"files": {"C:\\PROGRAM FILES\\vantoris\\TOOL.INI": null, "C:\\windows\\system32\\vtr.dll": {"bytes": "4D 5A"}},
         "ini": {"C:\\Program Files\\VANTORIS\\tool.ini": {"Tool": {"Mode": "1"}}},
         "drivers": {"Windows x64": [{"name": "PCL", "driverPath": "wineps.drv", "version": 3}]}})",
     ""},
    // Not named by the scope: another key, printer, service, file, INI entry.
    {"OutsideTheScopeIsNotCompared",
     R"({"registry": {"HKLM\\SOFTWARE\\VANTORIS\\Corvane Fleet": {"A": "1"}},
         "printers": [{"name": "Osterby"}], "services": {"OsterbySvc": "running"},
         "files": {"C:\\windows\\system32\\VTR.DLL.bak": "x"}, "ini": {"win.ini": {"Corvane": {"Layout": "2"}}}})",
     R"({})",
     ""},
    // A key below a named key, a file below a named folder.
    {"BelowNamedKeysAndFolders",
     R"({"registry": {"HKLM\\SOFTWARE\\VANTORIS\\Corvane\\Options": {"Duplex": 1}},
         "files": {"C:\\Program Files\\VANTORIS\\Docs\\manual.txt": "m"}})",
     R"({})",
     "- file \"c:\\program files\\vantoris\\docs\\manual.txt\" = \"m\" (1 bytes)\n"
     "- key \"hklm\\software\\vantoris\\corvane\\options\"\n"
     "- key \"hklm\\software\\vantoris\\corvane\\options\" value \"duplex\" = dword 1\n"},
    // Below a named file only a folder is in scope (either side being a
    // folder makes the named path a folder's).
    {"BelowANamedFileOnlyAFolder",
     R"({"files": {"C:\\windows\\system32\\VTR.DLL\\inner.txt": "i",
                   "C:\\windows\\system32\\VTR.DLL\\Sub": {"folder": true}}})",
     R"({})",
     "- folder \"c:\\windows\\system32\\vtr.dll\\sub\"\n"},
    // What the scope names and differs.
    {"NamedStateThatDiffers",
     R"({"printers": [{"name": "Office", "driver": "PCL", "default": true}],
         "services": {"CorvaneSvc": "running"}, "ini": {"win.ini": {"Corvane": {"Settings": "1"}}}})",
     R"({"printers": [{"name": "Office", "driver": "PCL", "port": "FILE:"}],
         "ini": {"win.ini": {"Corvane": {"Settings": "2"}}}})",
     "- ini \"win.ini\" [corvane] settings = \"1\"\n"
     "- printer \"Office\" is the default printer\n"
     "- printer \"Office\" port = \"LPT1:\"\n"
     "- service \"corvanesvc\" running\n"
     "+ ini \"win.ini\" [corvane] settings = \"2\"\n"
     "+ printer \"Office\" port = \"FILE:\"\n"},
    // An INI file whose text is not only sections and entries is compared
    // as text.
    {"IniTextThatIsNotEntries",
     R"({"files": {"C:\\Program Files\\VANTORIS\\tool.ini": "[Tool]\r\nMode=1\r\n"}})",
     R"({"files": {"C:\\Program Files\\VANTORIS\\tool.ini": "Mode=1\r\n"}})",
     "- ini \"tool.ini\" [tool] mode = \"1\"\n"
     "+ file \"c:\\program files\\vantoris\\tool.ini\" = \"Mode=1\\r\\n\" (8 bytes)\n"},
};

class CompareTest : public ::testing::TestWithParam<Case> {};

TEST_P(CompareTest, ShowsWhatDiffersWithinTheScope) {
  const Case& c = GetParam();
  EXPECT_EQ(Differences(kScope, c.expected, c.actual), c.differences);
}

INSTANTIATE_TEST_SUITE_P(Cases, CompareTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace prunex::machine
