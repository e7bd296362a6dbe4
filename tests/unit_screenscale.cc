// SPDX-License-Identifier: GPL-2.0-or-later
// How the designed sizes follow the screen's resolution.
#include <gtest/gtest.h>

#include "screenscale.h"

TEST(ScaleForResolution, QuarterStepsFromTheDesignAt96Dpi) {
  struct Case {
    double dpi;
    double scale;
  };
  const Case cases[] = {
      {-1, 1},      // no resolution known
      {72, 1},      // coarser screens keep the design
      {96, 1},   {100, 1},  // a default X server without a desktop
      {108, 1},     // half-way: the lower quarter
      {109, 1.25}, {120, 1.25},
      {132, 1.25},  // half-way again
      {144, 1.5},  {168, 1.75}, {192, 2},   {288, 3},
  };
  for (const auto& c : cases) EXPECT_EQ(ScaleForResolution(c.dpi), c.scale) << c.dpi << " dpi";
}
