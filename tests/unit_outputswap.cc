// SPDX-License-Identifier: GPL-2.0-or-later
// An image takes the output's place only when it is whole: real genisoimage builds
// through links and beside hard links, fails on a full tmpfs and is aborted, and the
// old image is compared byte for byte afterwards.
#include "outputswap.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "files.h"
#include "mkisofscommand.h"
#include "mkisofsrun.h"
#include "outputplace.h"
#include "paths.h"
#include "privileges.h"

using namespace testkit;

namespace {

class OutputSwapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeDirs(dir_ / "small");
    MakeDirs(dir_ / "out");
    WriteFile(dir_ / "small/a.txt", "new");
    ASSERT_EQ(Capture("mkisofs -quiet -V Old -o '" + (dir_ / "out/old.iso") + "' '" + (dir_ / "small") +
                      "' 2>&1 && echo ok"),
              "ok\n");
    old_image_ = ReadFile(dir_ / "out/old.iso");
  }

  // Builds folder into output as a job does; abort_after_bytes > 0 aborts once the
  // hidden file holds that much.
  BuildReport Build(const std::string& output, const std::string& folder, bool in_place = false,
                    off_t abort_after_bytes = 0) {
    OutputSwap swap(output, in_place);
    std::string error;
    EXPECT_TRUE(swap.Open(&error)) << error;
    BuildOptions choice;
    choice.joliet = false;
    choice.label = "New";
    choice.folder = folder;
    choice.output = swap.WritePath();
    written_ = swap.WritePath();
    MkisofsRun run;
    run.Run(
        MkisofsCommand(choice),
        [&] {
          struct stat st;
          return abort_after_bytes > 0 && stat(swap.WritePath().c_str(), &st) == 0 && st.st_size >= abort_after_bytes;
        },
        [](const std::string&) {});
    BuildReport report = JudgeRun(run);
    swap.Finish(&report);
    return report;
  }

  std::string Label(const std::string& image) {
    const std::string info = Capture("isoinfo -d -i '" + image + "' 2>&1");
    const auto at = info.find("Volume id: ");
    return at == std::string::npos ? info : info.substr(at + 11, info.find('\n', at) - at - 11);
  }
  std::string Listing() { return Capture("ls -A '" + (dir_ / "out") + "'"); }

  TempDir dir_;
  std::string old_image_;
  std::string written_;
};

}  // namespace

TEST_F(OutputSwapTest, AWholeImageTakesThePlaceOfTheTargetAndOtherNamesKeepTheOld) {
  symlink((dir_ / "out/old.iso").c_str(), (dir_ / "link.iso").c_str());
  ASSERT_EQ(link((dir_ / "out/old.iso").c_str(), (dir_ / "out/backup.iso").c_str()), 0);
  chmod((dir_ / "out/old.iso").c_str(), 0640);
  const BuildReport report = Build(dir_ / "link.iso", dir_ / "small");
  EXPECT_EQ(report.outcome, BuildOutcome::Generated) << report.sentence << report.whole_log;
  EXPECT_EQ(DirName(written_), dir_ / "out");  // beside the target, not the link
  struct stat st;
  ASSERT_EQ(lstat((dir_ / "link.iso").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));  // the link stays
  EXPECT_EQ(Label(dir_ / "link.iso"), "New");
  EXPECT_EQ(ReadFile(dir_ / "out/backup.iso"), old_image_);
  ASSERT_EQ(stat((dir_ / "out/old.iso").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(Listing(), "backup.iso\nold.iso\n");
  // A new output gets what a new file gets.
  const mode_t mask = umask(022);
  EXPECT_EQ(Build(dir_ / "out/new.iso", dir_ / "small").outcome, BuildOutcome::Generated);
  umask(mask);
  ASSERT_EQ(stat((dir_ / "out/new.iso").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(OutputSwapTest, AFailedOrAbortedRebuildLeavesTheOldImageAndAllItsNames) {
  SmallTmpfs tmpfs(dir_ / "full", "2m");
  if (!tmpfs.mounted()) GTEST_SKIP() << "mounting a tmpfs was refused here";
  ASSERT_EQ(Capture("cp '" + (dir_ / "out/old.iso") + "' '" + (dir_ / "full/old.iso") + "' && echo ok"), "ok\n");
  ASSERT_EQ(link((dir_ / "full/old.iso").c_str(), (dir_ / "full/backup.iso").c_str()), 0);
  symlink((dir_ / "full/old.iso").c_str(), (dir_ / "link.iso").c_str());
  MakeDirs(dir_ / "big");
  Capture("head -c 3000000 /dev/urandom > '" + (dir_ / "big/noise") + "'");
  WriteFile(dir_ / "big/sparse", "");
  ASSERT_EQ(truncate((dir_ / "big/sparse").c_str(), 1LL << 30), 0);

  struct Case {
    const char* what;
    std::string output, folder;
    off_t abort_after;
    BuildOutcome outcome;
  };
  const Case cases[] = {
      {"no space left, through a link", dir_ / "link.iso", dir_ / "big", 0, BuildOutcome::Failed},
      {"no space left, by the name itself", dir_ / "full/old.iso", dir_ / "big", 0, BuildOutcome::Failed},
      {"aborted", dir_ / "out/old.iso", dir_ / "big", 512 * 1024, BuildOutcome::Aborted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const BuildReport report = Build(c.output, c.folder, false, c.abort_after);
    EXPECT_EQ(report.outcome, c.outcome) << report.sentence << report.whole_log;
    EXPECT_EQ(report.whole_log.find(written_), std::string::npos) << report.whole_log;  // names the output only
    EXPECT_EQ(ReadFile(FinalTarget(c.output)), old_image_);
  }
  EXPECT_EQ(ReadFile(dir_ / "full/backup.iso"), old_image_);
  EXPECT_EQ(Capture("ls -A '" + (dir_ / "full") + "'"), "backup.iso\nold.iso\n");
  EXPECT_EQ(Listing(), "old.iso\n");
  struct stat st;
  ASSERT_EQ(lstat((dir_ / "link.iso").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST_F(OutputSwapTest, InPlaceAFailedBuildRemovesItsHalfImageAtTheTargetAndKeepsTheLink) {
  SmallTmpfs tmpfs(dir_ / "full", "2m");
  if (!tmpfs.mounted()) GTEST_SKIP() << "mounting a tmpfs was refused here";
  symlink((dir_ / "full/new.iso").c_str(), (dir_ / "link.iso").c_str());
  MakeDirs(dir_ / "big");
  Capture("head -c 3000000 /dev/urandom > '" + (dir_ / "big/noise") + "'");
  const BuildReport report = Build(dir_ / "link.iso", dir_ / "big", true);
  EXPECT_EQ(report.outcome, BuildOutcome::Failed);
  EXPECT_EQ(Capture("ls -A '" + (dir_ / "full") + "'"), "");
  struct stat st;
  EXPECT_EQ(lstat((dir_ / "link.iso").c_str(), &st), 0);
}

// A folder the user may not write to can hold an image the user may: then the image
// can only be written in place, and the build does so.
TEST_F(OutputSwapTest, AFolderThatTakesNoNewFileLeavesOnlyTheImageItself) {
  MakeDirs(dir_ / "locked");
  ASSERT_EQ(Capture("cp '" + (dir_ / "out/old.iso") + "' '" + (dir_ / "locked/old.iso") + "' && echo ok"), "ok\n");
  WriteFile(dir_ / "locked/kept.iso", "may not be written");
  chmod((dir_ / "locked/kept.iso").c_str(), 0444);
  chmod((dir_ / "locked").c_str(), 0555);
  symlink((dir_ / "locked/old.iso").c_str(), (dir_ / "out/link.iso").c_str());
  DropFileAccessRights as_a_user;
  EXPECT_EQ(InPlaceOnlyReason(dir_ / "locked/old.iso"), "Permission denied");
  EXPECT_EQ(InPlaceOnlyReason(dir_ / "out/link.iso"), "Permission denied");  // judged where it lands
  EXPECT_EQ(InPlaceOnlyReason(dir_ / "locked/kept.iso"), "");  // in place fails as well
  EXPECT_EQ(InPlaceOnlyReason(dir_ / "locked/new.iso"), "");   // nothing to write over
  EXPECT_EQ(InPlaceOnlyReason(dir_ / "out/old.iso"), "");
  EXPECT_EQ(Listing(), "link.iso\nold.iso\n");  // the test left nothing behind

  OutputSwap beside(dir_ / "locked/old.iso", false);
  std::string error;
  EXPECT_FALSE(beside.Open(&error));
  EXPECT_NE(error.find("Permission denied"), std::string::npos) << error;
  const BuildReport report = Build(dir_ / "out/link.iso", dir_ / "small", true);
  EXPECT_EQ(report.outcome, BuildOutcome::Generated) << report.sentence << report.whole_log;
  EXPECT_EQ(Label(dir_ / "locked/old.iso"), "New");
  EXPECT_EQ(Capture("ls -A '" + (dir_ / "locked") + "'"), "kept.iso\nold.iso\n");
  chmod((dir_ / "locked").c_str(), 0755);
}

// A build killed with SIGKILL can't remove its hidden file; the next build of that
// output finds it. Only files named as a build names them, left before the build that
// asks and held by no build that runs now, count.
TEST_F(OutputSwapTest, WhatAKilledBuildLeftIsFoundAndNothingElse) {
  const std::string output = dir_ / "out/old.iso";
  // A build in a process of its own, killed while its hidden file is open.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    OutputSwap swap(output, false);
    std::string error;
    if (swap.Open(&error)) WriteFile(swap.WritePath(), std::string(100000, 'h'));
    (void)!write(ready[1], "x", 1);
    pause();
    _exit(0);
  }
  char byte;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  close(ready[0]);
  close(ready[1]);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  const std::string killed = Capture("cd '" + (dir_ / "out") + "' && ls -A | grep '^\\.old\\.iso\\.'");
  ASSERT_EQ(killed.size(), std::string(".old.iso.XXXXXX\n").size()) << killed;
  const std::string left = dir_ / "out/" + killed.substr(0, killed.size() - 1);

  // Not ours, or not left: names of another form or of another output, a folder, a
  // link, a file written after the build began.
  for (const char* name :
       {".old.iso.abc12", ".old.iso.abc1234", ".old.iso.abc-12", ".new.iso.abc123", "old.iso.abc123"})
    WriteFile(dir_ / "out/" + name, "x");
  MakeDirs(dir_ / "out/.old.iso.Folder");
  symlink(left.c_str(), (dir_ / "out/.old.iso.Linked").c_str());
  WriteFile(dir_ / "out/.old.iso.Future", "x");
  const time_t now = time(nullptr);
  const struct timeval later[2] = {{now + 100, 0}, {now + 100, 0}};
  utimes((dir_ / "out/.old.iso.Future").c_str(), later);

  std::vector<Leftover> found = LeftoversBeside(output, now);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].path, left);
  EXPECT_EQ(found[0].size, 100000);
  // Through a link, the leftovers of where it lands.
  symlink(output.c_str(), (dir_ / "link.iso").c_str());
  EXPECT_EQ(LeftoversBeside(dir_ / "link.iso", now).size(), 1u);

  // A build that runs now holds its own: it is not taken for a leftover.
  {
    OutputSwap running(output, false);
    std::string error;
    ASSERT_TRUE(running.Open(&error)) << error;
    std::vector<Leftover> seen = LeftoversBeside(output, now + 1000);
    EXPECT_EQ(seen.size(), 2u);  // the killed one and the one of the future
    EXPECT_TRUE(
        std::none_of(seen.begin(), seen.end(), [&](const Leftover& l) { return l.path == running.WritePath(); }));
  }

  EXPECT_EQ(RemoveLeftovers({left}), "");
  EXPECT_FALSE(Exists(left));
  EXPECT_TRUE(LeftoversBeside(output, now).empty());
  EXPECT_EQ(ReadFile(output), old_image_);
}

// Chosen as a file, the output may be a disk's node or a pipe by the time the build
// opens it: the build then writes nothing, beside it or in place.
TEST_F(OutputSwapTest, AnOutputThatIsNoLongerAFileIsNotOpened) {
  ASSERT_EQ(mkfifo((dir_ / "out/fifo.iso").c_str(), 0600), 0);
  LoopDisk stick(dir_ / "out/old.iso", dir_ / "out/stick");
  std::vector<std::string> outputs = {dir_ / "out/fifo.iso"};
  if (stick.available()) outputs.push_back(dir_ / "out/stick");
  for (const std::string& output : outputs) {
    for (const bool in_place : {false, true}) {
      SCOPED_TRACE(output + (in_place ? ", in place" : ""));
      OutputSwap swap(output, in_place);
      std::string error;
      EXPECT_FALSE(swap.Open(&error));
      EXPECT_EQ(error, NotAFileRefusal(output));
      EXPECT_NE(error, "");
      EXPECT_EQ(swap.PutImageInPlace(true), "");
    }
  }
  EXPECT_EQ(Capture("ls -A '" + (dir_ / "out") + "'"),
            stick.available() ? "fifo.iso\nold.iso\nstick\n" : "fifo.iso\nold.iso\n");
  if (!stick.available()) GTEST_SKIP() << stick.why() << "; a pipe was not opened";
  struct stat st;
  ASSERT_EQ(lstat((dir_ / "out/stick").c_str(), &st), 0);
  EXPECT_TRUE(S_ISBLK(st.st_mode));
  EXPECT_EQ(stick.Contents(), old_image_);
}
