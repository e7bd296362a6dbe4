// SPDX-License-Identifier: GPL-2.0-or-later
#include "besidewindow.h"

#include <gtk/gtk.h>

#include <atomic>
#include <exception>
#include <thread>

std::function<void(const std::function<bool()>& stopped)> HoldChecksForTest;
std::function<void(const std::string& folder)> HoldCountForTest;

void RunBesideWindow(const std::function<void()>& work) {
  std::atomic<bool> done{false};
  std::exception_ptr error;
  std::thread worker([&] {
    try {
      work();
    } catch (...) {
      error = std::current_exception();
    }
    done = true;
    // A loop asleep in poll() sees no flag: the wake-up ends its sleep.
    g_main_context_wakeup(nullptr);
  });
  // The worker waits for nobody here, so joining once it is done never blocks.
  while (!done) gtk_main_iteration_do(TRUE);
  worker.join();
  if (error) std::rethrow_exception(error);
}
