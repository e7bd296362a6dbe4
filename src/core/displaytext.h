// SPDX-License-Identifier: GPL-2.0-or-later
// Text for the user's eyes: bytes from the system (tool output, error reasons, file
// names) made fit for a label, and the quotes and lists every message uses.
#pragma once

#include <glibmm/ustring.h>

#include <cstddef>
#include <string>
#include <vector>

// The bytes as UTF-8 text for the user. Valid UTF-8 stays as it is; every byte that
// is not part of a valid UTF-8 sequence is shown as \xNN. Never fails.
Glib::ustring DisplayText(const std::string& bytes);

// text between typographic quotes, as every message names a file or a value.
std::string Quoted(const std::string& text);

// The first `shown` of items joined by separator, and after them "and N more" for
// those of total that were not shown, as every list of paths in a message ends.
std::string ListAndMore(const std::vector<std::string>& items, size_t shown, size_t total,
                        const std::string& separator);

// A translated message with its numbered places (%1, %2, ...) filled in, so that the
// translator decides the word order; as bytes, like every other message.
template <typename... Args>
std::string Composed(const char* format, const Args&... args) {
  return Glib::ustring::compose(format, args...).raw();
}
