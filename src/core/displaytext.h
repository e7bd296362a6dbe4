// SPDX-License-Identifier: GPL-2.0-or-later
// Text for the user's eyes: bytes from the system (tool output, error reasons, file
// names) made fit for a label, and the quotes and lists every message uses.
#pragma once

#include <glibmm/ustring.h>

#include <cstddef>
#include <string>
#include <type_traits>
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

// A translated message with its numbered places (%1 to %9) filled in, so that the
// translator decides the word order; "%%" is a percent sign. It works on bytes, as
// every other message: a name that is not UTF-8 goes in as it is (Glib's compose
// would throw), and DisplayText shows it.
std::string ComposedFrom(const char* format, const std::vector<std::string>& values);

inline std::string ComposedValue(const std::string& text) { return text; }
inline std::string ComposedValue(const char* text) { return text ? text : ""; }
inline std::string ComposedValue(const Glib::ustring& text) { return text.raw(); }
template <typename Number, typename = std::enable_if_t<std::is_integral_v<Number>>>
std::string ComposedValue(Number n) {
  return std::to_string(n);
}

template <typename... Args>
std::string Composed(const char* format, const Args&... args) {
  return ComposedFrom(format, {ComposedValue(args)...});
}
