// SPDX-License-Identifier: GPL-2.0-or-later
// The small reference window that describes the charsets of the charset list.
#pragma once

#include <gtkmm.h>

class TFormCharsetsInfo : public Gtk::Window {
 public:
  TFormCharsetsInfo();

  Gtk::ScrolledWindow Scroller;
  Gtk::TextView MemoCharsetsInfo;
};

// The one charset window, created hidden at start-up.
extern TFormCharsetsInfo* FormCharsetsInfo;
