// SPDX-License-Identifier: GPL-2.0-or-later
#include "outcomebox.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "displaytext.h"
#include "settingsfile.h"
#include "usage.h"

namespace {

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

// Asks where the log goes and writes it there; a failure is told in a box of its own,
// and the outcome box stays open so the user can try elsewhere.
void SaveLog(Gtk::Window& parent, const std::string& log) {
  Gtk::FileChooserDialog dialog(parent, "Save Log", Gtk::FILE_CHOOSER_ACTION_SAVE);
  dialog.add_button(Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
  dialog.add_button(Gtk::Stock::SAVE, Gtk::RESPONSE_OK);
  dialog.set_default_response(Gtk::RESPONSE_OK);
  dialog.set_do_overwrite_confirmation(true);
  dialog.set_current_folder(Glib::get_home_dir());
  dialog.set_current_name("mkisofs-output.txt");
  if (dialog.run() != Gtk::RESPONSE_OK) return;
  const std::string path = dialog.get_filename();
  dialog.hide();
  try {
    WriteLog(path, log);
  } catch (const FileError& error) {
    Gtk::MessageDialog box(parent, DisplayText(error.what()), false, Gtk::MESSAGE_ERROR, Gtk::BUTTONS_OK, true);
    box.set_title(kProgramTitle);
    box.set_secondary_text("The log was not saved.");
    box.run();
  }
}

}  // namespace

void ShowOutcomeBox(Gtk::Window& parent, Gtk::MessageType type, const std::string& sentence,
                    const std::string& tool_lines, const std::string& whole_log) {
  Gtk::MessageDialog box(parent, DisplayText(sentence), false, type, Gtk::BUTTONS_OK, true);
  box.set_title(kProgramTitle);
  box.set_secondary_text(DisplayText(tool_lines));

  // The first and last lines tell why at a glance; the whole say of the tool is one
  // click away, for the user who needs it or who is asked for it.
  Gtk::Expander details("_Details", true);
  Gtk::VBox details_box(false, 6);
  Gtk::ScrolledWindow scroller;
  Gtk::TextView view;
  Gtk::HButtonBox buttons(Gtk::BUTTONBOX_END);
  Gtk::Button save_button("_Save Log…", true);
  if (!whole_log.empty()) {
    view.get_buffer()->set_text(DisplayText(whole_log));
    view.set_editable(false);
    view.set_cursor_visible(false);
    view.set_wrap_mode(Gtk::WRAP_NONE);
    view.modify_font(Pango::FontDescription("Monospace 8"));
    scroller.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
    scroller.set_shadow_type(Gtk::SHADOW_IN);
    scroller.set_size_request(460, 220);
    scroller.add(view);
    save_button.signal_clicked().connect([&box, &whole_log] { SaveLog(box, whole_log); });
    buttons.pack_start(save_button, Gtk::PACK_SHRINK);
    details_box.set_border_width(4);
    details_box.pack_start(scroller, Gtk::PACK_EXPAND_WIDGET);
    details_box.pack_start(buttons, Gtk::PACK_SHRINK);
    details.add(details_box);
    // Under the tool's lines, in the column of the text.
    box.get_message_area()->pack_start(details, Gtk::PACK_EXPAND_WIDGET);
    details.show_all();
    box.set_resizable(true);
  }
  box.run();
}
