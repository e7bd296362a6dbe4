// SPDX-License-Identifier: GPL-2.0-or-later
// The box that puts one failed check to the user before a build.
#pragma once

#include <gtkmm.h>

#include "buildchecks.h"

// Shows check in a modal box transient for parent, titled "Pellion": a refusal with
// OK, a question with Yes and Cancel, a warning with "Build anyway" and Cancel, the
// room for an image only in place with "Replace in place" and Cancel. Cancel
// is the default, so Enter or Escape never builds what the user has not seen.
// Returns true when the build may go on.
bool AskCheck(Gtk::Window& parent, const BuildCheck& check);
