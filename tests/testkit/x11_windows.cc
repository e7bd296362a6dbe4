// SPDX-License-Identifier: GPL-2.0-or-later
#include "x11_windows.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace testkit {
namespace {

using Clock = std::chrono::steady_clock;

// One short pause between two looks at another process: what we wait for happens
// there, so nothing in this process could wake us.
void Breathe() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

// Reads one 32-bit CARDINAL from _NET_WM_PID; Xlib hands format-32 items back as longs, hence the
// cast. A failed call, a missing property or a value of another type gives -1, and any buffer Xlib
// returned is freed.
long WindowPid(Display* x, Window w) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  long pid = -1;
  if (XGetWindowProperty(x, w, XInternAtom(x, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL, &type, &format,
                         &count, &after, &data) == Success &&
      data && count == 1)
    pid = *reinterpret_cast<long*>(data);
  if (data) XFree(data);
  return pid;
}

// Scans only the direct children of the root that are viewable and compares titles exactly; a pid
// of zero or less accepts any owner, and the first match wins. Returns 0 when the tree can't be
// read or nothing matches.
Window FindWindow(Display* x, const std::string& title, pid_t pid) {
  Window root_return, parent, *children = nullptr;
  unsigned int count = 0;
  Window found = 0;
  if (!XQueryTree(x, DefaultRootWindow(x), &root_return, &parent, &children, &count)) return 0;
  for (unsigned int i = 0; i < count && !found; ++i) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(x, children[i], &attributes) || attributes.map_state != IsViewable) continue;
    char* name = nullptr;
    if (XFetchName(x, children[i], &name) && name) {
      if (title == name && (pid <= 0 || WindowPid(x, children[i]) == pid)) found = children[i];
      XFree(name);
    }
  }
  if (children) XFree(children);
  return found;
}

}  // namespace

unsigned long WaitForWindow(const std::string& title, pid_t pid, int timeout_ms) {
  Display* x = XOpenDisplay(nullptr);
  if (!x) return 0;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  Window w = 0;
  while (!(w = FindWindow(x, title, pid)) && Clock::now() < deadline) Breathe();
  XCloseDisplay(x);
  return w;
}

// Each call opens and closes a connection of its own, so no display state lives between calls.
long WindowPid(unsigned long window) {
  Display* x = XOpenDisplay(nullptr);
  if (!x) return -1;
  const long pid = WindowPid(x, window);
  XCloseDisplay(x);
  return pid;
}

void RequestClose(unsigned long window) {
  Display* x = XOpenDisplay(nullptr);
  if (!x) return;
  XEvent event = {};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // Sent straight to the window with an empty event mask, so it goes to the client that created
  // the window; closing the display flushes it out.
  XSendEvent(x, window, False, NoEventMask, &event);
  XCloseDisplay(x);
}

void WindowSize(unsigned long window, int* width, int* height) {
  Display* x = XOpenDisplay(nullptr);
  XWindowAttributes attributes = {};
  // When the display can't be opened or the window is gone, *width and *height keep whatever the
  // caller put there.
  if (x && XGetWindowAttributes(x, window, &attributes)) {
    *width = attributes.width;
    *height = attributes.height;
  }
  if (x) XCloseDisplay(x);
}

int WaitForExit(pid_t pid, int timeout_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  int status = 0;
  for (;;) {
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) return status;
    // waitpid gives 0 while the child still runs; an error, such as a pid that is not this
    // process's child, gives -1 just like the deadline.
    if (r < 0 || Clock::now() >= deadline) return -1;
    Breathe();
  }
}

pid_t Spawn(const std::string& program, const std::vector<std::string>& args, const std::string& log) {
  // Made before the fork: a build's worker thread may hold the allocator's lock at
  // that moment, and the child would wait for it for ever.
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // A failed fork returns -1 to the caller. In the child both outputs go to the truncated log; if
  // it can't be opened they stay those of the test.
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
      dup2(fd, 1);
      dup2(fd, 2);
    }
    // execv does not search PATH, so program must be a path; 127 reports a failed exec the way a
    // shell does.
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  return pid;
}

}  // namespace testkit
