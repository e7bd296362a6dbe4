// SPDX-License-Identifier: GPL-2.0-or-later
#include "batchscript.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "settingsfile.h"

const char* const kJobPlaceholders[7] = {"cinput", "coutput", "clabel", "cfolders",
                                         "cfiles", "csize",   "ccharset"};

std::string JobRefusal(const JobRecord& job) {
  struct Value {
    std::string text;
    const char* needs;  // "a volume label"
    const char* name;   // "volume label"
  };
  // The folders cell reaches the started program without its leading blank.
  const std::string folders = job.folders.substr(std::min(job.folders.find_first_not_of(' '), job.folders.size()));
  const Value values[7] = {
      {job.input, "a source folder", "source folder"},   {job.output, "an output file", "output file"},
      {job.label, "a volume label", "volume label"},     {folders, "a sub-folder count", "sub-folder count"},
      {job.files, "a file count", "file count"},         {job.size, "a size", "size"},
      {job.charset, "a charset", "charset"},
  };
  for (int i = 0; i < 7; ++i) {
    const Value& v = values[i];
    if (v.text.empty()) {
      std::string refusal = std::string("A job needs ") + v.needs + ": a line without one does not run on its own.";
      if (i == 6) refusal += " Pick a charset, or turn Use Joliet off.";
      return refusal;
    }
    if (v.text == kJobPlaceholders[i])
      return std::string("A job's ") + v.name + " can't be \"" + kJobPlaceholders[i] +
             "\": a line with that word does not run on its own.";
  }
  return std::string();
}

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

void WriteAll(int fd, const std::string& path, const std::string& text) {
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    const ssize_t n = write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      close(fd);
      throw FileError(FileErrorText("write", path, err));
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
}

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
  WriteAll(fd, path, text);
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
