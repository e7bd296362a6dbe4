// SPDX-License-Identifier: GPL-2.0-or-later
#include "checkdialog.h"

#include "displaytext.h"
#include "usage.h"

#include <glibmm/i18n.h>

namespace {
// A caption that holds a label: its underscores are the label's, no mnemonics.
Glib::ustring Caption(const std::string& text) {
  // The label goes through DisplayText first, then each underscore is doubled, because a button
  // caption takes a single underscore as a mnemonic mark: "my_disc" would show as "mydisc" with
  // the d underlined, while "my__disc" shows as written.
  const std::string shown = DisplayText(text);
  std::string escaped;
  for (const char c : shown) escaped += c == '_' ? std::string("__") : std::string(1, c);
  return escaped;
}
}  // namespace

CheckAnswer AskCheck(Gtk::Window& parent, const BuildCheck& check) {
  // Only the two kinds that ask something get the question icon; Refuse is an error and the rest
  // are warnings.
  const bool question = check.kind == CheckKind::AskYesCancel || check.kind == CheckKind::AskChange;
  const Gtk::MessageType type = check.kind == CheckKind::Refuse ? Gtk::MESSAGE_ERROR
                                : question                      ? Gtk::MESSAGE_QUESTION
                                                                : Gtk::MESSAGE_WARNING;
  // Plain text with no markup, so a path holding < or & shows as written; modal and without
  // buttons of its own, since each kind adds its own below.
  Gtk::MessageDialog box(parent, DisplayText(check.text), false, type, Gtk::BUTTONS_NONE, true);
  box.set_title(kProgramTitle);
  if (!check.details.empty()) box.set_secondary_text(DisplayText(check.details));
  // A path of long names has no blank to break at: it breaks anywhere rather than
  // make the box wider than the screen.
  for (Gtk::Widget* child : box.get_message_area()->get_children())
    if (auto* text = dynamic_cast<Gtk::Label*>(child)) text->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  switch (check.kind) {
    case CheckKind::Refuse:
      box.add_button(Gtk::Stock::OK, Gtk::RESPONSE_CANCEL);
      break;
    case CheckKind::AskYesCancel:
      box.add_button(Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
      box.add_button(Gtk::Stock::YES, Gtk::RESPONSE_YES);
      break;
    case CheckKind::AskBuildAnyway:
      box.add_button(Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
      box.add_button(_("_Build anyway"), Gtk::RESPONSE_ACCEPT);
      break;
    case CheckKind::AskReplaceInPlace:
      box.add_button(Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
      box.add_button(_("_Replace in place"), Gtk::RESPONSE_ACCEPT);
      break;
    case CheckKind::AskChange:
      box.add_button(Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
      // Without a keep caption the offer has only the change and Cancel.
      if (!check.keep_caption.empty()) box.add_button(Caption(check.keep_caption), Gtk::RESPONSE_ACCEPT);
      box.add_button(Caption(check.change_caption), Gtk::RESPONSE_APPLY);
      break;
  }
  box.set_default_response(check.kind == CheckKind::AskChange ? Gtk::RESPONSE_APPLY : Gtk::RESPONSE_CANCEL);
  // Escape or closing the window gives a response outside these cases, so it counts as Cancel.
  switch (box.run()) {
    case Gtk::RESPONSE_YES:
    // Yes and both accept buttons mean the same thing: build as things stand.
    case Gtk::RESPONSE_ACCEPT: return CheckAnswer::Build;
    case Gtk::RESPONSE_APPLY: return CheckAnswer::Change;
    default: return CheckAnswer::Cancel;
  }
}
