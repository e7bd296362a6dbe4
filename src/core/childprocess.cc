// SPDX-License-Identifier: GPL-2.0-or-later
#include "childprocess.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include <glibmm/miscutils.h>

#include "displaytext.h"

#include <glibmm/i18n.h>

extern char** environ;

namespace {

// A pipe whose both ends are close-on-exec and above the three standard
// descriptors, so that the child's dup2 onto 0, 1 and 2 never overwrites one of
// them even when the program itself was started with a standard stream closed.
bool MakePipe(int fds[2]) {
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  for (int k = 0; k < 2; ++k) {
    if (fds[k] > 2) continue;
    const int moved = fcntl(fds[k], F_DUPFD_CLOEXEC, 3);
    const int saved = errno;
    close(fds[k]);
    if (moved < 0) {
      close(fds[1 - k]);
      errno = saved;
      return false;
    }
    fds[k] = moved;
  }
  return true;
}

void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// True when the child's end has been collected into *status. A child that
// someone else already reaped (ECHILD) counts as ended too, or we would wait forever.
bool Reap(pid_t pid, int* status, int options) {
  pid_t r;
  do {
    r = waitpid(pid, status, options);
  } while (r < 0 && errno == EINTR);
  return r == pid || (r < 0 && errno == ECHILD);
}

// Runs in the child between fork and exec, where only async-signal-safe calls are
// allowed: the parent has other threads whose locks may be held at the fork.
[[noreturn]] void ExecChild(const char* path, char* const argv[], int stdin_fd, int output_fd,
                            int error_fd, int max_fd) {
  setsid();
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  signal(SIGPIPE, SIG_DFL);
  if (dup2(stdin_fd, 0) < 0 || dup2(output_fd, 1) < 0 || dup2(output_fd, 2) < 0) {
    const int e = errno;
    (void)!write(error_fd, &e, sizeof e);
    _exit(127);
  }
  // Descriptors the rest of the program opened without close-on-exec must not
  // reach mkisofs; 0 to 2 are the fresh copies above, which dup2 made inheritable.
  // The report pipe is close-on-exec already, so marking it again does no harm.
  if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
    for (int fd = 3; fd < max_fd; ++fd) fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  execve(path, argv, environ);
  const int e = errno;
  (void)!write(error_fd, &e, sizeof e);
  _exit(127);
}

}  // namespace

std::string FindProgram(const std::string& name) {
  if (name.empty()) return std::string();
  const std::string found = Glib::find_program_in_path(name);
  // GLib makes a relative path absolute; a path the user wrote is shown as written.
  return found.empty() || name.find('/') == std::string::npos ? found : name;
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0 && !reaped_) Terminate();
  ClosePipes();
}

bool ChildProcess::Start(const std::vector<std::string>& argv, std::string* error) {
  const std::string name = argv.empty() ? std::string() : argv[0];
  // A path is tried as it is, so that exec tells the user why it may not run.
  const std::string path = name.find('/') != std::string::npos ? name : FindProgram(name);
  if (path.empty()) {
    // TRANSLATORS: %1 is a program's name.
    *error = Composed(_("%1 was not found on the search path"), name);
    return false;
  }
  auto fail = [&](int err) {
    // TRANSLATORS: %1 is a program's name, %2 the system's reason.
    *error = Composed(_("%1 could not be started: %2"), name, std::strerror(err));
    return false;
  };

  std::vector<char*> cargv;
  for (const std::string& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
  cargv.push_back(nullptr);
  long open_max = sysconf(_SC_OPEN_MAX);
  if (open_max < 0 || open_max > 65536) open_max = 65536;

  int in[2], out[2], report[2];
  if (!MakePipe(in)) return fail(errno);
  if (!MakePipe(out)) {
    const int e = errno;
    close(in[0]);
    close(in[1]);
    return fail(e);
  }
  if (!MakePipe(report)) {
    const int e = errno;
    for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
    return fail(e);
  }

  const pid_t pid = fork();
  if (pid == 0) ExecChild(path.c_str(), cargv.data(), in[0], out[1], report[1], static_cast<int>(open_max));
  const int fork_errno = errno;
  close(in[0]);
  close(out[1]);
  close(report[1]);
  if (pid < 0) {
    close(in[1]);
    close(out[0]);
    close(report[0]);
    return fail(fork_errno);
  }

  // The report pipe's writing end closes at a successful exec: reading nothing
  // means the program runs; an errno means exec refused it.
  int exec_errno = 0;
  ssize_t got;
  do {
    got = read(report[0], &exec_errno, sizeof exec_errno);
  } while (got < 0 && errno == EINTR);
  close(report[0]);
  if (got > 0) {
    int status;
    Reap(pid, &status, 0);
    close(in[1]);
    close(out[0]);
    return fail(exec_errno);
  }

  pid_ = pid;
  // Lets a wait on the output also see the child's end, without a timer. Its
  // descriptor is close-on-exec from birth.
  pid_fd_ = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  input_fd_ = in[1];
  output_fd_ = out[0];
  reaped_ = false;
  wait_status_ = 0;
  return true;
}

ssize_t ChildProcess::Read(char* buffer, size_t max, int timeout_ms) {
  if (output_fd_ < 0) return 0;
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (true) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd p = {output_fd_, POLLIN, 0};
    const int ready = poll(&p, 1, left > 0 ? static_cast<int>(left) : 0);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return 0;  // the pipe can no longer be watched: treat it as ended
    if (ready == 0) return -1;
    const ssize_t n = read(output_fd_, buffer, max);
    if (n < 0 && errno == EINTR) continue;
    return n < 0 ? 0 : n;
  }
}

namespace {
// Whether pid has ended, leaving it uncollected: a zombie keeps its process group
// id taken, so the group can still be signalled without hitting a stranger.
bool EndedUncollected(pid_t pid, bool wait) {
  siginfo_t info = {};
  int r;
  do {
    r = waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT | (wait ? 0 : WNOHANG));
  } while (r < 0 && errno == EINTR);
  return r < 0 ? errno == ECHILD : info.si_pid == pid;
}

// The child runs in a session of its own, so its pid is its process group's id.
void SignalGroup(pid_t pid, int sig) {
  if (kill(-pid, sig) != 0) kill(pid, sig);
}
}  // namespace

void ChildProcess::Terminate() {
  if (pid_ <= 0 || reaped_) return;
  SignalGroup(pid_, SIGTERM);
  if (!EndedUncollected(pid_, false)) SignalGroup(pid_, SIGKILL);
  EndedUncollected(pid_, true);
  // What it started and what ignored SIGTERM goes too, while the zombie still holds
  // the group's id.
  kill(-pid_, SIGKILL);
  Wait();
}

bool ChildProcess::Ended() {
  if (pid_ <= 0 || reaped_) return true;
  return EndedUncollected(pid_, false);
}

ChildProcess::Events ChildProcess::Watch(int wake_fd, int timeout_ms) {
  Events events;
  pollfd fds[3];
  nfds_t count = 0;
  int output_at = -1, end_at = -1, wake_at = -1;
  if (output_fd_ >= 0) {
    output_at = static_cast<int>(count);
    fds[count++] = {output_fd_, POLLIN, 0};
  }
  const bool running = pid_ > 0 && !reaped_;
  if (running && pid_fd_ >= 0) {
    end_at = static_cast<int>(count);
    fds[count++] = {pid_fd_, POLLIN, 0};
  }
  if (wake_fd >= 0) {
    wake_at = static_cast<int>(count);
    fds[count++] = {wake_fd, POLLIN, 0};
  }
  // Without a pid descriptor the end is looked for at least every 100 ms.
  if (running && pid_fd_ < 0 && (timeout_ms < 0 || timeout_ms > 100)) timeout_ms = 100;
  const int ready = poll(fds, count, timeout_ms);
  if (ready > 0) {
    events.output = output_at >= 0 && fds[output_at].revents != 0;
    events.ended = end_at >= 0 && fds[end_at].revents != 0;
    events.woken = wake_at >= 0 && fds[wake_at].revents != 0;
  }
  if (running && pid_fd_ < 0) events.ended = EndedUncollected(pid_, false);
  return events;
}

ssize_t ChildProcess::ReadAvailable(char* buffer, size_t max) {
  if (output_fd_ < 0) return 0;
  while (true) {
    pollfd p = {output_fd_, POLLIN, 0};
    const int ready = poll(&p, 1, 0);
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) return -1;
    const ssize_t n = ready < 0 ? 0 : read(output_fd_, buffer, max);
    if (n < 0 && errno == EINTR) continue;
    if (n > 0) return n;
    CloseOutput();  // the end of the output, or a pipe that can no longer be read
    return 0;
  }
}

void ChildProcess::CloseOutput() { CloseFd(output_fd_); }

int ChildProcess::Wait() {
  if (pid_ > 0 && !reaped_ && Reap(pid_, &wait_status_, 0)) reaped_ = true;
  return wait_status_;
}

bool ChildProcess::Running() {
  if (pid_ <= 0 || reaped_) return false;
  if (Reap(pid_, &wait_status_, WNOHANG)) reaped_ = true;
  return !reaped_;
}

void ChildProcess::ClosePipes() {
  CloseFd(pid_fd_);
  CloseFd(output_fd_);
  CloseFd(input_fd_);
}
