// SPDX-License-Identifier: GPL-2.0-or-later
// A job given on the command line: recognising its seven parameters, and running it
// where no display can be opened.
#pragma once

#include <string>
#include <vector>

// True when args (the parameters after the program name) start with the seven job
// parameters: each present, not empty, and not its placeholder word ("cinput",
// "coutput", "clabel", "cfolders", "cfiles", "csize", "ccharset", letter case
// included). *params then gets those seven; later parameters are ignored.
bool JobParameters(const std::vector<std::string>& args, std::vector<std::string>* params);

// Runs the job of params as the window would, without one: the same checks, the same
// build, outcome and cleanup; reasons on standard error, and the progress on one line
// when standard error is a terminal. Reads and writes the settings as a job does.
// Returns the exit status: 0 built, 1 failed, 2 aborted, 3 built with entries left
// out, 128 + n when ended by signal n.
int RunJobWithoutDisplay(const std::vector<std::string>& params);
