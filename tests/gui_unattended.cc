// SPDX-License-Identifier: GPL-2.0-or-later
// Jobs that nobody watches: started by a script line with and without a display, from
// cron's kind of environment, ended by signals, with settings files they can't use,
// as an unprivileged user. The real program in a folder of its own, the real
// genisoimage, images read back.
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <sstream>

#include "batchscript.h"
#include "gtk_test_kit.h"
#include "x11_windows.h"

using namespace testkit;

namespace {

const char* const kNobody[] = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};

bool ExitedWith(int status, int code) { return WIFEXITED(status) && WEXITSTATUS(status) == code; }

class UnattendedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    chmod(dir_.path().c_str(), 0755);
    ASSERT_EQ(Capture("cp '" PELLION_BINARY "' '" + (dir_ / "Pellion") + "' && echo ok"), "ok\n");
    MakeDirs(dir_ / "src/sub");
    WriteFile(dir_ / "src/sub/a.txt", "a");
    WriteFile(dir_ / "src/café.txt", "c");
    MakeDirs(dir_ / "out");
    chmod((dir_ / "out").c_str(), 0777);
    MakeDirs(dir_ / "home");
    chown((dir_ / "home").c_str(), 65534, 65534);
  }

  // Starts pellion with the job's seven parameters, through env (and setpriv when
  // as_nobody), without DISPLAY when headless; standard output and error to log.
  pid_t Start(const std::vector<std::string>& job, bool headless, bool as_nobody = false,
              const std::string& pellion = "") {
    std::vector<std::string> argv;
    if (as_nobody) argv.assign(std::begin(kNobody), std::end(kNobody));
    argv.push_back("env");
    if (headless) argv.insert(argv.end(), {"-u", "DISPLAY"});
    argv.push_back("HOME=" + dir_ / "home");
    argv.push_back(pellion.empty() ? dir_ / "Pellion" : pellion);
    argv.insert(argv.end(), job.begin(), job.end());
    const std::string program = as_nobody ? "/usr/bin/setpriv" : "/usr/bin/env";
    return Spawn(program, argv, dir_ / "log");
  }
  int Run(const std::vector<std::string>& job, bool headless, bool as_nobody = false, const std::string& pellion = "") {
    return WaitForExit(Start(job, headless, as_nobody, pellion), 60000);
  }
  std::vector<std::string> Job(const std::string& output, const std::string& label = "L",
                               const std::string& charset = "UTF-8", const std::string& folder = "") {
    return {folder.empty() ? dir_ / "src" : folder, dir_ / ("out/" + output), label, " 1", "2", "3", charset};
  }
  std::string Log() { return ReadFile(dir_ / "log"); }
  // mkisofs has written more than a MiB into the hidden file beside an output in out/.
  bool Writing() { return !Capture("find '" + (dir_ / "out") + "' -name '.*' -size +1M").empty(); }
  // A mkisofs still running on something of this test.
  std::string ToolsLeft() { return Capture("pgrep -a -f '^mkisofs .*" + dir_.path() + "/'"); }

  TempDir dir_;
};

}  // namespace

TEST_F(UnattendedTest, WithoutADisplayAJobBuildsItsImageAndWritesTheSettings) {
  WriteFile(dir_ / "PellionSettings.ini", "[Settings]\nEnableJobs=0\nCloseWhenDone=0\nUseJoliet=0\nCharsetIndex=3\n");
  const int status = Run(Job("job.iso", "My Label", "utf-8"), true);
  EXPECT_TRUE(ExitedWith(status, 0)) << status << Log();
  EXPECT_EQ(Log(), "");  // no terminal: nothing but the outcome, and all went well
  const std::string info = Capture("isoinfo -d -i '" + (dir_ / "out/job.iso") + "'");
  EXPECT_NE(info.find("Volume id: My Label\n"), std::string::npos) << info;
  const std::string joliet =
      Capture("xorriso -read_fs norock -indev '" + (dir_ / "out/job.iso") + "' -find / 2>/dev/null");
  EXPECT_NE(joliet.find("/café.txt'"), std::string::npos) << joliet;
  EXPECT_NE(joliet.find("/sub/a.txt'"), std::string::npos) << joliet;
  // Verify and Checksum are on where the file names neither: the sum lies beside the image.
  int check = -1;
  EXPECT_EQ(Capture("cd '" + (dir_ / "out") + "' && sha256sum -c job.iso.sha256 2>&1", &check), "job.iso: OK\n");
  EXPECT_EQ(check, 0);
  // The job's Use Joliet, and everything else as it was read.
  EXPECT_EQ(ReadFile(dir_ / "PellionSettings.ini"),
            "[Settings]\nEnableJobs=0\nCloseWhenDone=0\nUseJoliet=1\nCharsetIndex=3\nHidemkisofs=1\nVerify=1\n"
            "Checksum=1\n");
}

// A job follows Checksum as the settings file holds it; with it on, a file in the sum's
// place that is no checksum file is refused as an output that is no image is.
TEST_F(UnattendedTest, AJobFollowsChecksumAndLeavesAFileInTheSumsPlace) {
  WriteFile(dir_ / "PellionSettings.ini", "[Settings]\nVerify=0\nChecksum=0\n");
  ASSERT_TRUE(ExitedWith(Run(Job("plain.iso"), true), 0)) << Log();
  EXPECT_FALSE(Exists(dir_ / "out/plain.iso.sha256"));

  WriteFile(dir_ / "PellionSettings.ini", "[Settings]\n");
  WriteFile(dir_ / "out/job.iso.sha256", "my notes\n");
  const int status = Run(Job("job.iso"), true);
  EXPECT_TRUE(ExitedWith(status, 1)) << status << Log();
  EXPECT_EQ(Log(), "Pellion: \u201Cjob.iso\u201D failed: \u201Cjob.iso.sha256\u201D exists and is not a checksum "
                   "file; the job leaves it as it is. Name another output, or turn Checksum off.\n");
  EXPECT_EQ(ReadFile(dir_ / "out/job.iso.sha256"), "my notes\n");
  EXPECT_FALSE(Exists(dir_ / "out/job.iso"));
}

TEST_F(UnattendedTest, AFailingJobSaysWhyAndExitsOne) {
  struct Case {
    const char* what;
    std::vector<std::string> job;
    std::vector<const char*> reasons;
  };
  const Case cases[] = {
      {"a label over 32 bytes, refused before mkisofs runs", Job("job.iso", std::string(33, 'L')),
       {"Pellion: \u201cjob.iso\u201d failed: The volume label is 33 bytes long; an ISO 9660 label holds at "
        "most 32.\n"}},
      {"a charset of the list that mkisofs doesn't know", Job("job.iso", "L", "MuleLao-1"),
       WithXorrisofs() ? std::vector<const char*>{"Pellion: \u201cjob.iso\u201d failed: mkisofs can't read names in "
                                                  "the chosen charset",
                                                  "Cannot assume as local character set"}
                       : std::vector<const char*>{"Pellion: \u201cjob.iso\u201d failed: mkisofs failed with exit status",
                                                  "Unknown charset"}},
  };
  for (const auto& c : cases) {
    for (const bool headless : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (headless ? ", no display" : ", in the window"));
      const int status = Run(c.job, headless);
      EXPECT_TRUE(ExitedWith(status, 1)) << status << Log();
      for (const char* reason : c.reasons) EXPECT_NE(Log().find(reason), std::string::npos) << Log();
      EXPECT_FALSE(Exists(dir_ / "out/job.iso"));
    }
  }
}

// Seeds with the real tool: a Linux seed and a config drive need no Joliet, as
// cloud-init reads their Rock Ridge names; a seed one folder too deep would be no seed.
TEST_F(UnattendedTest, SeedsForCloudInitAreBuiltWithoutJolietAndRefusedOneFolderTooDeep) {
  MakeDirs(dir_ / "vm/seed");
  WriteFile(dir_ / "vm/seed/user-data", "#cloud-config\nhostname: vm\n");
  WriteFile(dir_ / "vm/seed/meta-data", "instance-id: vm-1\n");
  MakeDirs(dir_ / "drive/openstack/latest");
  WriteFile(dir_ / "drive/openstack/latest/meta_data.json", "{\"uuid\": \"83679162\", \"hostname\": \"vm\"}");

  EXPECT_TRUE(ExitedWith(Run(Job("seed.iso", "cidata", "None", dir_ / "vm/seed"), true), 0)) << Log();
  EXPECT_EQ(Log(), "");
  EXPECT_EQ(CloudInitNoCloudUserData(dir_ / "out/seed.iso"), "#cloud-config\nhostname: vm\n");
  EXPECT_TRUE(ExitedWith(Run(Job("drive.iso", "config-2", "None", dir_ / "drive"), true), 0)) << Log();
  EXPECT_EQ(Log(), "");
  EXPECT_EQ(CloudInitConfigDriveId(dir_ / "out/drive.iso"), "83679162\n");

  for (const bool headless : {true, false}) {
    SCOPED_TRACE(headless ? "no display" : "in the window");
    EXPECT_TRUE(ExitedWith(Run(Job("deep.iso", "cidata", "UTF-8", dir_ / "vm"), headless), 1)) << Log();
    EXPECT_EQ(Log(), "Pellion: \u201cdeep.iso\u201d failed: The label \u201ccidata\u201d is for a cloud-init seed, but "
                     "\u201cuser-data\u201d and \u201cmeta-data\u201d are missing at the top of this folder, where "
                     "cloud-init looks for them.\nBoth are one folder down, in \u201c" +
                         dir_ / "vm/seed\u201d: build that folder.\n");
    EXPECT_FALSE(Exists(dir_ / "out/deep.iso"));
  }
}

// A typo in the charset would let mkisofs take its own default and garble the names
// without a word. A stand-in mkisofs first on the search path records any run.
TEST_F(UnattendedTest, AJobWithACharsetNotInTheListEndsBeforeMkisofsRuns) {
  const StandInTool tool(kVersionUnsaid + NoteEachRun(dir_ / "ran"), StandInTool::OffPath);
  struct Case {
    const char* what;
    const char* charset;
  };
  const Case cases[] = {
      {"a typo", "UTF8X"},
      {"an item without its trailing blank", "iso8859-9"},
      {"\"None\" in other letter case", "none"},
  };
  for (const Case& c : cases) {
    for (const bool headless : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (headless ? ", no display" : ", in the window"));
      std::vector<std::string> argv = {"env", "PATH=" + tool.SearchPath(), "HOME=" + dir_ / "home"};
      if (headless) argv.insert(argv.begin() + 1, {"-u", "DISPLAY"});
      argv.push_back(dir_ / "Pellion");
      for (const std::string& parameter : Job("job.iso", "L", c.charset)) argv.push_back(parameter);
      const int status = WaitForExit(Spawn("/usr/bin/env", argv, dir_ / "log"), 60000);
      EXPECT_TRUE(ExitedWith(status, 1)) << status << Log();
      EXPECT_EQ(Log(), "Pellion: \u201cjob.iso\u201d failed: Unknown charset \u201c" + std::string(c.charset) +
                           "\u201d.\n");
      EXPECT_FALSE(Exists(dir_ / "ran"));
      EXPECT_FALSE(Exists(dir_ / "out/job.iso"));
    }
  }
  // The list's own spelling in any letter case is known.
  std::vector<std::string> argv = {"env", "-u", "DISPLAY", "HOME=" + dir_ / "home", dir_ / "Pellion"};
  for (const std::string& parameter : Job("job.iso", "L", "utf-8")) argv.push_back(parameter);
  EXPECT_TRUE(ExitedWith(WaitForExit(Spawn("/usr/bin/env", argv, dir_ / "log"), 60000), 0)) << Log();
}

TEST_F(UnattendedTest, TheProgressLineIsForATerminalOnly) {
  const std::string command = "env -u DISPLAY '" + (dir_ / "Pellion") + "' '" + (dir_ / "src") + "' '" +
                              (dir_ / "out/job.iso") + "' L 1 1 1 UTF-8";
  int status = 0;
  const std::string on_terminal = Capture("script -qec \"" + command + "\" /dev/null", &status);
  EXPECT_TRUE(ExitedWith(status, 0)) << on_terminal;
  EXPECT_EQ(on_terminal.find("\rBuilding job.iso: 0 %"), 0u) << on_terminal;
  EXPECT_NE(on_terminal.find("\rBuilding job.iso: 100 %\r\n\rVerifying job.iso: "), std::string::npos) << on_terminal;
  EXPECT_NE(on_terminal.find("\rVerifying job.iso: 100 %\r\n"), std::string::npos) << on_terminal;
  const std::string in_a_file = Capture(command + " 2>&1", &status);
  EXPECT_TRUE(ExitedWith(status, 0)) << in_a_file;
  EXPECT_EQ(in_a_file, "");
}

TEST_F(UnattendedTest, ASignalEndsTheJobWithNothingLeftBehind) {
  // Large enough that the build is still writing when the signal comes.
  MakeDirs(dir_ / "big");
  WriteFile(dir_ / "big/sparse.bin", "");
  ASSERT_EQ(truncate((dir_ / "big/sparse.bin").c_str(), 3LL << 30), 0);
  struct Case {
    bool headless;
    int signal_number;
  };
  // The rebuild of an older image: the old one stays as it was.
  const std::string image = dir_ / "out/big.iso";
  ASSERT_EQ(Capture("mkisofs -quiet -o '" + image + "' '" + (dir_ / "src") + "' >/dev/null 2>&1 && echo ok"), "ok\n");
  const std::string old_image = ReadFile(image);
  for (const Case c : {Case{true, SIGINT}, Case{true, SIGTERM}, Case{false, SIGTERM}, Case{false, SIGINT}}) {
    SCOPED_TRACE(std::string(c.headless ? "no display, " : "in the window, ") + strsignal(c.signal_number));
    WriteFile(dir_ / "PellionSettings.ini", "[Settings]\nCloseWhenDone=0\n");
    const pid_t pid = Start(Job("big.iso", "L", "UTF-8", dir_ / "big"), c.headless);
    ASSERT_TRUE(RunUntil([&] { return Writing(); }, 30000)) << Log();
    kill(pid, c.signal_number);
    const int status = WaitForExit(pid, 30000);
    // By the signal itself, as a shell must see it to stop a script.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal_number) << status << Log();
    EXPECT_EQ(Log(), "Pellion: \u201cbig.iso\u201d aborted.\n");
    EXPECT_EQ(ReadFile(image), old_image);
    EXPECT_EQ(Capture("ls -A '" + (dir_ / "out") + "'"), "big.iso\n");
    EXPECT_EQ(ToolsLeft(), "");
    EXPECT_NE(ReadFile(dir_ / "PellionSettings.ini").find("UseJoliet=1\n"), std::string::npos);  // saved
  }
}

// SIGKILL gives no chance to clean up: the hidden file stays. The next job of that
// output names it and leaves it, as a script may build one output twice at once.
TEST_F(UnattendedTest, WhatAKilledJobLeftIsNamedByTheNextAndLeft) {
  MakeDirs(dir_ / "big");
  WriteFile(dir_ / "big/sparse.bin", "");
  ASSERT_EQ(truncate((dir_ / "big/sparse.bin").c_str(), 3LL << 30), 0);
  const pid_t pid = Start(Job("big.iso", "L", "UTF-8", dir_ / "big"), true);
  ASSERT_TRUE(RunUntil([&] { return Writing(); }, 30000)) << Log();
  kill(pid, SIGKILL);
  WaitForExit(pid, 30000);
  // The tool ends at its next line of output, which no one reads any more: left to
  // run on, it would write the whole image into the hidden file.
  EXPECT_TRUE(RunUntil([&] { return ToolsLeft().empty(); }, 10000)) << ToolsLeft();
  std::istringstream tools(ToolsLeft());
  for (std::string line; std::getline(tools, line);) kill(std::atoi(line.c_str()), SIGKILL);
  ASSERT_TRUE(RunUntil([&] { return ToolsLeft().empty(); }, 10000));
  const std::string left = Capture("cd '" + (dir_ / "out") + "' && ls -A");
  ASSERT_EQ(left.rfind(".big.iso.", 0), 0u) << left;
  ASSERT_EQ(left.size(), std::string(".big.iso.XXXXXX\n").size()) << left;
  for (const bool headless : {true, false}) {
    SCOPED_TRACE(headless ? "no display" : "in the window");
    const int status = Run(Job("big.iso"), headless);
    EXPECT_TRUE(ExitedWith(status, 0)) << status << Log();
    EXPECT_EQ(Log().rfind("Pellion: A build that was cut short left a hidden file of ", 0), 0u) << Log();
    EXPECT_NE(Log().find(" beside \u201Cbig.iso\u201D:\n" + dir_ / "out/" + left +
                         "A job leaves it; remove it, or build once from the window, which asks.\n"),
              std::string::npos)
        << Log();
    EXPECT_EQ(Capture("cd '" + (dir_ / "out") + "' && ls -A"), left + "big.iso\nbig.iso.sha256\n");
  }
}

TEST_F(UnattendedTest, AScriptRunFromCronBuildsEveryImage) {
  MakeDirs(dir_ / "second folder");
  WriteFile(dir_ / "second folder/b.txt", "b");
  const std::vector<JobRecord> jobs = {
      {dir_ / "src", dir_ / "out/one.iso", "One", " 1", "2", "3", "UTF-8"},
      {dir_ / "second folder", dir_ / "out/two.iso", "Two $HOME", " 0", "1", "1", "None"},
      {dir_ / "src", dir_ / "out/three.iso", "Three", " 1", "2", "3", "iso8859-1"},
  };
  WriteScript(dir_ / "jobs.sh", dir_.path() + "/", jobs);
  int status = 0;
  const std::string output = Capture(
      "env -i PATH=/usr/bin:/bin HOME='" + (dir_ / "home") + "' /bin/sh '" + (dir_ / "jobs.sh") + "' 2>&1", &status);
  EXPECT_TRUE(ExitedWith(status, 0)) << output;
  for (const auto& job : jobs) {
    const std::string info = Capture("isoinfo -d -i '" + job.output + "'");
    EXPECT_NE(info.find("Volume id: " + job.label + "\n"), std::string::npos) << info;
  }
}

TEST_F(UnattendedTest, CtrlCInTheTerminalOfAScriptStopsItWithNothingLeftBehind) {
  MakeDirs(dir_ / "big");
  WriteFile(dir_ / "big/sparse.bin", "");
  ASSERT_EQ(truncate((dir_ / "big/sparse.bin").c_str(), 3LL << 30), 0);
  const std::vector<JobRecord> jobs = {
      {dir_ / "big", dir_ / "out/big.iso", "Big", " 0", "1", "1", "UTF-8"},
      {dir_ / "src", dir_ / "out/after.iso", "After", " 1", "2", "3", "UTF-8"},
      {dir_ / "src", dir_ / "out/last.iso", "Last", " 1", "2", "3", "UTF-8"},
  };
  WriteScript(dir_ / "jobs.sh", dir_.path() + "/", jobs);
  // bash goes on with a script whose child merely exited after Ctrl-C; dash stops.
  for (const char* shell : {"/bin/bash", "/bin/sh"}) {
    for (const bool headless : {true, false}) {
      SCOPED_TRACE(std::string(shell) + (headless ? ", no display" : ", in the window"));
      // A session of its own, as a terminal gives a script; Ctrl-C signals its group.
      std::vector<std::string> argv = {"env"};
      if (headless) argv.insert(argv.end(), {"-u", "DISPLAY"});
      argv.insert(argv.end(), {"HOME=" + dir_ / "home", "setsid", shell, dir_ / "jobs.sh"});
      const pid_t pid = Spawn("/usr/bin/env", argv, dir_ / "log");
      ASSERT_TRUE(RunUntil([&] { return Writing(); }, 30000)) << Log();
      ASSERT_EQ(getpgid(pid), pid);
      kill(-pid, SIGINT);
      const int status = WaitForExit(pid, 30000);
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status << Log();
      EXPECT_EQ(Capture("ls -A '" + (dir_ / "out") + "'"), "");  // the script went no further
      EXPECT_EQ(ToolsLeft(), "");
    }
  }
}

TEST_F(UnattendedTest, ASignalEndsAJobWhileItsFolderIsStillWalked) {
  // A stand-in mkisofs notes that it was started: it must not be.
  const StandInTool tool(kVersionUnsaid + NoteEachRun(dir_ / "started", "started"), StandInTool::OffPath);
  // On a tmpfs of its own where it can be: removing this many folders from a disk
  // takes minutes.
  const SmallTmpfs tree(dir_ / "tree", "1m");
  ASSERT_EQ(Capture("cd '" + (dir_ / "tree") + "' && bash -c 'mkdir -p d{0..199}/e{0..199}' && echo ok"), "ok\n");
  // The walk has begun once the job holds a folder of the tree open.
  const auto walking = [&](pid_t pid) {
    return !Capture("ls -l /proc/" + std::to_string(pid) + "/fd 2>/dev/null | grep -F '" + (dir_ / "tree/") + "'")
                .empty();
  };
  for (const bool headless : {true, false}) {
    SCOPED_TRACE(headless ? "no display" : "in the window");
    std::vector<std::string> argv = {"env"};
    if (headless) argv.insert(argv.end(), {"-u", "DISPLAY"});
    argv.insert(argv.end(), {"PATH=" + tool.SearchPath(), "HOME=" + dir_ / "home", dir_ / "Pellion",
                             dir_ / "tree", dir_ / "out/tree.iso", "L", " 1", "2", "3", "UTF-8"});
    const pid_t pid = Spawn("/usr/bin/env", argv, dir_ / "log");
    ASSERT_TRUE(RunUntil([&] { return walking(pid); }, 30000)) << Log();
    const auto sent = std::chrono::steady_clock::now();
    kill(pid, SIGINT);
    const int status = WaitForExit(pid, 30000);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status << Log();
    EXPECT_FALSE(Exists(dir_ / "started")) << "mkisofs was started; the job took " << took.count() << " ms to end";
    EXPECT_EQ(Capture("ls -A '" + (dir_ / "out") + "'"), "");
    EXPECT_EQ(Log(), "Pellion: \u201ctree.iso\u201d aborted.\n");
  }
}

// Seeds nested beyond reason: the config drive's JSON crashed the job, and the YAML
// took minutes, deaf to signals. Now each is refused, with its
// reason, before any parser sees it.
TEST_F(UnattendedTest, ASeedNestedBeyondReasonEndsTheJobWithItsReason) {
  MakeDirs(dir_ / "seed");
  WriteFile(dir_ / "seed/meta-data", "instance-id: a\n");
  WriteFile(dir_ / "seed/user-data", "#cloud-config\na: " + std::string(40000, '[') + std::string(40000, ']') + "\n");
  MakeDirs(dir_ / "drive/openstack/latest");
  WriteFile(dir_ / "drive/openstack/latest/meta_data.json", "{\"uuid\":" + std::string(100000, '['));
  struct Case {
    const char* folder;
    const char* label;
    const char* reason;
  };
  for (const Case& c : {Case{"seed", "cidata", "\u201cuser-data\u201d nests lists or mappings more than 100 deep"},
                        Case{"drive", "config-2",
                             "\u201copenstack/latest/meta_data.json\u201d nests lists or objects more than 100 deep"}}) {
    SCOPED_TRACE(c.folder);
    const int status = Run(Job("job.iso", c.label, "UTF-8", dir_ / c.folder), true);
    EXPECT_TRUE(ExitedWith(status, 1)) << status << Log();
    EXPECT_NE(Log().find(c.reason), std::string::npos) << Log();
    EXPECT_FALSE(Exists(dir_ / "out/job.iso"));
  }
}

// The checks of a seed's files take seconds where each is a MiB of nested lists; a
// signal meanwhile ends the job there, before mkisofs runs.
TEST_F(UnattendedTest, ASignalEndsAJobWhileItsSeedIsChecked) {
  const StandInTool tool(kVersionUnsaid + NoteEachRun(dir_ / "started", "started"), StandInTool::OffPath);
  MakeDirs(dir_ / "seed");
  std::string list = std::string(99, '[');
  while (list.size() < 1000000) list += "1,";
  list += "1" + std::string(99, ']') + "\n";
  WriteFile(dir_ / "seed/user-data", "#cloud-config\na: " + list);
  WriteFile(dir_ / "seed/meta-data", "instance-id: a\nb: " + list);
  WriteFile(dir_ / "seed/network-config", "b: " + list);
  // The walk reads three files in a few milliseconds; a second of work is the checks.
  const auto checking = [&](pid_t pid) {
    std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    if (stat.empty()) return false;
    stat.erase(0, stat.rfind(')') + 2);  // the fields after the program's name, from the state
    std::istringstream fields(stat);
    std::string field;
    long long ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
      if (i == 14 || i == 15) ticks += std::stoll(field);  // utime, stime
    return ticks >= sysconf(_SC_CLK_TCK);
  };
  const pid_t pid = Spawn("/usr/bin/env",
                          {"env", "-u", "DISPLAY", "PATH=" + tool.SearchPath(), "HOME=" + dir_ / "home",
                           dir_ / "Pellion", dir_ / "seed", dir_ / "out/seed.iso", "cidata", " 1", "2", "3", "UTF-8"},
                          dir_ / "log");
  ASSERT_TRUE(RunUntil([&] { return checking(pid); }, 60000)) << Log();
  kill(pid, SIGINT);
  const int status = WaitForExit(pid, 60000);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status << Log();
  EXPECT_FALSE(Exists(dir_ / "started"));
  EXPECT_EQ(Capture("ls -A '" + (dir_ / "out") + "'"), "");
  EXPECT_EQ(Log(), "Pellion: \u201cseed.iso\u201d aborted.\n");
}

TEST_F(UnattendedTest, StartedWithClosedStandardDescriptorsAJobEndsNormally) {
  for (const bool headless : {true, false}) {
    for (const char* closed : {"2>&-", "<&- >&- 2>&-"}) {
      SCOPED_TRACE(std::string(closed) + (headless ? ", no display" : ", in the window"));
      const std::string start = "timeout 60 env " + std::string(headless ? "-u DISPLAY " : "") + "HOME='" +
                                (dir_ / "home") + "' '" + (dir_ / "Pellion") + "' '" + (dir_ / "src") + "' '" +
                                (dir_ / "out/job.iso") + "' ";
      unlink((dir_ / "out/job.iso").c_str());
      EXPECT_EQ(Capture(start + "L 1 2 3 UTF-8 " + closed + "; echo $?"), "0\n");
      EXPECT_NE(Capture("isoinfo -d -i '" + (dir_ / "out/job.iso") + "'").find("Volume id: L\n"), std::string::npos);
      // A job that fails has its say into nothing, and ends.
      EXPECT_EQ(Capture(start + std::string(33, 'L') + " 1 2 3 UTF-8 " + closed + "; echo $?"), "1\n");
    }
  }
}

TEST_F(UnattendedTest, SigtermWithTheFolderChooserOpenEndsTheProgram) {
  const pid_t pid = Spawn("/usr/bin/env", {"env", "HOME=" + dir_ / "home", dir_ / "Pellion"}, dir_ / "log");
  const unsigned long window = WaitForWindow("Pellion ver 3.1", pid);
  ASSERT_NE(window, 0UL) << Log();
  Capture("xdotool windowfocus --sync " + std::to_string(window) + " key alt+f");
  ASSERT_NE(WaitForWindow("Select your source directory", pid), 0UL) << Log();
  kill(pid, SIGTERM);
  const int status = WaitForExit(pid, 10000);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status << Log();
  if (status == -1) kill(pid, SIGKILL), WaitForExit(pid);
}

TEST_F(UnattendedTest, SettingsThatCanNotBeUsedNeverStopAJob) {
  // As nobody, for whom permission bits hold. Each case puts Pellion in a folder of
  // its own with the settings file as the case needs it.
  struct Case {
    const char* what;
    std::function<void(const std::string& folder)> prepare;
    std::vector<std::string> reasons;
  };
  const Case cases[] = {
      {"a file that can't be read or written",
       [](const std::string& folder) {
         chmod(folder.c_str(), 0777);
         WriteFile(folder + "/PellionSettings.ini", "[Settings]\n");
         chmod((folder + "/PellionSettings.ini").c_str(), 0600);
       },
       {"PellionSettings.ini\": Permission denied; the job runs with the settings it could read",
        "PellionSettings.ini\": Permission denied; the settings were not saved"}},
      {"a folder where the file should be",
       [](const std::string& folder) {
         chmod(folder.c_str(), 0777);
         MakeDirs(folder + "/PellionSettings.ini");
       },
       {"PellionSettings.ini\": Is a directory; the job runs", "PellionSettings.ini\": Is a directory; the settings were not saved"}},
      {"a folder that can't hold the temporary file",
       [](const std::string& folder) {
         WriteFile(folder + "/PellionSettings.ini", "[Settings]\n");
         chmod((folder + "/PellionSettings.ini").c_str(), 0666);
       },
       {"Cannot write file \"", "PellionSettings.ini\": Permission denied; the settings were not saved"}},
  };
  int round = 0;
  for (const auto& c : cases) {
    for (const bool headless : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (headless ? ", no display" : ", in the window"));
      const std::string folder = dir_ / ("bin" + std::to_string(round++));
      MakeDirs(folder);
      chmod(folder.c_str(), 0755);
      ASSERT_EQ(Capture("cp '" PELLION_BINARY "' '" + folder + "/Pellion' && echo ok"), "ok\n");
      c.prepare(folder);
      const std::string image = dir_ / "out/job.iso";
      unlink(image.c_str());
      const int status = Run(Job("job.iso"), headless, true, folder + "/Pellion");
      EXPECT_TRUE(ExitedWith(status, 0)) << status << Log();
      for (const auto& reason : c.reasons) EXPECT_NE(Log().find(reason), std::string::npos) << reason << "\n" << Log();
      EXPECT_NE(Capture("isoinfo -d -i '" + image + "'").find("Volume id: L\n"), std::string::npos);
    }
  }
}

// The image may be written over where the folder takes no new file: the job then
// writes in place, and says so.
TEST_F(UnattendedTest, AnImageInAFolderThatTakesNoNewFileIsReplacedInPlace) {
  const std::string bin = dir_ / "bin";
  MakeDirs(bin);
  chmod(bin.c_str(), 0777);
  ASSERT_EQ(Capture("cp '" PELLION_BINARY "' '" + bin + "/Pellion' && echo ok"), "ok\n");
  MakeDirs(dir_ / "locked");
  chmod((dir_ / "locked").c_str(), 0755);
  const std::string image = dir_ / "locked/old.iso";
  for (const bool headless : {true, false}) {
    SCOPED_TRACE(headless ? "no display" : "in the window");
    ASSERT_TRUE(ExitedWith(Run(Job("old.iso", "Old"), true), 0)) << Log();
    ASSERT_EQ(rename((dir_ / "out/old.iso").c_str(), image.c_str()), 0);
    ASSERT_EQ(chown(image.c_str(), 65534, 65534), 0);
    const int status = Run({dir_ / "src", image, "New", " 1", "2", "3", "UTF-8"}, headless, true, bin + "/Pellion");
    // Nor can the folder take the image's checksum file: built, with a warning that says so.
    EXPECT_TRUE(ExitedWith(status, 3)) << status << Log();
    EXPECT_NE(Log().find("The image was made, but its checksum was not saved. Can't create a file beside \u201c" +
                         image + ".sha256\u201d: Permission denied."),
              std::string::npos)
        << Log();
    EXPECT_NE(Log().find("Pellion: No new file can be made in the folder of \u201Cold.iso\u201D (Permission denied): "
                         "the job replaces it in place, and a failed build loses the old image.\n"),
              std::string::npos)
        << Log();
    EXPECT_NE(Capture("isoinfo -d -i '" + image + "'").find("Volume id: New\n"), std::string::npos) << Log();
    EXPECT_EQ(Capture("ls -A '" + (dir_ / "locked") + "'"), "old.iso\n");
  }
}

TEST_F(UnattendedTest, AJobRefusesAnOutputThatIsNotAnImage) {
  WriteFile(dir_ / "out/thesis", "my thesis");
  // Both faces of a job refuse it alike (unit_buildrun); here the program without a display.
  const int status = Run(Job("thesis"), true);
  EXPECT_TRUE(ExitedWith(status, 1)) << status << Log();
  EXPECT_EQ(Log().find("Pellion: \u201Cthesis\u201D failed: \u201Cthesis\u201D exists and is not a disc image"), 0u)
      << Log();
  EXPECT_EQ(ReadFile(dir_ / "out/thesis"), "my thesis");
  // An image is rebuilt.
  ASSERT_TRUE(ExitedWith(Run(Job("old.iso"), true), 0)) << Log();
  EXPECT_TRUE(ExitedWith(Run(Job("old.iso", "New"), true), 0)) << Log();
  EXPECT_NE(Capture("isoinfo -d -i '" + (dir_ / "out/old.iso") + "'").find("Volume id: New\n"), std::string::npos);
}

// A script line naming a USB stick: the image would have replaced the stick's device
// node with a file, and the stick kept its old image. Here a loop device holds an old
// image, so that it passes for one.
TEST_F(UnattendedTest, AJobLeavesADiskAndWhatIsNoRegularFileAsTheyAre) {
  ASSERT_TRUE(ExitedWith(Run(Job("old.iso", "Old"), true), 0)) << Log();
  const std::string old_image = ReadFile(dir_ / "out/old.iso");
  LoopDisk stick(dir_ / "out/old.iso", dir_ / "out/stick");
  ASSERT_EQ(symlink((dir_ / "out/stick").c_str(), (dir_ / "out/to-stick.iso").c_str()), 0);
  ASSERT_EQ(mkfifo((dir_ / "out/fifo.iso").c_str(), 0600), 0);
  ASSERT_EQ(mknod((dir_ / "out/null.iso").c_str(), S_IFCHR | 0600, makedev(1, 3)), 0);
  const std::string listing = Capture("ls -A '" + (dir_ / "out") + "'");
  struct Case {
    const char* output;
    std::string named;  // how the report names the image
    const char* reason;
  };
  const char* const disk = "is a disk, not a file, and Pellion makes image files. Build the image into a file, then "
                           "put it on the disk or USB stick with a disk writer";
  std::vector<Case> cases = {
      {"fifo.iso", "fifo.iso", "is not a regular file"},
      {"null.iso", "null.iso", "is not a regular file"},
      {"x.iso/", dir_ / "out/x.iso/", "ends with a slash, which names a folder. Name the image file without it."},
  };
  if (stick.available()) {
    cases.push_back({"stick", "stick", disk});
    cases.push_back({"to-stick.iso", "to-stick.iso", disk});
  }
  for (const Case& c : cases) {
    for (const bool headless : {true, false}) {
      SCOPED_TRACE(std::string(c.output) + (headless ? ", no display" : ", in the window"));
      const int status = Run(Job(c.output), headless);
      EXPECT_TRUE(ExitedWith(status, 1)) << status << Log();
      EXPECT_EQ(Log().find("Pellion: \u201C" + c.named + "\u201D failed: \u201C" + dir_ / "out/" + c.output +
                           "\u201D " + c.reason),
                0u)
          << Log();
      EXPECT_EQ(Capture("ls -A '" + (dir_ / "out") + "'"), listing);
    }
  }
  if (!stick.available()) GTEST_SKIP() << stick.why() << "; the other outputs were refused";
  struct stat st;
  ASSERT_EQ(lstat((dir_ / "out/stick").c_str(), &st), 0);
  EXPECT_TRUE(S_ISBLK(st.st_mode));
  EXPECT_EQ(stick.Contents(), old_image);
}

TEST_F(UnattendedTest, AJobRefusesAnOutputInsideItsSourceHoweverItIsNamed) {
  symlink((dir_ / "src/in.iso").c_str(), (dir_ / "out/dangling.iso").c_str());
  MakeDirs(dir_ / "bound");
  const bool bound = mount((dir_ / "src").c_str(), (dir_ / "bound").c_str(), nullptr, MS_BIND, nullptr) == 0;
  struct Case {
    const char* what;
    std::string output;
    const char* reason;
  };
  // Each refusal names its image first: "Pellion: “in.iso” failed: " and the reason.
  const char* const inside = "Output ISO file must not be included in the selected folder";
  std::vector<Case> cases = {
      {"in the source", dir_ / "src/in.iso", inside},
      {"in a sub-folder, spelt with ..", dir_ / "out/../src/sub/in.iso", inside},
      {"a dangling link into the source", dir_ / "out/dangling.iso", inside},
      {"standard output", "-", "An output named \u201C-\u201D would send the image"},
  };
  if (bound) cases.push_back({"the source again through a bind mount", dir_ / "bound/in.iso", inside});
  // A folder bound below the source: its files are the source's too.
  MakeDirs(dir_ / "shared");
  MakeDirs(dir_ / "src/mounted");
  const bool bound_below =
      mount((dir_ / "shared").c_str(), (dir_ / "src/mounted").c_str(), nullptr, MS_BIND, nullptr) == 0;
  if (bound_below) cases.push_back({"a folder bound below the source", dir_ / "shared/in.iso", inside});
  for (const Case& c : cases) {
    for (const bool headless : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (headless ? ", no display" : ", in the window"));
      // Twice: a second run would have put the first image into the next.
      for (int round = 0; round < 2; ++round) {
        const int status = Run({dir_ / "src", c.output, "L", " 1", "2", "3", "UTF-8"}, headless);
        EXPECT_TRUE(ExitedWith(status, 1)) << status << Log();
        EXPECT_EQ(Log().rfind("Pellion: \u201C", 0), 0u) << Log();
        EXPECT_NE(Log().find(std::string("\u201D failed: ") + c.reason), std::string::npos) << Log();
        EXPECT_FALSE(Exists(dir_ / "src/in.iso"));
        EXPECT_FALSE(Exists(dir_ / "src/sub/in.iso"));
        EXPECT_EQ(Capture("ls -A '" + (dir_ / "out") + "'"), "dangling.iso\n");
        EXPECT_EQ(Capture("ls -A '" + (dir_ / "shared") + "'"), "");
      }
    }
  }
  if (bound) umount2((dir_ / "bound").c_str(), MNT_DETACH);
  if (bound_below) umount2((dir_ / "src/mounted").c_str(), MNT_DETACH);
  if (!bound || !bound_below) GTEST_SKIP() << "a bind mount was refused here; the other outputs were refused";
}

TEST_F(UnattendedTest, AJobGivenALinkBuildsTheFolderBehindIt) {
  symlink((dir_ / "src").c_str(), (dir_ / "link").c_str());
  // Both faces of a build go through the link alike (unit_buildrun); here a job in the window.
  ASSERT_TRUE(ExitedWith(Run(Job("job.iso", "L", "UTF-8", dir_ / "link"), false), 0)) << Log();
  const std::string rock = Capture("isoinfo -R -f -i '" + (dir_ / "out/job.iso") + "'");
  EXPECT_NE(rock.find("/sub/a.txt\n"), std::string::npos) << rock;
}

TEST_F(UnattendedTest, EntriesLeftOutAreListedAndTheJobExitsThree) {
  WriteFile(dir_ / "src/secret.txt", "x");
  chmod((dir_ / "src/secret.txt").c_str(), 0);
  // Both faces of a build list them alike (unit_isobuild); here the program without a display.
  const int status = Run(Job("job.iso"), true, true);
  EXPECT_TRUE(ExitedWith(status, 3)) << status << Log();
  // xorrisofs would stop at it: the job told it to leave it out, and says so alike.
  EXPECT_EQ(Log(),
            "Pellion: \u201cjob.iso\u201d: The image was built, but mkisofs left 1 entry out of it; the image lacks "
            "it.\n" +
                (WithXorrisofs() ? dir_ / "src/secret.txt can't be read - left out\n"
                                 : "genisoimage: Permission denied. File " + dir_ /
                                       "src/secret.txt is not readable - ignoring\n"));
  EXPECT_TRUE(Exists(dir_ / "out/job.iso"));
}

// Only the image tells which long names xorrisofs numbered; genisoimage keeps their
// first 103 characters, which differ here.
TEST_F(UnattendedTest, LongNamesThatXorrisofsNumberedMakeTheJobExitThree) {
  const std::string start(100, 'n');
  const std::string first = start + std::string(16, 'x') + ".txt";
  const std::string second = start + std::string(16, 'y') + ".txt";
  WriteFile(dir_ / ("src/" + first), "1");
  WriteFile(dir_ / ("src/" + second), "2");
  for (const bool headless : {true, false}) {
    SCOPED_TRACE(headless ? "no display" : "in the window");
    unlink((dir_ / "out/job.iso").c_str());
    const int status = Run(Job("job.iso"), headless);
    const std::string told = "Pellion: \u201cjob.iso\u201d: The image was built, but xorrisofs numbered long names that "
                             "agree at the start: Windows shows \u201c" + start.substr(0, 99);
    if (WithXorrisofs()) {
      EXPECT_TRUE(ExitedWith(status, 3)) << status << Log();
      EXPECT_NE(Log().find(told), std::string::npos) << Log();
      EXPECT_NE(Log().find("in place of \u201c" + first + "\u201d, \u201c" + second + "\u201d.\n"), std::string::npos)
          << Log();
    } else {
      EXPECT_TRUE(ExitedWith(status, 0)) << status << Log();
      EXPECT_EQ(Log().find("numbered"), std::string::npos) << Log();
    }
    EXPECT_TRUE(Exists(dir_ / "out/job.iso"));
  }
}

TEST_F(UnattendedTest, AnUnreadableSettingsFileInAFolderWhoseNameIsNotUtf8ShowsTheErrorBox) {
  const std::string folder = dir_ / "caf\xE9";
  MakeDirs(folder + "/PellionSettings.ini");
  ASSERT_EQ(Capture("cp '" PELLION_BINARY "' '" + folder + "/Pellion' && echo ok"), "ok\n");
  const pid_t pid = Spawn(folder + "/Pellion", {"Pellion"}, dir_ / "log");
  const unsigned long box = WaitForWindow("Pellion", pid);
  ASSERT_NE(box, 0UL) << Log();
  RequestClose(box);  // as OK: the program goes on
  const unsigned long window = WaitForWindow("Pellion ver 3.1", pid);
  ASSERT_NE(window, 0UL) << Log();
  RequestClose(window);
  // The settings can't be written either: the box again, at the end.
  const unsigned long last_box = WaitForWindow("Pellion", pid);
  ASSERT_NE(last_box, 0UL) << Log();
  RequestClose(last_box);
  const int status = WaitForExit(pid);
  EXPECT_TRUE(ExitedWith(status, 0)) << status << Log();
}

namespace {
// A job run through env with the given settings of the environment before its
// parameters; headless: no display.
int RunWithEnvironment(const TempDir& dir, const std::vector<std::string>& environment,
                       const std::vector<std::string>& job, bool headless) {
  std::vector<std::string> argv = {"env"};
  if (headless) argv.insert(argv.end(), {"-u", "DISPLAY"});
  argv.push_back("HOME=" + dir / "home");
  argv.insert(argv.end(), environment.begin(), environment.end());
  argv.push_back(dir / "Pellion");
  argv.insert(argv.end(), job.begin(), job.end());
  return WaitForExit(Spawn("/usr/bin/env", argv, dir / "log"), 120000);
}
}  // namespace

TEST_F(UnattendedTest, NoToolAnywhereEndsTheJobBeforeAnythingIsWritten) {
  MakeDirs(dir_ / "empty");
  for (const bool headless : {true, false}) {
    SCOPED_TRACE(headless ? "no display" : "in the window");
    const int status = RunWithEnvironment(dir_, {"PATH=" + dir_ / "empty"}, Job("job.iso"), headless);
    EXPECT_TRUE(ExitedWith(status, 1)) << status << Log();
    EXPECT_EQ(Log(),
              "Pellion: \u201cjob.iso\u201d failed: No mkisofs was found. Install the package genisoimage or "
              "xorriso.\n");
    EXPECT_FALSE(Exists(dir_ / "out/job.iso"));
    // Without a window nothing at all; the window saves its settings as it closes.
    if (headless) {
      EXPECT_FALSE(Exists(dir_ / "PellionSettings.ini"));
    }
  }
}

// PELLION_MKISOFS names the tool whatever the search path holds, and its kind is
// what it answers: xorrisofs builds the Joliet names it is given.
TEST_F(UnattendedTest, TheVariableChoosesTheTool) {
  struct Case {
    const char* tool;
    const char* version_line;
  };
  for (const Case& c : {Case{"xorrisofs", "\nmkisofs: xorriso 1."}, Case{"/usr/bin/genisoimage", "\nmkisofs: genisoimage 1."}}) {
    SCOPED_TRACE(c.tool);
    const std::string version = Capture("PELLION_MKISOFS='" + std::string(c.tool) + "' '" + dir_ / "Pellion' --version");
    EXPECT_NE(version.find(c.version_line), std::string::npos) << version;
    unlink((dir_ / "out/job.iso").c_str());
    const int status = RunWithEnvironment(dir_, {std::string("PELLION_MKISOFS=") + c.tool}, Job("job.iso"), true);
    EXPECT_TRUE(ExitedWith(status, 0)) << status << Log();
    const std::string joliet =
        Capture("xorriso -read_fs norock -indev '" + (dir_ / "out/job.iso") + "' -find / 2>/dev/null");
    EXPECT_NE(joliet.find("/café.txt'"), std::string::npos) << joliet;
  }
}

// With SOURCE_DATE_EPOCH, xorrisofs builds the same bytes each time; genisoimage
// can't, and the job says so once.
TEST_F(UnattendedTest, SourceDateEpochGivesTheSameImageWhereTheToolCan) {
  struct Case {
    const char* tool;
    bool same;
  };
  for (const Case& c : {Case{"xorrisofs", true}, Case{"/usr/bin/genisoimage", false}}) {
    SCOPED_TRACE(c.tool);
    std::string images[2];
    for (int i = 0; i < 2; ++i) {
      // A second apart at least, so that a clock in the image would show it.
      const time_t start = time(nullptr);
      images[i] = dir_ / ("out/same" + std::to_string(i) + ".iso");
      const int status = RunWithEnvironment(
          dir_, {std::string("PELLION_MKISOFS=") + c.tool, "SOURCE_DATE_EPOCH=1700000000"},
          Job("same" + std::to_string(i) + ".iso"), true);
      EXPECT_TRUE(ExitedWith(status, 0)) << status << Log();
      if (c.same) {
        EXPECT_EQ(Log(), "");
      } else {
        EXPECT_EQ(Log(),
                  "Pellion: SOURCE_DATE_EPOCH is set, but genisoimage 1.1.11 can't take a date of its own: this "
                  "image carries the time of the build and differs from one built later. xorrisofs builds the "
                  "same bytes each time.\n");
      }
      ASSERT_TRUE(WaitUntil([&] { return time(nullptr) > start; }, 3000));
    }
    if (c.same) {
      EXPECT_EQ(ReadFile(images[0]), ReadFile(images[1]));
    }
    unlink(images[0].c_str());
    unlink(images[1].c_str());
  }
}
