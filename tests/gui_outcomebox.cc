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

  // The outcome box once more: closed with OK.
  static DialogScript::Action CloseBox() {
    return [](Gtk::Dialog& d, std::string& err) -> int {
      // The save dialog may still be on its way out.
      if (dynamic_cast<Gtk::FileChooserDialog*>(&d)) return DialogScript::kNotYet;
      if (MessageText(d).find("2 entries were left out") == std::string::npos) err = "on top: " + MessageText(d);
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
  s.Step("Save Log", SaveLogAs(log, &shown_whole, dir_.path(), "build.log")).Step("close", CloseBox()).Arm(20000);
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
        .Step("close", CloseBox())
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
