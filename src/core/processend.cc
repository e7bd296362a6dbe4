// SPDX-License-Identifier: GPL-2.0-or-later
#include "processend.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

// Repairs the standard descriptors at startup and, at exit, turns an exit status of 128 plus
// SIGINT, SIGTERM or SIGHUP back into a death by that signal.
void OpenClosedStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open() takes the lowest free number: this one, as those below it are open.
    const int opened = open("/dev/null", O_RDWR);
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

int EndAsExitStatusSays(int exit_status) {
  // 130 gives 2, SIGINT; any other status returns unchanged.
  const int signal_number = exit_status - 128;
  if (signal_number != SIGINT && signal_number != SIGTERM && signal_number != SIGHUP) return exit_status;
  // Buffered output is written now, since the default action ends the process without running exit
  // handlers.
  std::fflush(nullptr);
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal_number);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal_number);
  return exit_status;
}
