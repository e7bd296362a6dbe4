// SPDX-License-Identifier: GPL-2.0-or-later
// What the tool said: every announcement of an entry left out, the log kept within
// bounds, and the lines a failure message shows.
#include "toollog.h"

#include <gtest/gtest.h>

#include <string>

TEST(ToolLog, FindsEveryAnnouncementOfAnEntryLeftOut) {
  // Lines as genisoimage 1.1.11 writes them, seen as an unprivileged user.
  struct Case {
    const char* line;
    bool left_out;
  };
  // A path that ends in "/." or "/.." names the folder itself or its parent and is not counted.
  // The ".genisoimagerc" line and progress and summary lines are not announcements either.
  const Case cases[] = {
      {"genisoimage: Permission denied. File /s/secret is not readable - ignoring", true},
      {"genisoimage: Permission denied. Unable to open directory /s/noread", true},
      {"genisoimage: Permission denied. Non-existent or inaccessible: /s/nox/g", true},
      {"genisoimage: Permission denied. Non-existent or inaccessible: /s/nox/.", false},
      {"genisoimage: Permission denied. Non-existent or inaccessible: /s/nox/..", false},
      {"genisoimage: No such file or directory. Unable to stat file /s/gone - ignoring and continuing.", true},
      {"genisoimage: Unknown file type (unallocated) /s/odd - ignoring and continuing.", true},
      {"genisoimage: Symlink /s/dangling ignored - continuing.", true},
      {"genisoimage: Permission denied. Cannot open '/root/.genisoimagerc'.", false},
      {" 45.12% done, estimate finish Thu Dec 17 06:00:00 2026", false},
      {"Total translation table size: 0", false},
  };
  for (const auto& c : cases) EXPECT_EQ(AnnouncesLeftOutEntry(c.line), c.left_out) << c.line;
}

TEST(ToolLog, KeepsTheWholeOutputWithItsProgressFoldedAndCapped) {
  ToolLog log;
  const std::string text =
      "I: -input-charset not specified\n"
      " 10.00% done, estimate finish\n 20.00% done, estimate finish\n"
      "genisoimage: Permission denied. File /s/a is not readable - ignoring\n"
      " 30.00% done, estimate finish\n 40.00% done, estimate finish\n"
      "Total translation table size: 0\n";
  // In chunks cut anywhere, as the pipe gives them.
  for (size_t i = 0; i < text.size(); i += 7) log.Add(text.data() + i, std::min<size_t>(7, text.size() - i));
  // Each run of progress lines is folded into its last line, and any other line ends the run; the
  // announcement and the lines around it stay as they were.
  EXPECT_EQ(log.Whole(),
            "I: -input-charset not specified\n 20.00% done, estimate finish\n"
            "genisoimage: Permission denied. File /s/a is not readable - ignoring\n"
            " 40.00% done, estimate finish\nTotal translation table size: 0\n");
  EXPECT_EQ(log.LeftOutCount(), 1u);
  ASSERT_EQ(log.LeftOut().size(), 1u);
  EXPECT_EQ(log.LeftOut()[0], "genisoimage: Permission denied. File /s/a is not readable - ignoring");

  // 200 lines of about 70 bytes each, roughly 14000 bytes in all, go into a log capped at 1000.
  ToolLog capped(1000);
  for (int i = 0; i < 200; ++i) {
    const std::string line = "genisoimage: Permission denied. File /s/" + std::to_string(i) + " is not readable - ignoring\n";
    capped.Add(line.data(), line.size());
  }
  const std::string whole = capped.Whole();
  EXPECT_LT(whole.size(), 1500u);
  // 34 is the length of "/s/199 is not readable - ignoring\n", so the last line sits at the very
  // end of what is kept.
  EXPECT_EQ(whole.rfind("/s/199 is not readable - ignoring\n"), whole.size() - 34);  // the end is kept
  EXPECT_NE(whole.find("bytes of output left out here"), std::string::npos);
  // Announcements are counted even when their lines are dropped from the kept text.
  EXPECT_EQ(capped.LeftOutCount(), 200u);  // every one is counted
}

// A line never ended by a newline is still cut short and marked, so 20 MiB of it stays under 20000
// bytes.
TEST(ToolLog, AToolWithoutLineEndsFillsNoMemory) {
  const std::string megabyte(1 << 20, 'x');
  ToolLog endless;  // 20 MB and no line end, as a runaway tool may print
  for (int i = 0; i < 20; ++i) endless.Add(megabyte.data(), megabyte.size());
  EXPECT_LT(endless.Whole().size(), 20000u);
  EXPECT_NE(endless.Whole().find("bytes of this line left out"), std::string::npos);

  ToolLog one_long_line;
  for (int i = 0; i < 20; ++i) one_long_line.Add(megabyte.data(), megabyte.size());
  const std::string after = "\nTotal translation table size: 0\n";
  // The newline closes the cut line, and the line after it is kept in full right after the marker.
  one_long_line.Add(after.data(), after.size());
  const std::string whole = one_long_line.Whole();
  EXPECT_LT(whole.size(), 20000u);
  EXPECT_NE(whole.find(" bytes of this line left out ...]\nTotal translation table size: 0\n"), std::string::npos)
      << whole.substr(whole.size() - 200);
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
  // Progress lines are dropped. When total exceeds what the head holds, the output gives the
  // head's first lines, then "...", then the tail.
  const Case cases[] = {
      {"short output, all of it", "I: note\n" + progress + "genisoimage: Volume ID string too long\n", "", 0,
       "I: note\ngenisoimage: Volume ID string too long\n"},
      {"long output: its first lines and its last ones", long_head.substr(0, 1024), "cp58\ncp59\nRun \"iconv -l\"\n",
       long_head.size() + 100, "Unknown charset\nKnown charsets are:\ncp0\ncp1\n...\ncp58\ncp59\nRun \"iconv -l\"\n"},
      {"nothing said", "", "", 0, ""},
  };
  for (const auto& c : cases) {
    // A total of 0 in a case stands for output that fits in the head, so total is set to the
    // head's size and nothing counts as cut out.
    const uint64_t total = c.total ? c.total : c.head.size();
    EXPECT_EQ(ToolMessages(c.head, c.tail, total), c.expected) << c.what;
  }
}
