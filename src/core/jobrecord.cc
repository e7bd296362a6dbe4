// SPDX-License-Identifier: GPL-2.0-or-later
#include "jobrecord.h"

#include <algorithm>

#include "displaytext.h"

#include <glibmm/i18n.h>

const char* const kJobPlaceholders[7] = {"cinput", "coutput", "clabel", "cfolders",
                                         "cfiles", "csize",   "ccharset"};

std::string JobRefusal(const JobRecord& job) {
  struct Value {
    std::string text;
    const char* missing;  // the refusal when the value is empty
    const char* placeholder;  // the refusal when it is the placeholder word, as %1
  };
  // The folders cell reaches the started program without its leading blank.
  const std::string folders = job.folders.substr(std::min(job.folders.find_first_not_of(' '), job.folders.size()));
  // TRANSLATORS: in the texts with %1, %1 is a word such as "cinput", which stays as it is.
  const Value values[7] = {
      {job.input, N_("A job needs a source folder: a line without one does not run on its own."),
       N_("A job's source folder can't be \"%1\": a line with that word does not run on its own.")},
      {job.output, N_("A job needs an output file: a line without one does not run on its own."),
       N_("A job's output file can't be \"%1\": a line with that word does not run on its own.")},
      {job.label, N_("A job needs a volume label: a line without one does not run on its own."),
       N_("A job's volume label can't be \"%1\": a line with that word does not run on its own.")},
      {folders, N_("A job needs a sub-folder count: a line without one does not run on its own."),
       N_("A job's sub-folder count can't be \"%1\": a line with that word does not run on its own.")},
      {job.files, N_("A job needs a file count: a line without one does not run on its own."),
       N_("A job's file count can't be \"%1\": a line with that word does not run on its own.")},
      {job.size, N_("A job needs a size: a line without one does not run on its own."),
       N_("A job's size can't be \"%1\": a line with that word does not run on its own.")},
      {job.charset, N_("A job needs a charset: a line without one does not run on its own."),
       N_("A job's charset can't be \"%1\": a line with that word does not run on its own.")},
  };
  for (int i = 0; i < 7; ++i) {
    const Value& v = values[i];
    if (v.text.empty()) {
      std::string refusal = _(v.missing);
      // TRANSLATORS: "Use Joliet" is the caption of a setting.
      if (i == 6) refusal += std::string(" ") + _("Pick a charset, or turn Use Joliet off.");
      return refusal;
    }
    if (v.text == kJobPlaceholders[i]) return Composed(_(v.placeholder), kJobPlaceholders[i]);
  }
  return std::string();
}
