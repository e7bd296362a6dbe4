// SPDX-License-Identifier: GPL-2.0-or-later
// Who may build what, in one table: for each check before a build, what the window's
// answer adds to the build, what a job that nobody watches does, and whether Add takes
// a job that meets it. The window asks (AskCheck shows the check); everything else
// reads the table.
#pragma once

#include <string>

#include "buildchecks.h"
#include "buildrun.h"
#include "jobrecord.h"

// What a job does about a check that fails, as it can't ask.
enum class JobAction {
  Refuse,          // ends before mkisofs runs, with the reason (exit status 1)
  Warn,            // says it on standard error and builds
  ReplaceInPlace,  // says it and builds over the old image
  GoOn,            // builds without a word; the build's own report tells the rest
};

struct CheckPolicy {
  CheckId id;
  JobAction job;
  bool add_refused;  // a script line would build it wrong or not at all, and can't be asked
  // What building past it means in the window.
  bool leaves_out_unreadable;
  bool replaces_in_place;
};

// The row of id.
const CheckPolicy& PolicyOf(CheckId id);

// What building past check, after the user's answer, adds to the build: its argument,
// leaving out what can't be read, writing over the old image.
void TakeAnswer(const BuildCheck& check, BuildAnswers* answers);

// Why a job must not start, before its folder is walked, or "": no tool; a
// charset_name (the job's parameter as given; "None" is no charset) that is no item of
// the charset list, since mkisofs would quietly take its own default instead; an output
// that OutputRefusal refuses, or one that exists and is not a disc image (a script
// can't be asked whether to replace it).
std::string RefusalBeforeWalk(const IsoTool& tool, const BuildOptions& choice, const std::string& charset_name);

// What a job makes of the checks that fail on facts: the first refusal, or the
// warnings and whether it writes in place. Unreadable entries are not looked at here:
// the build's own output names what it left out, after the build.
JobVerdict JudgeJobChecks(const BuildFacts& facts);

// The check of facts that keeps Add from taking a job, by the table: its message, or "".
std::string AddCheckRefusal(const BuildFacts& facts);

// Add in jobs mode: the message that refuses job, or "" when it may join the list:
// an output that may not be built, a check that a script line can't answer, a value
// that would keep the line from running (JobRefusal).
std::string AddRefusal(const JobRecord& job, const BuildFacts& facts);
