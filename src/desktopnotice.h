// SPDX-License-Identifier: GPL-2.0-or-later
// Telling the desktop that a build has ended, for a user who is looking elsewhere.
#pragma once

#include <cstdint>
#include <string>

#include "isobuild.h"  // BuildOutcome

// How the end of a build is brought to the user's eye, besides the window itself.
struct EndOfBuildSignals {
  bool notify = false;        // a desktop notification
  bool urgency_hint = false;  // the window asks the desktop for attention
};

// command_line_job: the build was started by a job's parameters (nobody watches);
// window_active: the main window has the focus as the build ends;
// window_closes: Close when done ends the program now, so the window vanishes.
EndOfBuildSignals SignalsForEndOfBuild(bool command_line_job, bool window_active, bool window_closes);

// Shows a notification with the outcome, the image's name and, when image_size is 0
// or more, its size. Returns whether the desktop took it; without a notification
// service nothing is shown and nothing is said.
bool NotifyBuildEnd(BuildOutcome outcome, const std::string& image_path, int64_t image_size);

// The notification's title and body, as NotifyBuildEnd sends them.
std::string NoticeSummary(BuildOutcome outcome);
std::string NoticeBody(const std::string& image_path, int64_t image_size);
