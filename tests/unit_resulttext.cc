// SPDX-License-Identifier: GPL-2.0-or-later
// The facts a made image is told with: its place and folder, its exact size against
// the media, what was verified and its sum, in each form the window, its box and the
// desktop's notification take.
#include <gtest/gtest.h>

#include "resulttext.h"

namespace {
const std::string kSum = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";

BuildReport Report(int64_t size, bool verified, int64_t files, const std::string& sha256) {
  BuildReport report;
  report.image_size = size;
  report.verified = verified;
  report.files_verified = files;
  report.sha256 = sha256;
  return report;
}
}  // namespace

TEST(ResultText, NamesTheImageItsSizeTheMediumWhatWasVerifiedAndTheSum) {
  struct Case {
    const char* what;
    BuildReport report;
    const char* size;
    const char* verified;
    std::string checksum;
  };
  const Case cases[] = {
      {"the defaults", Report(158547968, true, 7477, kSum), "151.2 MiB (158547968 bytes): 21 % of a CD 700 MB.",
       "7477 files compared with the folder.", "SHA-256: " + kSum},
      {"one file, a full DVD", Report(4700372992, true, 1, kSum), "4.4 GiB (4700372992 bytes): 100 % of a DVD\u00b1R.",
       "1 file compared with the folder.", "SHA-256: " + kSum},
      // An empty folder was read back too: nothing to compare is not "Verify was off".
      {"an empty folder", Report(358400, true, 0, ""), "350.0 KiB (358400 bytes): 1 % of a CD 700 MB.",
       "0 files compared with the folder.", ""},
      {"Verify and Checksum off", Report(5, false, 0, ""), "5 bytes: 1 % of a CD 700 MB.",
       "Not compared with the folder: Verify was off.", ""},
      {"larger than every disc", Report(64424509440, false, 0, kSum),
       "60.0 GiB (64424509440 bytes): larger than a BD-R DL.", "Not compared with the folder: Verify was off.",
       "SHA-256: " + kSum},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ResultText text = DescribeResult(c.report, "/out/my disc.iso", "/home/u/photos");
    EXPECT_EQ(text.image, "Made \u201c/out/my disc.iso\u201d from \u201c/home/u/photos\u201d.");
    EXPECT_EQ(text.size, c.size);
    EXPECT_EQ(text.verified, c.verified);
    EXPECT_EQ(text.checksum, c.checksum);
    // A sum that was not made leaves no empty line behind.
    const std::string proof = c.checksum.empty() ? c.verified : std::string(c.verified) + "\n" + c.checksum;
    EXPECT_EQ(text.Proof(), proof);
    EXPECT_EQ(text.Facts(), c.size + ("\n" + proof));
    EXPECT_EQ(text.Lines(), text.image + "\n" + text.Facts());
  }
}

// The paths are the system's bytes, kept as they are; the place that shows them makes
// them readable.
TEST(ResultText, KeepsThePathsBytes) {
  const ResultText text = DescribeResult(Report(2048, true, 1, ""), "/out/caf\xe9.iso", "/src/-x");
  EXPECT_EQ(text.image, "Made \u201c/out/caf\xe9.iso\u201d from \u201c/src/-x\u201d.");
}
