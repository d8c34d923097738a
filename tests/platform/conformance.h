// The fixture every conformance test runs in: a fresh world, a scratch
// folder and a scratch registry key that are removed again afterwards.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "tests/platform/world.h"

namespace prunex::platform::conformance {

inline std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

inline bool EndsWithNoCase(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && Lower(text.substr(text.size() - tail.size())) == Lower(tail);
}

class Conformance : public ::testing::Test {
 protected:
  void SetUp() override {
    world_ = MakeWorld();
    scratch_ = world_->ScratchFolder();
    RemoveFolderTree(scratch_);
    ASSERT_EQ(files().CreateDirectory(scratch_), kErrSuccess) << scratch_;
    scratchKey_ = world_->ScratchKey();
    RemoveKeyTree(kHkeyCurrentUser, scratchKey_);
  }

  void TearDown() override {
    if (!world_) return;
    RemoveFolderTree(scratch_);
    RemoveKeyTree(kHkeyCurrentUser, scratchKey_);
  }

  Machine& m() { return world_->machine(); }
  IFileSystem& files() { return m().files; }
  IRegistry& registry() { return m().registry; }
  std::string Scratch(const std::string& name) const { return scratch_ + "\\" + name; }

  // Creates the scratch key (and the keys above it) and opens it.
  KeyHandle OpenScratchKey() {
    KeyHandle key;
    EXPECT_EQ(registry().CreateKey(kHkeyCurrentUser, scratchKey_, kKeyAllAccess, &key), kErrSuccess);
    return key;
  }

  void RemoveFolderTree(const std::string& folder) {
    std::vector<FindData> entries;
    if (files().FindFiles(folder + "\\*", &entries) == kErrSuccess) {
      for (const FindData& e : entries) {
        if (e.name == "." || e.name == "..") continue;
        const std::string path = folder + "\\" + e.name;
        files().SetFileAttributes(path, kFileAttributeNormal);
        if (e.attributes & kFileAttributeDirectory) {
          RemoveFolderTree(path);
        } else {
          files().DeleteFile(path);
        }
      }
    }
    files().RemoveDirectory(folder);
  }

  void RemoveKeyTree(KeyHandle root, const std::string& path) {
    KeyHandle key;
    if (registry().OpenKey(root, path, kKeyAllAccess, &key) != kErrSuccess) return;
    std::string child;
    // Deleting index 0 over and over empties the key.
    for (int guard = 0; guard < 1000 && registry().EnumKey(key, 0, &child) == kErrSuccess; ++guard) {
      RemoveKeyTree(key, child);
    }
    registry().CloseKey(key);
    registry().DeleteKey(root, path);
  }

  std::unique_ptr<PlatformWorld> world_;
  std::string scratch_;
  std::string scratchKey_;
};

}  // namespace prunex::platform::conformance
