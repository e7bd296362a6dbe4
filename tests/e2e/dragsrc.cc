// SPDX-License-Identifier: GPL-2.0-or-later
// A stand-in for a file manager in the end-to-end tests: a small window at a given
// screen position whose button can be dragged, handing over one URI as text/uri-list.
// xdotool drives the gesture with real pointer events, so the whole XDND exchange
// between this process and the program under test is GTK's own.
//
//   dragsrc URI X Y
//
// It prints "delivered" once the drop target has fetched the data, so a test can wait
// for that instead of guessing how long the exchange takes.
#include <gtkmm.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char* argv[]) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: dragsrc URI X Y\n");
    return 2;
  }
  const std::string uri = argv[1];
  const int x = std::atoi(argv[2]), y = std::atoi(argv[3]);
  int toolkit_argc = 1;
  Gtk::Main kit(toolkit_argc, argv);

  Gtk::Window window;
  window.set_title("Pellion test drag source");
  window.set_default_size(120, 60);
  window.move(x, y);
  Gtk::Button button("Drag me");
  window.add(button);

  const std::vector<Gtk::TargetEntry> targets = {Gtk::TargetEntry("text/uri-list")};
  button.drag_source_set(targets, Gdk::BUTTON1_MASK, Gdk::ACTION_COPY);
  button.signal_drag_data_get().connect(
      [&](const Glib::RefPtr<Gdk::DragContext>&, Gtk::SelectionData& data, guint, guint) {
        data.set_uris(std::vector<Glib::ustring>{uri});
        std::printf("delivered\n");
        std::fflush(stdout);
      });

  window.show_all();
  Gtk::Main::run(window);
  return 0;
}
