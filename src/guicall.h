// SPDX-License-Identifier: GPL-2.0-or-later
// Running a call on the GUI thread from a worker thread.
#pragma once

#include <functional>

// Marks the calling thread as the GUI thread. main() calls it once, first thing.
void SetGuiThread();

// Runs fn on the GUI thread and returns when it has run. Called on the GUI thread it
// runs fn at once. The GUI thread must keep turning its event loop meanwhile.
void InvokeOnGuiThread(const std::function<void()>& fn);
