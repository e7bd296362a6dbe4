// SPDX-License-Identifier: GPL-2.0-or-later
// What a job writes to a terminal: control characters escaped, the progress line
// within the terminal's width.
#include "terminaltext.h"

#include <gtest/gtest.h>

TEST(TerminalText, ControlCharactersAreEscapedAndTheRestStays) {
  struct Case {
    std::string text, safe;
  };
  const Case cases[] = {
      {"plain name.iso\n", "plain name.iso\n"},
      {"tab\tstays", "tab\tstays"},
      {"clear\x1b[2Jscreen", "clear\\x1B[2Jscreen"},
      {"bell\x07 cr\r del\x7f", "bell\\x07 cr\\x0D del\\x7F"},
      {"caf\xC3\xA9 \xE6\x97\xA5", "caf\xC3\xA9 \xE6\x97\xA5"},  // UTF-8 stays
      {"csi \xC2\x9B" "2J", "csi \\xC2\\x9B2J"},                  // U+009B, the one-character CSI
      {"latin-1 caf\xE9 and \x9B", "latin-1 caf\xE9 and \\x9B"},  // bytes that are no UTF-8
  };
  for (const Case& c : cases) EXPECT_EQ(TerminalSafe(c.text), c.safe) << c.text;
}

TEST(TerminalText, TheProgressLineFitsTheTerminal) {
  struct Case {
    std::string name;
    int columns;
    std::string line;
  };
  const Case cases[] = {
      {"job.iso", 0, "Building job.iso: 42 %"},
      {"job.iso", 80, "Building job.iso: 42 %"},
      {"job.iso", 23, "Building job.iso: 42 %"},
      {"holiday-photos-2026.iso", 30, "Building holiday\u202626.iso: 42 %"},
      {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE5\x90\x8D\xE5\x89\x8D.iso", 24,
       "Building \xE6\x97\xA5\xE6\x9C\xAC\u2026iso: 42 %"},  // wide characters take two columns
      {"evil\x1b]0;title\x07.iso", 0, "Building evil\\x1B]0;title\\x07.iso: 42 %"},
  };
  for (const Case& c : cases) EXPECT_EQ(ProgressLine(c.name, 42, c.columns), c.line) << c.name << " in " << c.columns;
}
