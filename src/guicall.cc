// SPDX-License-Identifier: GPL-2.0-or-later
#include "guicall.h"

#include <glib.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {
std::thread::id gui_thread_id;

struct Call {
  const std::function<void()>* fn;
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
};

gboolean RunCall(gpointer data) {
  auto* call = static_cast<Call*>(data);
  {
    // Taking the caller's mutex makes what it wrote before the call visible here,
    // whatever GLib uses inside to hand the call over.
    std::lock_guard<std::mutex> lock(call->m);
    (*call->fn)();
    call->done = true;
  }
  call->cv.notify_one();
  return G_SOURCE_REMOVE;
}

bool OnGuiThread() { return std::this_thread::get_id() == gui_thread_id; }
}  // namespace

void SetGuiThread() { gui_thread_id = std::this_thread::get_id(); }

void InvokeOnGuiThread(const std::function<void()>& fn) {
  if (OnGuiThread()) {
    fn();
    return;
  }
  Call call;
  call.fn = &fn;
  std::unique_lock<std::mutex> lock(call.m);
  // g_idle_add, not g_main_context_invoke: the latter runs fn on this thread when
  // nobody owns the main context at that moment. Adding a source wakes the GUI
  // thread's poll at once.
  g_idle_add_full(G_PRIORITY_HIGH, RunCall, &call, nullptr);
  call.cv.wait(lock, [&] { return call.done; });
}
