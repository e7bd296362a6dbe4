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

// The item equal to name without regard to ASCII letter case, trailing blanks counting
// as characters ("utf-8" finds "UTF-8", "iso8859-9" finds nothing); -1 for none.
int IndexOfItem(const std::string& name);

// The item that names codeset, a charset name as the C library gives it
// (nl_langinfo(CODESET): "UTF-8", "ISO-8859-15", "KOI8-R"), or the index of "UTF-8"
// when the list has no such item. Names match without regard to letter case, the
// items' trailing blank, hyphens and underscores.
int IndexOfCodeset(const std::string& codeset);

// IndexOfCodeset() of the charset of the user's locale, as the program has set it up.
int LocaleIndex();

// The reference text of the charsets window: one paragraph per item, in item order,
// one empty line between paragraphs, lines joined with "\n" and no final line feed.
const std::string& ReferenceText();

}  // namespace charsets
