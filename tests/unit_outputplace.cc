// SPDX-License-Identifier: GPL-2.0-or-later
// Where an image may be written, judged on real folders, links and a bind mount: the
// texts of the paths may say nothing of where the image lands.
#include "outputplace.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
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

TEST_F(OutputPlaceTest, AFolderMountedBelowTheSourceHoldsWhatIsWrittenThere) {
  MakeDirs(dir_ / "elsewhere/shared/deeper");
  MakeDirs(dir_ / "data/mounted here");  // a blank, as mountinfo escapes it
  if (mount((dir_ / "elsewhere/shared").c_str(), (dir_ / "data/mounted here").c_str(), nullptr, MS_BIND, nullptr) != 0)
    GTEST_SKIP() << "a bind mount was refused here";
  // mkisofs walks into the mount: an image written into the bound folder, or below it,
  // would be in the next image.
  EXPECT_TRUE(OutputInsideFolder(dir_ / "elsewhere/shared/x.iso", dir_ / "data"));
  EXPECT_TRUE(OutputInsideFolder(dir_ / "elsewhere/shared/deeper/x.iso", dir_ / "data"));
  EXPECT_TRUE(OutputInsideFolder(dir_ / "elsewhere/shared/deeper/x.iso", dir_ / "link-to-data"));
  EXPECT_EQ(OutputRefusal(dir_ / "elsewhere/shared/x.iso", dir_ / "data"), kOutputInsideSourceText);
  // Beside the bound folder, and a source that holds no mount, are as before.
  EXPECT_FALSE(OutputInsideFolder(dir_ / "elsewhere/x.iso", dir_ / "data"));
  EXPECT_FALSE(OutputInsideFolder(dir_ / "elsewhere/shared/x.iso", dir_ / "data/sub"));
  umount2((dir_ / "data/mounted here").c_str(), MNT_DETACH);
  EXPECT_FALSE(OutputInsideFolder(dir_ / "elsewhere/shared/x.iso", dir_ / "data"));
}

// The image would take the place of the name, not reach what it names: a disk's node
// would be replaced by a file and the disk keep its old image.
TEST_F(OutputPlaceTest, AnOutputThatIsThereAndNoRegularFileIsRefused) {
  ASSERT_EQ(Capture("mkisofs -quiet -o '" + (dir_ / "old.iso") + "' '" + (dir_ / "database") + "' 2>&1 && echo ok"),
            "ok\n");
  ASSERT_EQ(mkfifo((dir_ / "elsewhere/fifo.iso").c_str(), 0600), 0);
  ASSERT_EQ(mknod((dir_ / "elsewhere/null.iso").c_str(), S_IFCHR | 0600, makedev(1, 3)), 0);
  LoopDisk stick(dir_ / "old.iso", dir_ / "elsewhere/stick");
  symlink((dir_ / "elsewhere/stick").c_str(), (dir_ / "elsewhere/to-stick.iso").c_str());
  struct Case {
    std::string output;
    std::string refusal;  // "" when none
  };
  std::vector<Case> cases = {
      {dir_ / "elsewhere/fifo.iso", "\u201D is not a regular file, and Pellion makes image files."},
      {dir_ / "elsewhere/null.iso", "\u201D is not a regular file, and Pellion makes image files."},
      {dir_ / "database", "\u201D is a folder. Name an image file."},
      {dir_ / "elsewhere/x.iso/", "x.iso/\u201D ends with a slash, which names a folder."},
      {dir_ / "old.iso/", "old.iso/\u201D ends with a slash, which names a folder."},
      {dir_ / "old.iso", ""},
      {dir_ / "elsewhere/new.iso", ""},
  };
  if (stick.available()) {
    // It holds an image, and is taken for one.
    EXPECT_FALSE(OutputHoldsOtherFile(dir_ / "elsewhere/stick"));
    const std::string disk =
        "\u201D is a disk, not a file, and Pellion makes image files. Build the image into a file, "
        "then put it on the disk or USB stick with a disk writer";
    cases.push_back({dir_ / "elsewhere/stick", disk});
    cases.push_back({dir_ / "elsewhere/to-stick.iso", disk});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    const std::string refusal = OutputRefusal(c.output, dir_ / "data");
    if (c.refusal.empty()) {
      EXPECT_EQ(refusal, "");
    } else {
      EXPECT_EQ(refusal.rfind("\u201C" + c.output + "\u201D", 0), 0u) << refusal;
      EXPECT_NE(refusal.find(c.refusal), std::string::npos) << refusal;
    }
  }
  if (!stick.available()) GTEST_SKIP() << stick.why() << "; the other outputs were judged";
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
