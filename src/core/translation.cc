// SPDX-License-Identifier: GPL-2.0-or-later
#include "translation.h"

#include <libintl.h>

#include <clocale>
#include <cstdlib>

#include "buildconfig.h"

void StartTranslations() {
  std::setlocale(LC_ALL, "");
  const char* folder = std::getenv("PELLION_LOCALEDIR");
  // An unset or empty PELLION_LOCALEDIR both fall back to the built-in installed folder of the
  // catalogues.
  bindtextdomain(PELLION_TEXT_DOMAIN, folder && *folder ? folder : PELLION_LOCALEDIR);
  bind_textdomain_codeset(PELLION_TEXT_DOMAIN, "UTF-8");
  textdomain(PELLION_TEXT_DOMAIN);
}
