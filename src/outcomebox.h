// SPDX-License-Identifier: GPL-2.0-or-later
// The box that tells how a build ended when it did not simply succeed.
#pragma once

#include <gtkmm.h>

#include <string>

// Shows a modal box transient for parent, titled with the program's name, and
// returns when the user has closed it.
//   sentence:   one sentence saying what happened ("mkisofs failed with exit status 255.")
//   tool_lines: the tool's own lines that tell why (first and last lines), as bytes
//   whole_log:  the whole output of the run, as bytes; "" when there is none
//   result:     what the build made, as bytes (ResultText::Lines()); "" when it made nothing
// Bytes that are not UTF-8 are shown escaped, never refused.
void ShowOutcomeBox(Gtk::Window& parent, Gtk::MessageType type, const std::string& sentence,
                    const std::string& tool_lines, const std::string& whole_log,
                    const std::string& result = std::string());
