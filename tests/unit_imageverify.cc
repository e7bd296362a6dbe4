// SPDX-License-Identifier: GPL-2.0-or-later
// The image read back after a build and compared with its folder: real builds by a
// job, and stand-ins around the real tool for the faults it can't be made to make.
#include "imageverify.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "buildrun.h"
#include "files.h"

using namespace testkit;

namespace {

struct Verified {
  BuildReport report;
  std::vector<int> progress;  // of every read of the image after the tool
};

// A build of folder into output, verified and summed, its progress noted: by a job, or
// by the window when answers are given (the user's answers to its questions).
// stop_at: the percentage of the comparison at which Abort comes (-1: none).
Verified Build(const std::string& folder, const std::string& output, int stop_at = -1,
               const BuildAnswers* answers = nullptr) {
  BuildOptions choice;
  choice.charset = "UTF-8";
  choice.label = "L";
  choice.folder = folder;
  choice.output = output;
  BuildRun build(CurrentIsoTool(), choice);
  if (answers) {
    FolderCounts counts;
    FolderNotes notes;
    WalkFolder(folder + "/", counts, &notes, WalkHooks());
    build.TakeAnswers(*answers, notes);
  } else {
    build.JudgeUnattended("UTF-8", WalkHooks());
  }
  Verified verified;
  if (!build.Start(false)) {
    verified.report = build.Finish(nullptr);
    return verified;
  }
  MkisofsRun run;
  build.Equip(&run);
  run.Run(build.Command(), [] { return false; }, [](const std::string&) {});
  ImageReadHooks hooks;
  hooks.progress = [&](int percent) { verified.progress.push_back(percent); };
  hooks.stopped = [&] { return stop_at >= 0 && !verified.progress.empty() && verified.progress.back() >= stop_at; };
  verified.report = build.Finish(&run, hooks);
  return verified;
}

std::string Sha256Of(const std::string& path) {
  const std::string line = Capture("sha256sum '" + path + "'");
  return line.substr(0, line.find(' '));
}

class ImageVerifyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeDirs(dir_ / "out");
    MakeDirs(dir_ / "src/docs");
    WriteFile(dir_ / "src/docs/report.txt", "quarterly report\n");
    WriteFile(dir_ / "src/top.txt", "top\n");
  }
  std::string Output() const { return dir_ / "out/disc.iso"; }
  TempDir dir_;
};

}  // namespace

// Every kind of entry a folder holds, and names whose Joliet form differs: all of it
// is found in the image, and the image's bytes are handed on whole, once.
TEST_F(ImageVerifyTest, ANormalBuildComparesEveryFile) {
  // Data over several read blocks, so that a file's data crosses their edges.
  std::string big;
  for (int i = 0; big.size() < (3u << 20) + 777; ++i) big += std::to_string(i * 7919) + ",";
  WriteFile(dir_ / "src/data.bin", big);
  WriteFile(dir_ / "src/empty", "");
  WriteFile(dir_ / "src/.hidden", "hidden\n");
  MakeDirs(dir_ / "src/.config");
  WriteFile(dir_ / "src/.config/settings", "x=1\n");
  // Deeper than ISO 9660's 8 levels: genisoimage moves it and Rock Ridge puts it back.
  MakeDirs(dir_ / "src/1/2/3/4/5/6/7/8/9");
  WriteFile(dir_ / "src/1/2/3/4/5/6/7/8/9/deep.txt", "deep\n");
  // Joliet names of their own: too long, or with characters Joliet forbids.
  const std::string long_name(120, 'n');
  WriteFile(dir_ / ("src/docs/" + long_name + ".txt"), "long\n");
  WriteFile(dir_ / "src/docs/what;why*.txt", "odd\n");
  WriteFile(dir_ / "src/docs/caf\xc3\xa9.txt", "accent\n");
  ASSERT_EQ(symlink("docs/report.txt", (dir_ / "src/report-link").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", (dir_ / "src/dangling").c_str()), 0);
  ASSERT_EQ(symlink("docs", (dir_ / "src/docs-link").c_str()), 0);
  ASSERT_EQ(link((dir_ / "src/top.txt").c_str(), (dir_ / "src/top-hardlink.txt").c_str()), 0);

  const Verified verified = Build(dir_ / "src", Output());
  const BuildReport& report = verified.report;
  ASSERT_EQ(report.outcome, BuildOutcome::Generated) << report.sentence << "\n" << report.tool_lines << report.whole_log;
  EXPECT_EQ(report.files_verified, 11);
  struct stat st;
  ASSERT_EQ(stat(Output().c_str(), &st), 0);
  EXPECT_EQ(report.image_size, st.st_size);
  // The sum comes from the same read: one run of percentages, never a second.
  EXPECT_EQ(report.sha256, Sha256Of(Output()));
  ASSERT_FALSE(verified.progress.empty());
  EXPECT_EQ(verified.progress.back(), 100);
  EXPECT_TRUE(std::is_sorted(verified.progress.begin(), verified.progress.end()));
  EXPECT_EQ(std::count(verified.progress.begin(), verified.progress.end(), 100), 1);
  EXPECT_NE(report.whole_log.find("Verified: 11 files compared with the folder."), std::string::npos);
}

// The faults a tool makes without a word, by stand-ins around the real one: a job
// fails naming the entry, and the image built before stays at the output.
TEST_F(ImageVerifyTest, AnImageThatDiffersFailsAndTheOldImageStays) {
  WriteFile(dir_ / "src/docs/dropped.txt", "left out without a word\n");
  WriteFile(dir_ / "src/docs/marked.txt", "MARKED-DATA-0123456789\n");
  ASSERT_EQ(Build(dir_ / "src", Output()).report.outcome, BuildOutcome::Generated);
  const std::string old_image = ReadFile(Output());
  const std::string old_sum = ReadFile(Output() + ".sha256");
  const std::string out_of = "out=''; prev=''; for a in \"$@\"; do [ \"$prev\" = -o ] && out=$a; prev=$a; done\n";
  struct Case {
    const char* fault;
    std::string script;
    std::string named;
  };
  const Case cases[] = {
      {"a file left out", "exec '" + RealMkisofs() + "' -m dropped.txt \"$@\"\n", "\u201cdocs/dropped.txt\u201d: not in the image"},
      {"a byte written wrong",
       out_of + "'" + RealMkisofs() + "' \"$@\" || exit $?\n" +
           "at=$(grep -obUa MARKED-DATA \"$out\" | head -n 1 | cut -d: -f1)\n"
           "printf Q | dd of=\"$out\" bs=1 seek=$((at + 3)) conv=notrunc 2>/dev/null\n",
       "\u201cdocs/marked.txt\u201d: its bytes differ from the image's"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    const StandInTool tool(VersionAsTheRealTool() + c.script);
    const BuildReport report = Build(dir_ / "src", Output()).report;
    EXPECT_EQ(report.outcome, BuildOutcome::Failed) << report.whole_log;
    EXPECT_EQ(ExitStatus(report.outcome), 1);
    const std::string job = JobReport(report, Output());
    EXPECT_NE(job.find(c.named), std::string::npos) << job;
    EXPECT_EQ(ReadFile(Output()), old_image);
    EXPECT_EQ(ReadFile(Output() + ".sha256"), old_sum);
    EXPECT_EQ(Capture("ls -A '" + (dir_ / "out") + "'"), "disc.iso\ndisc.iso.sha256\n");
  }
}

// A file written to while the tool copies it: the image holds it as it was, and the
// build ends with a warning that names it rather than failing.
TEST_F(ImageVerifyTest, AFileThatChangesDuringTheBuildIsAWarning) {
  const std::string growing = dir_ / "src/docs/growing.log";
  WriteFile(growing, "first line\n");
  const StandInTool tool(VersionAsTheRealTool() + "'" + RealMkisofs() + "' \"$@\" || exit $?\n" +
                         "echo 'a line more' >> '" + growing + "'\n");
  const BuildReport report = Build(dir_ / "src", Output()).report;
  EXPECT_EQ(report.outcome, BuildOutcome::GeneratedWithWarnings) << report.sentence << report.whole_log;
  EXPECT_EQ(ExitStatus(report.outcome), 3);
  EXPECT_NE(JobReport(report, Output()).find("\u201cdocs/growing.log\u201d"), std::string::npos) << report.sentence;
  EXPECT_TRUE(Exists(Output()));
}

// Abort while the image is read back ends the build as aborted, with nothing left.
TEST_F(ImageVerifyTest, AbortDuringTheComparisonLeavesNothing) {
  std::string big(6u << 20, 'b');
  WriteFile(dir_ / "src/big.bin", big);
  const Verified verified = Build(dir_ / "src", Output(), 10);
  EXPECT_EQ(verified.report.outcome, BuildOutcome::Aborted);
  EXPECT_LT(verified.progress.back(), 100);
  EXPECT_EQ(Capture("ls -A '" + (dir_ / "out") + "'"), "");
}

// A file over 4 GiB, sparse, with a mark at its end: xorrisofs writes it whole in
// several extents, all compared; genisoimage writes it whole only in UDF (the user
// said yes to adding it), and what ISO 9660 holds of it is compared and said.
TEST_F(ImageVerifyTest, AFileOver4GiBIsComparedAsFarAsTheIsoTreeHoldsIt) {
  const std::string big = dir_ / "src/big.bin";
  const int64_t size = 4608LL << 20;
  ASSERT_EQ(Capture("truncate -s " + std::to_string(size) + " '" + big + "' && echo ok"), "ok\n");
  const int fd = open(big.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(pwrite(fd, "the end", 7, size - 7), 7);
  close(fd);
  BuildAnswers answers;
  if (!WithXorrisofs()) answers.leading = {kLimitedSizeArgument};
  const BuildReport report = Build(dir_ / "src", Output(), -1, &answers).report;
  unlink(Output().c_str());
  ASSERT_EQ(report.outcome, BuildOutcome::Generated) << report.sentence << report.whole_log;
  EXPECT_EQ(report.files_verified, 3);
  const std::string said = "\u201cbig.bin\u201d is whole only in the UDF tree";
  EXPECT_EQ(report.whole_log.find(said) != std::string::npos, !WithXorrisofs()) << report.whole_log;
}
