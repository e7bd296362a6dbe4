// SPDX-License-Identifier: GPL-2.0-or-later
#include "jobrecord.h"

#include <algorithm>

const char* const kJobPlaceholders[7] = {"cinput", "coutput", "clabel", "cfolders",
                                         "cfiles", "csize",   "ccharset"};

std::string JobRefusal(const JobRecord& job) {
  struct Value {
    std::string text;
    const char* needs;  // "a volume label"
    const char* name;   // "volume label"
  };
  // The folders cell reaches the started program without its leading blank.
  const std::string folders = job.folders.substr(std::min(job.folders.find_first_not_of(' '), job.folders.size()));
  const Value values[7] = {
      {job.input, "a source folder", "source folder"},   {job.output, "an output file", "output file"},
      {job.label, "a volume label", "volume label"},     {folders, "a sub-folder count", "sub-folder count"},
      {job.files, "a file count", "file count"},         {job.size, "a size", "size"},
      {job.charset, "a charset", "charset"},
  };
  for (int i = 0; i < 7; ++i) {
    const Value& v = values[i];
    if (v.text.empty()) {
      std::string refusal = std::string("A job needs ") + v.needs + ": a line without one does not run on its own.";
      if (i == 6) refusal += " Pick a charset, or turn Use Joliet off.";
      return refusal;
    }
    if (v.text == kJobPlaceholders[i])
      return std::string("A job's ") + v.name + " can't be \"" + kJobPlaceholders[i] +
             "\": a line with that word does not run on its own.";
  }
  return std::string();
}
