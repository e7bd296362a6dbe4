// SPDX-License-Identifier: GPL-2.0-or-later
// The program's texts in the user's language, through gettext's domain "pellion".
#pragma once

// Takes the locale from the environment and binds the domain to the installed
// catalogues, or to the folder named by PELLION_LOCALEDIR (a build folder's
// "locale", for tests). Call before any text is made or any window opens.
// The catalogues hand out UTF-8 whatever the locale's charset: GTK 2 takes
// nothing else, and a Latin-1 locale would give it invalid text.
void StartTranslations();
