// SPDX-License-Identifier: GPL-2.0-or-later
// What `Pellion --help` and `Pellion --version` print. Answered before the toolkit
// starts, so that both work in a terminal without a display.
#pragma once

#include <optional>
#include <string>
#include <vector>

// The program's name, as its windows, boxes and notifications are titled.
inline constexpr const char* kProgramTitle = "Pellion";

// The text to print on standard output when the one argument asks for help
// ("--help", "-h") or the version ("--version", "-V"); nothing otherwise, and the
// program starts as usual.
std::optional<std::string> CommandLineInfo(const std::vector<std::string>& args);
