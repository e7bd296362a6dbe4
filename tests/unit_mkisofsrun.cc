// SPDX-License-Identifier: GPL-2.0-or-later
// The run of the tool without a window: the run with its abort at the edges, and the
// outcome. Stand-in mkisofs scripts do on cue
// what the real one can't (end while something it started holds the output, close its
// output and go on). The whole build through the core is unit_buildrun's.
#include "mkisofsrun.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include "files.h"
#include "mkisofscommand.h"
#include "jolietnames.h"
#include "outputswap.h"
#include "paths.h"

using namespace testkit;

namespace {

bool Gone(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

pid_t PidIn(const std::string& file) { return static_cast<pid_t>(std::atol(ReadFile(file).c_str())); }

// Waits until the stand-in has written its pid file and some more time has passed.
std::function<bool()> OnceWritten(const std::string& file, int then_ms = 0) {
  return [file, then_ms] {
    if (!Exists(file)) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(then_ms));
    return true;
  };
}

class RunTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("MARK", (dir_ / "mark").c_str(), 1); }

  void StandIn(const std::string& body) { tool_.Write(body); }

  TempDir dir_;
  StandInTool tool_;
};

}  // namespace

TEST_F(RunTest, AnAbortAfterTheToolEndedByItselfKeepsItsImage) {
  // The tool finishes its image and exits 0; the abort comes after that, while
  // something it started still holds the output open.
  StandIn("echo image > \"$MARK.iso\"; (sleep 3) & echo done; echo $$ > \"$MARK\"; exit 0\n");
  OutputSwap output(dir_ / "mark.iso", true);
  std::string error;
  ASSERT_TRUE(output.Open(&error)) << error;
  MkisofsRun run;
  run.Run({"mkisofs"}, OnceWritten(dir_ / "mark", 100), [](const std::string&) {});
  EXPECT_FALSE(run.Aborted);
  EXPECT_TRUE(WIFEXITED(run.WaitStatus) && WEXITSTATUS(run.WaitStatus) == 0);
  const BuildReport report = JudgeRun(run);
  EXPECT_EQ(report.outcome, BuildOutcome::Generated);
  output.PutImageInPlace(MadeImage(report.outcome));
  EXPECT_EQ(ReadFile(dir_ / "mark.iso"), "image\n");
}

TEST_F(RunTest, AToolThatClosedItsOutputIsStillEndedByAnAbort) {
  StandIn("exec >/dev/null 2>&1; echo $$ > \"$MARK\"; exec sleep 30\n");
  MkisofsRun run;
  const auto start = std::chrono::steady_clock::now();
  run.Run({"mkisofs"}, OnceWritten(dir_ / "mark", 200), [](const std::string&) {});
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_TRUE(run.Aborted);
  EXPECT_TRUE(Gone(PidIn(dir_ / "mark")));
  EXPECT_EQ(JudgeRun(run).outcome, BuildOutcome::Aborted);
}

TEST_F(RunTest, AnAbortEndsEverythingTheToolStarted) {
  // A helper that ignores SIGTERM, in the tool's own session.
  StandIn("sh -c 'trap \"\" TERM; echo $$ > \"$MARK.helper\"; exec sleep 30' &\n"
          "while [ ! -s \"$MARK.helper\" ]; do sleep 0.01; done; echo $$ > \"$MARK\"; exec sleep 30\n");
  MkisofsRun run;
  run.Run({"mkisofs"}, OnceWritten(dir_ / "mark"), [](const std::string&) {});
  EXPECT_TRUE(run.Aborted);
  EXPECT_TRUE(Gone(PidIn(dir_ / "mark")));
  const pid_t helper = PidIn(dir_ / "mark.helper");
  // The helper is not our child: it is gone once init has collected it.
  EXPECT_TRUE(WaitUntil([&] { return Gone(helper) || Capture("ps -o stat= -p " + std::to_string(helper)).find('Z') == 0; }));
}

TEST_F(RunTest, AnAbortFromAnotherThreadEndsASilentTool) {
  StandIn("echo $$ > \"$MARK\"; exec sleep 30\n");
  MkisofsRun run;
  std::atomic<bool> requested{false};
  std::thread clicker([&] {
    while (!Exists(dir_ / "mark")) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    requested = true;
    run.Wake().Request();
  });
  run.Run({"mkisofs"}, [&] { return requested.load(); }, [](const std::string&) {});
  clicker.join();
  EXPECT_TRUE(run.Aborted);
  EXPECT_TRUE(Gone(PidIn(dir_ / "mark")));
}

// The image is read only to say more: one that can't be read leaves a good build good.
TEST_F(RunTest, AnImageThatCanNotBeReadLeavesTheReportAsItWas) {
  MakeDirs(dir_ / "src");
  WriteFile(dir_ / ("src/" + std::string(120, 'n') + ".txt"), "1");
  WriteFile(dir_ / "short.iso", "not an image");
  WriteFile(dir_ / "zeros.iso", std::string(40 * 2048, '\0'));
  BuildOptions choice;
  choice.kind = IsoToolKind::Xorrisofs;
  choice.charset = "UTF-8";
  choice.folder = dir_ / "src";
  for (const char* image : {"missing.iso", "short.iso", "zeros.iso"}) {
    SCOPED_TRACE(image);
    BuildReport report;
    TellJolietRenames(choice, {""}, dir_ / image, &report);
    EXPECT_EQ(report.outcome, BuildOutcome::Generated);
    EXPECT_EQ(report.sentence, "");
  }
}

TEST_F(RunTest, TheToolGetsThePhysicalFolder) {
  StandIn("printf '%s\\n' \"$@\" > \"$MARK\"\n");
  MakeDirs(dir_ / "real/folder");
  symlink((dir_ / "real").c_str(), (dir_ / "link").c_str());
  BuildOptions choice;
  choice.joliet = false;
  choice.label = "L";
  choice.output = dir_ / "o.iso";
  choice.folder = dir_ / "link/folder";
  MkisofsRun run;
  run.Run(MkisofsCommand(choice), [] { return false; }, [](const std::string&) {});
  char* physical = realpath((dir_ / "real/folder").c_str(), nullptr);
  EXPECT_EQ(ReadFile(dir_ / "mark"), "-l\n-r\n-V\nL\n-o\n" + dir_ / "o.iso\n" + physical + "\n");
  free(physical);
  EXPECT_EQ(choice.folder, dir_ / "link/folder");
}
