// SPDX-License-Identifier: GPL-2.0-or-later
#include "progressshow.h"

#include <glib.h>

#include "widgets.h"

namespace {
// Often enough for a pulse that looks alive, and no more: every pulse repaints the
// bar, and a silent mkisofs may leave it pulsing for minutes. The text itself changes
// once a second.
constexpr int kTickMs = 200;
}  // namespace

double TProgressShow::WallClock() { return static_cast<double>(g_get_real_time()) / 1e6; }

TProgressShow::TProgressShow(Gtk::ProgressBar& bar, Clock clock) : bar_(bar), clock_(std::move(clock)) {
  ShowText("");
  bar_.set_pulse_step(0.1);
  timer_ = Glib::signal_timeout().connect(sigc::mem_fun(*this, &TProgressShow::Tick), kTickMs);
}

TProgressShow::~TProgressShow() {
  timer_.disconnect();
  std::lock_guard<std::mutex> guard(lock_);
  if (progress_.Pulsing()) {
    bar_.set_fraction(bar_.get_fraction());  // leaves the pulsing mode
    ShowText("");
    return;
  }
  const std::string text = progress_.Text(clock_());
  ShowText(text.substr(0, text.find(" \u2014 ")));
}

int TProgressShow::Feed(const std::string& chunk) {
  const double now = clock_();
  std::lock_guard<std::mutex> guard(lock_);
  return progress_.Feed(chunk, now);
}

bool TProgressShow::Tick() {
  std::lock_guard<std::mutex> guard(lock_);
  if (progress_.Pulsing()) {
    bar_.pulse();
    pulsed_ = true;
    return true;
  }
  // Pulsing leaves the bar in a mode of its own; its position was set meanwhile.
  if (pulsed_) {
    bar_.set_fraction(bar_.get_fraction());
    pulsed_ = false;
  }
  const std::string& text = progress_.Text(clock_());
  if (bar_.get_text() != text) ShowText(text);
  return true;
}

void TProgressShow::ShowText(const std::string& text) {
  bar_.set_text(text);
  // A screen reader reads the bar's value; the time left is only in its text.
  SetAccessibleDescription(bar_, text);
}
