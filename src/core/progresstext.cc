// SPDX-License-Identifier: GPL-2.0-or-later
#include "progresstext.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "displaytext.h"

#include <glibmm/i18n.h>

namespace {
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

namespace {
// The summary that ends a build: genisoimage's "Total translation table size: 0" and
// the others; xorrisofs says no "Total" but "ISO image produced: 14837 sectors" and
// "Written to medium : 14837 sectors at LBA 0", each of which ends it.
const char* const kEndMarkers[] = {"Total", "produced:", "to medium"};
}  // namespace

std::string ParseProgress(const std::string& chunk) {
  for (const char* marker : kEndMarkers)
    if (chunk.find(marker) != std::string::npos) return "100";
  const size_t percent = chunk.find('%');
  if (percent == std::string::npos) return "-1";
  const size_t window_start = percent > 5 ? percent - 5 : 0;
  const std::string window = chunk.substr(window_start, percent - window_start);
  const size_t dot = window.find('.');
  if (dot == std::string::npos || dot < 2) return "-1";
  const char first = window[dot - 2];
  const char second = window[dot - 1];
  if (!IsDigit(second)) return "-1";
  if (IsDigit(first)) return std::string{first, second};
  return std::string(1, second);
}

int ProgressPercent(const std::string& chunk) { return std::atoi(ParseProgress(chunk).c_str()); }

const char* const kDoneMarker = "% done";

namespace {
const char* const kEstimateMarker = "estimate finish ";
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The figure before "% done": 12.37 of " 12.37% done".
bool DoneFigure(const std::string& line, double* figure) {
  const auto marker = line.find(kDoneMarker);
  if (marker == std::string::npos) return false;
  auto start = marker;
  while (start > 0 && (std::strchr("0123456789.", line[start - 1]) != nullptr)) --start;
  if (start == marker) return false;
  // The tool writes a point whatever the locale; atof would stop at it where the
  // decimal mark is a comma and read 12.37 as 12.
  const char* const first = line.data() + start;
  return std::from_chars(first, line.data() + marker, *figure).ec == std::errc();
}
}  // namespace

int TProgressText::Feed(const std::string& chunk, double now) {
  const int value = ProgressPercent(chunk);
  if (value >= 0) percent_ = value;
  partial_line_ += chunk;
  size_t start = 0;
  for (size_t end; (end = partial_line_.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = partial_line_.substr(start, end - start);
    double figure;
    if (!DoneFigure(line, &figure)) continue;
    if (progress_lines_++ == 0) {
      first_time_ = now;
      first_fraction_ = figure;
    }
    last_time_ = now;
    last_fraction_ = figure;
    double when;
    have_estimate_ = EstimateFinish(line, &when);
    if (have_estimate_) estimate_ = when;
  }
  partial_line_.erase(0, start);
  // A tool that prints no line ends must not make this grow without end.
  if (partial_line_.size() > 4096) partial_line_.erase(0, partial_line_.size() - 4096);
  return value;
}

const std::string& TProgressText::Text(double now) {
  if (Pulsing()) {
    text_.clear();
    return text_;
  }
  const bool reached_end = percent_ == 100 && text_percent_ != 100;
  if (now - text_time_ >= 1.0 || reached_end) {
    text_ = Compose(now);
    text_time_ = now;
    text_percent_ = percent_;
  }
  return text_;
}

std::string TProgressText::Compose(double now) const {
  // TRANSLATORS: %1 is a percentage; "%%" is the percent sign.
  std::string text = Composed(_("%1 %%"), percent_);
  if (progress_lines_ < 2 || percent_ >= 100) return text;
  // The rate so far, timed to the fraction of a second; the tool's own estimate counts
  // whole seconds, so it serves only when the lines came too close together to time.
  double left = -1;
  const double elapsed = last_time_ - first_time_;
  const double done = last_fraction_ - first_fraction_;
  if (elapsed > 0 && done > 0)
    left = (100.0 - last_fraction_) * elapsed / done - (now - last_time_);
  else if (have_estimate_)
    left = estimate_ - now;
  if (!(left >= 0)) return text;  // also a rate that came out as no number
  return text + " \u2014 " + TimeLeft(left);
}

std::string TProgressText::TimeLeft(double seconds) {
  if (seconds < 60) return _("less than a minute left");
  // A tool that says it finishes in years is no guide; the figure must still fit a long.
  constexpr double kLongest = 100 * 3600.0;
  if (!(seconds < kLongest)) return _("more than 100 h left");
  const long minutes = std::lround(seconds / 60.0);
  // TRANSLATORS: %1 is a number of minutes; shown on the progress bar, keep it short.
  if (minutes < 60) return Composed(_("about %1 min left"), minutes);
  const long hours = minutes / 60, rest = minutes % 60;
  // TRANSLATORS: %1 is a number of hours; shown on the progress bar, keep it short.
  if (!rest) return Composed(_("about %1 h left"), hours);
  // TRANSLATORS: %1 is a number of hours, %2 of minutes; shown on the progress bar, keep it short.
  return Composed(_("about %1 h %2 min left"), hours, rest);
}

bool TProgressText::EstimateFinish(const std::string& line, double* when) {
  const auto at = line.find(kEstimateMarker);
  if (at == std::string::npos) return false;
  // "Thu Dec 17 05:50:13 2026": the weekday is not needed.
  char weekday[4], month[4];
  int day, hour, minute, second, year;
  if (std::sscanf(line.c_str() + at + std::strlen(kEstimateMarker), "%3s %3s %d %d:%d:%d %d", weekday, month,
                  &day, &hour, &minute, &second, &year) != 7)
    return false;
  int month_index = -1;
  for (int i = 0; i < 12; ++i)
    if (std::strcmp(month, kMonths[i]) == 0) month_index = i;
  if (month_index < 0) return false;
  // Fields far out of range would overflow the arithmetic of the date.
  if (year < 1970 || year > 9999 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
      second < 0 || second > 60)
    return false;
  std::tm local = {};
  local.tm_year = year - 1900;
  local.tm_mon = month_index;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  local.tm_isdst = -1;
  const time_t t = std::mktime(&local);
  if (t == static_cast<time_t>(-1)) return false;
  *when = static_cast<double>(t);
  return true;
}
