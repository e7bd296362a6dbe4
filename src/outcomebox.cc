// SPDX-License-Identifier: GPL-2.0-or-later
#include "outcomebox.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "displaytext.h"
#include "settingsfile.h"
#include "usage.h"

#include <glibmm/i18n.h>

namespace {

// The size of the log's view under Details, and the least height it may shrink to
// on a small screen; the margin holds the view's frame, its Save Log row and the
// window's frame.
constexpr int kDetailsWidth = 460;
constexpr int kDetailsHeight = 220;
constexpr int kDetailsMinHeight = 80;
constexpr int kDetailsMargin = 90;

// Writes bytes to path as they are, replacing what was there. Throws FileError.
void WriteLog(const std::string& path, const std::string& bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) throw FileError(FileErrorText("open", path, errno));
  if (!WriteAll(fd, bytes)) {
    const int error = errno;
    close(fd);
    throw FileError(FileErrorText("write", path, error));
  }
  // A full disk or a network file system may report a lost write only here.
  if (close(fd) != 0) throw FileError(FileErrorText("write", path, errno));
}

// Asks where the log goes and writes it there; returns where, or "" when it was not
// saved. A failure is told in a box of its own, and the outcome box stays open so the
// user can try elsewhere.
std::string SaveLog(Gtk::Window& parent, const std::string& log) {
  Gtk::FileChooserDialog dialog(parent, _("Save Log"), Gtk::FILE_CHOOSER_ACTION_SAVE);
  dialog.add_button(Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
  dialog.add_button(Gtk::Stock::SAVE, Gtk::RESPONSE_OK);
  dialog.set_default_response(Gtk::RESPONSE_OK);
  dialog.set_do_overwrite_confirmation(true);
  dialog.set_current_folder(Glib::get_home_dir());
  dialog.set_current_name("mkisofs-output.txt");
  if (dialog.run() != Gtk::RESPONSE_OK) return std::string();
  const std::string path = dialog.get_filename();
  dialog.hide();
  try {
    WriteLog(path, log);
    return path;
  } catch (const FileError& error) {
    Gtk::MessageDialog box(parent, DisplayText(error.what()), false, Gtk::MESSAGE_ERROR, Gtk::BUTTONS_OK, true);
    box.set_title(kProgramTitle);
    box.set_secondary_text(_("The log was not saved."));
    box.run();
    return std::string();
  }
}

}  // namespace

void ShowOutcomeBox(Gtk::Window& parent, Gtk::MessageType type, const std::string& sentence,
                    const std::string& tool_lines, const std::string& whole_log, const std::string& result) {
  Gtk::MessageDialog box(parent, DisplayText(sentence), false, type, Gtk::BUTTONS_OK, true);
  box.set_title(kProgramTitle);
  // An empty secondary text would still take its line.
  if (!tool_lines.empty()) box.set_secondary_text(DisplayText(tool_lines));
  // A path or a name that has no place to break at would make the box as wide as the
  // line, past the screen's edge.
  for (Gtk::Widget* child : box.get_message_area()->get_children())
    if (auto* label = dynamic_cast<Gtk::Label*>(child)) label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);

  // What was made, under what went wrong with it; selectable, as its sum is copied.
  Gtk::Label made(DisplayText(result));
  if (!result.empty()) {
    made.set_alignment(0.0, 0.0);
    made.set_line_wrap(true);
    made.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    made.set_selectable(true);
    box.get_message_area()->pack_start(made, Gtk::PACK_SHRINK);
    made.show();
  }

  // The first and last lines tell why at a glance; the whole say of the tool is one
  // click away, for the user who needs it or who is asked for it.
  Gtk::Expander details(_("_Details"), true);
  Gtk::VBox details_box(false, 6);
  Gtk::ScrolledWindow scroller;
  Gtk::TextView view;
  Gtk::HButtonBox buttons(Gtk::BUTTONBOX_END);
  Gtk::Button save_button(_("_Save Log…"), true);
  Gtk::Label saved_where;
  if (!whole_log.empty()) {
    view.get_buffer()->set_text(DisplayText(whole_log));
    view.set_editable(false);
    view.set_cursor_visible(false);
    view.set_wrap_mode(Gtk::WRAP_NONE);
    view.modify_font(Pango::FontDescription("Monospace 8"));
    scroller.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
    scroller.set_shadow_type(Gtk::SHADOW_IN);
    scroller.set_size_request(kDetailsWidth, kDetailsHeight);
    scroller.add(view);
    save_button.signal_clicked().connect([&box, &whole_log, &saved_where] {
      const std::string path = SaveLog(box, whole_log);
      if (path.empty()) return;
      // TRANSLATORS: %1 is the path of the saved log.
      saved_where.set_text(Composed(_("The log was saved as \u201C%1\u201D."), DisplayText(path)));
      saved_where.show();
      // Enter now closes the box, rather than asking where to save once more.
      if (GtkWidget* ok = gtk_dialog_get_widget_for_response(GTK_DIALOG(box.gobj()), Gtk::RESPONSE_OK))
        gtk_widget_grab_focus(ok);
    });
    buttons.pack_start(save_button, Gtk::PACK_SHRINK);
    saved_where.set_alignment(0.0, 0.5);
    saved_where.set_line_wrap(true);
    saved_where.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    saved_where.set_selectable(true);
    details_box.set_border_width(4);
    details_box.pack_start(scroller, Gtk::PACK_EXPAND_WIDGET);
    details_box.pack_start(buttons, Gtk::PACK_SHRINK);
    details_box.pack_start(saved_where, Gtk::PACK_SHRINK);
    details.add(details_box);
    // Opened, Details take what the screen has left under the box, so that the box
    // and its OK stay on the screen; the log scrolls within.
    details.property_expanded().signal_changed().connect([&box, &details, &scroller] {
      if (!details.get_expanded() || !box.get_window()) return;
      const Glib::RefPtr<Gdk::Screen> screen = box.get_screen();
      Gdk::Rectangle monitor;
      screen->get_monitor_geometry(screen->get_monitor_at_window(box.get_window()), monitor);
      int width = 0, height = 0;
      box.get_size(width, height);
      const int left = monitor.get_height() - height - kDetailsMargin;
      scroller.set_size_request(kDetailsWidth, std::max(kDetailsMinHeight, std::min(kDetailsHeight, left)));
    });
    // Under the tool's lines, in the column of the text.
    box.get_message_area()->pack_start(details, Gtk::PACK_EXPAND_WIDGET);
    details.show_all();
    saved_where.hide();
    box.set_resizable(true);
  }
  box.run();
}
