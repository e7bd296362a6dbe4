// SPDX-License-Identifier: GPL-2.0-or-later
#include "displaytext.h"

#include <glib.h>

#include <libintl.h>

#include <cstdio>

#include <glibmm/i18n.h>

Glib::ustring DisplayText(const std::string& bytes) {
  // Messages of tools and of the C library follow the locale, and file names inside
  // them follow nothing: a reason must reach the user whatever its bytes are.
  std::string text;
  text.reserve(bytes.size());
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  while (p < end) {
    const char* valid_end = nullptr;
    g_utf8_validate(p, end - p, &valid_end);
    text.append(p, valid_end);
    p = valid_end;
    if (p < end) {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(*p));
      text += escaped;
      ++p;
    }
  }
  return Glib::ustring(text);
}

std::string ComposedFrom(const char* format, const std::vector<std::string>& values) {
  std::string text;
  for (const char* p = format; *p; ++p) {
    if (*p == '%' && p[1] == '%') {
      text += '%';
      ++p;
    } else if (*p == '%' && p[1] >= '1' && p[1] <= '9') {
      const size_t index = static_cast<size_t>(p[1] - '1');
      if (index < values.size()) text += values[index];
      ++p;
    } else {
      text += *p;
    }
  }
  return text;
}

std::string Quoted(const std::string& text) {
  // TRANSLATORS: the quotation marks around a name in a message, as your language
  // writes them: „%1“ in German, « %1 » in French.
  return Composed(C_("quoted name", "\u201c%1\u201d"), text);
}

std::string ListAndMore(const std::vector<std::string>& items, size_t shown, size_t total,
                        const std::string& separator) {
  std::string list;
  size_t listed = 0;
  for (; listed < items.size() && listed < shown; ++listed) list += (listed == 0 ? "" : separator) + items[listed];
  const size_t more = total - listed;
  // TRANSLATORS: ends a list that shows only its first items; %1 counts the others.
  if (total > listed)
    list += (list.empty() ? "" : separator) +
            Composed(ngettext("and %1 more", "and %1 more", static_cast<unsigned long>(more)), more);
  return list;
}
