// The simulated profile reader that the script settings are read through:
// the platform's rules for quotes, blanks, duplicate sections, the Windows
// folder, cutting to the buffer, and whole-file writes.
#include <gtest/gtest.h>

#include <string>

#include "platform/sim/sim_machine.h"
#include "tests/support/instrumented_sim.h"

namespace prunex {
namespace {

// Each test gets a fresh machine with t.ini at C:\p, which holds the tricky lines below, and
// bare.ini in the Windows folder.
class SimProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // "[ Main ]" is a second header for Main, blanks around the name aside. "Twice" has two pairs
    // of quotes and "Half" has only an opening quote.
    sim.files.AddFile("C:\\p\\t.ini",
                      "; comment\r\n"
                      "[Main]\r\n"
                      "  Plain =  value with blanks  \r\n"
                      "Quoted=\"in quotes\"\r\n"
                      "Twice=\"\"twice\"\"\r\n"
                      "Half=\"open\r\n"
                      "Semi=a ; not a comment here\r\n"
                      "NoEquals\r\n"
                      "[ Main ]\r\n"
                      "Second=only in the second section\r\n"
                      "[Other]\r\n"
                      "k=v\r\n");
    sim.files.AddFile("C:\\windows\\bare.ini", "[S]\r\nk=from windows folder\r\n");
  }
  // Get passes a default with two trailing blanks and returns exactly the n characters reported,
  // so the terminating NUL is never part of the result.
  std::string Get(const char* section, const char* key, const char* file = "C:\\p\\t.ini", uint32_t size = 260,
                  uint32_t* count = nullptr) {
    char buffer[260] = {};
    uint32_t n = sim.profile.GetPrivateProfileString(section, key, "dflt  ", buffer, size, file);
    if (count) *count = n;
    return std::string(buffer, n);
  }

  testing::InstrumentedSim sim;
};

TEST_F(SimProfileTest, ValuesFollowThePlatformRules) {
  struct Case {
    const char* section;
    const char* key;
    const char* file;
    const char* expected;
  } cases[] = {
      {"Main", "plain", "C:\\p\\t.ini", "value with blanks"},
      {"MAIN", "Quoted", "C:\\p\\t.ini", "in quotes"},
      {"Main", "Twice", "C:\\p\\t.ini", "\"twice\""},          // one pair only
      {"Main", "Half", "C:\\p\\t.ini", "\"open"},
      {"Main", "Semi", "C:\\p\\t.ini", "a ; not a comment here"},
      {"Main", "NoEquals", "C:\\p\\t.ini", "dflt"},       // a line without "=" is no key
      {"Main", "Second", "C:\\p\\t.ini", "dflt"},              // second section of the name is not read
      {"Main", "Missing", "C:\\p\\t.ini", "dflt"},             // default without its trailing blanks
      {"S", "k", "bare.ini", "from windows folder"},
      {"S", "k", "C:\\p\\missing.ini", "dflt"},
  };
  for (const Case& c : cases) EXPECT_EQ(Get(c.section, c.key, c.file), c.expected) << c.section << "/" << c.key;
}

TEST_F(SimProfileTest, CutsToTheBufferAsTheAnsiCallsDo) {
  uint32_t n = 0;
  // A size of 6 leaves room for five characters and the NUL, and the call returns 5.
  EXPECT_EQ(Get("Main", "Plain", "C:\\p\\t.ini", 6, &n), "value");
  EXPECT_EQ(n, 5u);
  char names[16];
  // Key list "Plain Quoted Twice ..." into 16 bytes: cut, two NULs, size - 2.
  EXPECT_EQ(sim.profile.GetPrivateProfileString("Main", nullptr, "", names, sizeof names, "C:\\p\\t.ini"), 14u);
  EXPECT_EQ(std::string(names, 16), std::string("Plain\0Quoted\0T\0\0", 16));
  char sections[32];
  // The section list ends in two NULs and total does not count the last one. So total + 1 covers
  // all 17 bytes, and both Main headers appear, the blanks trimmed from the second.
  uint32_t total = sim.profile.GetPrivateProfileString(nullptr, nullptr, "", sections, sizeof sections, "C:\\p\\t.ini");
  EXPECT_EQ(std::string(sections, total + 1), std::string("Main\0Main\0Other\0\0", 17)) << "every header is listed";
}

TEST_F(SimProfileTest, WritesRewriteTheFile) {
  ASSERT_EQ(sim.profile.WritePrivateProfileString("Other", "k", "new", "C:\\p\\t.ini"), 0u);
  ASSERT_EQ(sim.profile.WritePrivateProfileString("Other", "added", "1", "C:\\p\\t.ini"), 0u);
  // A null value deletes the key. The deletion is logged as "(delete)" as well.
  ASSERT_EQ(sim.machine().profile.WritePrivateProfileString("Main", "Quoted", nullptr, "C:\\p\\t.ini"), 0u);
  // A relative name that does not exist is created in C:\windows, holding only the new section.
  ASSERT_EQ(sim.profile.WritePrivateProfileString("Fresh", "x", "y", "fresh.ini"), 0u);
  EXPECT_EQ(Get("Other", "k"), "new");
  EXPECT_EQ(Get("Other", "added"), "1");
  EXPECT_EQ(Get("Main", "Quoted"), "dflt");
  EXPECT_EQ(sim.files.Contents("C:\\windows\\fresh.ini"), "[Fresh]\r\nx=y\r\n");
  // A null key deletes a whole section, but only the first one named Main, so the old second Main
  // section becomes the one read.
  ASSERT_EQ(sim.profile.WritePrivateProfileString("Main", nullptr, nullptr, "C:\\p\\t.ini"), 0u);
  EXPECT_EQ(Get("Main", "Plain"), "dflt");
  EXPECT_EQ(Get("Main", "Second"), "only in the second section") << "the second section is now the first";
  EXPECT_TRUE(sim.instruments().Logged(platform::instrumented::Operation::kWritePrivateProfileString,
                                       "C:\\p\\t.ini [Main] Quoted (delete)"));
  sim.files.HoldOpen("C:\\p\\t.ini", 0);
  // While the file is held open, the write reports a sharing violation instead of 0.
  EXPECT_EQ(sim.profile.WritePrivateProfileString("Other", "k", "v", "C:\\p\\t.ini"), platform::kErrSharingViolation);
}

TEST_F(SimProfileTest, WinIniLivesInTheWindowsFolder) {
  ASSERT_EQ(sim.profile.WriteProfileString("windows", "device", "P,winspool,FILE:"), 0u);
  char buffer[64] = {};
  // The return is the value's length: "P,winspool,FILE:" has 16 characters.
  EXPECT_EQ(sim.profile.GetProfileString("windows", "device", "", buffer, sizeof buffer), 16u);
  EXPECT_STREQ(buffer, "P,winspool,FILE:");
  EXPECT_TRUE(sim.files.Exists("C:\\windows\\win.ini"));
}

}  // namespace
}  // namespace prunex
