// Descriptions that are wrong are refused with the place and the reason, so
// that a typo cannot silently leave state out of a test machine.
#include <gtest/gtest.h>

#include <string>

#include "tools/machine_description/description_json.h"

namespace prunex::machine {
namespace {

// One description that must be refused. The name labels the generated test, the text is the input,
// and the error is the exact message that Text() of the returned error must give.
struct BadCase {
  // The name generator below turns this into the test name by replacing each non-alphanumeric
  // character with '_'. Two names that differ only in punctuation would therefore give the same
  // test name, which googletest reports as an error.
  const char* name;
  // This is a std::string, not a const char*, so that cases can build their text, like the
  // deep-nesting case, and can hold bytes such as the invalid UTF-8 pair.
  std::string text;
  // The whole message is compared for equality. Syntax errors give only "line L, column C:", with
  // both counted from 1. Format errors also put the dotted or bracketed path of the offending
  // value first, with the place in parentheses.
  const char* error;
};

// A fixture with no setup of its own; each test instance only reads its BadCase through
// GetParam().
class ReadErrors : public ::testing::TestWithParam<BadCase> {};

// Checks both halves of a refusal: an error with the expected text is returned, and the output
// description is left as it was.
TEST_P(ReadErrors, NameThePlaceAndTheReason) {
  MachineDescription description;
  // This sentinel shows whether reading wrote anything before it failed. One case ("NUL inside a
  // text") targets this very field, so a partial write there would be caught.
  description.system.computerName = "UNTOUCHED";
  // ReadDescription signals failure by returning something that tests true and can be dereferenced
  // with ->. A false result means the text was accepted.
  auto error = ReadDescription(GetParam().text, &description);
  // ASSERT stops the test here, so the next line never dereferences an empty result. The case name
  // is streamed so the failure says which input was wrongly accepted.
  ASSERT_TRUE(error) << GetParam().name;
  EXPECT_EQ(error->Text(), GetParam().error);
  // The field must still hold the sentinel after a refusal. A field written before a later error
  // was found would make this fail.
  EXPECT_EQ(description.system.computerName, "UNTOUCHED") << "a refused description changes nothing";
}

const BadCase kBadCases[] = {
    // The text itself.
    {"empty", "", "line 1, column 1: unexpected end of the description: expected a value"},
    {"not closed", "{\"printers\": [", "line 1, column 15: unexpected end of the description: expected a value"},
    {"trailing comma", "{\"printers\": [],}", "line 1, column 17: expected a key in double quotes"},
    {"text after the end", "{} {}", "line 1, column 4: unexpected text after the end of the description"},
    {"bad escape", "{\"a\\q\": 1}", "line 1, column 6: unknown escape \\q"},
    {"lone surrogate", "{\"files\": {\"C:\\\\x\": \"\\udc00\"}}", "line 1, column 28: a lone low surrogate in \\u escapes"},
    {"not UTF-8", "{\"files\": {\"C:\\\\x\": \"\xC3\x28\"}}", "line 1, column 22: the text is not UTF-8"},
    {"raw line break in a text", "{\"files\": {\"C:\\\\x\": \"a\nb\"}}",
     "line 1, column 23: a control character inside a text (write it as \\n, \\t or \\u00XX)"},
    {"leading zero", "{\"system\": {\"build\": 012}}", "line 1, column 22: a malformed number (leading zero)"},
    {"duplicate key", "{\"system\": {},\n \"system\": {}}", "line 2, column 2: the key \"system\" is given twice"},
    {"deep nesting", std::string(100, '[') + std::string(100, ']'), "line 1, column 49: nested deeper than 48 levels"},
    // The format.
    {"not an object", "[]", "line 1, column 1: expected an object"},
    {"unknown section", "{\"printer\": []}",
     "printer (line 1, column 13): unknown key (expected system, folders, printers, drivers, monitors, printProcessors, "
     "services, registry, files, ini, devices, shellFolders)"},
    {"typo in a printer",
     "{\"printers\": [{\"name\": \"P\", \"drvier\": \"D\"}]}",
     "printers[0].drvier (line 1, column 39): unknown key (expected name, driver, port, shareName, comment, location, "
     "sepFile, printProcessor, datatype, parameters, attributes, priority, defaultPriority, startTime, untilTime, "
     "status, averagePpm, default, data, jobs)"},
    {"printer without a name", "{\"printers\": [{\"driver\": \"D\"}]}",
     "printers[0] (line 1, column 15): a printer needs a \"name\""},
    {"printer data of the wrong kind",
     "{\"printers\": [{\"name\": \"A\"}, {\"name\": \"B\"},\n {\"name\": \"C\", \"data\": {\"UniqueID\": true}}]}",
     "printers[2].data.UniqueID (line 2, column 37): expected a text, a number or {\"dword\": N} (or {\"expand\": "
     "TEXT}, {\"multi\": [TEXT, ...]}, {\"binary\": HEX, \"type\": N})"},
    {"dword too large", "{\"printers\": [{\"name\": \"A\", \"data\": {\"X\": {\"dword\": 4294967296}}}]}",
     "printers[0].data.X.dword (line 1, column 53): expected a whole number from 0 to 4294967295"},
    {"negative number", "{\"system\": {\"build\": -1}}",
     "system.build (line 1, column 22): expected a whole number from 0 to 4294967295"},
    {"fraction", "{\"system\": {\"major\": 5.5}}",
     "system.major (line 1, column 22): expected a whole number from 0 to 4294967295"},
    {"huge exponent", "{\"system\": {\"major\": 1e999}}",
     "system.major (line 1, column 22): expected a whole number from 0 to 4294967295"},
    {"two forms in one value", "{\"registry\": {\"HKLM\\\\X\": {\"v\": {\"dword\": 1, \"expand\": \"a\"}}}}",
     "registry[\"HKLM\\X\"].v (line 1, column 32): expected one of \"dword\", \"expand\", \"multi\" or \"binary\" "
     "(\"type\" goes with \"binary\")"},
    {"odd hex", "{\"registry\": {\"HKLM\\\\X\": {\"v\": {\"binary\": \"ABC\"}}}}",
     "registry[\"HKLM\\X\"].v.binary (line 1, column 43): expected bytes as pairs of hex digits, such as \"4D 5A 00\""},
    {"empty text in a multi-string", "{\"registry\": {\"HKLM\\\\X\": {\"v\": {\"multi\": [\"a\", \"\"]}}}}",
     "registry[\"HKLM\\X\"].v.multi[1] (line 1, column 48): a text of a multi-string cannot be empty"},
    {"NUL inside a text", "{\"system\": {\"computerName\": \"A\\u0000B\"}}",
     "system.computerName (line 1, column 29): a text cannot hold a NUL character"},
    {"unknown Windows kind", "{\"system\": {\"version\": \"11\"}}",
     "system.version (line 1, column 24): unknown Windows kind \"11\" (expected win32s, 95, 98, me, nt351, nt4, 2000, "
     "xp, 2003, vista, 7, 8, 8.1, 10)"},
    {"unknown environment", "{\"drivers\": {\"Windows ARM64\": [\"D\"]}}",
     "drivers[\"Windows ARM64\"] (line 1, column 31): unknown printer environment (expected \"Windows x64\", "
     "\"Windows NT x86\" or \"Windows 4.0\")"},
    {"same printer twice, other case", "{\"printers\": [{\"name\": \"Office\"}, {\"name\": \"OFFICE\"}]}",
     "printers[1].name (line 1, column 44): the same printer as printers[0]"},
    {"two default printers",
     "{\"printers\": [{\"name\": \"A\", \"default\": true}, {\"name\": \"B\", \"default\": true}]}",
     "printers[1].default (line 1, column 72): printers[0] is the default printer already"},
    {"printer name with a comma", "{\"printers\": [{\"name\": \"A,B\"}]}",
     "printers[0].name (line 1, column 24): a printer name cannot hold '\\' or ','"},
    {"machine-set attribute bits", "{\"printers\": [{\"name\": \"A\", \"attributes\": 64}]}",
     "printers[0].attributes (line 1, column 43): the default (4), network (16) and local (64) bits come from "
     "\"default\" and \"server\""},
    {"same driver twice", "{\"drivers\": {\"Windows x64\": [\"D\", {\"name\": \"d\"}]}}",
     "drivers[\"Windows x64\"][1] (line 1, column 35): the same driver as drivers[\"Windows x64\"][0]"},
    {"dependent files not an array", "{\"drivers\": {\"Windows x64\": [{\"name\": \"D\", \"dependentFiles\": \"A.DLL\"}]}}",
     "drivers[\"Windows x64\"][0].dependentFiles (line 1, column 62): expected an array of file names"},
    {"an empty dependent file", "{\"drivers\": {\"Windows x64\": [{\"name\": \"D\", \"dependentFiles\": [\"A.DLL\", \"\"]}]}}",
     "drivers[\"Windows x64\"][0].dependentFiles[1] (line 1, column 72): expected a name, not an empty text"},
    {"same environment twice", "{\"drivers\": {\"Windows x64\": [], \"windows X64\": []}}",
     "drivers[\"windows X64\"] (line 1, column 48): the same environment as \"Windows x64\""},
    {"path without a drive", "{\"files\": {\"windows\\\\win.ini\": \"\"}}",
     "files[\"windows\\win.ini\"] (line 1, column 32): expected an absolute path on drive C: such as "
     "\"C:\\\\windows\\\\win.ini\""},
    {"path on another drive", "{\"files\": {\"Z:\\\\etc\\\\passwd\": \"\"}}",
     "files[\"Z:\\etc\\passwd\"] (line 1, column 31): expected an absolute path on drive C: such as "
     "\"C:\\\\windows\\\\win.ini\""},
    {"path that climbs", "{\"files\": {\"C:\\\\windows\\\\..\\\\..\\\\x\": \"\"}}",
     "files[\"C:\\windows\\..\\..\\x\"] (line 1, column 38): \".\" and \"..\" are not allowed in a path"},
    {"forward slashes", "{\"files\": {\"C:\\\\a/b\": \"\"}}",
     "files[\"C:\\a/b\"] (line 1, column 23): use backslashes in paths, not '/'"},
    {"double backslash", "{\"files\": {\"C:\\\\a\\\\\\\\b\": \"\"}}",
     "files[\"C:\\a\\\\b\"] (line 1, column 26): an empty name between backslashes"},
    {"wildcard in a path", "{\"files\": {\"C:\\\\a*.txt\": \"\"}}",
     "files[\"C:\\a*.txt\"] (line 1, column 26): the character '*' cannot be in a file name"},
    {"same path twice, other case", "{\"files\": {\"C:\\\\A.txt\": \"\", \"c:\\\\a.TXT\": \"\"}}",
     "files[\"c:\\a.TXT\"] (line 1, column 42): the same path as \"C:\\A.txt\" (names ignore case)"},
    {"content and folder", "{\"files\": {\"C:\\\\a\": {\"folder\": true, \"content\": \"x\"}}}",
     "files[\"C:\\a\"] (line 1, column 21): give one of \"content\", \"bytes\" or \"folder\""},
    {"unknown attribute letter", "{\"files\": {\"C:\\\\a\": {\"content\": \"\", \"attributes\": \"RX\"}}}",
     "files[\"C:\\a\"].attributes (line 1, column 51): expected letters of \"RHSA\" or a number"},
    {"unknown sharing", "{\"files\": {\"C:\\\\a\": {\"content\": \"\", \"heldOpen\": \"exclusive\"}}}",
     "files[\"C:\\a\"].heldOpen (line 1, column 49): expected true or the sharing: \"none\" or words of \"read write "
     "delete\""},
    {"registry root unknown", "{\"registry\": {\"HKEY_LOCAL\\\\X\": {}}}",
     "registry[\"HKEY_LOCAL\\X\"] (line 1, column 32): expected a key path below HKLM, HKCU, HKCR or HKU, such as "
     "\"HKLM\\\\SOFTWARE\\\\VANTORIS\""},
    {"registry root alone", "{\"registry\": {\"HKLM\": {}}}",
     "registry.HKLM (line 1, column 23): expected a key below the root, not the root itself"},
    {"same key twice through the long root name",
     "{\"registry\": {\"HKLM\\\\Software\\\\A\": {}, \"HKEY_LOCAL_MACHINE\\\\SOFTWARE\\\\a\": {}}}",
     "registry[\"HKEY_LOCAL_MACHINE\\SOFTWARE\\a\"] (line 1, column 75): the same key as \"HKLM\\Software\\A\" "
     "(names ignore case)"},
    {"same value twice, other case", "{\"registry\": {\"HKLM\\\\X\": {\"Path\": \"a\", \"PATH\": \"b\"}}}",
     "registry[\"HKLM\\X\"].PATH (line 1, column 48): the same name as \"Path\" (names ignore case)"},
    {"line break in an INI value", "{\"ini\": {\"win.ini\": {\"windows\": {\"load\": \"a\\r\\nrun=evil.exe\"}}}}",
     "ini[\"win.ini\"].windows.load (line 1, column 42): an INI value cannot hold a line break"},
    {"INI key with an equals sign", "{\"ini\": {\"win.ini\": {\"windows\": {\"a=b\": \"c\"}}}}",
     "ini[\"win.ini\"].windows[\"a=b\"] (line 1, column 41): a key name cannot hold '=' or a line break, nor start "
     "with '[' or ';'"},
    {"service state unknown", "{\"services\": {\"Spooler\": \"paused\"}}",
     "services.Spooler (line 1, column 26): expected \"running\", \"stopped\", \"start pending\" or \"stop pending\""},
    {"device parent missing", "{\"devices\": [{\"id\": \"A\", \"parent\": \"B\"}]}",
     "devices[0].parent (line 1, column 36): no device of the description has the id \"B\""},
    {"device is its own parent", "{\"devices\": [{\"id\": \"A\", \"parent\": \"a\"}]}",
     "devices[0].parent (line 1, column 36): the parents make a loop: A -> A"},
    {"devices in a loop",
     "{\"devices\": [{\"id\": \"R\"}, {\"id\": \"A\", \"parent\": \"C\"}, {\"id\": \"B\", \"parent\": \"A\"}, {\"id\": "
     "\"C\", \"parent\": \"B\"}]}",
     "devices[1].parent (line 1, column 49): the parents make a loop: A -> C -> B -> A"},
    {"same device twice", "{\"devices\": [{\"id\": \"A\"}, {\"id\": \"a\"}]}",
     "devices[1].id (line 1, column 34): the same device as devices[0]"},
    {"empty hardware id", "{\"devices\": [{\"id\": \"A\", \"hardwareIds\": [\"\"]}]}",
     "devices[0].hardwareIds[0] (line 1, column 42): expected a name, not an empty text"},
    {"unknown shell folder", "{\"shellFolders\": {\"start\": \"C:\\\\S\"}}",
     "shellFolders.start (line 1, column 28): unknown shell folder (expected a number or a name such as \"startup\" "
     "or \"common_programs\")"},
    {"shell folder given twice", "{\"shellFolders\": {\"startup\": \"C:\\\\S\", \"7\": null}}",
     "shellFolders.7 (line 1, column 44): the same folder as \"startup\""},
    {"temp folder without its backslash", "{\"folders\": {\"temp\": \"C:\\\\TEMP\"}}",
     "folders.temp (line 1, column 22): expected a folder path ending with a backslash"},
};

// ValuesIn runs the test once for each element of kBadCases. The lambda gives each instance a
// readable name instead of a bare index.
INSTANTIATE_TEST_SUITE_P(Cases, ReadErrors, ::testing::ValuesIn(kBadCases),
                         [](const ::testing::TestParamInfo<BadCase>& info) {
                           // The name is built up one character at a time from the case's name.
                           std::string name;
                           // For example, "not UTF-8" becomes "not_UTF_8". The cast to unsigned
                           // char keeps bytes above 127 from reaching std::isalnum as negative
                           // values, which it does not accept.
                           for (const char* c = info.param.name; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           // The returned name must stay unique across all cases, or the suite
                           // fails to register.
                           return name;
                         });

// Limits keep a hostile description from costing unbounded memory.
TEST(ReadLimits, RefuseWhatIsTooLarge) {
  // Each case carries its own JsonLimits, because these refusals only happen under limits smaller
  // than the ones ReadDescription uses when given none.
  struct Case {
    const char* name;
    std::string text;
    // Aggregate-initialized in field order. In the cases below, the first number matches the byte
    // limit in the message, the second the nesting depth of 48, and the third the count of values.
    JsonLimits limits;
    const char* error;
  };
  const Case cases[] = {
      {"bytes", "{\"files\": {\"C:\\\\a\": \"" + std::string(200, 'x') + "\"}}", JsonLimits{100, 48, 1000},
       "line 1, column 1: the description is longer than 100 bytes"},
      {"values", "{\"devices\": " + std::string(20, '['), JsonLimits{1000, 48, 5},
       "line 1, column 17: more than 5 values in the description"},
  };
  // A plain loop instead of a parameterized suite, so each assertion streams c.name to identify
  // the failing case.
  for (const Case& c : cases) {
    MachineDescription description;
    // The third argument replaces the limits ReadDescription would use when none are passed.
    auto error = ReadDescription(c.text, &description, c.limits);
    ASSERT_TRUE(error) << c.name;
    // Only the message is checked here; unlike ReadErrors, this test does not check that the
    // description was left unchanged.
    EXPECT_EQ(error->Text(), c.error) << c.name;
  }
}

}  // namespace
}  // namespace prunex::machine
