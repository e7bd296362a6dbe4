// SPDX-License-Identifier: GPL-2.0-or-later
// The build without a window: what the tool said and what it left out, the run with
// its abort at the edges, and the outcome. Stand-in mkisofs scripts do on cue what
// the real one can't (end while something it started holds the output, close its
// output and go on); the real genisoimage, run as an unprivileged user, says which
// entries it leaves out.
#include "isobuild.h"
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
#include "buildchecks.h"
#include "jolietnames.h"
#include "outputswap.h"
#include "paths.h"
#include "privileges.h"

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

TEST(ToolLog, FindsEveryAnnouncementOfAnEntryLeftOut) {
  // Lines as genisoimage 1.1.11 writes them, seen as an unprivileged user.
  struct Case {
    const char* line;
    bool left_out;
  };
  const Case cases[] = {
      {"genisoimage: Permission denied. File /s/secret is not readable - ignoring", true},
      {"genisoimage: Permission denied. Unable to open directory /s/noread", true},
      {"genisoimage: Permission denied. Non-existent or inaccessible: /s/nox/g", true},
      {"genisoimage: Permission denied. Non-existent or inaccessible: /s/nox/.", false},
      {"genisoimage: Permission denied. Non-existent or inaccessible: /s/nox/..", false},
      {"genisoimage: No such file or directory. Unable to stat file /s/gone - ignoring and continuing.", true},
      {"genisoimage: Unknown file type (unallocated) /s/odd - ignoring and continuing.", true},
      {"genisoimage: Symlink /s/dangling ignored - continuing.", true},
      {"genisoimage: Permission denied. Cannot open '/root/.genisoimagerc'.", false},
      {" 45.12% done, estimate finish Thu Dec 17 06:00:00 2026", false},
      {"Total translation table size: 0", false},
  };
  for (const auto& c : cases) EXPECT_EQ(AnnouncesLeftOutEntry(c.line), c.left_out) << c.line;
}

TEST(ToolLog, KeepsTheWholeOutputWithItsProgressFoldedAndCapped) {
  ToolLog log;
  const std::string text =
      "I: -input-charset not specified\n"
      " 10.00% done, estimate finish\n 20.00% done, estimate finish\n"
      "genisoimage: Permission denied. File /s/a is not readable - ignoring\n"
      " 30.00% done, estimate finish\n 40.00% done, estimate finish\n"
      "Total translation table size: 0\n";
  // In chunks cut anywhere, as the pipe gives them.
  for (size_t i = 0; i < text.size(); i += 7) log.Add(text.data() + i, std::min<size_t>(7, text.size() - i));
  EXPECT_EQ(log.Whole(),
            "I: -input-charset not specified\n 20.00% done, estimate finish\n"
            "genisoimage: Permission denied. File /s/a is not readable - ignoring\n"
            " 40.00% done, estimate finish\nTotal translation table size: 0\n");
  EXPECT_EQ(log.LeftOutCount(), 1u);
  ASSERT_EQ(log.LeftOut().size(), 1u);
  EXPECT_EQ(log.LeftOut()[0], "genisoimage: Permission denied. File /s/a is not readable - ignoring");

  ToolLog capped(1000);
  for (int i = 0; i < 200; ++i) {
    const std::string line = "genisoimage: Permission denied. File /s/" + std::to_string(i) + " is not readable - ignoring\n";
    capped.Add(line.data(), line.size());
  }
  const std::string whole = capped.Whole();
  EXPECT_LT(whole.size(), 1500u);
  EXPECT_EQ(whole.rfind("/s/199 is not readable - ignoring\n"), whole.size() - 34);  // the end is kept
  EXPECT_NE(whole.find("bytes of output left out here"), std::string::npos);
  EXPECT_EQ(capped.LeftOutCount(), 200u);  // every one is counted
}

TEST(ToolLog, AToolWithoutLineEndsFillsNoMemory) {
  const std::string megabyte(1 << 20, 'x');
  ToolLog endless;  // 20 MB and no line end, as a runaway tool may print
  for (int i = 0; i < 20; ++i) endless.Add(megabyte.data(), megabyte.size());
  EXPECT_LT(endless.Whole().size(), 20000u);
  EXPECT_NE(endless.Whole().find("bytes of this line left out"), std::string::npos);

  ToolLog one_long_line;
  for (int i = 0; i < 20; ++i) one_long_line.Add(megabyte.data(), megabyte.size());
  const std::string after = "\nTotal translation table size: 0\n";
  one_long_line.Add(after.data(), after.size());
  const std::string whole = one_long_line.Whole();
  EXPECT_LT(whole.size(), 20000u);
  EXPECT_NE(whole.find(" bytes of this line left out ...]\nTotal translation table size: 0\n"), std::string::npos)
      << whole.substr(whole.size() - 200);
}

TEST(ToolMessages, ShowsBothEndsOfWhatTheToolSaidWithoutProgressLines) {
  const std::string progress = " 12.34% done, estimate finish Thu Dec 17 02:48:17 2026\n";
  struct Case {
    const char* what;
    std::string head, tail;
    uint64_t total;
    std::string expected;
  };
  std::string long_head = "Unknown charset\nKnown charsets are:\n";
  for (int i = 0; i < 60; ++i) long_head += "cp" + std::to_string(i) + "\n";
  const Case cases[] = {
      {"short output, all of it", "I: note\n" + progress + "genisoimage: Volume ID string too long\n", "", 0,
       "I: note\ngenisoimage: Volume ID string too long\n"},
      {"long output: its first lines and its last ones", long_head.substr(0, 1024), "cp58\ncp59\nRun \"iconv -l\"\n",
       long_head.size() + 100, "Unknown charset\nKnown charsets are:\ncp0\ncp1\n...\ncp58\ncp59\nRun \"iconv -l\"\n"},
      {"nothing said", "", "", 0, ""},
  };
  for (const auto& c : cases) {
    const uint64_t total = c.total ? c.total : c.head.size();
    EXPECT_EQ(ToolMessages(c.head, c.tail, total), c.expected) << c.what;
  }
}

TEST_F(RunTest, AnAbortAfterTheToolEndedByItselfKeepsItsImage) {
  // The tool finishes its image and exits 0; the abort comes after that, while
  // something it started still holds the output open.
  StandIn("echo image > \"$MARK.iso\"; (sleep 3) & echo done; echo $$ > \"$MARK\"; exit 0\n");
  OutputSwap output(dir_ / "mark.iso", true);
  std::string error;
  ASSERT_TRUE(output.Open(&error)) << error;
  MkisofsRun run;
  run.Run("mkisofs", OnceWritten(dir_ / "mark", 100), [](const std::string&) {});
  EXPECT_FALSE(run.Aborted);
  EXPECT_TRUE(WIFEXITED(run.WaitStatus) && WEXITSTATUS(run.WaitStatus) == 0);
  const BuildReport report = JudgeRun(run);
  EXPECT_EQ(report.outcome, BuildOutcome::Generated);
  output.Finish(MadeImage(report.outcome));
  EXPECT_EQ(ReadFile(dir_ / "mark.iso"), "image\n");
}

TEST_F(RunTest, AToolThatClosedItsOutputIsStillEndedByAnAbort) {
  StandIn("exec >/dev/null 2>&1; echo $$ > \"$MARK\"; exec sleep 30\n");
  MkisofsRun run;
  const auto start = std::chrono::steady_clock::now();
  run.Run("mkisofs", OnceWritten(dir_ / "mark", 200), [](const std::string&) {});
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
  run.Run("mkisofs", OnceWritten(dir_ / "mark"), [](const std::string&) {});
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
  run.Run("mkisofs", [&] { return requested.load(); }, [](const std::string&) {});
  clicker.join();
  EXPECT_TRUE(run.Aborted);
  EXPECT_TRUE(Gone(PidIn(dir_ / "mark")));
}

TEST_F(RunTest, EntriesTheRealToolCannotReadMakeTheThirdOutcome) {
  // The real tool as nobody, so that permission bits hold for it.
  StandIn("cd /; exec setpriv --reuid=65534 --regid=65534 --clear-groups env HOME=/nonexistent '" + RealMkisofs() +
          "' \"$@\"\n");
  chmod(dir_.path().c_str(), 0755);
  MakeDirs(dir_ / "src/sub");
  MakeDirs(dir_ / "out");
  chmod((dir_ / "out").c_str(), 0777);
  WriteFile(dir_ / "src/sub/ok.txt", "ok");
  WriteFile(dir_ / "src/secret.txt", "x");
  chmod((dir_ / "src/secret.txt").c_str(), 0);
  MakeDirs(dir_ / "src/closed");
  WriteFile(dir_ / "src/closed/inside.txt", "y");
  chmod((dir_ / "src/closed").c_str(), 0);
  // An entry whose name is a pattern of the tool's exclusions, readable: it stays.
  WriteFile(dir_ / "src/secret*", "z");

  MkisofsChoice choice;
  choice.charset = "UTF-8";
  choice.label = "L";
  choice.output = dir_ / "out/disc.iso";
  choice.folder = dir_ / "src";
  const IsoTool tool = CurrentIsoTool();
  ASSERT_EQ(tool.kind, WithXorrisofs() ? IsoToolKind::Xorrisofs : IsoToolKind::Genisoimage);
  std::string notes;
  {
    // The job's count sees what nobody can't read.
    DropFileAccessRights as_a_user;
    EXPECT_EQ(CheckJob(tool, &choice, "UTF-8", &notes).refusal, "");
  }
  EXPECT_EQ(notes.rfind("Program: " + tool_.Path() + " (" + tool.version + ")\n", 0), 0u) << notes;
  MkisofsRun run;
  run.Preface = notes;
  run.LeftOutByName = LeftOutByName(choice);
  run.Run(BuildCommandText(choice), [] { return false; }, [](const std::string&) {});
  const BuildReport report = JudgeRun(run);
  chmod((dir_ / "src/closed").c_str(), 0755);
  EXPECT_EQ(report.outcome, BuildOutcome::GeneratedWithWarnings) << report.whole_log;
  EXPECT_EQ(report.left_out_count, 2u) << report.whole_log;
  EXPECT_EQ(report.sentence, "The image was built, but mkisofs left 2 entries out of it; the image lacks them.");
  if (WithXorrisofs()) {
    // xorrisofs would stop at them: they were left out by name.
    EXPECT_NE(report.tool_lines.find(dir_ / "src/secret.txt can't be read - left out\n"), std::string::npos);
    EXPECT_NE(report.tool_lines.find(dir_ / "src/closed can't be read - left out\n"), std::string::npos);
    EXPECT_NE(report.whole_log.find("completed successfully"), std::string::npos);
  } else {
    EXPECT_NE(report.tool_lines.find("File " + dir_ / "src/secret.txt is not readable - ignoring\n"),
              std::string::npos);
    EXPECT_NE(report.tool_lines.find("Unable to open directory " + dir_ / "src/closed\n"), std::string::npos);
    EXPECT_NE(report.whole_log.find("Total translation table size"), std::string::npos);
  }
  EXPECT_EQ(report.whole_log.rfind(notes, 0), 0u);
  EXPECT_EQ(ExitStatus(report.outcome), 3);
  const std::string job = JobReport(report, choice.output);
  EXPECT_EQ(job.find("Pellion: \u201cdisc.iso\u201d: The image was built, but mkisofs left 2 entries out of it"), 0u)
      << job;
  const std::string rock = Capture("isoinfo -R -f -i '" + choice.output + "'");
  EXPECT_NE(rock.find("/sub/ok.txt\n"), std::string::npos) << rock;
  EXPECT_NE(rock.find("/secret*\n"), std::string::npos) << rock;
  EXPECT_EQ(rock.find("/secret.txt\n"), std::string::npos) << rock;
}

// xorrisofs takes each -m as a pattern: every character its matcher gives a meaning
// to, in a name that can't be read, beside readable names that a wrong pattern
// would also match. The unreadable ones are left out; every readable one stays.
TEST_F(RunTest, UnreadableNamesWithPatternCharactersLeaveTheirLookAlikesInTheImage) {
  StandIn("cd /; exec setpriv --reuid=65534 --regid=65534 --clear-groups env HOME=/nonexistent '" + RealMkisofs() +
          "' \"$@\"\n");
  chmod(dir_.path().c_str(), 0755);
  MakeDirs(dir_ / "out");
  chmod((dir_ / "out").c_str(), 0777);
  // The shell's wildcards that the manual names, the characters its matcher turns
  // into regular expressions, and those a regular expression gives a meaning to.
  const std::string specials = "*?[]\\!^$.+(){}|-";
  std::vector<std::string> readable, unreadable;
  for (size_t i = 0; i < specials.size(); ++i) {
    const std::string c(1, specials[i]);
    const std::string folder = "src/c" + std::to_string(i) + "/";
    const std::string odd_folder = folder + "f" + c + "/";
    MakeDirs(dir_ / odd_folder);
    for (const std::string& name : std::vector<std::string>{"x" + c + "y", "xy", "y", "x", "x.y", "xay", "x\\y", "x" + c + c + "y", "xxy",
                                    "x" + c, c + "y", "x[" + c + "]y", "x\\" + c + "y", c + c}) {
      if (name == "x" + c + "y" || name == "..") continue;
      WriteFile(dir_ / folder + name, "r");
      readable.push_back(folder + name);
    }
    for (const std::string& name : std::vector<std::string>{c + c, "z", "x"}) {
      if (name == "..") continue;
      WriteFile(dir_ / odd_folder + name, "r");
      readable.push_back(odd_folder + name);
    }
    // Unreadable: a file in a folder of plain name, one alone a character in a folder
    // named with it, and a folder.
    const std::string alone = c == "." ? "..." : c;  // "." is no name of its own
    for (const std::string& path : std::vector<std::string>{folder + "x" + c + "y", odd_folder + alone}) {
      WriteFile(dir_ / path, "u");
      chmod((dir_ / path).c_str(), 0);
      unreadable.push_back(path);
    }
    MakeDirs(dir_ / folder + "g" + c);
    WriteFile(dir_ / folder + "g" + c + "/inside", "u");
    chmod((dir_ / folder + "g" + c).c_str(), 0);
    unreadable.push_back(folder + "g" + c + "/inside");
  }
  MkisofsChoice choice;
  choice.joliet = false;
  choice.label = "L";
  choice.output = dir_ / "out/disc.iso";
  choice.folder = dir_ / "src";
  std::string notes;
  {
    DropFileAccessRights as_a_user;
    ASSERT_EQ(CheckJob(CurrentIsoTool(), &choice, "None", &notes).refusal, "");
  }
  MkisofsRun run;
  run.LeftOutByName = LeftOutByName(choice);
  run.Run(BuildCommandText(choice), [] { return false; }, [](const std::string&) {});
  const BuildReport report = JudgeRun(run);
  Capture("chmod -R u+rwx '" + dir_ / "src" + "'");
  ASSERT_EQ(report.outcome, BuildOutcome::GeneratedWithWarnings) << report.whole_log;
  EXPECT_EQ(report.left_out_count, 3 * specials.size()) << report.whole_log;
  // One path a line: "/c1/x?y".
  const std::string listed = "\n" + Capture("isoinfo -R -f -i '" + choice.output + "'");
  const auto listed_has = [&](const std::string& path) { return listed.find("\n" + path.substr(3) + "\n") != std::string::npos; };
  for (const std::string& path : readable) EXPECT_TRUE(listed_has(path)) << "missing: " << path;
  for (const std::string& path : unreadable) EXPECT_FALSE(listed_has(path)) << "in the image: " << path;
}

// A file that becomes unreadable after the count: xorrisofs, told nothing of it,
// fails with its own reason and leaves no image; genisoimage leaves it out.
TEST_F(RunTest, AnEntryUnreadableOnlyAfterTheCountFailsWithXorrisofs) {
  StandIn("cd /; exec setpriv --reuid=65534 --regid=65534 --clear-groups env HOME=/nonexistent '" + RealMkisofs() +
          "' \"$@\"\n");
  chmod(dir_.path().c_str(), 0755);
  MakeDirs(dir_ / "src");
  MakeDirs(dir_ / "out");
  chmod((dir_ / "out").c_str(), 0777);
  WriteFile(dir_ / "src/late.txt", "x");
  MkisofsChoice choice;
  choice.joliet = false;
  choice.label = "L";
  choice.output = dir_ / "out/disc.iso";
  choice.folder = dir_ / "src";
  std::string notes;
  ASSERT_EQ(CheckJob(CurrentIsoTool(), &choice, "None", &notes).refusal, "");
  chmod((dir_ / "src/late.txt").c_str(), 0);
  MkisofsRun run;
  run.LeftOutByName = LeftOutByName(choice);
  run.Run(BuildCommandText(choice), [] { return false; }, [](const std::string&) {});
  const BuildReport report = JudgeRun(run);
  if (WithXorrisofs()) {
    EXPECT_EQ(report.outcome, BuildOutcome::Failed);
    EXPECT_EQ(report.sentence, "mkisofs failed with exit status 5.");
    EXPECT_NE(report.tool_lines.find("late.txt"), std::string::npos) << report.tool_lines;
    EXPECT_FALSE(Exists(choice.output));  // it stops before it writes
  } else {
    EXPECT_EQ(report.outcome, BuildOutcome::GeneratedWithWarnings);
  }
}

// xorrisofs numbers long names that agree at the start and says nothing: only the
// image tells, and the build says what Windows will show. genisoimage fails at such
// names, so the job refuses them before the build.
TEST_F(RunTest, LongNamesThatXorrisofsNumberedAreNamedAfterTheBuild) {
  std::string letters;
  for (int i = 0; i < 130; ++i) letters += static_cast<char>('a' + i % 26);
  // A long folder name: the image's folder is found by the name xorrisofs gives it.
  const std::string folder = letters + "/";
  // 120 characters that agree in their first `agree`, and ".txt".
  const auto named = [&](size_t agree, char rest) {
    return letters.substr(0, agree) + std::string(116 - agree, rest) + ".txt";
  };
  struct Case {
    const char* what;
    std::vector<std::string> names;
    bool numbered;  // by xorrisofs
    bool genisoimage_refused;  // genisoimage keeps the first 103 characters
  };
  const Case cases[] = {
      {"two long names that agree in their first 100 characters", {named(100, 'x'), named(100, 'y'), "short.txt"},
       true, false},
      {"two long names that agree in their first 110 characters", {named(110, 'x'), named(110, 'y')}, true, true},
      {"one long name", {named(100, 'x'), "short.txt"}, false, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string src = dir_ / ("src" + std::to_string(n++));
    MakeDirs(src + "/" + folder);
    for (const std::string& name : c.names) WriteFile(src + "/" + folder + name, name);
    MkisofsChoice choice;
    choice.charset = "UTF-8";
    choice.label = "L";
    choice.output = src + ".iso";
    choice.folder = src;
    std::string notes;
    const JobVerdict verdict = CheckJob(CurrentIsoTool(), &choice, "UTF-8", &notes);
    if (c.genisoimage_refused && !WithXorrisofs()) {
      EXPECT_NE(verdict.refusal.find(c.names[0]), std::string::npos) << verdict.refusal;
      continue;
    }
    ASSERT_EQ(verdict.refusal, "");
    OutputSwap output(choice.output, false);
    std::string error;
    ASSERT_TRUE(output.Open(&error)) << error;
    MkisofsChoice written = choice;
    written.output = output.WritePath();
    MkisofsRun run;
    run.Run(BuildCommandText(written), [] { return false; }, [](const std::string&) {});
    BuildReport report = JudgeRun(run);
    output.Settle(&report);
    TellJolietRenames(choice, verdict.long_name_folders, output.Target(), &report);
    if (!c.numbered || !WithXorrisofs()) {
      EXPECT_EQ(report.outcome, BuildOutcome::Generated) << report.sentence;
      EXPECT_EQ(report.sentence, "");
      continue;
    }
    // What Windows shows, as xorriso reads the Joliet tree.
    const std::string listing = Capture("LC_ALL=C.UTF-8 xorriso -read_fs norock -indev '" + choice.output +
                                        "' -find / -mindepth 2 -name '*[0-9].txt' 2>/dev/null");
    std::vector<std::string> shown;
    for (size_t at = 0; (at = listing.find('\'', at)) != std::string::npos;) {
      const size_t end = listing.find('\'', at + 1);
      const std::string path = listing.substr(at + 1, end - at - 1);
      shown.push_back(path.substr(path.rfind('/') + 1));
      at = end + 1;
    }
    ASSERT_EQ(shown.size(), 2u) << listing;
    EXPECT_EQ(report.outcome, BuildOutcome::GeneratedWithWarnings);
    EXPECT_EQ(report.sentence,
              "The image was built, but xorrisofs numbered long names that agree at the start: Windows shows \u201c" +
                  shown[0] + "\u201d, \u201c" + shown[1] + "\u201d in place of \u201c" + folder + c.names[0] +
                  "\u201d, \u201c" + folder + c.names[1] + "\u201d.");
    EXPECT_EQ(JobReport(report, choice.output),
              "Pellion: \u201c" + BaseName(choice.output) + "\u201d: " + report.sentence + "\n");
  }
}

// The image is read only to say more: one that can't be read leaves a good build good.
TEST_F(RunTest, AnImageThatCanNotBeReadLeavesTheReportAsItWas) {
  MakeDirs(dir_ / "src");
  WriteFile(dir_ / ("src/" + std::string(120, 'n') + ".txt"), "1");
  WriteFile(dir_ / "short.iso", "not an image");
  WriteFile(dir_ / "zeros.iso", std::string(40 * 2048, '\0'));
  MkisofsChoice choice;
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
  MkisofsChoice choice;
  choice.joliet = false;
  choice.label = "L";
  choice.output = dir_ / "o.iso";
  choice.folder = dir_ / "link/folder";
  MkisofsRun run;
  run.Run(BuildCommandText(choice), [] { return false; }, [](const std::string&) {});
  char* physical = realpath((dir_ / "real/folder").c_str(), nullptr);
  EXPECT_EQ(ReadFile(dir_ / "mark"), "-l\n-r\n-V\nL\n-o\n" + dir_ / "o.iso\n" + physical + "\n");
  free(physical);
  EXPECT_EQ(choice.folder, dir_ / "link/folder");
}
