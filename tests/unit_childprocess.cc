// SPDX-License-Identifier: GPL-2.0-or-later
#include "childprocess.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "files.h"

namespace {

// A temporary folder put first on PATH, holding stand-in programs written by the test.
class ChildProcessTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // Every child a test started has been collected.
    int status;
    const pid_t reaped = waitpid(-1, &status, WNOHANG);
    const int reason = errno;
    EXPECT_EQ(reaped, -1);
    EXPECT_EQ(reason, ECHILD);
  }

  void WriteScript(const std::string& name, const std::string& body, mode_t mode = 0755,
                   const std::string& folder = "") {
    testkit::WriteScript((folder.empty() ? dir_ : folder) + "/" + name, body + "\n", mode);
  }

  // Reads until the end of the output; gives up after a generous deadline so that
  // a fault shows as a failure instead of a hung test.
  static std::string ReadAll(ChildProcess& child) {
    std::string all;
    char buffer[64];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      const ssize_t n = child.Read(buffer, sizeof buffer, 100);
      if (n == 0) return all;
      if (n > 0) all.append(buffer, static_cast<size_t>(n));
    }
    ADD_FAILURE() << "no end of output";
    return all;
  }

  testkit::StandInTool tool_{testkit::StandInTool::FirstOnPath, "tool"};
  const std::string dir_ = tool_.Folder();
};

TEST_F(ChildProcessTest, MergesOutputAndErrorInOrderAndGivesTheExitStatus) {
  WriteScript("tool", "echo one; echo two >&2; echo three; exit 3");
  ChildProcess child;
  std::string error;
  ASSERT_TRUE(child.Start({"tool"}, &error)) << error;
  EXPECT_EQ(ReadAll(child), "one\ntwo\nthree\n");
  const int status = child.Wait();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
  EXPECT_FALSE(child.Running());
}

TEST_F(ChildProcessTest, PassesEveryArgumentUnchanged) {
  WriteScript("tool", "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done");
  ChildProcess child;
  std::string error;
  ASSERT_TRUE(child.Start({"tool", "a b", "", "-o", "it's \"x\"", "\xE9t\xE9"}, &error)) << error;
  EXPECT_EQ(ReadAll(child), "[a b]\n[]\n[-o]\n[it's \"x\"]\n[\xE9t\xE9]\n");
  EXPECT_EQ(child.Wait(), 0);
}

TEST_F(ChildProcessTest, RunsWithoutTerminalOrInheritedDescriptors) {
  // A descriptor opened without close-on-exec, as a library might leave one.
  const int leaked = open("/dev/null", O_RDONLY);
  ASSERT_GE(leaked, 0);
  WriteScript("tool",
              "[ -t 0 ] || echo stdin-not-tty\n"
              "[ -p /dev/stdin ] && echo stdin-pipe\n"
              "[ \"$(ps -o sid= -p $$ | tr -d ' ')\" = $$ ] && echo own-session\n"
              "exec ls /proc/self/fd");
  ChildProcess child;
  std::string error;
  ASSERT_TRUE(child.Start({"tool"}, &error)) << error;
  // ls lists 0 to 2 and the folder it reads the list from.
  EXPECT_EQ(ReadAll(child), "stdin-not-tty\nstdin-pipe\nown-session\n0\n1\n2\n3\n");
  EXPECT_EQ(child.Wait(), 0);
  close(leaked);
}

TEST_F(ChildProcessTest, TerminateEndsASilentChild) {
  WriteScript("tool", "exec sleep 30");
  ChildProcess child;
  std::string error;
  ASSERT_TRUE(child.Start({"tool"}, &error)) << error;
  char buffer[64];
  EXPECT_EQ(child.Read(buffer, sizeof buffer, 50), -1);
  EXPECT_TRUE(child.Running());
  child.Terminate();
  EXPECT_FALSE(child.Running());
  const int status = child.Wait();
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_TRUE(WTERMSIG(status) == SIGTERM || WTERMSIG(status) == SIGKILL);
  EXPECT_EQ(child.Read(buffer, sizeof buffer, 1000), 0);
}

TEST_F(ChildProcessTest, DestroyingARunningChildEndsAndCollectsIt) {
  WriteScript("tool", "exec sleep 30");
  pid_t pid;
  {
    ChildProcess child;
    std::string error;
    ASSERT_TRUE(child.Start({"tool"}, &error)) << error;
    pid = child.pid();
  }
  const int sent = kill(pid, 0);
  const int reason = errno;
  EXPECT_EQ(sent, -1);
  EXPECT_EQ(reason, ESRCH);
}

TEST_F(ChildProcessTest, OutputLeftAfterTheChildEndedIsStillRead) {
  WriteScript("tool", "echo ' 97.58% done'; echo 'Total directory bytes: 0'; exit 0");
  ChildProcess child;
  std::string error;
  ASSERT_TRUE(child.Start({"tool"}, &error)) << error;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (child.Running() && std::chrono::steady_clock::now() < deadline) {
    usleep(1000);
  }
  ASSERT_FALSE(child.Running());
  EXPECT_EQ(ReadAll(child), " 97.58% done\nTotal directory bytes: 0\n");
  EXPECT_EQ(child.Wait(), 0);
}

TEST_F(ChildProcessTest, ReadsLargeOutputToItsEnd) {
  // Far more than a pipe holds: the child can only finish while we read.
  WriteScript("tool", "head -c 204800 /dev/zero | tr '\\0' x; echo; echo end");
  ChildProcess child;
  std::string error;
  ASSERT_TRUE(child.Start({"tool"}, &error)) << error;
  const std::string all = ReadAll(child);
  EXPECT_EQ(all, std::string(204800, 'x') + "\nend\n");
  EXPECT_EQ(child.Wait(), 0);
}

TEST_F(ChildProcessTest, TellsWhyAProgramCannotBeStarted) {
  std::string error;
  {
    ChildProcess child;
    EXPECT_FALSE(child.Start({"pellion-absent-tool"}, &error));
    EXPECT_EQ(error, "pellion-absent-tool was not found on the search path");
  }
  {
    // A folder of that name is no program.
    ASSERT_EQ(mkdir((dir_ + "/tool-folder").c_str(), 0755), 0);
    ChildProcess child;
    EXPECT_FALSE(child.Start({"tool-folder"}, &error));
    EXPECT_EQ(error, "tool-folder was not found on the search path");
  }
  {
    // Root runs any file with an x bit, but none without one. Named by its path it is
    // tried, and exec tells why not; by its name it is not found, as the tool is not.
    WriteScript("tool", "echo ran", 0644);
    ChildProcess child;
    EXPECT_FALSE(child.Start({dir_ + "/tool"}, &error));
    EXPECT_EQ(error, dir_ + "/tool could not be started: Permission denied");
    EXPECT_FALSE(child.Start({"tool"}, &error));
    EXPECT_EQ(error, "tool was not found on the search path");
  }
  {
    std::ofstream(dir_ + "/garbage") << "\x7f" "ELF not really";
    ASSERT_EQ(chmod((dir_ + "/garbage").c_str(), 0755), 0);
    ChildProcess child;
    EXPECT_FALSE(child.Start({"garbage"}, &error));
    EXPECT_EQ(error, "garbage could not be started: Exec format error");
  }
}

// The shell passes over a file it may not run and takes the next of that name along
// PATH (dash, bash and execvp agree); a program started here is the one the shell runs.
TEST_F(ChildProcessTest, TheProgramIsTheOneTheShellWouldRun) {
  const std::string second = dir_ + "/second";
  ASSERT_EQ(mkdir(second.c_str(), 0755), 0);
  setenv("PATH", (dir_ + ":" + second + ":" + tool_.PathBefore()).c_str(), 1);
  WriteScript("tool", "echo second", 0755, second);
  WriteScript("tool", "echo first", 0644);
  for (bool first_runs : {false, true}) {
    SCOPED_TRACE(first_runs ? "both may run" : "the first may not run");
    if (first_runs) {
      ASSERT_EQ(chmod((dir_ + "/tool").c_str(), 0755), 0);
    }
    ChildProcess shell, child;
    std::string error;
    ASSERT_TRUE(shell.Start({"sh", "-c", "tool"}, &error)) << error;
    ASSERT_TRUE(child.Start({"tool"}, &error)) << error;
    EXPECT_EQ(ReadAll(child), ReadAll(shell));
    EXPECT_EQ(child.Wait(), 0);
    EXPECT_EQ(shell.Wait(), 0);
  }
}

// Where a name is found: the rows are what the shell would run, written as found.
TEST_F(ChildProcessTest, FindProgramSearchesThePathAsTheShellDoes) {
  const std::string later = dir_ + "/later", here = dir_ + "/here";
  ASSERT_EQ(mkdir(later.c_str(), 0755), 0);
  ASSERT_EQ(mkdir(here.c_str(), 0755), 0);
  WriteScript("runs", "", 0755, later);
  WriteScript("runs", "", 0644);              // passed over: it may not run
  ASSERT_EQ(mkdir((dir_ + "/folder").c_str(), 0755), 0);
  WriteScript("folder", "", 0755, later);     // a folder of the name is passed over
  WriteScript("only-unrunnable", "", 0644);
  WriteScript("in-here", "", 0755, here);
  char* const old_folder = get_current_dir_name();
  ASSERT_EQ(chdir(here.c_str()), 0);
  // An empty entry is the current folder, at its place along PATH.
  setenv("PATH", (dir_ + "::" + later).c_str(), 1);
  const struct {
    const char* name;
    std::string found;
  } rows[] = {
      {"runs", later + "/runs"},
      {"folder", later + "/folder"},
      {"only-unrunnable", ""},
      {"in-here", here + "/in-here"},
      {"absent", ""},
      {"", ""},
      // A name with a slash is not searched for; it stays as written when it may run.
      {"./in-here", "./in-here"},
      {"../runs", ""},
      {"../later/runs", "../later/runs"},
  };
  for (const auto& row : rows) EXPECT_EQ(FindProgram(row.name), row.found) << row.name;
  ASSERT_EQ(chdir(old_folder), 0);
  free(old_folder);
}

}  // namespace
