// Descriptions built to hurt: keys as deep as Windows allows and deeper,
// control characters, thousands of keys in one object, chains given
// children first. Each is refused with its place or loads whole, and what
// loads describes itself back to the same machine.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "platform/sim/sim_machine.h"
#include "tools/machine_description/description_json.h"
#include "tools/machine_description/sim_description.h"

namespace prunex::machine {
namespace {

// Each level appends the JSON escape for one backslash plus "k", so the decoded key is 4 + 2 ×
// levels characters long: 1028 for 512 levels, 1030 for 513 and 40004 for 20000, as the expected
// errors state.
std::string KeyOfDepth(size_t levels) {
  std::string path = "HKLM";
  for (size_t i = 0; i < levels; ++i) path += "\\\\k";
  return path;
}

std::string ManyKeys(size_t n, bool repeatLast) {
  std::string text = "{\"registry\": {\"HKLM\\\\K\": {";
  for (size_t i = 0; i < n; ++i) text += (i ? ",\n\"v" : "\"v") + std::to_string(i) + "\": 1";
  if (repeatLast) text += ",\n\"v" + std::to_string(n - 1) + "\": 2";
  return text + "}}}";
}

// How a place names a key too long to show whole: its first hundred
// characters.
std::string CutKey() {
  // "HKLM" plus 48 copies of "\k" is 4 + 96 = 100 characters, the length at which a place stops
  // showing a key.
  std::string shown = "registry[\"HKLM";
  for (size_t i = 0; i < 48; ++i) shown += "\\k";
  return shown;
}

// text is the JSON to read; the name also becomes the test name after cleaning.
struct HostileCase {
  const char* name;
  std::string text;
  std::string error;  // "" when the description loads
};

class Hostile : public ::testing::TestWithParam<HostileCase> {};

// A refused case only compares the error text. A loading case is loaded into a simulator and
// described back, that description is loaded into a second simulator, and both dumps must match.
TEST_P(Hostile, IsRefusedWithItsPlaceOrLoadsAndDescribesItselfBack) {
  const HostileCase& c = GetParam();
  MachineDescription description;
  const auto error = ReadDescription(c.text, &description);
  if (!c.error.empty()) {
    ASSERT_TRUE(error) << c.name;
    EXPECT_EQ(error->Text(), c.error);
    return;
  }
  // gtest evaluates the streamed message only when the assertion fails, so error is dereferenced
  // only when it is set.
  ASSERT_FALSE(error) << error->Text();
  platform::sim::SimMachine sim;
  ASSERT_FALSE(LoadDescription(description, sim));
  std::string text;
  ASSERT_FALSE(WriteDescription(DescribeSimMachine(sim), &text));
  platform::sim::SimMachine again;
  const auto reload = LoadDescriptionText(text, again);
  ASSERT_FALSE(reload) << reload->Text();
  EXPECT_EQ(again.Dump(), sim.Dump());
}

// 512 levels is the deepest key accepted and 513 the first refused. The NUL case shows the place
// keeping the raw NUL inside the quoted name.
INSTANTIATE_TEST_SUITE_P(
    Descriptions, Hostile,
    ::testing::Values(
        HostileCase{"key512", "{\"registry\": {\"" + KeyOfDepth(512) + "\": {\"v\": 1}}}", ""},
        HostileCase{"key513", "{\"registry\": {\"" + KeyOfDepth(513) + "\": {\"v\": 1}}}",
                    CutKey() + "... (1030 characters)\"] (line 1, column 1562): "
                    "a key deeper than 512 levels below its root"},
        HostileCase{"key20000", "{\"registry\": {\n\"" + KeyOfDepth(20000) + "\": null}}",
                    CutKey() + "... (40004 characters)\"] (line 2, column 60009): "
                    "a key deeper than 512 levels below its root"},
        HostileCase{"escape in a key", "{\"registry\": {\"HKCU\\\\Software\\\\\\u001b[2J\\u0007\": {\"\\u007f\": \"\\u001b\"}}}", ""},
        HostileCase{"NUL in a value name", "{\"registry\": {\"HKCU\\\\Software\\\\X\": {\"a\\u0000b\": 1}}}",
                    std::string("registry[\"HKCU\\Software\\X\"][\"a") + '\0' +
                        "b\"] (line 1, column 49): a name cannot hold a NUL character"},
        HostileCase{"many keys", ManyKeys(30000, false), ""},
        HostileCase{"many keys, the last twice", ManyKeys(30000, true),
                    "line 30001, column 1: the key \"v29999\" is given twice"},
        HostileCase{"devices given children first",
                    "{\"devices\": [{\"id\": \"R\\\\C\", \"parent\": \"R\\\\B\"}, {\"id\": \"R\\\\X\"}, "
                    "{\"id\": \"R\\\\B\", \"parent\": \"R\\\\A\"}, {\"id\": \"R\\\\A\"}]}",
                    ""},
        HostileCase{"one folder named in two cases",
                    "{\"files\": {\"C:\\\\Program Files\\\\VANTORIS\\\\R\": \"\", "
                    "\"C:\\\\ProGram Files\\\\vantoris\\\\l\": \"\"}}",
                    ""},
        HostileCase{"one key named in two cases",
                    "{\"registry\": {\"HKLM\\\\Software\\\\Vtr\\\\A\": {\"v\": 1}, "
                    "\"HKLM\\\\SOFTWARE\\\\vtr\\\\B\": {\"v\": 2}}}",
                    ""},
        HostileCase{"a device loop", "{\"devices\": [{\"id\": \"A\", \"parent\": \"B\"}, {\"id\": \"B\", \"parent\": \"A\"}]}",
                    "devices[0].parent (line 1, column 36): the parents make a loop: A -> B -> A"}),
    [](const ::testing::TestParamInfo<HostileCase>& info) {
      // Case names hold spaces and commas, which gtest refuses in parameter names, so every
      // non-alphanumeric byte becomes '_'. The cast keeps std::isalnum away from negative char
      // values.
      std::string name;
      for (char c : std::string(info.param.name)) name += (std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
      return name;
    });

// Devices are added parents first and otherwise in the order given, however
// the description orders them.
TEST(HostileOrder, DevicesGivenChildrenFirstGoInParentsFirst) {
  // Given order is C, X, B, D, A. The expected dump has the roots X and A in the order given, then
  // below A its child B, B's child C, and then A's other child D.
  platform::sim::SimMachine sim;
  ASSERT_FALSE(LoadDescriptionText(
      "{\"devices\": [{\"id\": \"R\\\\C\", \"parent\": \"R\\\\B\"}, {\"id\": \"R\\\\X\"}, "
      "{\"id\": \"R\\\\B\", \"parent\": \"R\\\\A\"}, {\"id\": \"R\\\\D\", \"parent\": \"R\\\\A\"}, {\"id\": \"R\\\\A\"}]}",
      sim));
  EXPECT_EQ(sim.devices.Dump(),
                "device R\\X parent (root) ids\n"
                "device R\\A parent (root) ids\n"
                "device R\\B parent R\\A ids\n"
                "device R\\C parent R\\B ids\n"
                "device R\\D parent R\\A ids\n");
}

}  // namespace
}  // namespace prunex::machine
