// SPDX-License-Identifier: GPL-2.0-or-later
// A bare gtkmm window: what any program of this toolkit pays to show itself.
#include <gtkmm.h>

int main(int argc, char* argv[]) {
  Gtk::Main kit(argc, argv);
  Gtk::Window window;
  window.set_title("Minimal window");
  window.set_default_size(581, 400);
  Gtk::Main::run(window);
  return 0;
}
