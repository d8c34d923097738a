// Files and folders: error codes, sharing, listing order and the folder
// getters.
#include <algorithm>
#include <cstring>
#include <functional>

#include "tests/platform/conformance.h"

namespace prunex::platform::conformance {
namespace {


class Files : public Conformance {};

TEST_F(Files, MissingFilesAndFoldersGiveNotFoundCodes) {
  const std::string missingFile = Scratch("missing.txt");
  const std::string inMissingFolder = Scratch("nofolder\\missing.txt");
  std::string to = Scratch("target.txt");
  struct Case {
    const char* what;
    std::function<WinError()> call;
    WinError expected;
  } cases[] = {
      {"open missing file", [&] { return files().OpenExisting(missingFile, kGenericRead, kFileShareRead); }, kErrFileNotFound},
      {"open in missing folder", [&] { return files().OpenExisting(inMissingFolder, kGenericRead, kFileShareRead); }, kErrPathNotFound},
      {"read missing file", [&] { std::string b; return files().ReadWholeFile(missingFile, kFileShareRead, &b); }, kErrFileNotFound},
      {"attributes of missing file", [&] { uint32_t a; return files().GetFileAttributes(missingFile, &a); }, kErrFileNotFound},
      {"attributes in missing folder", [&] { uint32_t a; return files().GetFileAttributes(inMissingFolder, &a); }, kErrPathNotFound},
      {"delete missing file", [&] { return files().DeleteFile(missingFile); }, kErrFileNotFound},
      {"delete in missing folder", [&] { return files().DeleteFile(inMissingFolder); }, kErrPathNotFound},
      {"move missing file", [&] { return files().MoveFileEx(missingFile, &to, 0); }, kErrFileNotFound},
      {"remove missing folder", [&] { return files().RemoveDirectory(Scratch("nofolder")); }, kErrFileNotFound},
      {"create below missing folder", [&] { return files().CreateDirectory(Scratch("nofolder\\sub")); }, kErrPathNotFound},
      {"change to missing folder", [&] { return files().SetCurrentDirectory(Scratch("nofolder")); }, kErrFileNotFound},
      {"list with no match", [&] { std::vector<FindData> f; return files().FindFiles(Scratch("*.none"), &f); }, kErrFileNotFound},
      {"list in missing folder", [&] { std::vector<FindData> f; return files().FindFiles(Scratch("nofolder\\*.txt"), &f); }, kErrPathNotFound},
      {"temp name in missing folder", [&] { std::string p; return files().GetTempFileName(Scratch("nofolder"), "abc", 0, &p); }, kErrDirectory},
      {"search missing name", [&] { std::string f; const std::string p = scratch_; return files().SearchPath(&p, "missing.txt", nullptr, 260, &f); }, kErrFileNotFound},
  };
  for (const Case& c : cases) EXPECT_EQ(c.call(), c.expected) << c.what;
}

TEST_F(Files, WholeFilesRoundTripEveryByte) {
  const std::string path = Scratch("bytes.bin");
  const std::string bytes("a\0b\r\n\xFF\x80z", 8);
  ASSERT_EQ(files().WriteWholeFile(path, bytes), kErrSuccess);
  std::string read;
  ASSERT_EQ(files().ReadWholeFile(path, kFileShareRead, &read), kErrSuccess);
  EXPECT_EQ(read, bytes);

  // Replacing truncates.
  ASSERT_EQ(files().WriteWholeFile(path, "xy"), kErrSuccess);
  ASSERT_EQ(files().ReadWholeFile(path, kFileShareRead, &read), kErrSuccess);
  EXPECT_EQ(read, "xy");
  ASSERT_EQ(files().WriteWholeFile(path, ""), kErrSuccess);
  ASSERT_EQ(files().ReadWholeFile(path, kFileShareRead, &read), kErrSuccess);
  EXPECT_EQ(read, "");
}

TEST_F(Files, ReadOnlyFilesCannotBeDeletedUntilTheAttributeGoes) {
  const std::string path = Scratch("locked.txt");
  ASSERT_EQ(files().WriteWholeFile(path, "x"), kErrSuccess);
  ASSERT_EQ(files().SetFileAttributes(path, kFileAttributeReadOnly), kErrSuccess);
  uint32_t attributes = 0;
  ASSERT_EQ(files().GetFileAttributes(path, &attributes), kErrSuccess);
  EXPECT_TRUE(attributes & kFileAttributeReadOnly);

  EXPECT_EQ(files().DeleteFile(path), kErrAccessDenied);
  EXPECT_EQ(files().OpenExisting(path, kGenericRead, kFileShareRead), kErrSuccess) << "still there";
  ASSERT_EQ(files().SetFileAttributes(path, kFileAttributeNormal), kErrSuccess);
  EXPECT_EQ(files().DeleteFile(path), kErrSuccess);
}

TEST_F(Files, FoldersMustBeEmptyToGoAndCannotBeCreatedTwice) {
  const std::string folder = Scratch("sub");
  ASSERT_EQ(files().CreateDirectory(folder), kErrSuccess);
  EXPECT_EQ(files().CreateDirectory(folder), kErrAlreadyExists);
  uint32_t attributes = 0;
  ASSERT_EQ(files().GetFileAttributes(folder, &attributes), kErrSuccess);
  EXPECT_TRUE(attributes & kFileAttributeDirectory);
  // A plain open (no backup semantics) refuses folders: the existence test
  // answers "no" for a folder.
  EXPECT_EQ(files().OpenExisting(folder, kGenericRead, kFileShareRead | kFileShareWrite), kErrAccessDenied);
  EXPECT_EQ(files().OpenExisting(folder, 0, 0), kErrAccessDenied);

  ASSERT_EQ(files().WriteWholeFile(folder + "\\inside.txt", "x"), kErrSuccess);
  EXPECT_EQ(files().RemoveDirectory(folder), kErrDirNotEmpty);
  ASSERT_EQ(files().DeleteFile(folder + "\\inside.txt"), kErrSuccess);
  EXPECT_EQ(files().RemoveDirectory(folder), kErrSuccess);
}

TEST_F(Files, AFileHeldWithoutSharingRefusesOthers) {
  const std::string path = Scratch("held.txt");
  ASSERT_EQ(files().WriteWholeFile(path, "held"), kErrSuccess);
  world_->HoldOpen(path, 0);
  std::string bytes;
  EXPECT_EQ(files().DeleteFile(path), kErrSharingViolation);
  EXPECT_EQ(files().OpenExisting(path, kGenericRead, kFileShareRead | kFileShareWrite), kErrSharingViolation);
  EXPECT_EQ(files().ReadWholeFile(path, kFileShareRead | kFileShareWrite, &bytes), kErrSharingViolation);
  EXPECT_EQ(files().WriteWholeFile(path, "new"), kErrSharingViolation);
  // An open that asks for no data access is not a sharing conflict: this is
  // what makes "open with access 0" a pure existence test.
  EXPECT_EQ(files().OpenExisting(path, 0, 0), kErrSuccess);

  world_->Release(path);
  ASSERT_EQ(files().ReadWholeFile(path, kFileShareRead, &bytes), kErrSuccess);
  EXPECT_EQ(bytes, "held") << "the refused write changed nothing";
  EXPECT_EQ(files().DeleteFile(path), kErrSuccess);
}

TEST_F(Files, AFileSharedForReadingAndWritingCanBeReadButNotDeleted) {
  const std::string path = Scratch("shared.txt");
  ASSERT_EQ(files().WriteWholeFile(path, "shared"), kErrSuccess);
  world_->HoldOpen(path, kFileShareRead | kFileShareWrite);
  std::string bytes;
  EXPECT_EQ(files().ReadWholeFile(path, kFileShareRead | kFileShareWrite, &bytes), kErrSuccess);
  EXPECT_EQ(bytes, "shared");
  // The holder writes, so a reader that refuses to share writing conflicts.
  EXPECT_EQ(files().ReadWholeFile(path, kFileShareRead, &bytes), kErrSharingViolation);
  EXPECT_EQ(files().DeleteFile(path), kErrSharingViolation) << "delete was not shared";
  world_->Release(path);
  EXPECT_EQ(files().DeleteFile(path), kErrSuccess);
}

// The in-place edit of a file (open for reading and writing, read, write
// from the start, end the file there): what an INI entry's cut relies on.
TEST_F(Files, FilesEditedInPlaceKeepTheirAttributesAndEndWhereTheTextEnds) {
  const std::string path = Scratch("edit.ini");
  ASSERT_EQ(files().WriteWholeFile(path, "[S]\r\nKey=1\r\nOther=2\r\n"), kErrSuccess);
  std::string read;
  ASSERT_EQ(files().ReadFileForUpdate(path, kFileShareRead, &read), kErrSuccess);
  EXPECT_EQ(read, "[S]\r\nKey=1\r\nOther=2\r\n");

  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {{"shorter: the rest is cut off", "[S]\r\nOther=2\r\n"},
               {"longer: the file grows", "[S]\r\nOther=2\r\nNew=3\r\nMore=4\r\n"},
               {"every byte", std::string("a\0b\r\n\xFF\x80z", 8)},
               {"nothing", ""}};
  for (const Case& c : cases) {
    ASSERT_EQ(files().RewriteFile(path, kFileShareRead, c.bytes), kErrSuccess) << c.what;
    ASSERT_EQ(files().ReadWholeFile(path, kFileShareRead, &read), kErrSuccess) << c.what;
    EXPECT_EQ(read, c.bytes) << c.what;
  }

  // A hidden file stays hidden: the edit does not make the file anew.
  ASSERT_EQ(files().SetFileAttributes(path, kFileAttributeHidden | kFileAttributeArchive), kErrSuccess);
  ASSERT_EQ(files().RewriteFile(path, kFileShareRead, "hidden"), kErrSuccess);
  uint32_t attributes = 0;
  ASSERT_EQ(files().GetFileAttributes(path, &attributes), kErrSuccess);
  EXPECT_TRUE(attributes & kFileAttributeHidden);
  ASSERT_EQ(files().ReadFileForUpdate(path, kFileShareRead, &read), kErrSuccess);
  EXPECT_EQ(read, "hidden");
  ASSERT_EQ(files().SetFileAttributes(path, kFileAttributeNormal), kErrSuccess);
}

TEST_F(Files, InPlaceEditsNeedAWritableFileThatNobodyElseWrites) {
  const std::string path = Scratch("guarded.ini");
  const std::string missing = Scratch("missing.ini");
  const std::string inMissingFolder = Scratch("nofolder\\missing.ini");
  ASSERT_EQ(files().WriteWholeFile(path, "kept"), kErrSuccess);
  std::string read;
  constexpr WinError kSameAsWindows = ~0u;
  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::string path;
    uint32_t share;
    WinError expected;
    std::function<void()> undo;
    WinError wine = kSameAsWindows;  // where Wine answers otherwise
  } cases[] = {
      {"missing file", [] {}, missing, kFileShareRead, kErrFileNotFound, [] {}},
      {"missing folder", [] {}, inMissingFolder, kFileShareRead, kErrPathNotFound, [] {}},
      {"a folder", [] {}, scratch_, kFileShareRead, kErrAccessDenied, [] {}},
      // Windows refuses to open a read-only file for writing. Wine keeps the
      // attribute as the Unix owner's write permission, which does not stop
      // a process running as root (as the test machines do): it opens and
      // writes the file.
      {"read-only", [&] { files().SetFileAttributes(path, kFileAttributeReadOnly); }, path, kFileShareRead,
       kErrAccessDenied, [&] { files().SetFileAttributes(path, kFileAttributeNormal); }, kErrSuccess},
      {"held without sharing", [&] { world_->HoldOpen(path, 0); }, path, kFileShareRead | kFileShareWrite,
       kErrSharingViolation, [&] { world_->Release(path); }},
      // The holder writes: an edit that shares reading only conflicts.
      {"held by a writer, reading shared", [&] { world_->HoldOpen(path, kFileShareRead | kFileShareWrite); }, path,
       kFileShareRead, kErrSharingViolation, [&] { world_->Release(path); }},
  };
  for (const Case& c : cases) {
    const WinError expected = world_->IsSimulated() || c.wine == kSameAsWindows ? c.expected : c.wine;
    c.arrange();
    EXPECT_EQ(files().ReadFileForUpdate(c.path, c.share, &read), expected) << c.what;
    EXPECT_EQ(files().RewriteFile(c.path, c.share, "changed"), expected) << c.what;
    c.undo();
    ASSERT_EQ(files().ReadWholeFile(path, kFileShareRead, &read), kErrSuccess) << c.what;
    EXPECT_EQ(read, expected == kErrSuccess ? "changed" : "kept") << c.what;
    ASSERT_EQ(files().WriteWholeFile(path, "kept"), kErrSuccess);
    EXPECT_EQ(files().OpenExisting(missing, 0, 0), kErrFileNotFound) << c.what << ": an edit made a file";
  }
  // Sharing both with a holder that shares both is no conflict.
  world_->HoldOpen(path, kFileShareRead | kFileShareWrite);
  EXPECT_EQ(files().ReadFileForUpdate(path, kFileShareRead | kFileShareWrite, &read), kErrSuccess);
  EXPECT_EQ(read, "kept");
  world_->Release(path);
}

TEST_F(Files, MovesRenameAndReplaceOnlyWhenAsked) {
  const std::string from = Scratch("from.txt");
  const std::string to = Scratch("to.txt");
  ASSERT_EQ(files().WriteWholeFile(from, "one"), kErrSuccess);
  ASSERT_EQ(files().MoveFileEx(from, &to, 0), kErrSuccess);
  EXPECT_EQ(files().OpenExisting(from, kGenericRead, kFileShareRead), kErrFileNotFound);

  ASSERT_EQ(files().WriteWholeFile(from, "two"), kErrSuccess);
  EXPECT_EQ(files().MoveFileEx(from, &to, 0), kErrAlreadyExists);
  ASSERT_EQ(files().MoveFileEx(from, &to, kMoveFileReplaceExisting), kErrSuccess);
  std::string bytes;
  ASSERT_EQ(files().ReadWholeFile(to, kFileShareRead, &bytes), kErrSuccess);
  EXPECT_EQ(bytes, "two");
}

TEST_F(Files, AppendingCreatesTheFileWithItsHeaderOrExtendsItAtTheEnd) {
  const std::string path = Scratch("list.ini");
  bool created = false;
  ASSERT_EQ(files().AppendToFile(path, kFileShareRead, "[H]\r\n", "a\r\n", &created), kErrSuccess);
  EXPECT_TRUE(created);
  ASSERT_EQ(files().AppendToFile(path, kFileShareRead, "[H]\r\n", "b\r\n", &created), kErrSuccess);
  EXPECT_FALSE(created) << "an existing file gets no header";
  std::string bytes;
  ASSERT_EQ(files().ReadWholeFile(path, kFileShareRead, &bytes), kErrSuccess);
  EXPECT_EQ(bytes, "[H]\r\na\r\nb\r\n");

  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::string path;
    WinError expected;
    bool wineAgrees;
  } cases[] = {
      {"a missing folder", nullptr, Scratch("nofolder\\list.ini"), kErrPathNotFound, true},
      // Windows refuses to open a read-only file for writing (5). Wine leaves
      // that to the Unix permissions it maps the attribute to, which a root
      // user (as on these build machines) passes: the append goes through.
      {"a read-only file", [&] { files().SetFileAttributes(path, kFileAttributeReadOnly); }, path, kErrAccessDenied,
       false},
      {"a file held without sharing", [&] {
         files().SetFileAttributes(path, kFileAttributeNormal);
         world_->HoldOpen(path, 0);
       }, path, kErrSharingViolation, true},
  };
  std::string expected = "[H]\r\na\r\nb\r\n";
  for (const Case& c : cases) {
    if (c.arrange) c.arrange();
    const WinError result = files().AppendToFile(c.path, kFileShareRead, "[H]\r\n", "c\r\n", &created);
    if (world_->IsSimulated() || c.wineAgrees) {
      EXPECT_EQ(result, c.expected) << c.what;
    } else if (result == kErrSuccess) {
      expected += "c\r\n";
    }
  }
  world_->Release(path);
  ASSERT_EQ(files().ReadWholeFile(path, kFileShareRead, &bytes), kErrSuccess);
  EXPECT_EQ(bytes, expected) << "the refused appends changed nothing";
}

// A log shared by several writers: an append shares the file for reading
// and writing with a holder that writes too (with reading sharing only, it
// is refused), lands after what is there, and an append of nothing creates
// a missing file and leaves an existing one as it is.
TEST_F(Files, AppendsShareTheFileWithAnotherWriter) {
  const std::string path = Scratch("shared.log");
  bool created = false;
  ASSERT_EQ(files().AppendToFile(path, kFileShareRead | kFileShareWrite, "", "", &created), kErrSuccess);
  EXPECT_TRUE(created);
  std::string bytes;
  ASSERT_EQ(files().ReadWholeFile(path, kFileShareRead, &bytes), kErrSuccess);
  EXPECT_EQ(bytes, "");
  ASSERT_EQ(files().AppendToFile(path, kFileShareRead | kFileShareWrite, "", "earlier\r\n", &created), kErrSuccess);
  ASSERT_EQ(files().AppendToFile(path, kFileShareRead | kFileShareWrite, "", "", &created), kErrSuccess);
  EXPECT_FALSE(created);

  world_->HoldOpen(path, kFileShareRead | kFileShareWrite);
  EXPECT_EQ(files().AppendToFile(path, kFileShareRead, "", "refused\r\n", &created), kErrSharingViolation);
  EXPECT_EQ(files().AppendToFile(path, kFileShareRead | kFileShareWrite, "", "shared\r\n", &created), kErrSuccess);
  world_->Release(path);
  ASSERT_EQ(files().ReadWholeFile(path, kFileShareRead, &bytes), kErrSuccess);
  EXPECT_EQ(bytes, "earlier\r\nshared\r\n");
}

// One file named in several spellings has one identity; another file, a
// folder and a missing name do not share it.
TEST_F(Files, OneFileHasOneIdentityWhateverItsSpelling) {
  ASSERT_EQ(files().CreateDirectory(Scratch("sub")), kErrSuccess);
  ASSERT_EQ(files().WriteWholeFile(Scratch("one.log"), "x"), kErrSuccess);
  ASSERT_EQ(files().WriteWholeFile(Scratch("sub\\one.log"), "x"), kErrSuccess);
  FileIdentity one;
  ASSERT_EQ(files().GetFileIdentity(Scratch("one.log"), &one), kErrSuccess);
  std::string forward = Scratch("sub\\..\\ONE.LOG");
  std::replace(forward.begin(), forward.end(), '\\', '/');
  for (const std::string& spelling : {Scratch(".\\one.log"), Scratch("SUB\\..\\One.Log"), forward}) {
    FileIdentity same;
    ASSERT_EQ(files().GetFileIdentity(spelling, &same), kErrSuccess) << spelling;
    EXPECT_EQ(same, one) << spelling;
  }
  for (const std::string& other : {Scratch("sub\\one.log"), Scratch("sub")}) {
    FileIdentity different;
    ASSERT_EQ(files().GetFileIdentity(other, &different), kErrSuccess) << other;
    EXPECT_NE(different, one) << other;
  }
  FileIdentity missing;
  EXPECT_EQ(files().GetFileIdentity(Scratch("missing.log"), &missing), kErrFileNotFound);
  EXPECT_EQ(files().GetFileIdentity(Scratch("nofolder\\missing.log"), &missing), kErrPathNotFound);
}

// A file in use cannot be deleted, but it can be marked for deletion at the
// next start; it stays until then. (Both record the mark where the machine
// keeps it: the simulation in its list of pending moves, Windows and Wine in
// the registry value PendingFileRenameOperations, which tests/wine reads.)
TEST_F(Files, AFileInUseCanBeMarkedForDeletionAtTheNextStart) {
  const std::string path = Scratch("in use.dll");
  ASSERT_EQ(files().WriteWholeFile(path, "MZ"), kErrSuccess);
  world_->HoldOpen(path, 0);
  EXPECT_EQ(files().DeleteFile(path), kErrSharingViolation);
  EXPECT_EQ(files().MoveFileEx(path, nullptr, kMoveFileDelayUntilReboot), kErrSuccess);
  EXPECT_EQ(files().OpenExisting(path, 0, 0), kErrSuccess) << "still there until the restart";
  world_->Release(path);
}

TEST_F(Files, StarDotStarListsNamesWithAndWithoutADot) {
  for (const char* name : {"plain", "dotted.txt"}) ASSERT_EQ(files().WriteWholeFile(Scratch(name), ""), kErrSuccess);
  ASSERT_EQ(files().CreateDirectory(Scratch("folder")), kErrSuccess);
  std::vector<FindData> found;
  ASSERT_EQ(files().FindFiles(Scratch("*.*"), &found), kErrSuccess);
  std::vector<std::string> names;
  for (const FindData& f : found) names.push_back(f.name);
  EXPECT_EQ(names, (std::vector<std::string>{".", "..", "dotted.txt", "folder", "plain"}));
  // "p*.*" takes the name without a dot as well; "*.txt" only the dotted one.
  ASSERT_EQ(files().FindFiles(Scratch("p*.*"), &found), kErrSuccess);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].name, "plain");
  ASSERT_EQ(files().FindFiles(Scratch("*.txt"), &found), kErrSuccess);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].name, "dotted.txt");
}

TEST_F(Files, ListingsComeInCaseInsensitiveOrderWithAttributesAndSizes) {
  for (const char* name : {"b.txt", "A.txt", "c.TXT", "d.log"}) {
    ASSERT_EQ(files().WriteWholeFile(Scratch(name), std::string(std::strlen(name), 'x')), kErrSuccess);
  }
  ASSERT_EQ(files().CreateDirectory(Scratch("e.txt")), kErrSuccess);

  std::vector<FindData> found;
  ASSERT_EQ(files().FindFiles(Scratch("*.txt"), &found), kErrSuccess);
  std::vector<std::string> names;
  for (const FindData& f : found) names.push_back(f.name);
  ASSERT_EQ(names, (std::vector<std::string>{"A.txt", "b.txt", "c.TXT", "e.txt"}));
  EXPECT_EQ(found[0].size, 5u);
  EXPECT_FALSE(found[0].attributes & kFileAttributeDirectory);
  EXPECT_TRUE(found[3].attributes & kFileAttributeDirectory);
}

TEST_F(Files, ListingsCompareNamesInUpperCase) {
  // NTFS (and Wine) collate by the upper-case form, so "_" (0x5F) sorts after
  // every letter. This is not the program's own case rule, which folds to
  // lower case and puts "_" before the letters.
  for (const char* name : {"a_b", "ab", "Alpha"}) ASSERT_EQ(files().WriteWholeFile(Scratch(name), ""), kErrSuccess);
  std::vector<FindData> found;
  ASSERT_EQ(files().FindFiles(Scratch("a*"), &found), kErrSuccess);
  std::vector<std::string> names;
  for (const FindData& f : found) names.push_back(f.name);
  EXPECT_EQ(names, (std::vector<std::string>{"ab", "Alpha", "a_b"}));
}

TEST_F(Files, ListingEverythingInAFolderStartsWithTheDotEntries) {
  // Windows lists "." and ".." for every folder but a drive's root; code that
  // walks folders has to skip them.
  ASSERT_EQ(files().WriteWholeFile(Scratch("only.txt"), ""), kErrSuccess);
  std::vector<FindData> found;
  ASSERT_EQ(files().FindFiles(Scratch("*"), &found), kErrSuccess);
  std::vector<std::string> names;
  for (const FindData& f : found) names.push_back(f.name);
  EXPECT_EQ(names, (std::vector<std::string>{".", "..", "only.txt"}));
}

TEST_F(Files, SearchPathFindsNamesWithAndWithoutTheDefaultExtension) {
  ASSERT_EQ(files().WriteWholeFile(Scratch("Found.txt"), "x"), kErrSuccess);
  const std::string where = scratch_;
  const std::string txt = ".txt";
  const std::string log = ".log";
  struct Case {
    const char* name;
    const std::string* extension;
  } cases[] = {{"Found.txt", nullptr}, {"found.txt", nullptr}, {"Found", &txt}, {"Found.txt", &log}};
  for (const Case& c : cases) {
    std::string found;
    ASSERT_EQ(files().SearchPath(&where, c.name, c.extension, 260, &found), kErrSuccess) << c.name;
    EXPECT_TRUE(EndsWithNoCase(found, "\\Found.txt")) << found;
    EXPECT_EQ(Lower(found), Lower(Scratch("Found.txt")));
  }
  std::string untouched = "before";
  EXPECT_EQ(files().SearchPath(&where, "Found.txt", nullptr, 5, &untouched), kErrInsufficientBuffer);
  EXPECT_EQ(untouched, "before");
}

TEST_F(Files, TempFileNamesUseThreeLettersOfThePrefixAndHexDigits) {
  std::string first, second;
  ASSERT_EQ(files().GetTempFileName(scratch_, "abcdef", 0, &first), kErrSuccess);
  ASSERT_EQ(files().GetTempFileName(scratch_, "abcdef", 0, &second), kErrSuccess);
  EXPECT_NE(first, second);
  for (const std::string& path : {first, second}) {
    const std::string name = path.substr(path.rfind('\\') + 1);
    EXPECT_EQ(Lower(path.substr(0, path.rfind('\\'))), Lower(scratch_));
    EXPECT_EQ(name.substr(0, 3), "abc") << name;
    EXPECT_TRUE(EndsWithNoCase(name, ".tmp")) << name;
    const std::string digits = name.substr(3, name.size() - 7);
    EXPECT_FALSE(digits.empty());
    EXPECT_EQ(digits.find_first_not_of("0123456789abcdefABCDEF"), std::string::npos) << name;
    EXPECT_EQ(files().OpenExisting(path, kGenericRead, kFileShareRead), kErrSuccess) << "unique 0 creates the file";
  }

  // A given number is used as it is and creates nothing. Windows writes the
  // digits in upper case, Wine in lower case: compare without case.
  std::string fixed;
  ASSERT_EQ(files().GetTempFileName(scratch_, "pf", 0x1A2B, &fixed), kErrSuccess);
  EXPECT_EQ(Lower(fixed), Lower(Scratch("pf1A2B.tmp")));
  EXPECT_EQ(files().OpenExisting(fixed, kGenericRead, kFileShareRead), kErrFileNotFound);
}

TEST_F(Files, TheCurrentFolderRoundTrips) {
  std::string saved;
  ASSERT_EQ(files().GetCurrentDirectory(260, &saved), kErrSuccess);
  ASSERT_EQ(files().SetCurrentDirectory(scratch_), kErrSuccess);
  std::string now;
  ASSERT_EQ(files().GetCurrentDirectory(260, &now), kErrSuccess);
  EXPECT_EQ(Lower(now), Lower(scratch_));
  // A relative name now resolves in the scratch folder.
  ASSERT_EQ(files().WriteWholeFile(Scratch("here.txt"), "x"), kErrSuccess);
  EXPECT_EQ(files().OpenExisting("here.txt", kGenericRead, kFileShareRead), kErrSuccess);

  ASSERT_EQ(files().SetCurrentDirectory(scratch_ + "\\"), kErrSuccess);
  ASSERT_EQ(files().GetCurrentDirectory(260, &now), kErrSuccess);
  EXPECT_EQ(Lower(now), Lower(scratch_)) << "no trailing backslash but at a root";
  std::string small = "before";
  EXPECT_EQ(files().GetCurrentDirectory(static_cast<uint32_t>(scratch_.size()), &small), kErrInsufficientBuffer);
  EXPECT_EQ(small, "before");

  ASSERT_EQ(files().SetCurrentDirectory(saved), kErrSuccess);
}

TEST_F(Files, SystemFoldersAndTheirBufferLimits) {
  struct Case {
    const char* what;
    std::function<WinError(uint32_t, std::string*)> call;
    const char* expected;  // null: only the shape is fixed
  } cases[] = {
      {"Windows folder", [&](uint32_t n, std::string* p) { return files().GetWindowsDirectory(n, p); }, "C:\\windows"},
      {"system folder", [&](uint32_t n, std::string* p) { return files().GetSystemDirectory(n, p); }, "C:\\windows\\system32"},
      {"temp folder", [&](uint32_t n, std::string* p) { return files().GetTempPath(n, p); }, nullptr},
  };
  for (const Case& c : cases) {
    std::string path;
    ASSERT_EQ(c.call(260, &path), kErrSuccess) << c.what;
    if (c.expected) {
      EXPECT_EQ(Lower(path), Lower(c.expected)) << c.what;
    } else {
      EXPECT_TRUE(path.size() > 3 && path[1] == ':' && path.back() == '\\') << c.what << ": " << path;
    }
    std::string exact;
    EXPECT_EQ(c.call(static_cast<uint32_t>(path.size() + 1), &exact), kErrSuccess) << c.what;
    EXPECT_EQ(exact, path);
    std::string small = "before";
    EXPECT_EQ(c.call(static_cast<uint32_t>(path.size()), &small), kErrInsufficientBuffer) << c.what;
    EXPECT_EQ(small, "before") << c.what;
  }
}

}  // namespace
}  // namespace prunex::platform::conformance
