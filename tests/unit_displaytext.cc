// SPDX-License-Identifier: GPL-2.0-or-later
// Text of any bytes made fit for a label: what stays, what is escaped.
#include "displaytext.h"

#include <glibmm/convert.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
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

// Why file names are shown with DisplayText and not with GLib's display name: GLib
// shows every byte that is not UTF-8 as U+FFFD, so two names that differ only there
// look the same in the window.
TEST(DisplayText, ShowsNamesApartWhereGLibsDisplayNameDoesNot) {
  if (std::getenv("G_FILENAME_ENCODING") != nullptr) GTEST_SKIP() << "file names are not UTF-8 here";
  EXPECT_EQ(Glib::filename_display_name("caf\xe9"), Glib::filename_display_name("caf\xe8"));
  EXPECT_EQ(DisplayText("caf\xe9").raw(), "caf\\xE9");
  EXPECT_EQ(DisplayText("caf\xe8").raw(), "caf\\xE8");
}

// The one place that keeps GLib's conversion: the name proposed in the save dialog is
// typed text that GTK turns back into a file name, and only GLib's conversion comes
// back to the same bytes where file names are in another encoding.
TEST(DisplayText, TheSaveDialogsProposedNameComesBackToTheSameBytes) {
  if (std::getenv("G_FILENAME_ENCODING") == nullptr) {
    // GLib reads the file name encoding once: ask a fresh process.
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    self[n] = '\0';
    const std::string command = std::string("G_FILENAME_ENCODING=ISO-8859-1 '") + self +
                                "' --gtest_filter=DisplayText.TheSaveDialogsProposedNameComesBackToTheSameBytes";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return;
  }
  const std::string name = "caf\xe9.iso";
  const Glib::ustring proposed = Glib::filename_display_name(name);
  EXPECT_EQ(proposed.raw(), "caf\xc3\xa9.iso");
  EXPECT_EQ(Glib::filename_from_utf8(proposed), name);
  EXPECT_NE(Glib::filename_from_utf8(DisplayText(name)), name);
}
