// SPDX-License-Identifier: GPL-2.0-or-later
// Text of any bytes made fit for a label: what stays, what is escaped.
#include "displaytext.h"

#include <gtest/gtest.h>

#include <string>

TEST(DisplayText, ValidUtf8StaysOtherBytesAreEscaped) {
  const struct {
    const char* what;
    std::string bytes;
    std::string shown;
  } cases[] = {
      {"ASCII", "File a.txt is not readable - ignoring\n", "File a.txt is not readable - ignoring\n"},
      {"UTF-8", "caf\xc3\xa9 \xce\xa9 \xf0\x9f\x92\xbf", "caf\xc3\xa9 \xce\xa9 \xf0\x9f\x92\xbf"},
      {"Latin-1", "caf\xe9.txt", "caf\\xE9.txt"},
      {"Latin-1 at both ends", "\xe9t\xe9", "\\xE9t\\xE9"},
      {"a sequence cut short", "ab\xc3", "ab\\xC3"},
      {"a lone continuation byte", "\x80x", "\\x80x"},
      {"an overlong slash", "\xc0\xaf", "\\xC0\\xAF"},
      {"a NUL inside", std::string("a\0b", 3), "a\\x00b"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Glib::ustring shown;
    ASSERT_NO_THROW(shown = DisplayText(c.bytes));
    EXPECT_EQ(shown.raw(), c.shown);
    EXPECT_TRUE(shown.validate());
  }
}

TEST(DisplayText, EveryByteValueIsShownWithoutFailing) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  Glib::ustring shown;
  ASSERT_NO_THROW(shown = DisplayText(all + all));
  EXPECT_TRUE(shown.validate());
  EXPECT_NE(shown.raw().find("\\xFF"), std::string::npos);
}
