// SPDX-License-Identifier: GPL-2.0-or-later
// The build's progress bar on a real window: it pulses until the first percentage,
// then shows it, and the time left once two progress lines have come. The tool's
// output is genisoimage's, recorded with the time of each line; the clock is the
// test's.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <atomic>
#include <thread>

#include "gtk_test_kit.h"
#include "progressshow.h"

using namespace testkit;

namespace {
// The bar pulses (GTK 2 calls it activity mode).
bool Pulsing(Gtk::ProgressBar& bar) { return GTK_PROGRESS(bar.gobj())->activity_mode; }

const std::string kNote = "I: -input-charset not specified, using utf-8 (detected in locale settings)\n";
const std::string kFirst = "  0.65% done, estimate finish Thu Dec 17 05:52:06 2026\n";
const std::string kSecond = "  1.30% done, estimate finish Thu Dec 17 05:50:49 2026\n";
const double kFirstAt = 1797486573.188;  // 05:49:33.188 UTC, 17 Dec 2026

class ProgressShowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_.add(bar_);
    window_.show_all();
    ASSERT_TRUE(ShowAndWaitMapped(window_));
  }
  Gtk::Window window_;
  Gtk::ProgressBar bar_;
  std::atomic<double> now_{kFirstAt - 1};
};
}  // namespace

TEST_F(ProgressShowTest, PulsesUntilTheFirstFigureThenCountsAndTellsTheTimeLeft) {
  bar_.set_text("old text");
  {
    TProgressShow show(bar_, [this] { return now_.load(); });
    EXPECT_EQ(bar_.get_text(), "");
    show.Feed(kNote);
    EXPECT_TRUE(RunUntil([&] { return Pulsing(bar_); }));

    now_ = kFirstAt;
    show.Feed(kFirst);
    bar_.set_fraction(0.0);  // as the worker publishes the figure
    EXPECT_TRUE(RunUntil([&] { return bar_.get_text() == "0 %"; })) << bar_.get_text();
    EXPECT_FALSE(Pulsing(bar_));

    // From another thread, as the worker feeds it.
    now_ = kFirstAt + 0.235;
    std::thread worker([&] { show.Feed(kSecond); });
    worker.join();
    now_ = kFirstAt + 1.2;
    bar_.set_fraction(0.01);
    EXPECT_TRUE(RunUntil([&] { return bar_.get_text() == "1 % \u2014 less than a minute left"; }))
        << bar_.get_text();
  }
  // The build is over: no time left to tell, the percentage stays.
  EXPECT_EQ(bar_.get_text(), "1 %");
  EXPECT_FALSE(Pulsing(bar_));
}

TEST_F(ProgressShowTest, ABuildWithoutFiguresEndsWithAnEmptyBarNotAPulsingOne) {
  {
    TProgressShow show(bar_, [this] { return now_.load(); });
    show.Feed(kNote);
    EXPECT_TRUE(RunUntil([&] { return Pulsing(bar_); }));
  }
  EXPECT_FALSE(Pulsing(bar_));
  EXPECT_EQ(bar_.get_text(), "");
}
