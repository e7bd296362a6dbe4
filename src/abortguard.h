// SPDX-License-Identifier: GPL-2.0-or-later
// A button that turns into Abort under the pointer as its work starts: the second
// click of a double-click on it would stop at once what the first click started.
#pragma once

#include <glib.h>

// The X server's time of the user's latest press of a button or key in this
// program; 0 before the first.
guint32 LastPressTime();

class TAbortGuard {
 public:
  // The button reads Abort from now on; the user's last press of a button or key is
  // what started the work.
  void Arm();
  // Whether the click being handled came within the desktop's double-click time of
  // that press, and so is no wish to abort. A click the program makes itself (no
  // event being handled) is never too soon.
  bool TooSoon() const;

 private:
  guint32 armed_at_ = 0;  // the X server's time of the press; 0 for none
};
