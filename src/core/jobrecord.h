// SPDX-License-Identifier: GPL-2.0-or-later
// One job: the seven values that the job list holds, a script line carries and the
// started program takes as its parameters.
#pragma once

#include <string>

// The seven texts of one job, in the order of the job list's columns. The folders
// cell keeps its leading blank.
struct JobRecord {
  std::string input, output, label, folders, files, size, charset;
};

// The placeholder words of the seven job values, in record order: a value equal to its
// word (or empty) marks a script line that was never filled in, and such a line builds
// nothing.
extern const char* const kJobPlaceholders[7];

// Why a job could not run from a script line: one sentence naming the value that is
// empty or equal to its placeholder word, or "" when every value is usable.
std::string JobRefusal(const JobRecord& job);
