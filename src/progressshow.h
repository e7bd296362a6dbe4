// SPDX-License-Identifier: GPL-2.0-or-later
// The progress bar of one build: it pulses until mkisofs prints its first percentage
// (none for images under about 10 MB, none while it sorts a large tree), then carries
// the percentage and the time left as its text.
#pragma once

#include <gtkmm.h>

#include <functional>
#include <mutex>
#include <string>

#include "progresstext.h"

class TProgressShow {
 public:
  // Seconds since the epoch; the tool's estimates are dates.
  using Clock = std::function<double()>;
  static double WallClock();

  // Starts pulsing bar, for as long as this object lives and no percentage came.
  explicit TProgressShow(Gtk::ProgressBar& bar, Clock clock = WallClock);
  // Stops pulsing; the bar keeps its percentage, without the time left.
  ~TProgressShow();
  TProgressShow(const TProgressShow&) = delete;
  TProgressShow& operator=(const TProgressShow&) = delete;

  // Takes a piece of the tool's output as it was read and tells the percentage it
  // carries (-1 for none). Any thread may call it; the bar's position stays the
  // business of whoever sets it from that percentage.
  int Feed(const std::string& chunk);

 private:
  bool Tick();  // GUI thread, ten times a second
  void ShowText(const std::string& text);

  Gtk::ProgressBar& bar_;
  Clock clock_;
  std::mutex lock_;  // guards progress_
  TProgressText progress_;
  sigc::connection timer_;
  bool pulsed_ = false;
};
