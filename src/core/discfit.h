// SPDX-License-Identifier: GPL-2.0-or-later
// What an image fits on: the writable media, smallest first, and how a size is told
// against them, as a meter's fill, its line and its tooltip.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A writable medium: its name and the 2048-byte sectors it holds (a BD-R as formatted,
// with its spare area).
struct Medium {
  const char* name;
  int64_t sectors;
  int64_t Bytes() const { return sectors * 2048; }
};

// CD 700 MB, DVD±R, DVD±R DL, BD-R, BD-R DL.
const std::vector<Medium>& Media();

// The smallest medium that holds an image of bytes; nullptr when none does.
const Medium* SmallestFit(int64_t bytes);

// What bytes, no more than the medium holds, take of it in whole percent, rounded down so that only an image
// that fills it shows 100; but a few bytes show 1, not 0.
int PercentOf(int64_t bytes, const Medium& medium);

// How an image of bytes stands against the media. fraction fills the meter: the share
// of the smallest medium it fits, 1 when it fits none.
struct DiscFit {
  double fraction = 0;
  std::string fits;     // "65 % of a DVD±R", "larger than a BD-R DL"
  std::string line;     // "2.8 GiB: 65 % of a DVD±R", "60.0 GiB: larger than a BD-R DL"
  std::string tooltip;  // a line for every medium: "DVD±R (4.4 GiB): 65 %", "CD 700 MB (703.1 MiB): too small"
};
DiscFit FitOnMedia(int64_t bytes);
