// SPDX-License-Identifier: GPL-2.0-or-later
// What the progress bar says while mkisofs runs: nothing but a pulse until the first
// percentage, then "42 %", and once the tool has printed two progress lines, the time
// left as well ("42 % — about 2 min left").
#pragma once

#include <string>

// What marks a progress line of genisoimage and xorrisofs:
// " 12.37% done, estimate finish Thu Dec 17 05:50:13 2026".
extern const char* const kDoneMarker;

// Reads one chunk of mkisofs output (1 to 64 bytes, cut wherever a read ended) and
// tells the percentage it carries: "100" when it holds "Total", else the integer part
// (one or two digits, leading zero kept) of the figure before the first "%", else "-1".
std::string ParseProgress(const std::string& chunk);
// The same as a number: -1 when the chunk carries none.
int ProgressPercent(const std::string& chunk);

class TProgressText {
 public:
  // Takes one piece of the tool's output, as it was read (cut anywhere), at time now
  // in seconds since the epoch. The percentage is read from the piece as the bar reads
  // it; "estimate finish" dates are read from whole lines. Returns the percentage
  // the piece carries, -1 for none, so that the reader finds it only once.
  int Feed(const std::string& chunk, double now);
  // True until the first percentage: the bar pulses meanwhile.
  bool Pulsing() const { return percent_ < 0; }
  // The bar's text at time now: "" while pulsing. It changes at most once a second,
  // except when the build reaches 100 %.
  const std::string& Text(double now);

  // "about 2 min left", "less than a minute left", "about 1 h 5 min left".
  static std::string TimeLeft(double seconds);
  // The time a line's "estimate finish Thu Dec 17 02:50:48 2026" names, in seconds since
  // the epoch (the date is the tool's local time, written as ctime() writes it, in
  // English whatever the locale); false when the line holds none.
  static bool EstimateFinish(const std::string& line, double* when);

 private:
  void Line(const std::string& line);
  std::string Compose(double now) const;

  int percent_ = -1;
  int progress_lines_ = 0;
  double first_time_ = 0;  // when the first progress line came, and its percentage
  int first_percent_ = 0;
  double last_time_ = 0;
  double last_fraction_ = 0;  // the figure of the last progress line, for the rate
  double first_fraction_ = 0;
  bool have_estimate_ = false;
  double estimate_ = 0;
  std::string partial_line_;
  std::string text_;
  double text_time_ = -1e18;
  int text_percent_ = -2;
};
