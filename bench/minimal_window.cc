// SPDX-License-Identifier: GPL-2.0-or-later
// A bare gtkmm window: what any program of this toolkit pays to show itself. Given
// "label", it shows one label too, the least a window with text pays (fonts, layout).
#include <gtkmm.h>

#include <cstring>

int main(int argc, char* argv[]) {
  const bool labelled = argc > 1 && std::strcmp(argv[1], "label") == 0;
  int kit_argc = 1;
  Gtk::Main kit(kit_argc, argv);
  Gtk::Window window;
  window.set_title("Minimal window");
  window.set_default_size(581, 400);
  Gtk::Label label("Minimal window");
  if (labelled) {
    window.add(label);
    label.show();
  }
  Gtk::Main::run(window);
  return 0;
}
