// SPDX-License-Identifier: GPL-2.0-or-later
#include "checkdialog.h"

#include "displaytext.h"
#include "usage.h"

bool AskCheck(Gtk::Window& parent, const BuildCheck& check) {
  const Gtk::MessageType type = check.kind == CheckKind::Refuse         ? Gtk::MESSAGE_ERROR
                                : check.kind == CheckKind::AskYesCancel ? Gtk::MESSAGE_QUESTION
                                                                        : Gtk::MESSAGE_WARNING;
  Gtk::MessageDialog box(parent, DisplayText(check.text), false, type, Gtk::BUTTONS_NONE, true);
  box.set_title(kProgramTitle);
  if (!check.details.empty()) box.set_secondary_text(DisplayText(check.details));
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
      box.add_button("_Build anyway", Gtk::RESPONSE_ACCEPT);
      break;
    case CheckKind::AskReplaceInPlace:
      box.add_button(Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
      box.add_button("_Replace in place", Gtk::RESPONSE_ACCEPT);
      break;
  }
  box.set_default_response(Gtk::RESPONSE_CANCEL);
  const int answer = box.run();
  return answer == Gtk::RESPONSE_YES || answer == Gtk::RESPONSE_ACCEPT;
}
