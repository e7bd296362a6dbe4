// SPDX-License-Identifier: GPL-2.0-or-later
// The small reference window that describes the charsets of the charset list.
#pragma once

#include <gtkmm.h>

class TFormCharsetsInfo : public Gtk::Window {
 public:
  TFormCharsetsInfo();
  // Shows the window on top with the keyboard focus. time: the X server's time of the
  // user's click or key that asked for it, which a window manager that prevents focus
  // stealing wants to see.
  void PresentWithFocus(guint32 time);

  Gtk::ScrolledWindow Scroller;
  Gtk::TextView MemoCharsetsInfo;

 private:
  guint32 asked_at_ = 0;
};

// The one charset window, created hidden at start-up.
extern TFormCharsetsInfo* FormCharsetsInfo;
