// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "ThreadProcess.h"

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

TEST(ToolMessages, ShowsBothEndsOfWhatTheToolSaidWithoutProgressLines) {
  const std::string progress = " 12.34% done, estimate finish Thu Dec 17 02:48:17 2026\n";
  struct Case {
    const char* what;
    std::string head, tail;
    uint64_t total;
    std::string expected;
  };
  std::string long_head = "Unknown charset\nKnown charsets are:\n";
  for (int i = 0; i < 60; ++i) long_head += "cp" + std::to_string(i) + "\n";
  const Case cases[] = {
      {"short output, all of it", "I: note\n" + progress + "genisoimage: Volume ID string too long\n", "", 0,
       "I: note\ngenisoimage: Volume ID string too long\n"},
      {"long output: its first lines and its last ones", long_head.substr(0, 1024), "cp58\ncp59\nRun \"iconv -l\"\n",
       long_head.size() + 100, "Unknown charset\nKnown charsets are:\ncp0\ncp1\n...\ncp58\ncp59\nRun \"iconv -l\"\n"},
      {"nothing said", "", "", 0, ""},
  };
  for (const auto& c : cases) {
    const uint64_t total = c.total ? c.total : c.head.size();
    EXPECT_EQ(ToolMessages(c.head, c.tail, total), c.expected) << c.what;
  }
}
