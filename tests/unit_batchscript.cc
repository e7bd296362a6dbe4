// SPDX-License-Identifier: GPL-2.0-or-later
// The batch script: its exact bytes, how it is written to disk, and what /bin/sh
// really hands to the program each line starts.
#include "batchscript.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "settingsfile.h"

namespace {

// A fresh folder under /tmp, removed with everything in it at the end of the test.
class TempDir {
 public:
  TempDir() {
    char name[] = "/tmp/pellion-batchscript-XXXXXX";
    if (mkdtemp(name) == nullptr) throw std::runtime_error(std::strerror(errno));
    path_ = name;
  }
  ~TempDir() { RemoveTree(path_); }
  const std::string& path() const { return path_; }

 private:
  static void RemoveTree(const std::string& path) {
    if (DIR* dir = opendir(path.c_str())) {
      while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        const std::string child = path + "/" + name;
        struct stat st;
        if (lstat(child.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
          RemoveTree(child);
        } else {
          unlink(child.c_str());
        }
      }
      closedir(dir);
    }
    rmdir(path.c_str());
  }
  std::string path_;
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const std::string& path, const std::string& text, mode_t mode) {
  std::ofstream(path, std::ios::binary) << text;
  ASSERT_EQ(chmod(path.c_str(), mode), 0) << std::strerror(errno);
}

mode_t PermissionBits(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

const JobRecord kPhotos{"/home/ann/photos", "/home/ann/photos.iso", "My Disc", " 7", "42", "512",
                        "UTF-8"};
const JobRecord kMusic{"/srv/music", "/srv/music.iso", "MUSIC", " 0", "3", "1024", "None"};

TEST(ShellDoubleQuoteTest, EscapesExactlyTheFourSpecialCharacters) {
  const struct {
    std::string text, quoted;
  } cases[] = {
      {"", "\"\""},
      {"plain text", "\"plain text\""},
      {"a\"b", "\"a\\\"b\""},
      {"back\\slash", "\"back\\\\slash\""},
      {"$HOME", "\"\\$HOME\""},
      {"`date`", "\"\\`date\\`\""},
      {"\\\"$`", "\"\\\\\\\"\\$\\`\""},
      {"trailing\\", "\"trailing\\\\\""},
      // Everything else is literal inside double quotes and stays as it is.
      {"it's *.iso ~ ! # ; | & <> {a,b}", "\"it's *.iso ~ ! # ; | & <> {a,b}\""},
      {"tab\there\nline", "\"tab\there\nline\""},
      {"caf\xe9", "\"caf\xe9\""},
  };
  for (const auto& c : cases) EXPECT_EQ(ShellDoubleQuote(c.text), c.quoted) << c.text;
}

TEST(ScriptLineTest, EightWordsWithTheFoldersCellBringingItsOwnBlank) {
  const struct {
    JobRecord job;
    std::string line;
  } cases[] = {
      {kPhotos,
       "\"/opt/pellion/Pellion\" \"/home/ann/photos\" \"/home/ann/photos.iso\" \"My Disc\" 7 42 "
       "512 \"UTF-8\""},
      {kMusic,
       "\"/opt/pellion/Pellion\" \"/srv/music\" \"/srv/music.iso\" \"MUSIC\" 0 3 1024 \"None\""},
      // Empty texts stay as empty quoted words; a charset keeps its trailing blank.
      {{"", "", "", " 1", "2", "3", "iso8859-9 "},
       "\"/opt/pellion/Pellion\" \"\" \"\" \"\" 1 2 3 \"iso8859-9 \""},
      // The counts are written bare, whatever they hold.
      {{"/a", "/b.iso", "L", "", "", "", "UTF-8"},
       "\"/opt/pellion/Pellion\" \"/a\" \"/b.iso\" \"L\"   \"UTF-8\""},
  };
  for (const auto& c : cases) EXPECT_EQ(ScriptLine("/opt/pellion/", c.job), c.line);
}

TEST(ScriptLineTest, ProgramPathIsQuotedToo) {
  const std::string line = ScriptLine("/my $dir/", kMusic);
  EXPECT_EQ(line.substr(0, line.find(' ', 5)), "\"/my \\$dir/Pellion\"");
}

TEST(WriteScriptTest, NewFileHoldsOneLinePerJobAndNothingElse) {
  TempDir dir;
  const std::string script = dir.path() + "/jobs.sh";
  WriteScript(script, "/opt/pellion/", {kPhotos, kMusic});

  EXPECT_EQ(ReadFile(script), ScriptLine("/opt/pellion/", kPhotos) + "\n" +
                                  ScriptLine("/opt/pellion/", kMusic) + "\n");
  EXPECT_EQ(PermissionBits(script), 0755u);
}

TEST(WriteScriptTest, ExistingFileKeepsItsContentAndBecomes0755) {
  TempDir dir;
  const std::string script = dir.path() + "/jobs.sh";
  const std::string old_content = "\"/old/Pellion\" \"/x\" \"/x.iso\" \"X\" 1 1 1 \"None\"\n";
  for (mode_t before : {0600, 0644, 0777, 0700}) {
    SCOPED_TRACE(before);
    WriteFile(script, old_content, before);
    WriteScript(script, "/opt/pellion/", {kMusic});
    EXPECT_EQ(ReadFile(script), old_content + ScriptLine("/opt/pellion/", kMusic) + "\n");
    EXPECT_EQ(PermissionBits(script), 0755u);
  }
}

TEST(WriteScriptTest, TargetThatCannotBeOpenedThrowsWithTheSystemsReason) {
  TempDir dir;
  const struct {
    std::string path;
    int reason;
  } cases[] = {
      {dir.path(), EISDIR},
      {dir.path() + "/missing/jobs.sh", ENOENT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    try {
      WriteScript(c.path, "/opt/pellion/", {kPhotos});
      ADD_FAILURE() << "no FileError";
    } catch (const FileError& e) {
      EXPECT_NE(std::string(e.what()).find(c.path), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(std::strerror(c.reason)), std::string::npos)
          << e.what();
    }
  }
  EXPECT_EQ(PermissionBits(dir.path()), 0700u);  // mkdtemp's bits, not 0755
}

TEST(WriteScriptTest, FailedWriteThrowsAndLeavesThePermissionsAlone) {
  // /dev/full opens fine and refuses every write with ENOSPC.
  const mode_t before = PermissionBits("/dev/full");
  try {
    WriteScript("/dev/full", "/opt/pellion/", {kPhotos});
    ADD_FAILURE() << "no FileError";
  } catch (const FileError& e) {
    EXPECT_NE(std::string(e.what()).find(std::strerror(ENOSPC)), std::string::npos) << e.what();
  }
  const mode_t after = PermissionBits("/dev/full");
  if (after != before) chmod("/dev/full", before);  // never leave the machine changed
  EXPECT_EQ(after, before);
}

// The arguments of each run of the probe, in the order the runs happened.
std::vector<std::vector<std::string>> ReadProbeRuns(const std::string& path) {
  const std::string end_mark = "\n--END--\n";
  const std::string text = ReadFile(path);
  std::vector<std::vector<std::string>> runs;
  size_t start = 0;
  for (size_t end; (end = text.find(end_mark, start)) != std::string::npos;
       start = end + end_mark.size()) {
    std::vector<std::string> args;
    for (size_t pos = start; pos < end;) {
      const size_t nul = text.find('\0', pos);
      args.push_back(text.substr(pos, nul - pos));
      pos = nul + 1;
    }
    runs.push_back(args);
  }
  EXPECT_EQ(start, text.size()) << "probe output does not end with a complete run";
  return runs;
}

// Runs the script as the program does: by /bin/sh, which reads it as a shell script.
int RunWithShell(const std::string& script, const std::string& probe_out) {
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("ARGV_PROBE_OUT", probe_out.c_str(), 1);
    execl("/bin/sh", "sh", "-c", ShellDoubleQuote(script).c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = -1;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

TEST(WriteScriptTest, ShellHandsEveryValueToTheProgramUnchanged) {
  TempDir dir;
  // The program's own folder name is as awkward as the values.
  const std::string exe_dir = dir.path() + "/bin $HOME `x` \"q\" \\/";
  ASSERT_EQ(mkdir(exe_dir.c_str(), 0755), 0) << std::strerror(errno);
  ASSERT_EQ(symlink(ARGV_PROBE, (exe_dir + "Pellion").c_str()), 0) << std::strerror(errno);

  const std::vector<JobRecord> jobs = {
      {"/data/My Photos", "/data/out put.iso", "My Disc", " 7", "42", "512", "UTF-8"},
      {"/data/tab\there", "/data/\"quoted\".iso", "it's \"both\"", " 1", "2", "3", "None"},
      {"/data/back\\slash\\", "/data/$HOME.iso", "`id` $(id) ${PATH}", " 0", "0", "0",
       "iso8859-9 "},
      {"/data/line\nfeed", "/data/*.iso", "-rf", " 12", "345", "6789", "cp1250"},
      {"--help", "-o /tmp/x.iso", "--", " 3", "4", "5", "koi8-r"},
      {"/data/caf\xe9 \xe0 la cr\xe8me", "/data/\xff\xfe.iso", "\xc9t\xe9 ?[a]*", " 8", "9",
       "10", "UTF-8"},
      {"/data/  two  blanks  ", "/data/;&|<>.iso", "!#~ {a,b} \\n", " 2", "2", "2", "cp437"},
  };
  const std::string script = dir.path() + "/my jobs.sh";
  WriteScript(script, exe_dir, jobs);

  const std::string probe_out = dir.path() + "/probe.out";
  const int status = RunWithShell(script, probe_out);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "shell status " << status;

  const auto runs = ReadProbeRuns(probe_out);
  ASSERT_EQ(runs.size(), jobs.size());
  for (size_t i = 0; i < jobs.size(); ++i) {
    const JobRecord& job = jobs[i];
    const std::vector<std::string> expected = {job.input,  job.output, job.label,
                                               job.folders.substr(1), job.files, job.size,
                                               job.charset};
    EXPECT_EQ(runs[i], expected) << "job " << i;
  }
}

}  // namespace
