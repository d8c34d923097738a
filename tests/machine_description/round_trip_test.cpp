// A description loaded, described and loaded again gives the same machine,
// and the description a machine gives of itself is the canonical text of
// what was loaded.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "tools/machine_description/sim_description.h"

namespace prunex::machine {
namespace {

using platform::sim::SimMachine;

std::string ReadFixture(const std::string& name) {
  std::ifstream in(std::string(PRUNEX_TEST_DATA) + "/machines/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Describe(SimMachine& sim) {
  std::string text;
  auto error = WriteDescription(DescribeSimMachine(sim), &text);
  EXPECT_FALSE(error) << error->Text();
  return text;
}

class FixtureRoundTrip : public ::testing::TestWithParam<const char*> {};

TEST_P(FixtureRoundTrip, DescribesItselfAsWrittenAndReloadsTheSame) {
  const std::string text = ReadFixture(GetParam());
  ASSERT_FALSE(text.empty()) << GetParam();
  SimMachine first;
  auto error = LoadDescriptionText(text, first);
  ASSERT_FALSE(error) << error->Text();
  const std::string described = Describe(first);
  // The fixtures are kept in the canonical form.
  EXPECT_EQ(described, text);

  SimMachine second;
  error = LoadDescriptionText(described, second);
  ASSERT_FALSE(error) << error->Text();
  EXPECT_EQ(second.Dump(), first.Dump());
  EXPECT_EQ(Describe(second), described);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FixtureRoundTrip, ::testing::Values("rich.json", "two_drivers_four_printers.json"));

}  // namespace
}  // namespace prunex::machine
