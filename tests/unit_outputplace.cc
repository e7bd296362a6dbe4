// SPDX-License-Identifier: GPL-2.0-or-later
// Where an image may be written, judged on real folders, links and a bind mount: the
// texts of the paths may say nothing of where the image lands.
#include "outputplace.h"

#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "files.h"

using namespace testkit;

namespace {

class OutputPlaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeDirs(dir_ / "data/sub");
    MakeDirs(dir_ / "database");
    MakeDirs(dir_ / "elsewhere");
    symlink((dir_ / "data").c_str(), (dir_ / "link-to-data").c_str());
    symlink((dir_ / "data/new.iso").c_str(), (dir_ / "elsewhere/dangling.iso").c_str());
    symlink((dir_ / "elsewhere/out.iso").c_str(), (dir_ / "data/points-out.iso").c_str());
    symlink("../data/sub", (dir_ / "elsewhere/relative-sub").c_str());
  }
  TempDir dir_;
};

}  // namespace

TEST_F(OutputPlaceTest, TheOutputsFolderIsComparedWithTheSourceByIdentity) {
  struct Case {
    std::string output;
    std::string folder;
    bool inside;
  };
  const Case cases[] = {
      {dir_ / "data/x.iso", dir_ / "data", true},
      {dir_ / "data/sub/x.iso", dir_ / "data", true},
      {dir_ / "data/sub/new-folder/x.iso", dir_ / "data", true},  // not there yet
      {dir_ / "x.iso", dir_ / "data", false},
      {dir_ / "database/x.iso", dir_ / "data", false},
      {dir_ / "data", dir_ / "data", false},  // the folder's own name as the file: beside it
      // Other spellings of the same folder.
      {dir_ / "link-to-data/x.iso", dir_ / "data", true},
      {dir_ / "data/x.iso", dir_ / "link-to-data", true},
      {dir_ / "elsewhere/../data/x.iso", dir_ / "data", true},
      {dir_ / "elsewhere/relative-sub/x.iso", dir_ / "data", true},
      // A link is judged by where the image lands.
      {dir_ / "elsewhere/dangling.iso", dir_ / "data", true},
      {dir_ / "data/points-out.iso", dir_ / "data", false},
      {dir_ / "x.iso", "/", true},
      // A source that isn't there is compared as text.
      {"/no/such/data/x.iso", "/no/such/data", true},
      {"/no/such/database/x.iso", "/no/such/data", false},
  };
  for (const Case& c : cases) EXPECT_EQ(OutputInsideFolder(c.output, c.folder), c.inside) << c.output << " in " << c.folder;
}

TEST_F(OutputPlaceTest, ASourceReachedAgainThroughABindMountIsTheSameFolder) {
  MakeDirs(dir_ / "bound");
  if (mount((dir_ / "data").c_str(), (dir_ / "bound").c_str(), nullptr, MS_BIND, nullptr) != 0)
    GTEST_SKIP() << "a bind mount was refused here";
  EXPECT_TRUE(OutputInsideFolder(dir_ / "bound/x.iso", dir_ / "data"));
  EXPECT_TRUE(OutputInsideFolder(dir_ / "data/x.iso", dir_ / "bound"));
  EXPECT_TRUE(OutputInsideFolder(dir_ / "bound/sub/x.iso", dir_ / "data/sub"));
  EXPECT_FALSE(OutputInsideFolder(dir_ / "bound/x.iso", dir_ / "data/sub"));
  umount2((dir_ / "bound").c_str(), MNT_DETACH);
}

TEST_F(OutputPlaceTest, RefusesStandardOutputAndTheSource) {
  EXPECT_NE(OutputRefusal("-", dir_ / "data"), "");
  EXPECT_EQ(OutputRefusal(dir_ / "data/x.iso", dir_ / "data"), kOutputInsideSourceText);
  EXPECT_EQ(OutputRefusal(dir_ / "-", dir_ / "data"), "");  // a file that happens to be named "-"
  EXPECT_EQ(OutputRefusal(dir_ / "x.iso", dir_ / "data"), "");
}

TEST_F(OutputPlaceTest, OnlyAFileThatIsThereAndNoImageIsAnotherFile) {
  WriteFile(dir_ / "elsewhere/thesis.txt", "my thesis");
  symlink((dir_ / "elsewhere/thesis.txt").c_str(), (dir_ / "elsewhere/thesis.iso").c_str());
  ASSERT_EQ(Capture("mkisofs -quiet -o '" + (dir_ / "elsewhere/old.iso") + "' '" + (dir_ / "database") +
                    "' 2>&1 && echo ok"),
            "ok\n");
  EXPECT_TRUE(OutputHoldsOtherFile(dir_ / "elsewhere/thesis.txt"));
  EXPECT_TRUE(OutputHoldsOtherFile(dir_ / "elsewhere/thesis.iso"));  // a link to it
  EXPECT_FALSE(OutputHoldsOtherFile(dir_ / "elsewhere/old.iso"));
  EXPECT_FALSE(OutputHoldsOtherFile(dir_ / "elsewhere/dangling.iso"));
  EXPECT_FALSE(OutputHoldsOtherFile(dir_ / "elsewhere/new.iso"));
}
