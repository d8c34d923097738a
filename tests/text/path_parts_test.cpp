#include <gtest/gtest.h>

#include <string>

#include "text/path_parts.h"

namespace prunex {
namespace {

struct SplitCase {
  const char* path;
  const char *drive, *dir, *name, *ext;
};

TEST(SplitPath, RuntimeLibraryRules) {
  const SplitCase cases[] = {
      {"C:\\Tools\\prunex.exe", "C:", "\\Tools\\", "prunex", ".exe"},
      {"C:\\Tools\\", "C:", "\\Tools\\", "", ""},
      {"C:file.txt", "C:", "", "file", ".txt"},
      {"dir/sub/file.tar.gz", "", "dir/sub/", "file.tar", ".gz"},
      {"\\a.b\\name", "", "\\a.b\\", "name", ""},
      {".profile", "", "", "", ".profile"},
      {"", "", "", "", ""},
      {"x:", "x:", "", "", ""},
  };
  for (const SplitCase& c : cases) {
    FixedText d, dir, n, e;
    SplitPath(c.path, &d, &dir, &n, &e);
    EXPECT_EQ(d.str(), c.drive) << c.path;
    EXPECT_EQ(dir.str(), c.dir) << c.path;
    EXPECT_EQ(n.str(), c.name) << c.path;
    EXPECT_EQ(e.str(), c.ext) << c.path;
  }
}

TEST(MakePath, RuntimeLibraryRules) {
  const SplitCase cases[] = {
      // path holds the expected result here
      {"C:\\Tools\\prunex.exe", "C", "\\Tools", "prunex", "exe"},
      {"C:\\Tools\\prunex.exe", "C:", "\\Tools\\", "prunex", ".exe"},
      {"dir/x", "", "dir/", "x", ""},
      {"name.ini", "", "", "name", ".ini"},
      {"", "", "", "", ""},
  };
  for (const SplitCase& c : cases) {
    FixedText out;
    MakePath(out, c.drive, c.dir, c.name, c.ext);
    EXPECT_EQ(out.str(), c.path);
  }
  FixedText out;
  std::string longDir(300, 'd');
  MakePath(out, "C:", longDir.c_str(), "n", ".e");
  EXPECT_EQ(out.size(), 259u) << "a composed path is cut, never overflowed";
}

}  // namespace
}  // namespace prunex
