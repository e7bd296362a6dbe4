// SPDX-License-Identifier: GPL-2.0-or-later
// The edges of the process's life: the descriptors it finds at its start, and the
// way it ends after a signal asked it to.
#pragma once

// Opens /dev/null on each of the descriptors 0, 1 and 2 that is closed. A launcher
// may start the program with one closed: the next file or connection opened would
// take its number, and every message meant for the terminal would go into it.
// Call it first, before anything opens a descriptor.
void OpenClosedStandardDescriptors();

// The program's exit status as ProgramExitStatus gives it: when it says that SIGINT,
// SIGTERM or SIGHUP ended the program (128 + n), the process ends by that signal
// itself, with its default action: a shell stops a script only when its child died
// by the signal, not when it merely exited with 130. Returns the status otherwise,
// and when the signal did not end the process.
int EndAsExitStatusSays(int exit_status);
