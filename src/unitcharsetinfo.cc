// SPDX-License-Identifier: GPL-2.0-or-later
#include "unitcharsetinfo.h"

#include <gdk/gdkkeysyms.h>

#include "charsets.h"
#include "screenscale.h"
#include "widgets.h"

#include <glibmm/i18n.h>

TFormCharsetsInfo* FormCharsetsInfo = nullptr;

TFormCharsetsInfo::TFormCharsetsInfo() {
  FormCharsetsInfo = this;
  set_title(_("Charsets Info"));
  // The text's lines are broken by hand: a font a little smaller than the main
  // window's keeps each of them on one line at the window's width.
  set_name("PellionCharsets");
  gtk_rc_parse_string("style \"pellion-charsets\" { font_name = \"Sans 7\" }\n"
                      "widget \"PellionCharsets*\" style \"pellion-charsets\"\n");
  // A tool window: close button only, fixed size, kept above the other windows but
  // never modal, so the main window stays usable beside it.
  set_type_hint(Gdk::WINDOW_TYPE_HINT_UTILITY);
  set_keep_above(true);
  set_resizable(false);
  set_size_request(Scaled(460), Scaled(307));
  // Where the main window is designed to be, as long as it fits the screen there.
  move(WithinScreen(390, Scaled(460), get_screen()->get_width()),
       WithinScreen(162, Scaled(307), get_screen()->get_height()));
  if (auto logo = ResourcePicture("logo32.png")) set_icon(logo);

  MemoCharsetsInfo.set_editable(false);
  MemoCharsetsInfo.set_cursor_visible(false);
  MemoCharsetsInfo.set_wrap_mode(Gtk::WRAP_WORD);
  MemoCharsetsInfo.set_left_margin(Scaled(2));
  MemoCharsetsInfo.set_right_margin(Scaled(2));
  Scroller.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_ALWAYS);
  Scroller.set_shadow_type(Gtk::SHADOW_IN);
  Scroller.add(MemoCharsetsInfo);
  add(Scroller);
  show_all_children();
  signal_realize().connect([this] { get_window()->set_functions(Gdk::FUNC_MOVE | Gdk::FUNC_CLOSE); });
  // The text is laid out only when somebody looks at it: start-up does not wait for it.
  signal_show().connect([this] {
    if (MemoCharsetsInfo.get_buffer()->size() == 0) MemoCharsetsInfo.get_buffer()->set_text(charsets::ReferenceText());
  });
  // Closing hides the window; the button shows it again with the same text.
  signal_delete_event().connect([this](GdkEventAny*) {
    hide();
    return true;
  });
  // Mapping alone leaves the focus where it was under a window manager such as
  // openbox, which lets a tool window take it only when the application asks.
  signal_map_event().connect([this](GdkEventAny*) {
    get_window()->focus(asked_at_);
    return false;
  });
  // Escape closes it as its close button does (before the text sees the key).
  signal_key_press_event().connect(
      [this](GdkEventKey* event) {
        if (event->keyval != GDK_Escape) return false;
        hide();
        return true;
      },
      false);
}

void TFormCharsetsInfo::PresentWithFocus(guint32 time) {
  asked_at_ = time;
  present(time);
}
