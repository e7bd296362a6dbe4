// SPDX-License-Identifier: GPL-2.0-or-later
// The batch script: its exact bytes, how it is written to disk, and what /bin/sh
// really hands to the program each line starts.
#include "batchscript.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "settingsfile.h"

namespace {

// A fresh folder under /tmp, removed with everything in it at the end of the test.
class TempDir {
 public:
  // mkdtemp fills in the XXXXXX in place and creates the folder with mode 0700; if it fails the
  // constructor throws, which fails the test.
  TempDir() {
    char name[] = "/tmp/pellion-batchscript-XXXXXX";
    if (mkdtemp(name) == nullptr) throw std::runtime_error(std::strerror(errno));
    path_ = name;
  }
  ~TempDir() { RemoveTree(path_); }
  const std::string& path() const { return path_; }

 private:
  // Depth first: lstat keeps a symbolic link, such as the probe's link, from being followed, so
  // the link is unlinked and its target left alone. Errors are ignored, and each folder is removed
  // after its entries.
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

// A file that can't be opened reads as empty text, which the checks below then compare against.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The temporary stream is flushed and closed at the end of its statement, before chmod; setting
// the mode explicitly keeps the umask out of it.
void WriteFile(const std::string& path, const std::string& text, mode_t mode) {
  std::ofstream(path, std::ios::binary) << text;
  ASSERT_EQ(chmod(path.c_str(), mode), 0) << std::strerror(errno);
}

// 07777 keeps the set-id and sticky bits too, so any extra bit shows as a mismatch; a path that
// can't be stat'ed gives 0.
mode_t PermissionBits(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

// Fields in order: source folder, output file, label, sub-folder count, file count, size, charset.
// The sub-folder count carries its own leading blank (" 7").
const JobRecord kPhotos{"/home/ann/photos", "/home/ann/photos.iso", "My Disc", " 7", "42", "512",
                        "UTF-8"};
const JobRecord kMusic{"/srv/music", "/srv/music.iso", "MUSIC", " 0", "3", "1024", "None"};

// Only backslash, double quote, dollar and backtick get a backslash; tabs, line feeds, single
// quotes and bytes above 127 pass through inside the quotes.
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

// The sub-folder cell follows the label without a blank of its own. With every count empty, as in
// the last case, the label "\"L\"", the empty cell and three separators leave exactly three blanks
// before "\"UTF-8\"".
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
  // The program folder is passed with its trailing slash, and "Pellion" is appended to it
  // directly.
  for (const auto& c : cases) EXPECT_EQ(ScriptLine("/opt/pellion/", c.job), c.line);
}

TEST(ScriptLineTest, ProgramPathIsQuotedToo) {
  const std::string line = ScriptLine("/my $dir/", kMusic);
  // The search starts at index 5 because the quoted program path has a blank of its own at index 4
  // ("\"/my "); the next blank ends the program word.
  EXPECT_EQ(line.substr(0, line.find(' ', 5)), "\"/my \\$dir/Pellion\"");
}

// An empty refusal means the job can run. Otherwise the text names the first bad field, in field
// order. A field is bad when it is empty or is exactly its placeholder word; the sub-folder count
// is judged after its leading blank, so " " counts as empty.
TEST(JobRefusalTest, NamesTheFirstValueThatIsEmptyOrItsPlaceholder) {
  EXPECT_EQ(JobRefusal(kPhotos), "");
  EXPECT_EQ(JobRefusal(kMusic), "");
  const struct {
    std::function<void(JobRecord&)> change;
    const char* refusal;
  } cases[] = {
      {[](JobRecord& j) { j.input = ""; }, "A job needs a source folder: a line without one does not run on its own."},
      {[](JobRecord& j) { j.input = "cinput"; },
       "A job's source folder can't be \"cinput\": a line with that word does not run on its own."},
      {[](JobRecord& j) { j.output = ""; }, "A job needs an output file: a line without one does not run on its own."},
      {[](JobRecord& j) { j.output = "coutput"; },
       "A job's output file can't be \"coutput\": a line with that word does not run on its own."},
      {[](JobRecord& j) { j.label = ""; }, "A job needs a volume label: a line without one does not run on its own."},
      {[](JobRecord& j) { j.folders = " "; },
       "A job needs a sub-folder count: a line without one does not run on its own."},
      {[](JobRecord& j) { j.folders = " cfolders"; },
       "A job's sub-folder count can't be \"cfolders\": a line with that word does not run on its own."},
      {[](JobRecord& j) { j.files = "cfiles"; },
       "A job's file count can't be \"cfiles\": a line with that word does not run on its own."},
      {[](JobRecord& j) { j.size = ""; }, "A job needs a size: a line without one does not run on its own."},
      {[](JobRecord& j) { j.size = "csize"; },
       "A job's size can't be \"csize\": a line with that word does not run on its own."},
      {[](JobRecord& j) { j.charset = ""; },
       "A job needs a charset: a line without one does not run on its own. Pick a charset, or turn Use Joliet off."},
      {[](JobRecord& j) { j.charset = "ccharset"; },
       "A job's charset can't be \"ccharset\": a line with that word does not run on its own."},
      {[](JobRecord& j) { j.label = "clabel"; j.input = ""; },  // the first one is named
       "A job needs a source folder: a line without one does not run on its own."},
      {[](JobRecord& j) { j.label = "CLABEL"; }, ""},  // only the exact word
      {[](JobRecord& j) { j.label = "clabel "; }, ""},
  };
  // Each case changes a fresh copy of the runnable job, and the failure message shows the
  // resulting script line.
  for (const auto& c : cases) {
    JobRecord job = kPhotos;
    c.change(job);
    EXPECT_EQ(JobRefusal(job), c.refusal) << ScriptLine("/", job);
  }
}

TEST(WriteScriptTest, NewFileHoldsOneLinePerJobAndNothingElse) {
  TempDir dir;
  const std::string script = dir.path() + "/jobs.sh";
  // A missing file is created with exactly the two lines, each ending in a line feed.
  WriteScript(script, "/opt/pellion/", {kPhotos, kMusic});

  EXPECT_EQ(ReadFile(script), ScriptLine("/opt/pellion/", kPhotos) + "\n" +
                                  ScriptLine("/opt/pellion/", kMusic) + "\n");
}

TEST(WriteScriptTest, ExistingFileKeepsItsContentAndTheNewLinesStartOnALineOfTheirOwn) {
  TempDir dir;
  const std::string script = dir.path() + "/jobs.sh";
  const std::string job = ScriptLine("/opt/pellion/", kMusic) + "\n";
  const struct {
    const char* what;
    std::string before, after;
  } cases[] = {
      {"ends with a line feed", "echo start\n", "echo start\n" + job},
      {"last line without its line feed", "echo done", "echo done\n" + job},
      {"empty", "", job},
      {"only a line feed", "\n", "\n" + job},
  };
  // The same path is overwritten with the case's starting content on each round. A line feed is
  // added first only when that content is not empty and does not already end in one.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(script, c.before, 0644);
    WriteScript(script, "/opt/pellion/", {kMusic});
    EXPECT_EQ(ReadFile(script), c.after);
  }
}

// The script is made executable for whoever may read it, and for nobody else.
TEST(WriteScriptTest, PermissionsFollowTheUmaskOrTheFilesOwnBits) {
  // For a new file the mode is 0777 minus the umask: 022 gives 0755. An existing file keeps its
  // bits and gains an execute bit for each read bit, whatever the umask: 0640 becomes 0750, while
  // 0220, with no read bit, stays 0220.
  TempDir dir;
  const std::string script = dir.path() + "/jobs.sh";
  const struct {
    const char* what;
    mode_t umask_bits;
    int existing;  // the file's bits before, or -1: no file
    mode_t after;
  } cases[] = {
      {"new file, umask 022", 022, -1, 0755},
      {"new file, umask 077", 077, -1, 0700},
      {"new file, umask 027", 027, -1, 0750},
      {"existing private file", 022, 0700, 0700},
      {"existing 0644 file", 077, 0644, 0755},
      {"existing 0600 file", 022, 0600, 0700},
      {"existing 0640 file", 022, 0640, 0750},
      {"nothing removed", 022, 0777, 0777},
      {"the write bit does not make it executable", 022, 0220, 0220},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Removed first, so the new-file cases really start with no file.
    unlink(script.c_str());
    if (c.existing >= 0) WriteFile(script, "echo old\n", static_cast<mode_t>(c.existing));
    // The umask belongs to the whole process, so the old one is put back right after the write.
    const mode_t saved = umask(c.umask_bits);
    WriteScript(script, "/opt/pellion/", {kPhotos});
    umask(saved);
    EXPECT_EQ(PermissionBits(script), c.after) << std::oct << PermissionBits(script);
    EXPECT_EQ(ReadFile(script), (c.existing >= 0 ? "echo old\n" : "") + ScriptLine("/opt/pellion/", kPhotos) + "\n");
  }
}

// Passing the folder itself as the target gives EISDIR; a target whose parent folder does not
// exist gives ENOENT. The message must quote the path and carry strerror's text exactly.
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
      EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + c.path + "\": " + std::strerror(c.reason));
    }
  }
  // The failed attempts did not touch the folder's bits.
  EXPECT_EQ(PermissionBits(dir.path()), 0700u);  // mkdtemp's bits, not 0755
}

TEST(WriteScriptTest, FailedWriteThrowsAndLeavesThePermissionsAlone) {
  // /dev/full opens fine and refuses every write with ENOSPC.
  const mode_t before = PermissionBits("/dev/full");
  try {
    WriteScript("/dev/full", "/opt/pellion/", {kPhotos});
    ADD_FAILURE() << "no FileError";
  } catch (const FileError& e) {
    EXPECT_EQ(std::string(e.what()), std::string("Cannot write file \"/dev/full\": ") + std::strerror(ENOSPC));
  }
  const mode_t after = PermissionBits("/dev/full");
  // The bits are restored before the check, so a failing expectation does not leave the device
  // changed.
  if (after != before) chmod("/dev/full", before);  // never leave the machine changed
  EXPECT_EQ(after, before);
}

// The arguments of each run of the probe, in the order the runs happened.
std::vector<std::vector<std::string>> ReadProbeRuns(const std::string& path) {
  // The probe's output is parsed as one record per run: each argument followed by a NUL byte, and
  // the run closed by the end mark. For example, "a\0b\0\n--END--\n" reads as one run {"a", "b"}.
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
  // Bytes left after the last end mark mean a run was cut short.
  EXPECT_EQ(start, text.size()) << "probe output does not end with a complete run";
  return runs;
}

// Runs the script as the program does: by /bin/sh, which reads it as a shell script.
int RunWithShell(const std::string& script, const std::string& probe_out) {
  // The child tells the probe where to write through ARGV_PROBE_OUT. The quoted path makes the
  // script's name a single command word. The script has no #! line, so sh, once exec refuses the
  // file, reads it as a shell script itself.
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("ARGV_PROBE_OUT", probe_out.c_str(), 1);
    execl("/bin/sh", "sh", "-c", ShellDoubleQuote(script).c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = -1;
  // waitpid is retried when a signal interrupts it, so the child is reaped before the status is
  // read.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

TEST(WriteScriptTest, ShellHandsEveryValueToTheProgramUnchanged) {
  TempDir dir;
  // The program's own folder name is as awkward as the values.
  const std::string exe_dir = dir.path() + "/bin $HOME `x` \"q\" \\/";
  ASSERT_EQ(mkdir(exe_dir.c_str(), 0755), 0) << std::strerror(errno);
  // The link makes each script line start the argument probe instead of the real program.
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
  // The shell's exit status is that of the last line it ran.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "shell status " << status;

  const auto runs = ReadProbeRuns(probe_out);
  ASSERT_EQ(runs.size(), jobs.size());
  for (size_t i = 0; i < jobs.size(); ++i) {
    const JobRecord& job = jobs[i];
    // The sub-folder count is expected without its leading blank (" 7" arrives as "7"), because
    // the shell takes that blank as a separator. The trailing blank of "iso8859-9 " survives
    // because the charset is quoted.
    const std::vector<std::string> expected = {job.input,  job.output, job.label,
                                               job.folders.substr(1), job.files, job.size,
                                               job.charset};
    EXPECT_EQ(runs[i], expected) << "job " << i;
  }
}

}  // namespace

TEST(RunScriptTest, RunsTheScriptWhateverCharactersItsPathHolds) {
  TempDir dir;
  const std::string ran = dir.path() + "/ran";
  // The names carry blanks, a single quote, dollar, backticks, a double quote and a backslash;
  // each script only writes "ran" into a file.
  for (const std::string name : {"plain.sh", "a b.sh", "it's.sh", "$HOME`id`.sh", "q\"\\.sh"}) {
    SCOPED_TRACE(name);
    WriteFile(dir.path() + "/" + name, "echo ran > '" + ran + "'\n", 0755);
    // Removing the mark before each run keeps an earlier run from passing the check.
    unlink(ran.c_str());
    RunScript(dir.path() + "/" + name);
    EXPECT_EQ(ReadFile(ran), "ran\n");
  }
}

// As with system(): the program ignores interrupt and quit while it waits, and the
// script hears both.
TEST(RunScriptTest, TheScriptHearsInterruptAndQuitAndTheProgramGetsThemBack) {
  TempDir dir;
  // Both handlers are set to the default first, with the test's own ones saved, so any change
  // RunScript leaves behind shows.
  struct sigaction defaults = {}, old_int = {}, old_quit = {};
  defaults.sa_handler = SIG_DFL;
  sigaction(SIGINT, &defaults, &old_int);
  sigaction(SIGQUIT, &defaults, &old_quit);
  const std::string seen = dir.path() + "/ignored";
  // $$ is the shell running the script, so the line shows that shell's ignored-signal mask.
  WriteFile(dir.path() + "/show.sh", "grep SigIgn /proc/$$/status > '" + seen + "'\n", 0755);
  RunScript(dir.path() + "/show.sh");
  struct sigaction after_int = {}, after_quit = {};
  // Putting the saved handlers back also returns the ones RunScript left in place, which must
  // still be the default.
  sigaction(SIGINT, &old_int, &after_int);
  sigaction(SIGQUIT, &old_quit, &after_quit);

  const std::string line = ReadFile(seen);
  ASSERT_EQ(line.rfind("SigIgn:", 0), 0u) << line;
  // The line starts with "SigIgn:", which is 7 characters, and the blanks after it are skipped.
  // The rest is a hexadecimal mask in which signal n is bit n-1: SIGINT (2) is 0x2 and SIGQUIT (3)
  // is 0x4.
  const unsigned long long ignored = std::stoull(line.substr(line.find_first_not_of(" \t", 7)), nullptr, 16);
  EXPECT_EQ(ignored & (1ULL << (SIGINT - 1)), 0u) << line;
  EXPECT_EQ(ignored & (1ULL << (SIGQUIT - 1)), 0u) << line;
  EXPECT_EQ(after_int.sa_handler, SIG_DFL);
  EXPECT_EQ(after_quit.sa_handler, SIG_DFL);
}
