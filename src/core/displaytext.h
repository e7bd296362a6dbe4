// SPDX-License-Identifier: GPL-2.0-or-later
// Text from the system (tool output, error reasons, file names) made fit for a label.
#pragma once

#include <glibmm/ustring.h>

#include <string>

// The bytes as UTF-8 text for the user. Valid UTF-8 stays as it is; every byte that
// is not part of a valid UTF-8 sequence is shown as \xNN. Never fails.
Glib::ustring DisplayText(const std::string& bytes);

// text between typographic quotes, as every message names a file or a value.
std::string Quoted(const std::string& text);
