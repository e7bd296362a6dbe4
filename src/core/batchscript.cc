// SPDX-License-Identifier: GPL-2.0-or-later
#include "batchscript.h"

#include <errno.h>
#include <fcntl.h>
#include <glib.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "settingsfile.h"

std::string ShellDoubleQuote(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    // Inside double quotes the shell still gives these four a meaning of their own.
    if (c == '"' || c == '\\' || c == '$' || c == '`') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

std::string ScriptLine(const std::string& exe_dir, const JobRecord& job) {
  // The counts go out bare, as three plain numbers: they are the digits that the
  // status bar showed when the job was added.
  return ShellDoubleQuote(exe_dir + "Pellion") + " " + ShellDoubleQuote(job.input) + " " +
         ShellDoubleQuote(job.output) + " " + ShellDoubleQuote(job.label) +
         job.folders +  // brings its own leading blank
         " " + job.files + " " + job.size + " " + ShellDoubleQuote(job.charset);
}

namespace {

// Opens path for appending. A new file is made executable as the umask allows; *created
// tells which it was.
int OpenForAppending(const std::string& path, bool* created) {
  for (;;) {
    // Read access only to look at the last byte; a file we may only write is still ours
    // to append to.
    int fd = open(path.c_str(), O_RDWR | O_APPEND | O_CLOEXEC);
    if (fd < 0 && errno == EACCES) fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd >= 0 || errno != ENOENT) {
      *created = false;
      return fd;
    }
    fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0755);
    if (fd >= 0 || errno != EEXIST) {  // EEXIST: made by someone else meanwhile; append to it
      *created = true;
      return fd;
    }
  }
}

// True when the file holds text whose last line has no line feed yet.
bool EndsInsideALine(int fd) {
  struct stat st;
  char last = '\n';
  return fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
         pread(fd, &last, 1, st.st_size - 1) == 1 && last != '\n';
}

}  // namespace

void WriteScript(const std::string& path, const std::string& exe_dir,
                 const std::vector<JobRecord>& jobs) {
  // Appending lets one script collect the jobs of several runs.
  bool created = false;
  const int fd = OpenForAppending(path, &created);
  if (fd < 0) throw FileError(FileErrorText("open", path, errno));

  // A hand-written last line without its line feed would swallow the first job.
  std::string text = EndsInsideALine(fd) ? "\n" : "";
  for (const JobRecord& job : jobs) text += ScriptLine(exe_dir, job) + "\n";
  if (!WriteAll(fd, text)) {
    const int error = errno;
    close(fd);
    throw FileError(FileErrorText("write", path, error));
  }
  struct stat st;
  const bool known = fstat(fd, &st) == 0;

  // A full disk or a network file system may report a lost write only here.
  if (close(fd) != 0) throw FileError(FileErrorText("write", path, errno));

  // Executable so it can be started by name, by whoever may already read it: nothing
  // is taken away, and a private script stays private. A new file got that at open().
  // A file of another user keeps its bits.
  if (!created && known && S_ISREG(st.st_mode)) {  // never a device chosen as the script
    const mode_t mode = st.st_mode & 07777;
    const mode_t executable = mode | ((mode & 0444) >> 2);
    if (executable != mode) chmod(path.c_str(), executable);
  }
}

namespace {

struct SavedSignals {
  struct sigaction interrupt, quit;
};

// Runs in the child before exec: the script hears interrupt and quit again.
void RestoreSignals(gpointer saved) {
  const auto* signals = static_cast<const SavedSignals*>(saved);
  sigaction(SIGINT, &signals->interrupt, nullptr);
  sigaction(SIGQUIT, &signals->quit, nullptr);
}

}  // namespace

void RunScript(const std::string& path) {
  const std::string command = ShellDoubleQuote(path);
  char* argv[] = {const_cast<char*>("/bin/sh"), const_cast<char*>("-c"), const_cast<char*>(command.c_str()),
                  nullptr};
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  SavedSignals saved = {};
  sigaction(SIGINT, &ignore, &saved.interrupt);
  sigaction(SIGQUIT, &ignore, &saved.quit);
  // Its output goes where ours goes and it reads our input, as with system(); a
  // script that can't be started is a script that did nothing.
  g_spawn_sync(nullptr, argv, nullptr, G_SPAWN_CHILD_INHERITS_STDIN, RestoreSignals, &saved, nullptr, nullptr,
               nullptr, nullptr);
  RestoreSignals(&saved);
}
