// SPDX-License-Identifier: GPL-2.0-or-later
// What the benchmark programs share: figures from repeated measurements, and the
// set-up that lets one of them open Pellion's real window in its own process.
#pragma once

#include <gtkmm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "gtk_test_kit.h"
#include "guicall.h"
#include "paths.h"
#include "settingsvalues.h"
#include "unitmain.h"

namespace bench {

using Clock = std::chrono::steady_clock;

inline double MsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

inline double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

inline double Max(const std::vector<double>& values) {
  return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

inline double Min(const std::vector<double>& values) {
  return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

[[noreturn]] inline void Fail(const std::string& why) {
  std::fprintf(stderr, "benchmark failed: %s\n", why.c_str());
  std::exit(1);
}

// A display of its own, a fresh HOME, and the toolkit, set up as the program's own
// main() does, so that Pellion's window can be created and driven in this process.
class GuiSession {
 public:
  GuiSession(int& argc, char**& argv) {
    setenv("NO_AT_BRIDGE", "1", 0);
    setenv("LANG", "C.UTF-8", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    setenv("HOME", home_.path().c_str(), 1);
    g_mkdir_with_parents((home_.path() + "/.local/share").c_str(), 0700);
    kit_ = std::make_unique<Gtk::Main>(argc, argv);
    SetGuiThread();
    g_main_context_acquire(nullptr);  // own the default context, as the running program does
    // A box nobody expected (a failed build) is closed after a while instead of
    // holding the benchmark forever.
    testkit::InstallStrayDialogGuard();
  }

 private:
  testkit::XvfbGuard xvfb_;
  testkit::TempDir home_;
  std::unique_ptr<Gtk::Main> kit_;
};

// Writes the window's settings file (next to this program) and opens the window,
// shown and mapped. Compact layout, no closing when a build is done.
inline std::unique_ptr<TFormPellion> OpenCompactWindow() {
  testkit::WriteFile(SettingsFilePath(), "[Settings]\nEnableJobs=0\nCloseWhenDone=0\n");
  auto form = std::make_unique<TFormPellion>(std::vector<std::string>{});
  if (!testkit::ShowAndWaitMapped(*form)) Fail("the main window did not map");
  testkit::Drain();
  return form;
}

}  // namespace bench
