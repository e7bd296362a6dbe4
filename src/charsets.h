// SPDX-License-Identifier: GPL-2.0-or-later
// The input charsets offered for Joliet names, and their reference text.
#pragma once

#include <string>

namespace charsets {

constexpr int kCount = 55;
// Index of "UTF-8", the item selected in a window that has read no settings.
constexpr int kDesignedIndex = 54;

// Item texts of the charset list, exactly as handed to mkisofs. Some end in a blank
// ("iso8859-9 ", "KOI8-R "...): the blank is part of the item.
extern const char* const kItems[kCount];

// The reference text of the charsets window: one paragraph per item, in item order,
// one empty line between paragraphs, lines joined with "\n" and no final line feed.
const std::string& ReferenceText();

}  // namespace charsets
