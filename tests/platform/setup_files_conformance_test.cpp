// The setup library's INF calls and the path resolution the OEM INF
// uninstall uses: which INF files the list names, the two-call size
// protocol, what the uninstall deletes.
#include <algorithm>
#include <vector>

#include "tests/platform/conformance.h"

namespace prunex::platform::conformance {
namespace {

// Splits a multi-string into its entries. Each run of characters up to a NUL is one name. The scan
// stops at an empty entry, which is the first NUL of the closing pair, or at the end of the
// string. For "a\0bc\0\0" it yields "a" and "bc". A string without any NUL yields one name: find
// returns npos, so substr takes the rest and pos jumps to the end.
std::vector<std::string> Names(const std::string& multiString) {
  std::vector<std::string> names;
  for (size_t pos = 0; pos < multiString.size() && multiString[pos] != '\0';) {
    const size_t end = multiString.find('\0', pos);
    names.push_back(multiString.substr(pos, end - pos));
    pos = end == std::string::npos ? multiString.size() : end + 1;
  }
  return names;
}

// Compares through Lower, so a staged name matches whatever case the listing reports it in.
bool Lists(const std::vector<std::string>& names, const std::string& name) {
  return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return Lower(n) == Lower(name); });
}

class SetupFiles : public Conformance {
 protected:
  void SetUp() override {
    Conformance::SetUp();
    std::string windows;
    ASSERT_EQ(files().GetWindowsDirectory(260, &windows), kErrSuccess);
    infFolder_ = windows + "\\INF";
    // Names of this process only: the real INF folder is shared.
    const std::string key = world_->ScratchKey();
    // The tag is the text after the last dash of the scratch key, so each staged name such as
    // "oem<tag>nt.inf" is unique to this process. A key without a dash falls back to a fixed tag.
    const size_t dash = key.rfind('-');
    tag_ = dash == std::string::npos ? "4242" : key.substr(dash + 1);
  }
  void TearDown() override {
    // Deletes every staged path and ignores the result, so files that a test already removed, such
    // as those the uninstall deleted, cause no error.
    for (const std::string& path : staged_) files().DeleteFile(path);
    Conformance::TearDown();
  }

  ISetupFiles& setup() { return m().setup; }

  std::string Stage(const std::string& name, const std::string& bytes) {
    // The path is recorded before the write, so TearDown still tries to delete it when the write
    // fails.
    const std::string path = infFolder_ + "\\" + name;
    staged_.push_back(path);
    EXPECT_EQ(files().WriteWholeFile(path, bytes), kErrSuccess) << path;
    return path;
  }
  bool Exists(const std::string& path) {
    // Absence is judged only by a failed attribute query, so any failure counts as "not there".
    uint32_t attributes = 0;
    return files().GetFileAttributes(path, &attributes) == kErrSuccess;
  }

  std::string infFolder_;
  std::string tag_;
  std::vector<std::string> staged_;
};

TEST_F(SetupFiles, TheListNamesTheInfFilesOfWindows4StyleOnly) {
  // Only the first two cases must be listed. Each has a [Version] section whose signature is
  // $Windows NT$ or $CHICAGO$, with the section name, key, case and quotes varying. An unknown
  // signature, a missing [Version] section or a non-.inf extension keeps the file out.
  struct Case {
    std::string name;
    std::string bytes;
    bool listed;
  } cases[] = {
      {"oem" + tag_ + "nt.inf", "[Version]\r\nSignature=\"$Windows NT$\"\r\n[Strings]\r\nPrinterName1=\"A\"\r\n", true},
      {"oem" + tag_ + "chi.inf", "; a comment\r\n[version]\r\nsignature = $CHICAGO$\r\n", true},
      {"oem" + tag_ + "bad.inf", "[Version]\r\nSignature=\"$Prunex$\"\r\n", false},
      {"oem" + tag_ + "none.inf", "[Strings]\r\nPrinterName1=\"A\"\r\n", false},
      {"oem" + tag_ + "nt.txt", "[Version]\r\nSignature=\"$Windows NT$\"\r\n", false},
  };
  for (const Case& c : cases) Stage(c.name, c.bytes);

  std::string list = "untouched";
  uint32_t needed = 0;
  // A buffer size of 0 makes this the size query: the list must stay "untouched" and needed
  // reports the full size, both closing NULs included.
  const WinError sizeQuery = setup().GetInfFileList(kInfStyleWin4, 0, &list, &needed);
  // Wine answers the list of the INF folder only when it is named; asked
  // with no folder, as the program asks, it gives no list. Windows reads
  // "no folder" as <Windows>\INF, and so does the simulation.
  if (!world_->IsSimulated() && (sizeQuery != kErrSuccess || needed <= 1)) {
    GTEST_SKIP() << "this Wine gives no INF list for the default folder (" << sizeQuery << ", size " << needed
                 << "); the list is checked on the simulated machine";
  }
  ASSERT_EQ(sizeQuery, kErrSuccess);
  EXPECT_EQ(list, "untouched") << "a size query fills nothing";
  ASSERT_GT(needed, 2u);
  uint32_t again = 0;
  // One character short must fail and report the same needed size again, so the size stays stable
  // between the two calls.
  EXPECT_EQ(setup().GetInfFileList(kInfStyleWin4, needed - 1, &list, &again), kErrInsufficientBuffer);
  EXPECT_EQ(again, needed);
  ASSERT_EQ(setup().GetInfFileList(kInfStyleWin4, needed, &list, &again), kErrSuccess);
  ASSERT_GE(list.size(), 2u);
  // The suffix taken from the first double NUL must be exactly those two characters. The list
  // therefore ends at its first empty entry, with nothing after it.
  EXPECT_EQ(list.substr(list.find(std::string(2, '\0'))), std::string(2, '\0')) << "a multi-string ends with two NULs";
  const std::vector<std::string> names = Names(list);
  for (const Case& c : cases) EXPECT_EQ(Lists(names, c.name), c.listed) << c.name;
  for (const std::string& n : names) EXPECT_EQ(n.find('\\'), std::string::npos) << n << ": names come without folder";
}

TEST_F(SetupFiles, UninstallDeletesTheInfWithItsPrecompiledForm) {
  const std::string name = "oem" + tag_ + ".inf";
  const std::string inf = Stage(name, "[Version]\r\nSignature=\"$Windows NT$\"\r\n");
  const std::string pnf = Stage("oem" + tag_ + ".pnf", "PNF");
  // The uninstall takes the bare file name, not the staged path, and finds it in the INF folder.
  ASSERT_EQ(setup().CallSetupUninstallOemInf(name, kSuoiForceDelete), kErrSuccess);
  EXPECT_FALSE(Exists(inf));
  // Wine deletes the .inf and leaves its .pnf; Windows removes both, and so
  // does the simulation.
  if (world_->IsSimulated()) {
    EXPECT_FALSE(Exists(pnf));
  }
  // With the .inf gone, a second uninstall of the same name must fail.
  EXPECT_NE(setup().CallSetupUninstallOemInf(name, kSuoiForceDelete), kErrSuccess) << "nothing left to uninstall";
}

TEST_F(SetupFiles, TheLibraryLoadsAndIsFreed) {
  LibraryHandle library;
  ASSERT_EQ(setup().LoadSetupLibrary(&library), kErrSuccess);
  EXPECT_TRUE(library);
  EXPECT_EQ(setup().FreeSetupLibrary(library), kErrSuccess);
}

TEST_F(SetupFiles, FullPathNamesResolveAgainstTheCurrentFolder) {
  std::string previous;
  ASSERT_EQ(files().GetCurrentDirectory(260, &previous), kErrSuccess);
  ASSERT_EQ(files().SetCurrentDirectory(scratch_), kErrSuccess);
  struct Case {
    std::string path;
    std::string full;
    std::string part;
  } cases[] = {
      {"oem7.inf", scratch_ + "\\oem7.inf", "oem7.inf"},
      {"sub\\..\\oem8.inf", scratch_ + "\\oem8.inf", "oem8.inf"},
      {scratch_ + "\\folder\\", scratch_ + "\\folder\\", ""},
  };
  for (const Case& c : cases) {
    std::string full;
    std::string part = "untouched";
    ASSERT_EQ(files().GetFullPathName(c.path, 260, &full, &part), kErrSuccess) << c.path;
    EXPECT_EQ(Lower(full), Lower(c.full)) << c.path;
    EXPECT_EQ(part, c.part) << c.path;
    std::string small = "untouched";
    // Passing exactly the length of the full path leaves no room for its NUL. A 20-character
    // result, for example, needs 21. The call must fail and leave the output string as it was.
    EXPECT_EQ(files().GetFullPathName(c.path, static_cast<uint32_t>(c.full.size()), &small, &part),
              kErrInsufficientBuffer)
        << c.path << ": no room for the NUL";
    EXPECT_EQ(small, "untouched");
  }
  // Puts back the current folder saved before the test switched to scratch_.
  EXPECT_EQ(files().SetCurrentDirectory(previous), kErrSuccess);
}

}  // namespace
}  // namespace prunex::platform::conformance
