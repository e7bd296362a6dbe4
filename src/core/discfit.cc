// SPDX-License-Identifier: GPL-2.0-or-later
#include "discfit.h"

#include <algorithm>

#include "sizeformat.h"

const std::vector<Medium>& Media() {
  static const std::vector<Medium> media = {
      {"CD 700 MB", 360000},    {"DVD\u00b1R", 2295104},   {"DVD\u00b1R DL", 4171712},
      {"BD-R", 11826176},       {"BD-R DL", 23652352},
  };
  return media;
}

const Medium* SmallestFit(int64_t bytes) {
  for (const Medium& medium : Media())
    if (bytes <= medium.Bytes()) return &medium;
  return nullptr;
}

int PercentOf(int64_t bytes, const Medium& medium) {
  if (bytes <= 0) return 0;
  return std::max(1, static_cast<int>(bytes * 100 / medium.Bytes()));
}

DiscFit FitOnMedia(int64_t bytes) {
  DiscFit fit;
  const std::string size = BinarySize(bytes);
  if (const Medium* medium = SmallestFit(bytes)) {
    fit.fraction = static_cast<double>(bytes) / static_cast<double>(medium->Bytes());
    fit.fits = std::to_string(PercentOf(bytes, *medium)) + " % of a " + medium->name;
  } else {
    fit.fraction = 1;
    fit.fits = std::string("larger than a ") + Media().back().name;
  }
  fit.line = size + ": " + fit.fits;
  for (const Medium& medium : Media()) {
    if (!fit.tooltip.empty()) fit.tooltip += "\n";
    fit.tooltip += std::string(medium.name) + " (" + BinarySize(medium.Bytes()) + "): ";
    fit.tooltip += bytes <= medium.Bytes() ? std::to_string(PercentOf(bytes, medium)) + " %" : "too small";
  }
  return fit;
}
