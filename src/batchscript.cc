// SPDX-License-Identifier: GPL-2.0-or-later
#include "batchscript.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

void WriteAll(int fd, const std::string& path, const std::string& text) {
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    const ssize_t n = write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      close(fd);
      throw FileError(FileErrorText("Cannot write file", path, err));
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
}

}  // namespace

void WriteScript(const std::string& path, const std::string& exe_dir,
                 const std::vector<JobRecord>& jobs) {
  // Appending lets one script collect the jobs of several runs.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) throw FileError(FileErrorText("Cannot open file", path, errno));

  for (const JobRecord& job : jobs) WriteAll(fd, path, ScriptLine(exe_dir, job) + "\n");

  // A full disk or a network file system may report a lost write only here.
  if (close(fd) != 0) throw FileError(FileErrorText("Cannot write file", path, errno));

  // Executable so it can be started by name; a file of another user keeps its bits.
  chmod(path.c_str(), 0755);
}
