// SPDX-License-Identifier: GPL-2.0-or-later
// The box that puts one failed check to the user before a build.
#pragma once

#include <gtkmm.h>

#include "buildchecks.h"

enum class CheckAnswer { Cancel, Build, Change };

// Shows check in a modal box transient for parent, titled "Pellion": a refusal with
// OK, a question with Yes and Cancel, a warning with "Build anyway" and Cancel, the
// room for an image only in place with "Replace in place" and Cancel, an offer to
// change a setting with its own two answers (or the change alone) and Cancel. Cancel is the default, so
// Enter or Escape never builds what the user has not seen, except for an offer, whose
// change is the default: it builds what the image is meant to be.
CheckAnswer AskCheck(Gtk::Window& parent, const BuildCheck& check);
