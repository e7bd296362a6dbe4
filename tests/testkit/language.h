// SPDX-License-Identifier: GPL-2.0-or-later
// Switches the running test between languages, with the catalogues of the build
// folder: the whole locale (LC_ALL), as a user's session sets it.
#pragma once

#include <cstdlib>
#include <string>

#include "translation.h"

namespace testkit {

// locale: a name that `locale -a` lists ("de_DE.UTF-8"), or "C". language: gettext's
// LANGUAGE, which picks the catalogue when it is not the locale's own; folder: where
// the catalogues are. Binding the domain again makes gettext forget the texts of the
// language before.
inline void SpeakLanguage(const std::string& locale, const std::string& language = "",
                          const std::string& folder = PELLION_LOCALE_DIR) {
  setenv("LC_ALL", locale.c_str(), 1);
  if (language.empty())
    unsetenv("LANGUAGE");
  else
    setenv("LANGUAGE", language.c_str(), 1);
  setenv("PELLION_LOCALEDIR", folder.c_str(), 1);
  StartTranslations();
}

}  // namespace testkit
