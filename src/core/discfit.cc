// SPDX-License-Identifier: GPL-2.0-or-later
#include "discfit.h"

#include <algorithm>

#include "displaytext.h"
#include "sizeformat.h"

#include <glibmm/i18n.h>

const std::vector<Medium>& Media() {
  static const std::vector<Medium> media = {
      // TRANSLATORS: the name of a CD-R of 700 MB, as shops in your language call it.
      {N_("CD 700 MB"), 360000},    {"DVD\u00b1R", 2295104},   {"DVD\u00b1R DL", 4171712},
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
    // TRANSLATORS: %1 is a percentage, %2 a kind of disc ("DVD±R").
    fit.fits = Composed(_("%1 %% of a %2"), PercentOf(bytes, *medium), _(medium->name));
  } else {
    fit.fraction = 1;
    // TRANSLATORS: %1 is the largest kind of disc ("BD-R DL").
    fit.fits = Composed(_("larger than a %1"), _(Media().back().name));
  }
  // TRANSLATORS: %1 is a size, %2 how much of a disc it fills. Shown on a narrow bar.
  fit.line = Composed(_("%1: %2"), size, fit.fits);
  for (const Medium& medium : Media()) {
    if (!fit.tooltip.empty()) fit.tooltip += "\n";
    // TRANSLATORS: %1 is a kind of disc, %2 its size, %3 how much of it the image fills.
    fit.tooltip += Composed(_("%1 (%2): %3"), _(medium.name), BinarySize(medium.Bytes()),
                            bytes <= medium.Bytes() ? Composed(_("%1 %%"), PercentOf(bytes, medium))
                                                    : std::string(_("too small")));
  }
  return fit;
}
