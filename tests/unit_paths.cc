// SPDX-License-Identifier: GPL-2.0-or-later
// Paths as the program resolves and completes them, on real links in a temporary
// folder.
#include "paths.h"

#include <unistd.h>

#include <glibmm/miscutils.h>
#include <gtest/gtest.h>

#include "files.h"

using namespace testkit;

// DirName and JoinPath are GLib's; BaseName is not, because GLib's gives the last name
// of a path that ends in a slash, while a path ending in a slash names no file: the
// rows where the two differ are why it stays.
TEST(Paths, SplitAndJoined) {
  const struct {
    const char* path;
    const char* dir;
    const char* base;
    const char* glib_base;
  } cases[] = {
      {"/a/b.iso", "/a", "b.iso", "b.iso"},
      {"/b", "/", "b", "b"},
      {"b", ".", "b", "b"},
      {"//x", "/", "x", "x"},
      {"a//b", "a", "b", "b"},  // the folder without its doubled slash
      {"/a/b/", "/a/b", "", "b"},
      {"a/", "a", "", "a"},
      {"/", "/", "", "/"},
      {"", ".", "", "."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DirName(c.path), c.dir) << c.path;
    EXPECT_EQ(BaseName(c.path), c.base) << c.path;
    EXPECT_EQ(Glib::path_get_basename(c.path), c.glib_base) << c.path;
  }
  const struct {
    const char* folder;
    const char* name;
    const char* joined;
  } joins[] = {
      {"/", "x", "/x"}, {"/a", "x", "/a/x"}, {"/a/", "x", "/a/x"}, {"", "x", "x"}, {"/a//", "x", "/a/x"},
  };
  for (const auto& j : joins) EXPECT_EQ(JoinPath(j.folder, j.name), j.joined) << j.folder << " + " << j.name;
  EXPECT_EQ(HiddenTemplateBeside("/a/b.iso"), "/a/.b.iso.XXXXXX");
  EXPECT_EQ(HostOf("https://www.example.org/pellion/"), "www.example.org");
}

// A file written through a link is written where the chain of links ends, also when
// nothing is there yet; the links stay.
TEST(Paths, FinalTargetFollowsEveryLinkEvenToNothing) {
  TempDir dir;
  MakeDirs(dir / "real");
  WriteFile(dir / "real/old.iso", "x");
  ASSERT_EQ(symlink("real/old.iso", (dir / "to-old").c_str()), 0);
  ASSERT_EQ(symlink("real/new.iso", (dir / "to-new").c_str()), 0);           // dangling
  ASSERT_EQ(symlink((dir / "to-new").c_str(), (dir / "to-to-new").c_str()), 0);  // a chain
  ASSERT_EQ(symlink("loop", (dir / "loop").c_str()), 0);

  EXPECT_EQ(FinalTarget(dir / "to-old"), dir / "real/old.iso");
  EXPECT_EQ(FinalTarget(dir / "to-new"), dir / "real/new.iso");
  EXPECT_EQ(FinalTarget(dir / "to-to-new"), dir / "real/new.iso");
  EXPECT_EQ(FinalTarget(dir / "real/none.iso"), dir / "real/none.iso");
  EXPECT_EQ(FinalTarget(dir / "loop"), dir / "loop");  // ends, and names the loop
}

TEST(Paths, ConfirmedNamesGetAnExtensionAndTheirPhysicalFolder) {
  TempDir dir;
  MakeDirs(dir / "real");
  WriteFile(dir / "real/plain", "x");
  ASSERT_EQ(symlink("real", (dir / "link").c_str()), 0);
  EXPECT_EQ(WithDefaultExtension(dir / "disc", ".iso"), dir / "disc.iso");
  EXPECT_EQ(WithDefaultExtension(dir / "disc.img", ".iso"), dir / "disc.img");
  EXPECT_EQ(WithDefaultExtension(dir / ".hidden", ".iso"), dir / ".hidden.iso");
  EXPECT_EQ(WithDefaultExtension(dir / "real/plain", ".iso"), dir / "real/plain");  // exists as named

  const std::string real = RealPath(dir.path());
  EXPECT_EQ(PhysicalSavePath(dir / "link/new.iso"), real + "/real/new.iso");
  EXPECT_EQ(PhysicalSavePath(dir / "link/plain"), real + "/real/plain");
  EXPECT_EQ(PhysicalSavePath("/no/such/folder/x.iso"), "/no/such/folder/x.iso");
}
