// SPDX-License-Identifier: GPL-2.0-or-later
// One child process with its output read through a pipe.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// Where the shell finds the program name: the first file of that name along PATH that
// may be run (an empty entry being the current folder, given as an absolute path); a
// name with a slash as it is, when it may be run. "" when there is none.
std::string FindProgram(const std::string& name);

class ChildProcess {
 public:
  ChildProcess() = default;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // Ends a child that still runs (SIGTERM, SIGKILL, wait) and closes the pipes.
  ~ChildProcess();

  // Starts argv[0] with argv: a name with a slash as it is, any other found by
  // FindProgram. Its standard output and standard error go into one pipe, its
  // standard input is a pipe nothing is written to, it runs in a session of its own
  // (no terminal) with the program's environment and current folder. On failure
  // returns false and sets *error to one sentence, for example "mkisofs was not found
  // on the search path" or "/usr/bin/mkisofs could not be started: Permission denied".
  bool Start(const std::vector<std::string>& argv, std::string* error);

  // Waits at most timeout_ms for output and reads what is there, at most max bytes.
  // Returns the count read (> 0), 0 at the end of the output, or -1 when nothing came
  // within the time.
  ssize_t Read(char* buffer, size_t max, int timeout_ms);

  // Ends the child and everything it started in its session: SIGTERM to its process
  // group, SIGKILL if it still runs right after, then waits for its end.
  void Terminate();

  // What Watch() saw; several can be true at once.
  struct Events {
    bool output = false;  // output is waiting, or the output has ended
    bool ended = false;   // the child has ended (not yet collected)
    bool woken = false;   // wake_fd became readable
  };
  // Waits at most timeout_ms (-1: no limit) until output waits, the child ends, or
  // wake_fd (when >= 0) becomes readable. Costs nothing while it waits.
  Events Watch(int wake_fd, int timeout_ms);
  // Reads what waits now, at most max bytes, without waiting: the count read (> 0),
  // 0 at the end of the output (the pipe is then closed), -1 when nothing waits.
  ssize_t ReadAvailable(char* buffer, size_t max);
  // Closes our end of the output: whatever still writes to it is no longer read.
  void CloseOutput();
  bool OutputOpen() const { return output_fd_ >= 0; }
  // Whether the child has ended, without collecting it.
  bool Ended();

  // Waits for the end of the child (after Read() returned 0) and returns its wait
  // status as waitpid() gives it. Returns the status already collected if Terminate()
  // or an earlier call reaped it.
  int Wait();

  // Whether the child has not yet been reaped.
  bool Running();

  pid_t pid() const { return pid_; }

 private:
  void ClosePipes();

  pid_t pid_ = -1;
  int output_fd_ = -1;  // reading end of the merged stdout/stderr
  int input_fd_ = -1;   // writing end of the child's stdin, never written
  int pid_fd_ = -1;     // readable once the child has ended; -1 where the kernel has none
  bool reaped_ = false;
  int wait_status_ = 0;
};
