// SPDX-License-Identifier: GPL-2.0-or-later
// The percentage found in each chunk of the tool's output as it is read, and the
// progress bar's text, fed with genisoimage output recorded with the time each
// line came (fixtures/mkisofs-timed-progress.txt: "HH:MM:SS.mmm line", a 1.5 GB image
// built on 17 Dec 2026, UTC) and with made-up timings, on a clock the test controls.
#include <gtest/gtest.h>

#include <limits>

#include <cstdlib>
#include <algorithm>
#include <ctime>
#include <fstream>
#include <regex>
#include <sstream>

#include "progresstext.h"

namespace {

// The tool writes its estimate in local time: the tests run in UTC.
class InUtc : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    had_tz_ = tz != nullptr;
    if (had_tz_) saved_tz_ = tz;
    setenv("TZ", "UTC0", 1);
    tzset();
  }
  void TearDown() override {
    if (had_tz_)
      setenv("TZ", saved_tz_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  bool had_tz_ = false;
  std::string saved_tz_;
};

// 17 Dec 2026 00:00:00 UTC.
const double kRecordingDay = 1797465600;

struct TimedLine {
  double time;
  std::string text;  // with its line feed
};

std::vector<TimedLine> RecordedRun() {
  std::ifstream in(std::string(PELLION_TEST_FIXTURES) + "/mkisofs-timed-progress.txt");
  std::vector<TimedLine> lines;
  std::string line;
  while (std::getline(in, line)) {
    int h, m;
    double s;
    std::sscanf(line.c_str(), "%d:%d:%lf", &h, &m, &s);
    lines.push_back({kRecordingDay + h * 3600 + m * 60 + s, line.substr(13) + "\n"});
  }
  return lines;
}

// Feeds text the way the worker reads it: 64 bytes at a time.
void FeedInChunks(TProgressText& progress, const std::string& text, double now) {
  for (size_t at = 0; at < text.size(); at += 64) progress.Feed(text.substr(at, 64), now);
}

}  // namespace

using ProgressTextTest = InUtc;

TEST_F(ProgressTextTest, RecordedRunPulsesThenCountsAndTellsTheTimeLeft) {
  const auto run = RecordedRun();
  ASSERT_GT(run.size(), 20u);
  TProgressText progress;
  const std::regex shape("^[0-9]+ %( \u2014 (less than a minute|about [0-9]+ min) left)?$");
  std::string shown;
  double shown_at = -1;
  int progress_lines = 0;
  for (const TimedLine& line : run) {
    SCOPED_TRACE(line.text);
    FeedInChunks(progress, line.text, line.time);
    if (line.text.find("% done") != std::string::npos) ++progress_lines;
    const std::string text = progress.Text(line.time);
    if (progress_lines == 0) {
      // The charset note comes before any percentage.
      EXPECT_TRUE(progress.Pulsing());
      EXPECT_EQ(text, "");
      continue;
    }
    EXPECT_FALSE(progress.Pulsing());
    EXPECT_TRUE(std::regex_match(text, shape)) << text;
    if (text != shown) {
      const bool at_the_end = text == "100 %";
      if (shown_at >= 0 && !at_the_end) {
        EXPECT_GE(line.time - shown_at, 1.0) << shown << " -> " << text;
      }
      shown = text;
      shown_at = line.time;
    }
    // One progress line tells no rate yet.
    if (progress_lines == 1) {
      EXPECT_EQ(text, "0 %");
    }
  }
  EXPECT_EQ(shown, "100 %");
}

TEST_F(ProgressTextTest, TimeLeftFromTheRateOrTheToolsEstimate) {
  struct Case {
    const char* what;
    std::vector<TimedLine> lines;
    double now;
    const char* text;
  };
  const double t0 = kRecordingDay + 10 * 3600;  // 10:00:00 on the day of the estimates below
  const std::string far = "% done, estimate finish Thu Dec 17 10:30:00 2026\n";
  const Case cases[] = {
      {"one line", {{t0, " 10.00" + far}}, t0, "10 %"},
      {"the rate of two lines", {{t0, " 10.00" + far}, {t0 + 60, " 20.00" + far}}, t0 + 60,
       "20 % \u2014 about 8 min left"},
      {"the time since the last line counts down",
       {{t0, " 10.00" + far}, {t0 + 60, " 20.00" + far}},
       t0 + 180,
       "20 % \u2014 about 6 min left"},
      {"hours", {{t0, "  1.00" + far}, {t0 + 60, "  2.00" + far}}, t0 + 60, "2 % \u2014 about 1 h 38 min left"},
      // Two lines in one read: the bar takes the first figure of a read, and so does its text.
      {"two lines read at once: the tool's estimate", {{t0, " 10.00" + far + " 20.00" + far}}, t0,
       "10 % \u2014 about 30 min left"},
      {"no rate and no estimate", {{t0, " 10.00% done\n 20.00% done\n"}}, t0, "10 %"},
      {"the summary", {{t0, " 10.00" + far}, {t0 + 60, " 20.00" + far}, {t0 + 61, "Total translation table size: 0\n"}},
       t0 + 61, "100 %"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TProgressText progress;
    for (const TimedLine& line : c.lines) FeedInChunks(progress, line.text, line.time);
    EXPECT_EQ(progress.Text(c.now), c.text);
  }
}

TEST_F(ProgressTextTest, TextChangesAtMostOnceASecond) {
  TProgressText progress;
  const double t0 = kRecordingDay;
  progress.Feed(" 10.00% done\n", t0);
  EXPECT_EQ(progress.Text(t0), "10 %");  // the first figure shows at once
  progress.Feed(" 11.00% done\n", t0 + 0.5);
  EXPECT_EQ(progress.Text(t0 + 0.5), "10 %");
  EXPECT_NE(progress.Text(t0 + 1.0).find("11 %"), std::string::npos);
  progress.Feed("Total translation table size: 0\n", t0 + 1.2);
  EXPECT_EQ(progress.Text(t0 + 1.2), "100 %");  // the end does not wait
}

TEST_F(ProgressTextTest, WordsForTheTimeLeft) {
  const std::pair<double, const char*> cases[] = {
      {0, "less than a minute left"},   {59, "less than a minute left"}, {60, "about 1 min left"},
      {90, "about 2 min left"},         {3569, "about 59 min left"},     {3600, "about 1 h left"},
      {3900, "about 1 h 5 min left"},   {359999, "about 100 h left"}, {360000, "more than 100 h left"},
      {1e300, "more than 100 h left"},  {std::numeric_limits<double>::infinity(), "more than 100 h left"},
  };
  for (const auto& [seconds, words] : cases) EXPECT_EQ(TProgressText::TimeLeft(seconds), words) << seconds;
}

TEST_F(ProgressTextTest, ReadsTheToolsEstimateInEnglishWhateverTheLocale) {
  double when = 0;
  ASSERT_TRUE(TProgressText::EstimateFinish(" 4.65% done, estimate finish Thu Dec 17 02:50:48 2026", &when));
  EXPECT_EQ(when, kRecordingDay + 2 * 3600 + 50 * 60 + 48);
  EXPECT_FALSE(TProgressText::EstimateFinish(" 4.65% done", &when));
  EXPECT_FALSE(TProgressText::EstimateFinish(" 4.65% done, estimate finish Do Dez 17 02:50:48 2026", &when));
  EXPECT_FALSE(TProgressText::EstimateFinish(" 4.65% done, estimate finish Thu Dec 17", &when));
  // Dates far out of range are no estimate (they overflowed the date's arithmetic).
  EXPECT_FALSE(TProgressText::EstimateFinish(" 4.65% done, estimate finish Thu Dec 17 02:50:48 -2147483648", &when));
  EXPECT_FALSE(TProgressText::EstimateFinish(" 4.65% done, estimate finish Thu Dec 17 02:50:48 2147483647", &when));
  EXPECT_FALSE(TProgressText::EstimateFinish(" 4.65% done, estimate finish Thu Dec -2147483648 02:50:48 2026", &when));
}

namespace {
const char kLine[] = " estimate finish Thu Dec 17 02:50:48 2026\n";

std::string ReadFixture(const std::string& name) {
  std::ifstream in(std::string(PELLION_TEST_FIXTURES) + "/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}
}  // namespace

TEST(ParseProgress, ReadsTheIntegerPartBeforeTheFirstPercentSign) {
  struct Case {
    std::string chunk;
    const char* result;
  };
  const std::string done = std::string("% done,") + kLine;
  const Case cases[] = {
      {" 12.34" + done, "12"},
      {"  5.01" + done, "5"},
      {" 99.87" + done, "99"},
      {"100.00" + done, "00"},
      {"12.34" + done, "12"},  // the leading blank fell into the chunk before
      {"2.34" + done, "-1"},   // cut inside the figure
      {".34" + done, "-1"},
      {"34" + done, "-1"},
      {"%", "-1"},
      {"% done," + std::string(kLine) + " 45.67% done", "-1"},  // only the first % counts
      {"ne, estimate finish\n 45.67% done", "45"},              // end of one line, then the next figure
      {"x 4a.50% done", "-1"},   // a letter before the "."
      {"x a4.50% done", "4"},
      {"x +4.50% done", "4"},
      {"12 .50% done", "-1"},    // a blank before the "."
      {"ab1.2.3%", "-1"},        // window "1.2.3": one character before its first "."
      {"x\t07.25%", "07"},       // a leading zero is kept
      {"Total translation table size: 0\n", "100"},
      {" 12.34% done\nTotal", "100"},
      {"Tot", "-1"},
      {"al rockridge attributes bytes: 987\n", "-1"},
      {"I: -input-charset not specified, using utf-8\n", "-1"},
      {"12.5", "-1"},            // a figure without its "%"
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseProgress(c.chunk), c.result) << "chunk: [" << c.chunk << "]";
  }
}

// Output recorded from genisoimage building a 210 MB image (its "Using ..." notes, the
// charset note, 21 progress lines and the summary), read the way the worker reads it:
// 64 bytes at a time, with the first read ending at every possible place.
TEST(ParseProgress, RecordedMkisofsOutputReadIn64ByteChunks) {
  const std::string output = ReadFixture("mkisofs-output.txt");
  ASSERT_GT(output.size(), 1000u);

  // Each progress line: where its "%" is, where its line starts, and its integer part.
  struct Figure {
    size_t line_start, percent;
    std::string integer;
  };
  std::vector<Figure> figures;
  for (size_t start = 0; start < output.size();) {
    const size_t end = output.find('\n', start);
    const std::string line = output.substr(start, end - start);
    if (line.find("% done") != std::string::npos) {
      const size_t percent = line.find('%');
      std::string integer = line.substr(0, line.find('.'));
      integer.erase(0, integer.find_first_not_of(' '));
      figures.push_back({start, start + percent, integer});
    }
    start = end + 1;
  }
  ASSERT_EQ(figures.size(), 21u);

  for (size_t first = 1; first <= 64; ++first) {
    std::vector<int> published;
    size_t found_whole = 0;
    for (size_t at = 0; at < output.size();) {
      const size_t size = std::min(at == 0 ? first : 64, output.size() - at);
      const std::string chunk = output.substr(at, size);
      const std::string result = ParseProgress(chunk);
      SCOPED_TRACE("first read " + std::to_string(first) + ", chunk [" + chunk + "]");

      if (chunk.find("Total") != std::string::npos) {
        EXPECT_EQ(result, "100");
      } else if (chunk.find('%') == std::string::npos) {
        EXPECT_EQ(result, "-1");
      } else {
        const size_t percent = at + chunk.find('%');
        const Figure* figure = nullptr;
        for (const Figure& f : figures) {
          if (f.percent == percent) figure = &f;
        }
        ASSERT_NE(figure, nullptr);
        // A figure printed whole in this chunk is always read; a cut one is read
        // correctly or not at all, never as some other number.
        if (figure->line_start >= at) {
          EXPECT_EQ(result, figure->integer);
          ++found_whole;
        } else if (result != "-1") {
          EXPECT_EQ(std::stoi(result), std::stoi(figure->integer));
        }
      }
      const int value = std::stoi(result);
      if (value >= 0) published.push_back(value);
      at += size;
    }
    EXPECT_GT(found_whole, 10u);
    ASSERT_FALSE(published.empty());
    EXPECT_EQ(published.back(), 100) << "first read " << first;
    EXPECT_TRUE(std::is_sorted(published.begin(), published.end())) << "first read " << first;
  }
}
