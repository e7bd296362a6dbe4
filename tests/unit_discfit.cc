// SPDX-License-Identifier: GPL-2.0-or-later
// The medium an image fits, at and around each medium's last sector, and the words
// the meter shows for it.
#include <gtest/gtest.h>

#include <cstdint>

#include "discfit.h"

namespace {
// Each size is the medium's sector count times 2048-byte sectors, so it marks the medium's last
// byte; a CD is 360000 * 2048 = 737,280,000 bytes.
constexpr int64_t kCd = 360000LL * 2048, kDvd = 2295104LL * 2048, kDvdDl = 4171712LL * 2048,
                  kBd = 11826176LL * 2048, kBdDl = 23652352LL * 2048;
}  // namespace

TEST(SmallestFit, EachMediumHoldsUpToItsLastByte) {
  struct Case {
    int64_t bytes;
    const char* medium;  // nullptr: larger than every medium
    int percent;
  };
  // The expected percents are truncated: kCd + 1 on a DVD is 737,280,001 / 4,700,372,992 ≈ 15.7 %,
  // so 15. Yet a single byte expects 1 %, not 0.
  const Case cases[] = {
      {0, "CD 700 MB", 0},
      {1, "CD 700 MB", 1},
      {kCd - 2048, "CD 700 MB", 99},
      {kCd, "CD 700 MB", 100},
      {kCd + 1, "DVD\u00b1R", 15},
      {kDvd, "DVD\u00b1R", 100},
      {kDvd + 2048, "DVD\u00b1R DL", 55},
      {kDvdDl, "DVD\u00b1R DL", 100},
      {kDvdDl + 2048, "BD-R", 35},
      {kBd, "BD-R", 100},
      {kBd + 2048, "BD-R DL", 50},
      {kBdDl, "BD-R DL", 100},
      {kBdDl + 1, nullptr, 0},
      {INT64_MAX, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    const Medium* medium = SmallestFit(c.bytes);
    // The streamed name is read only when the check fails, which is when medium is not null.
    if (!c.medium) {
      EXPECT_EQ(medium, nullptr) << medium->name;
      continue;
    }
    ASSERT_NE(medium, nullptr);
    EXPECT_STREQ(medium->name, c.medium);
    EXPECT_EQ(PercentOf(c.bytes, *medium), c.percent);
  }
}

TEST(FitOnMedia, TellsTheSizeTheSmallestMediumAndEveryMediumInTheTooltip) {
  // 3,000,000,000 bytes is 2.79 GiB, too big for a CD. It fills 63.8 % of a DVD, shown as 63 %.
  const DiscFit dvd = FitOnMedia(3000000000LL);
  EXPECT_EQ(dvd.line, "2.8 GiB: 63 % of a DVD\u00b1R");
  EXPECT_NEAR(dvd.fraction, 3000000000.0 / kDvd, 1e-9);
  EXPECT_EQ(dvd.tooltip,
            "CD 700 MB (703.1 MiB): too small\n"
            "DVD\u00b1R (4.4 GiB): 63 %\n"
            "DVD\u00b1R DL (8.0 GiB): 35 %\n"
            "BD-R (22.6 GiB): 12 %\n"
            "BD-R DL (45.1 GiB): 6 %");

  const DiscFit full = FitOnMedia(kCd);
  EXPECT_EQ(full.line, "703.1 MiB: 100 % of a CD 700 MB");
  EXPECT_DOUBLE_EQ(full.fraction, 1.0);

  // 60 GiB is past the 45.1 GiB of a BD-R DL. The meter stays full and the tooltip has no percent.
  const DiscFit huge = FitOnMedia(60LL << 30);
  EXPECT_EQ(huge.line, "60.0 GiB: larger than a BD-R DL");
  EXPECT_DOUBLE_EQ(huge.fraction, 1.0);
  EXPECT_EQ(huge.tooltip.find("%"), std::string::npos) << huge.tooltip;
}
