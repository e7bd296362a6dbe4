// SPDX-License-Identifier: GPL-2.0-or-later
#include "outcomebox.h"

#include "displaytext.h"

void ShowOutcomeBox(Gtk::Window& parent, Gtk::MessageType type, const std::string& sentence,
                    const std::string& tool_lines, const std::string& /*whole_log*/) {
  Gtk::MessageDialog box(parent, DisplayText(sentence), false, type, Gtk::BUTTONS_OK, true);
  box.set_title("Pellion");
  box.set_secondary_text(DisplayText(tool_lines));
  box.run();
}
