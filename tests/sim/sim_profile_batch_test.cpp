// Many entries written to one INI file at once must leave exactly the file
// (and the error) that writing them one call at a time leaves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/sim_machine.h"

namespace prunex::platform::sim {
namespace {

using Entries = std::vector<SimProfile::Entry>;

struct BatchCase {
  const char* name;
  const char* before;  // the file's text, or null when there is no file
  Entries entries;
};

const BatchCase kBatchCases[] = {
    {"no file", nullptr, {{"A", "k", "1"}, {"B", "k", "2"}, {"A", "j", "3"}, {"a", "K", "4"}}},
    {"an empty file", "", {{"A", "k", "1"}}},
    {"a key changed and one added before blank lines",
     "[A]\r\nk=old\r\n\r\n\r\n[B]\r\nx=1\r\n",
     {{"A", "k", "new"}, {"A", "n", "added"}, {"B", "y", "2"}, {"C", "z", "3"}}},
    {"duplicate sections and keys: the first counts",
     "[A]\r\nk=1\r\nk=2\r\n[a]\r\nk=3\r\n",
     {{"A", "K", "x"}, {"a", "new", "y"}}},
    {"comments, lines without an equals sign, no final line end",
     "; top\r\n[A]\r\n;k=c\r\nbare\r\n  k  =  \"q\"  \r\n; after\n[B]",
     {{"A", "k", "v"}, {"A", ";k", "w"}, {"A", "bare", "x"}, {"B", "b", "1"}, {"B", "b", "2"}}},
    {"blanks around names make new lines", "[A]\r\nk=1\r\n",
     {{" A ", "k", "2"}, {"A", " k", "3"}, {"A", "k ", "4"}, {" A ", "k", "5"}}},
    {"a key with an equals sign", "[A]\r\n", {{"A", "a=b", "1"}, {"A", "a", "2"}, {"A", "a=b", "3"}}},
    {"a key that reads as a section", "[A]\r\nk=1\r\n", {{"A", " [B", "1"}, {"B", "k", "2"}, {"A", "k", "3"}}},
    {"a line break in a value", "[A]\r\n", {{"A", "k", "1\r\n[B]"}, {"B", "x", "2"}}},
    {"a NUL ends a text", "[A]\r\n", {{"A", std::string("k\0x", 3), std::string("v\0w", 3)}}},
    {"no entries", "[A]\r\nk=1\n", {}},
};

class ProfileBatch : public ::testing::TestWithParam<BatchCase> {};

TEST_P(ProfileBatch, LeavesWhatTheCallsOneByOneLeave) {
  const BatchCase& c = GetParam();
  const std::string path = "C:\\data\\x.ini";
  SimMachine one, batch;
  for (SimMachine* sim : {&one, &batch}) {
    sim->files.AddFolder("C:\\data");
    if (c.before) sim->files.AddFile(path, c.before);
  }
  for (const SimProfile::Entry& e : c.entries) {
    ASSERT_EQ(one.profile.WritePrivateProfileString(e.section.c_str(), e.key.c_str(), e.value.c_str(), path.c_str()),
              kErrSuccess);
  }
  ASSERT_EQ(batch.profile.WritePrivateProfileStrings(path.c_str(), c.entries), kErrSuccess);
  EXPECT_EQ(batch.files.Exists(path), one.files.Exists(path));
  EXPECT_EQ(batch.files.Contents(path), one.files.Contents(path));
}

INSTANTIATE_TEST_SUITE_P(Files, ProfileBatch, ::testing::ValuesIn(kBatchCases),
                         [](const ::testing::TestParamInfo<BatchCase>& info) { return std::to_string(info.index); });

TEST(ProfileBatchErrors, AFileThatCannotBeWrittenGivesTheCallsErrorAndStaysAsItWas) {
  SimMachine sim;
  const Entries entries{{"A", "k", "1"}, {"A", "j", "2"}};
  EXPECT_EQ(sim.profile.WritePrivateProfileStrings("C:\\missing\\x.ini", entries),
            sim.profile.WritePrivateProfileString("A", "k", "1", "C:\\missing\\x.ini"));
  EXPECT_FALSE(sim.files.Exists("C:\\missing\\x.ini"));
  sim.files.AddFile("C:\\ro.ini", "[A]\r\n", kFileAttributeReadOnly);
  EXPECT_EQ(sim.profile.WritePrivateProfileStrings("C:\\ro.ini", entries), kErrAccessDenied);
  EXPECT_EQ(sim.files.Contents("C:\\ro.ini"), "[A]\r\n");
  sim.files.AddFile("C:\\held.ini", "[A]\r\n");
  sim.files.HoldOpen("C:\\held.ini", 0);
  EXPECT_EQ(sim.profile.WritePrivateProfileStrings("C:\\held.ini", entries), kErrSharingViolation);
  EXPECT_EQ(sim.files.Contents("C:\\held.ini"), "[A]\r\n");
}

}  // namespace
}  // namespace prunex::platform::sim
