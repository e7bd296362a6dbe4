// SPDX-License-Identifier: GPL-2.0-or-later
// Test kit for driving Pellion's real windows in-process under Xvfb.
//
// Tests never sleep: they turn the GUI event loop until a condition holds or a
// deadline passes. Modal dialogs that the code under test opens with run() are
// answered for real by a DialogScript armed before the click: it finds the dialog
// among the toplevel windows, acts on it and responds.
#pragma once

#include <gtkmm.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "files.h"  // temporary folders and small file helpers

namespace testkit {

// Starts Xvfb on a free display (unless DISPLAY is set) and stops it on destruction.
class XvfbGuard {
 public:
  // screen: width x height x depth of its one screen.
  explicit XvfbGuard(const char* screen = "1024x768x24");
  ~XvfbGuard();

 private:
  pid_t pid_ = -1;
};

// Turns the default main context until done() or the deadline; returns done(). The
// default deadlines of the kit only keep a lost test from hanging: far above what a
// step takes on a busy machine, never waited for when the test goes well.
bool RunUntil(const std::function<bool()>& done, int timeout_ms = 30000);
// Handles what is pending now, without waiting.
void Drain();
// Shows the window and waits until it is mapped.
bool ShowAndWaitMapped(Gtk::Window& window, int timeout_ms = 30000);
// Clicks the way a user could: refuses hidden or insensitive buttons.
bool UserClick(Gtk::Button& button);
// The X window of a realized GTK window.
unsigned long XidOf(Gtk::Window& window);
// Moves the pointer to the corner of the screen, away from every window.
void ParkPointer();

// Answers the modal dialogs that code under test opens, in order.
class DialogScript {
 public:
  static constexpr int kNotYet = -1000;
  using Action = std::function<int(Gtk::Dialog&, std::string& error)>;

  DialogScript();
  ~DialogScript();

  // A folder chooser: picks folder (as typed: it may not exist) and answers Open.
  DialogScript& ChooseFolder(const std::string& folder);
  // A chooser that opens a file: picks file and answers Open.
  DialogScript& OpenFile(const std::string& file);
  // A save chooser: goes into folder, types name, answers Save.
  DialogScript& SaveAs(const std::string& folder, const std::string& name);
  // Any dialog: answers Cancel.
  DialogScript& Cancel();
  // A message box whose text contains expected: answers response.
  DialogScript& Message(const std::string& expected, int response = Gtk::RESPONSE_OK);
  // Any dialog: runs a custom action.
  DialogScript& Step(const std::string& what, Action action);
  // Starts answering. timeout_ms: how long the whole script may take.
  DialogScript& Arm(int timeout_ms = 60000);

  bool Finished() const { return next_ >= steps_.size(); }
  const std::vector<std::string>& Errors() const { return errors_; }
  // Texts of the message boxes answered, in order.
  const std::vector<std::string>& Texts() const { return texts_; }
  std::string Report() const;

 private:
  bool Poll();
  void GiveUp();
  // A chooser: picks path (a folder or a file) and answers OK.
  DialogScript& Pick(const std::string& what, const std::string& path);
  struct StepEntry {
    std::string what;
    Action act;
    bool acted = false;
  };
  std::vector<StepEntry> steps_;
  size_t next_ = 0;
  std::vector<std::string> errors_;
  std::vector<std::string> texts_;
  std::string waiting_;
  sigc::connection poll_, watchdog_;
};

// The topmost visible dialog of this process, or nullptr.
Gtk::Dialog* TopDialog();
// The primary and secondary text of a message box.
std::string MessageText(Gtk::Dialog& dialog);
// The buttons of a box from left to right as they show, the default one marked "*".
std::vector<std::string> Buttons(Gtk::Dialog& dialog);
// Answers a box with response after checking its text (a part of it), title and
// buttons; the picture of the box goes to $PELLION_SHOTS when that names a folder.
DialogScript::Action Answer(const std::string& text, const std::vector<std::string>& buttons, int response);

// Fails the running test when a modal dialog stays unanswered for too long, and
// closes it so the test binary does not hang.
void InstallStrayDialogGuard();

// Delivers a drop of data (for the given target, "text/uri-list" or "text/plain")
// on widget, as GTK does after a real drag.
void DropOn(Gtk::Widget& widget, const std::string& data, const std::string& target = "text/uri-list");

}  // namespace testkit
