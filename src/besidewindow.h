// SPDX-License-Identifier: GPL-2.0-or-later
// Work that may take long, done beside the window instead of in its thread.
#pragma once

#include <functional>
#include <string>

// Runs work on a thread of its own and turns the GUI thread's event loop until the
// work has ended: the window keeps answering meanwhile, and its handlers run nested in
// this call (an Abort click, a signal, a repaint). work touches no widget; what it
// shares with those handlers goes behind a lock. An exception that leaves work is
// thrown again here, on the GUI thread.
void RunBesideWindow(const std::function<void()>& work);

// Set for a test: runs on the work's thread before the checks that precede a build,
// given what tells them to stop, so that a test can hold the checks there and look at
// the window while they run. Unset, nothing runs.
extern std::function<void(const std::function<bool()>& stopped)> HoldChecksForTest;

// Set for a test: runs on a walker's thread before the folder count reads each folder
// (its path, ending with "/"), so that a test can hold the count up there as a slow or
// stalled disk would. Taken when a count starts; what it uses must outlive the walkers,
// which an Abort may leave behind. Unset, nothing runs.
extern std::function<void(const std::string& folder)> HoldCountForTest;
