// SPDX-License-Identifier: GPL-2.0-or-later
// How counts and sizes are written for the status bar and for people.
#include <gtest/gtest.h>

#include <cstdint>

#include "sizeformat.h"

// Sizes below 10^15 are written in full. From 10^15 on, the exponent form drops trailing zeros and
// keeps 15 significant digits, so 1234567890123456789 rounds to 1.23456789012346E18.
TEST(FormatSize, PlainBelowTenToTheFifteenExponentFromThere) {
  const std::pair<int64_t, const char*> cases[] = {
      {0, "0"},
      {512, "512"},
      {6442450944LL, "6442450944"},
      {999999999999999LL, "999999999999999"},
      {1000000000000000LL, "1E15"},
      {2500000000000000LL, "2.5E15"},
      {1234567890123456789LL, "1.23456789012346E18"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatSize(c.first), c.second);
}

// Values are divided by powers of 1000 and rounded to one decimal: 999949 is 999.949 kB, shown as
// 999.9, while 999950 rounds to 1000.0 kB and so moves up to 1.0 MB. A single byte is written "1
// byte".
TEST(ReadableSize, PowersOfAThousandWithOneDecimal) {
  const std::pair<int64_t, const char*> cases[] = {
      {0, "0 bytes"},         {1, "1 byte"},           {999, "999 bytes"},
      {1000, "1.0 kB"},       {1049, "1.0 kB"},        {999949, "999.9 kB"},
      {999950, "1.0 MB"},     {2100000000, "2.1 GB"},  {4831838208, "4.8 GB"},
      {INT64_MAX, "9.2 EB"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(ReadableSize(bytes), text) << bytes;
}

TEST(BinarySize, PowersOf1024WithOneDecimal) {
  const std::pair<int64_t, const char*> cases[] = {
      {0, "0 bytes"},           {1023, "1023 bytes"},       {1024, "1.0 KiB"},
      {1048524, "1023.9 KiB"},  {1048525, "1.0 MiB"},       {4294967295, "4.0 GiB"},
      {5368709120, "5.0 GiB"},  {INT64_MAX, "8.0 EiB"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(BinarySize(bytes), text) << bytes;
}
