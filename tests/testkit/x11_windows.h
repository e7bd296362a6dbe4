// SPDX-License-Identifier: GPL-2.0-or-later
// Finding and closing the windows of another process on the test's X display.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace testkit {

// The top-level window of process pid whose title is title, waited for until the
// deadline; 0 when none appeared.
unsigned long WaitForWindow(const std::string& title, pid_t pid, int timeout_ms = 60000);
// The process id a window gives in _NET_WM_PID, or -1.
long WindowPid(unsigned long window);
// Asks the window to close, as a window manager's close button does (WM_DELETE_WINDOW).
void RequestClose(unsigned long window);
// Client size of the window.
void WindowSize(unsigned long window, int* width, int* height);
// Waits for the child process to end; returns its wait status, or -1 at the deadline.
int WaitForExit(pid_t pid, int timeout_ms = 120000);
// Starts program with args (argv[0] = program), standard output and error to log.
pid_t Spawn(const std::string& program, const std::vector<std::string>& args, const std::string& log);

}  // namespace testkit
