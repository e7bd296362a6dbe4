// SPDX-License-Identifier: GPL-2.0-or-later
// Telling the desktop that a build has ended, for a user who is looking elsewhere.
#pragma once

#include <functional>
#include <string>

#include "buildoutcome.h"

// How the end of a build is brought to the user's eye, besides the window itself.
struct EndOfBuildSignals {
  bool notify = false;        // a desktop notification
  bool urgency_hint = false;  // the window asks the desktop for attention
};

// command_line_job: the build was started by a job's parameters (nobody watches, so
//   only what went wrong is told: its standard error may go nowhere anybody looks);
// window_active: the main window has the focus as the build ends;
// window_closes: Close when done ends the program now, so the window vanishes.
EndOfBuildSignals SignalsForEndOfBuild(bool command_line_job, BuildOutcome outcome, bool window_active,
                                       bool window_closes);

// Sends a notification with the outcome, the image's name, facts about the image made
// (its size, the medium, what was verified, its sum: ResultText::Facts(); "" when none
// was made), and reason when there is one. Returns at once: the exchange with the
// desktop's notification service runs in the default main context, each call bounded
// by a short time-out, and shown (when given) learns there whether the service took
// it. Without a service nothing is shown and nothing is said.
void NotifyBuildEnd(BuildOutcome outcome, const std::string& image_path, const std::string& facts,
                    const std::string& reason, std::function<void(bool shown)> shown = nullptr);

// How many notifications are on their way: sent, not yet answered or given up.
int NoticesOnTheirWay();

// Lets the notifications on their way reach the service before the program ends:
// runs the default main context until each has been answered or has timed out.
void FinishNotices();

// The notification's title and body as plain text; the body is escaped when the
// service reads markup.
std::string NoticeSummary(BuildOutcome outcome);
std::string NoticeBody(const std::string& image_path, const std::string& facts, const std::string& reason);
