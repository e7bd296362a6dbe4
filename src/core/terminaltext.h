// SPDX-License-Identifier: GPL-2.0-or-later
// Text for a terminal: what a job writes to standard error reaches a person's
// terminal, where a control character in a file name would act instead of show.
#pragma once

#include <string>

// text with every control character but line feed and tab written as "\xNN": C0
// controls, DEL, and C1 controls, whether as UTF-8 (U+0080 to U+009F) or as single
// bytes 0x80 to 0x9F that begin no UTF-8 character.
std::string TerminalSafe(const std::string& text);

// text as it may go to standard error: TerminalSafe() when that is a terminal.
std::string ForStandardError(const std::string& text);

// The columns of the terminal on fd; 0 when fd is no terminal or does not say.
int TerminalColumns(int fd);

// "Building NAME: 42 %" ("Verifying NAME: 42 %" with doing "Verifying"), at most
// columns - 1 characters wide (the last column would wrap on some terminals), the name
// shortened in its middle with "…" when needed and made TerminalSafe(); columns 0: as
// long as it is.
std::string ProgressLine(const std::string& name, int percent, int columns, const std::string& doing = "Building");
