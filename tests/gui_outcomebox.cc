// SPDX-License-Identifier: GPL-2.0-or-later
// The box that tells how a build ended: its sentence and the tool's lines, the whole
// log under Details, and Save Log writing that log through the real save dialog.
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "displaytext.h"
#include "gtk_test_kit.h"
#include "outcomebox.h"
#include "privileges.h"

using namespace testkit;

namespace {

// Every widget below widget, depth first.
void Walk(Gtk::Widget& widget, const std::function<void(Gtk::Widget&)>& visit) {
  visit(widget);
  if (auto* container = dynamic_cast<Gtk::Container*>(&widget))
    for (Gtk::Widget* child : container->get_children()) Walk(*child, visit);
}

template <typename T>
std::vector<T*> Find(Gtk::Widget& root) {
  std::vector<T*> found;
  Walk(root, [&](Gtk::Widget& w) {
    if (auto* t = dynamic_cast<T*>(&w)) found.push_back(t);
  });
  return found;
}

Gtk::Button* ButtonLabelled(Gtk::Widget& root, const std::string& label) {
  for (Gtk::Button* b : Find<Gtk::Button>(root))
    if (b->get_label() == label) return b;
  return nullptr;
}

// A log as mkisofs writes it, with a Latin-1 file name and many lines.
std::string ToolLog() {
  std::string log = "I: -input-charset not specified, using utf-8 (detected in locale settings)\n";
  for (int i = 0; i < 2000; ++i) log += "Using F" + std::to_string(i) + ".TXT;1 for  /src/f" + std::to_string(i) + "\n";
  log += "genisoimage: Invalid argument. File /src/caf\xe9.txt is not readable - ignoring\n";
  log += " 45.12% done, estimate finish Thu Dec 17 02:48:17 2026\n";
  log += "genisoimage: Unable to open directory /src/private\n";
  return log;
}

class OutcomeBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    parent_.set_title("Parent");
    ASSERT_TRUE(ShowAndWaitMapped(parent_));
  }

  void ShowBox(const std::string& log) {
    ShowOutcomeBox(parent_, Gtk::MESSAGE_WARNING, "ISO Generated with warnings: 2 entries were left out.",
                   "File /src/caf\xe9.txt is not readable - ignoring", log);
  }

  // One step for the outcome box and the save dialog that its Save Log button opens:
  // on the box it checks what Details shows and clicks Save Log, from a fresh source
  // (a click from the poller would block it), without answering the box; on the save
  // dialog it answers folder/name.
  static DialogScript::Action SaveLogAs(const std::string& log, bool* shown_whole, const std::string& folder,
                                        const std::string& name) {
    auto clicked = std::make_shared<bool>(false);
    return [log, shown_whole, name, folder, clicked](Gtk::Dialog& d, std::string& err) -> int {
      if (auto* fc = dynamic_cast<Gtk::FileChooserDialog*>(&d)) {
        if (fc->get_current_folder().empty()) return DialogScript::kNotYet;
        if (fc->get_current_folder() != folder) {
          fc->set_current_folder(folder);
          err = "chooser shows folder '" + fc->get_current_folder() + "'";
          return DialogScript::kNotYet;
        }
        fc->set_current_name(name);
        return Gtk::RESPONSE_OK;
      }
      if (*clicked) return DialogScript::kNotYet;  // the save dialog is on its way
      auto expanders = Find<Gtk::Expander>(d);
      auto views = Find<Gtk::TextView>(d);
      Gtk::Button* save = ButtonLabelled(d, "_Save Log…");
      if (expanders.size() != 1 || expanders[0]->get_label() != "_Details" || views.size() != 1 || !save) {
        err = "no Details expander with a text view and Save Log";
        return Gtk::RESPONSE_OK;
      }
      expanders[0]->set_expanded(true);
      if (views[0]->get_editable()) err = "the log can be edited";
      *shown_whole = views[0]->get_buffer()->get_text() == DisplayText(log);
      *clicked = true;
      Glib::signal_idle().connect_once([save] { save->clicked(); });
      return DialogScript::kNotYet;
    };
  }

  // The outcome box once more: closed with OK. saved_as: the sentence under Save Log
  // ("" for none); when there is one, the focus is on OK, so that Enter closes the box.
  static DialogScript::Action CloseBox(const std::string& saved_as = "") {
    return [saved_as](Gtk::Dialog& d, std::string& err) -> int {
      // The save dialog may still be on its way out.
      if (dynamic_cast<Gtk::FileChooserDialog*>(&d)) return DialogScript::kNotYet;
      if (MessageText(d).find("2 entries were left out") == std::string::npos) err = "on top: " + MessageText(d);
      std::string said;
      for (Gtk::Expander* details : Find<Gtk::Expander>(d))
        for (Gtk::Label* label : Find<Gtk::Label>(*details))
          if (label->get_visible() && label->get_text().find("saved") != Glib::ustring::npos) said = label->get_text();
      if (said != saved_as) err += "says \"" + said + "\" under Save Log. ";
      GtkWidget* ok = gtk_dialog_get_widget_for_response(d.gobj(), Gtk::RESPONSE_OK);
      if (!saved_as.empty() && !(ok && gtk_window_get_focus(GTK_WINDOW(d.gobj())) == ok)) err += "OK has not the focus. ";
      return Gtk::RESPONSE_OK;
    };
  }

  Gtk::Window parent_;
  TempDir dir_;
};

}  // namespace

TEST_F(OutcomeBoxTest, DetailsHoldTheWholeLogAndSaveLogWritesItByteForByte) {
  const std::string log = ToolLog();
  bool shown_whole = false;
  DialogScript s;
  s.Step("Save Log", SaveLogAs(log, &shown_whole, dir_.path(), "build.log"))
      .Step("close", CloseBox("The log was saved as \u201C" + dir_ / "build.log\u201D."))
      .Arm(20000);
  ShowBox(log);
  EXPECT_TRUE(s.Finished() && s.Errors().empty()) << s.Report();
  EXPECT_TRUE(shown_whole) << "Details do not show the whole log";
  EXPECT_EQ(ReadFile(dir_ / "build.log"), log);
}

TEST_F(OutcomeBoxTest, SaveLogAsksBeforeReplacingAndTellsWhyItCouldNotWrite) {
  const std::string log = ToolLog();
  bool shown_whole = false;
  WriteFile(dir_ / "old.log", "old");
  {
    SCOPED_TRACE("an existing file, kept on Cancel and replaced on Replace");
    DialogScript s;
    s.Step("Save Log", SaveLogAs(log, &shown_whole, dir_.path(), "old.log"))
        .Message("already exists", Gtk::RESPONSE_CANCEL)
        .Cancel()
        .Step("Save Log again", SaveLogAs(log, &shown_whole, dir_.path(), "old.log"))
        .Message("already exists", Gtk::RESPONSE_ACCEPT)
        .Step("close", CloseBox("The log was saved as \u201C" + dir_ / "old.log\u201D."))
        .Arm(20000);
    ShowBox(log);
    EXPECT_TRUE(s.Finished() && s.Errors().empty()) << s.Report();
    EXPECT_EQ(ReadFile(dir_ / "old.log"), log);
  }
  {
    SCOPED_TRACE("a folder the user may not write: the system's reason, and the box stays");
    MakeDirs(dir_ / "locked");
    chmod((dir_ / "locked").c_str(), 0555);
    DropFileAccessRights as_a_user;
    DialogScript s;
    s.Step("Save Log", SaveLogAs(log, &shown_whole, dir_ / "locked", "build.log"))
        .Message("Cannot open file \"" + (dir_ / "locked/build.log") + "\": Permission denied")
        .Step("close", CloseBox())
        .Arm(20000);
    ShowBox(log);
    EXPECT_TRUE(s.Finished() && s.Errors().empty()) << s.Report();
    EXPECT_FALSE(Exists(dir_ / "locked/build.log"));
  }
}

TEST_F(OutcomeBoxTest, WithoutALogThereAreNoDetails) {
  DialogScript s;
  s.Step("box", [](Gtk::Dialog& d, std::string& err) -> int {
     if (!Find<Gtk::Expander>(d).empty()) err = "Details without a log";
     if (MessageText(d) != "ISO Generated with warnings: 2 entries were left out.\n"
                           "File /src/caf\\xE9.txt is not readable - ignoring")
       err = "says: " + MessageText(d);
     return Gtk::RESPONSE_OK;
   }).Arm();
  ShowBox("");
  EXPECT_TRUE(s.Finished() && s.Errors().empty()) << s.Report();
}

// Long paths in the tool's lines, on the test's 1024x768 screen: the box wraps them
// and stays on the screen, with Details open too; the log scrolls inside Details.
TEST_F(OutcomeBoxTest, LongPathsStayWithinTheScreen) {
  std::string deep = "/home/user";
  for (int i = 0; i < 12; ++i) deep += "/A_Rather_Long_Folder_Name_" + std::to_string(i);
  const std::string lines = "genisoimage: Unable to open directory " + deep + "\n" +
                            "genisoimage: Permission denied. File " + deep + "/photo.jpg is not readable - ignoring\n" +
                            "genisoimage: Unable to open " + std::string(240, 'x') + "\n";
  std::string log;
  for (int i = 0; i < 200; ++i) log += "Using " + deep + "/f" + std::to_string(i) + "\n";
  log += lines;
  const Gdk::Rectangle screen(0, 0, Gdk::Screen::get_default()->get_width(), Gdk::Screen::get_default()->get_height());
  std::vector<std::string> seen;
  auto closed_height = std::make_shared<int>(0);
  DialogScript s;
  s.Step("the box, Details closed and open", [&, closed_height](Gtk::Dialog& d, std::string& err) -> int {
    auto expanders = Find<Gtk::Expander>(d);
    if (expanders.size() != 1) {
      err = "no Details";
      return Gtk::RESPONSE_OK;
    }
    // Measured once the X window has the size the box asked for.
    Gdk::Rectangle frame;
    d.get_window()->get_frame_extents(frame);
    if (frame.get_width() != d.get_allocation().get_width() || frame.get_height() != d.get_allocation().get_height())
      return DialogScript::kNotYet;
    const std::string size = std::to_string(frame.get_width()) + "x" + std::to_string(frame.get_height()) + "+" +
                             std::to_string(frame.get_x()) + "+" + std::to_string(frame.get_y());
    if (frame.get_x() < 0 || frame.get_y() < 0 || frame.get_x() + frame.get_width() > screen.get_width() ||
        frame.get_y() + frame.get_height() > screen.get_height())
      err += "off the screen: " + size + ". ";
    if (!expanders[0]->get_expanded()) {
      seen.push_back("closed " + size);
      expanders[0]->set_expanded(true);
      *closed_height = frame.get_height();
      return DialogScript::kNotYet;
    }
    // Open: once the box has grown to hold the log.
    if (frame.get_height() <= *closed_height || !Find<Gtk::ScrolledWindow>(d).at(0)->get_mapped())
      return DialogScript::kNotYet;
    seen.push_back("open " + size);
    gdk_window_process_all_updates();
    gdk_flush();
    Capture("import -window root '" PELLION_TEST_BINARY_DIR "/outcome-box-long-paths.png'");
    return Gtk::RESPONSE_OK;
  });
  s.Arm(20000);
  ShowOutcomeBox(parent_, Gtk::MESSAGE_ERROR, "mkisofs failed with exit status 255.", lines, log);
  EXPECT_TRUE(s.Finished() && s.Errors().empty()) << s.Report();
  EXPECT_EQ(seen.size(), 2u);
  for (const auto& size : seen) std::cout << "box " << size << "\n";
}
