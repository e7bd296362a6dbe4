// SPDX-License-Identifier: GPL-2.0-or-later
// Showing a folder in the desktop's file manager.
#pragma once

#include <gio/gio.h>

#include <string>

// Opens the absolute path folder in the program the desktop handles folders with,
// through GIO, started with context (for a window: the screen and the click's time;
// may be nullptr). The program gets the folder's file:// URI, its bytes escaped, so
// that it can become neither an option nor a shell word. Returns "" when the program
// was started, else the system's reason why not.
std::string OpenInFileManager(const std::string& folder, GAppLaunchContext* context);
