// SPDX-License-Identifier: GPL-2.0-or-later
#include "gtk_test_kit.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

// Xlib last: its macros (None, Bool) clash with gtkmm and gtest.
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace testkit {

using Clock = std::chrono::steady_clock;

// ---- display ----

XvfbGuard::XvfbGuard(const char* screen) {
  // A display that is already set is used as it is, and no server is started.
  const char* display = std::getenv("DISPLAY");
  if (display && *display) return;
  int fds[2];
  // With -displayfd, Xvfb writes its display number and a newline to the pipe once it is ready, so
  // reading the number also waits for the server.
  if (pipe(fds) != 0) std::abort();
  pid_ = fork();
  if (pid_ == 0) {
    // If the test program dies, the kernel sends Xvfb SIGTERM, so no server is left running.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    close(fds[0]);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    const std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp",
           "-noreset", static_cast<char*>(nullptr));
    // _exit after a failed exec, so the child does not run the parent's exit handlers; 127 is the
    // usual status for a program that could not be run.
    _exit(127);
  }
  // The parent must drop its write end: otherwise read would never see end of file if Xvfb exits
  // without writing.
  close(fds[1]);
  std::string number;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (number.empty()) {
    std::fprintf(stderr, "Xvfb did not start\n");
    std::exit(2);
  }
  // Example: Xvfb writes "99\n", so DISPLAY becomes ":99".
  setenv("DISPLAY", (":" + number).c_str(), 1);
}

// kill, then waitpid to reap the child, so no zombie is left.
XvfbGuard::~XvfbGuard() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

// ---- waiting and clicking ----

bool RunUntil(const std::function<bool()>& done, int timeout_ms) {
  // done() is checked before each blocking iteration, and its last value is returned. With
  // timeout_ms of 0, done() runs once.
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  // The tick wakes poll() so that the deadline is kept and conditions changed by
  // other threads or processes are seen.
  const guint tick = g_timeout_add(10, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  bool ok = false;
  while (!(ok = done()) && Clock::now() < deadline) g_main_context_iteration(nullptr, TRUE);
  g_source_remove(tick);
  return ok;
}

// A non-blocking iteration returns TRUE while it dispatched something, so the loop ends once
// nothing is pending.
void Drain() {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

bool ShowAndWaitMapped(Gtk::Window& window, int timeout_ms) {
  window.show();
  return RunUntil([&] { return window.get_mapped(); }, timeout_ms);
}

// Clicks only what a user could click: a hidden or insensitive button returns false. clicked()
// emits the signal directly, with no pointer event.
bool UserClick(Gtk::Button& button) {
  if (!button.is_visible() || !button.is_sensitive()) return false;
  button.clicked();
  return true;
}

// The window must be realized, because get_window() has no GdkWindow before that.
unsigned long XidOf(Gtk::Window& window) { return GDK_WINDOW_XID(window.get_window()->gobj()); }

void ParkPointer() {
  Display* x = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  // With no source window, XWarpPointer moves the pointer to a fixed point of the root window;
  // XFlush sends the request at once.
  XWarpPointer(x, 0L, DefaultRootWindow(x), 0, 0, 0, 0, 1023, 767);
  XFlush(x);
}

// ---- files ----

// ---- dialogs ----

namespace {
const char* const kAnswered = "pellion-test-answered";

// The mark is set before the response is delivered, so Poll and the stray-dialog guard skip the
// dialog meanwhile. The extra reference keeps the GtkDialog alive until the idle callback has run.
void RespondLater(Gtk::Dialog& dialog, int response) {
  dialog.set_data(kAnswered, reinterpret_cast<void*>(1));
  GtkDialog* raw = GTK_DIALOG(g_object_ref(dialog.gobj()));
  // Never from the poller itself: a response that opens the next dialog would block it.
  // Before anything else that is pending, so that what the step saw is what the
  // dialog answers with.
  Glib::signal_idle().connect_once(
      [raw, response] {
        gtk_dialog_response(raw, response);
        g_object_unref(raw);
      },
      Glib::PRIORITY_HIGH);
}
}  // namespace

// Example: for a transient chain A←B←C, A and B are each the parent of another, so C is returned.
// Of unrelated visible dialogs, the first in toplevel order wins; with none, the result is
// nullptr.
Gtk::Dialog* TopDialog() {
  std::vector<Gtk::Dialog*> dialogs;
  for (Gtk::Window* w : Gtk::Window::list_toplevels()) {
    auto* d = dynamic_cast<Gtk::Dialog*>(w);
    if (d && d->get_visible()) dialogs.push_back(d);
  }
  // The top one is the dialog no other visible dialog is transient for.
  for (Gtk::Dialog* d : dialogs) {
    bool parent_of_other = false;
    for (Gtk::Dialog* other : dialogs)
      if (other != d && other->get_transient_for() == d) parent_of_other = true;
    if (!parent_of_other) return d;
  }
  return nullptr;
}

// Returns "" for a dialog that is not a message dialog. The secondary text is added after a
// newline only when it is non-empty. g_object_get hands back copies, which are freed here.
std::string MessageText(Gtk::Dialog& dialog) {
  if (!GTK_IS_MESSAGE_DIALOG(dialog.gobj())) return std::string();
  gchar* text = nullptr;
  gchar* secondary = nullptr;
  g_object_get(dialog.gobj(), "text", &text, "secondary-text", &secondary, nullptr);
  std::string result = text ? text : "";
  if (secondary && *secondary) result += std::string("\n") + secondary;
  g_free(text);
  g_free(secondary);
  return result;
}

// Sorted by allocated x, so labels come left to right as shown, and "*" marks the default button:
// for example {"Cancel", "OK*"}.
std::vector<std::string> Buttons(Gtk::Dialog& d) {
  std::vector<std::pair<int, std::string>> shown;
  for (Gtk::Widget* w : d.get_action_area()->get_children())
    if (auto* b = dynamic_cast<Gtk::Button*>(w))
      shown.push_back({b->get_allocation().get_x(), b->get_label() + (b->has_default() ? "*" : "")});
  std::sort(shown.begin(), shown.end());
  std::vector<std::string> labels;
  for (const auto& button : shown) labels.push_back(button.second);
  return labels;
}

// Every mismatch is appended to err, but the response is always returned, never kNotYet, so the
// script moves on even when the box is wrong.
DialogScript::Action Answer(const std::string& text, const std::vector<std::string>& buttons, int response) {
  return [=](Gtk::Dialog& d, std::string& err) {
    const std::string shown = MessageText(d);
    if (shown.find(text) == std::string::npos) err += "box says \"" + shown + "\". ";
    if (d.get_title() != "Pellion") err += "title \"" + d.get_title() + "\". ";
    if (Buttons(d) != buttons) {
      err += "buttons:";
      for (const auto& b : Buttons(d)) err += " " + b;
    }
    if (const char* shots = std::getenv("PELLION_SHOTS")) {
      while (Gtk::Main::events_pending()) Gtk::Main::iteration();
      Capture("import -window root '" + std::string(shots) + "/box-" + std::to_string(response) + "-" +
              std::to_string(shown.size()) + ".png'");
    }
    return response;
  };
}

DialogScript::DialogScript() = default;

// Both timeouts capture this, so they must be gone before the object is.
DialogScript::~DialogScript() {
  poll_.disconnect();
  watchdog_.disconnect();
}

DialogScript& DialogScript::Step(const std::string& what, Action action) {
  steps_.push_back({what, std::move(action)});
  return *this;
}

DialogScript& DialogScript::ChooseFolder(const std::string& folder) { return Pick("choose folder ", folder); }

DialogScript& DialogScript::OpenFile(const std::string& file) { return Pick("open file ", file); }

// The counter sits in a shared_ptr, so it keeps counting across calls of the copied std::function.
// set_filename is called on tries 0, 25, 50 and so on, which is about every 250 ms at the 10 ms
// poll.
DialogScript& DialogScript::Pick(const std::string& what, const std::string& folder) {
  auto tries = std::make_shared<int>(0);
  return Step(what + folder, [folder, tries](Gtk::Dialog& d, std::string& err) {
    auto* fc = dynamic_cast<Gtk::FileChooserDialog*>(&d);
    if (!fc) {
      err = "not a file chooser: " + d.get_title();
      // Closes the dialog, and the step is recorded as failed.
      return int(Gtk::RESPONSE_DELETE_EVENT);
    }
    // The chooser applies requests asynchronously: the folder the program asked for
    // must have arrived before ours is made, or it would replace ours. Ask again now
    // and then in case it was lost all the same.
    if (fc->get_current_folder().empty()) return kNotYet;
    if (fc->get_filename() == folder) return int(Gtk::RESPONSE_OK);
    if ((*tries)++ % 25 == 0) fc->set_filename(folder);
    err = "chooser shows '" + fc->get_filename() + "'";
    return kNotYet;
  });
}

DialogScript& DialogScript::SaveAs(const std::string& folder, const std::string& name) {
  auto tries = std::make_shared<int>(0);
  return Step("save as " + folder + " / " + name, [folder, name, tries](Gtk::Dialog& d, std::string& err) {
    auto* fc = dynamic_cast<Gtk::FileChooserDialog*>(&d);
    if (!fc) {
      err = "not a file chooser: " + d.get_title();
      return int(Gtk::RESPONSE_DELETE_EVENT);
    }
    if (fc->get_current_folder().empty()) return kNotYet;
    // The folder must match exactly before the name is typed; otherwise it is asked for again on
    // every 25th try.
    if (fc->get_current_folder() != folder) {
      if ((*tries)++ % 25 == 0) fc->set_current_folder(folder);
      err = "chooser shows folder '" + fc->get_current_folder() + "'";
      return kNotYet;
    }
    fc->set_current_name(Glib::filename_display_name(name));
    return int(Gtk::RESPONSE_OK);
  });
}

DialogScript& DialogScript::Cancel() {
  return Step("cancel", [](Gtk::Dialog&, std::string&) { return int(Gtk::RESPONSE_CANCEL); });
}

DialogScript& DialogScript::Message(const std::string& expected, int response) {
  // Captures this, so the script must outlive the dialogs it answers. texts_ collects each message
  // seen, in order.
  return Step("message \"" + expected + "\"", [this, expected, response](Gtk::Dialog& d, std::string& err) {
    const std::string text = MessageText(d);
    texts_.push_back(text);
    if (text.find(expected) == std::string::npos) err = "message box says \"" + text + "\"";
    return response;
  });
}

DialogScript& DialogScript::Arm(int timeout_ms) {
  // Poll runs every 10 ms. The watchdog returns false, so it fires only once, after timeout_ms.
  poll_ = Glib::signal_timeout().connect(sigc::mem_fun(*this, &DialogScript::Poll), 10);
  watchdog_ = Glib::signal_timeout().connect(
      [this] {
        GiveUp();
        return false;
      },
      timeout_ms);
  return *this;
}

bool DialogScript::Poll() {
  // Returning false removes the poll source, and the watchdog goes with it.
  if (Finished()) {
    watchdog_.disconnect();
    return false;
  }
  Gtk::Dialog* d = TopDialog();
  // Waits while no dialog is on top, it is not mapped yet, or it has been answered and its
  // response is still pending.
  if (!d || !d->get_mapped() || d->get_data(kAnswered)) return true;
  std::string err;
  const int response = steps_[next_].act(*d, err);
  if (response == kNotYet) {
    // The same step is tried again on the next tick. Its err is kept for a timeout message.
    waiting_ = err;
    return true;
  }
  if (!err.empty()) errors_.push_back(steps_[next_].what + ": " + err);
  ++next_;
  // A dialog answered before and still open under this one has returned from its
  // run(): when it shows again on top, it is being run anew.
  for (Gtk::Window* w : Gtk::Window::list_toplevels())
    if (w != d) g_object_set_data(G_OBJECT(w->gobj()), kAnswered, nullptr);
  RespondLater(*d, response);
  return true;
}

// Moving next_ to the end makes Finished() hold, so Poll stops acting and Report() adds no
// "unfinished" line.
void DialogScript::GiveUp() {
  if (Finished()) return;
  errors_.push_back("timeout waiting for: " + steps_[next_].what + (waiting_.empty() ? "" : " (" + waiting_ + ")"));
  next_ = steps_.size();
  poll_.disconnect();
  // Close whatever is open, from a fresh source, so run() returns and the test fails
  // instead of hanging.
  Glib::signal_idle().connect_once([] {
    for (Gtk::Window* w : Gtk::Window::list_toplevels())
      if (auto* d = dynamic_cast<Gtk::Dialog*>(w))
        if (d->get_visible()) d->response(Gtk::RESPONSE_DELETE_EVENT);
  });
}

// An empty report means every step ran with no mismatch.
std::string DialogScript::Report() const {
  std::string r;
  for (const auto& e : errors_) r += e + "\n";
  if (!Finished()) r += "unfinished at step: " + steps_[next_].what + "\n";
  return r;
}

void InstallStrayDialogGuard() {
  // Counts 250 ms ticks for which the same unanswered dialog stayed on top. Any change of top
  // dialog, or an answer, starts the count again.
  static int seen_ticks = 0;
  static Gtk::Dialog* seen = nullptr;
  Glib::signal_timeout().connect(
      [] {
        Gtk::Dialog* d = TopDialog();
        if (d && d == seen && !d->get_data(kAnswered)) {
          if (++seen_ticks >= 240) {  // 60 s
            ADD_FAILURE() << "unanswered modal dialog \"" << d->get_title() << "\": " << MessageText(*d);
            RespondLater(*d, Gtk::RESPONSE_DELETE_EVENT);
            // Restarts the count, so a dialog that stays open is reported again only after another
            // 60 s.
            seen_ticks = 0;
          }
        } else {
          seen = d;
          seen_ticks = 0;
        }
        return true;
      },
      250);
}

// ---- drops ----

void DropOn(Gtk::Widget& widget, const std::string& data, const std::string& target) {
  // Builds the selection data a real drop would carry and emits drag-data-received at (10, 10)
  // with info 0, so the widget's handler runs without a drag. The data gets a trailing NUL beyond
  // length.
  GtkSelectionData* raw = g_slice_new0(GtkSelectionData);  // gtk_selection_data_free() gives it back as a slice
  raw->selection = gdk_atom_intern_static_string("XdndSelection");
  raw->target = gdk_atom_intern(target.c_str(), FALSE);
  raw->type = raw->target;
  raw->format = 8;
  raw->display = gdk_display_get_default();
  raw->length = static_cast<gint>(data.size());
  raw->data = static_cast<guchar*>(g_malloc(data.size() + 1));
  std::memcpy(raw->data, data.data(), data.size());
  raw->data[data.size()] = 0;
  GdkDragContext* ctx = gdk_drag_context_new();
  ctx->protocol = GDK_DRAG_PROTO_NONE;  // the default (Motif) makes drag_finish crash
  // Referenced, so the context holds a reference of its own to the window.
  ctx->dest_window = GDK_WINDOW(g_object_ref(widget.get_window()->gobj()));
  ctx->targets = g_list_append(nullptr, GDK_ATOM_TO_POINTER(raw->target));
  ctx->actions = ctx->suggested_action = ctx->action = GDK_ACTION_COPY;
  g_signal_emit_by_name(widget.gobj(), "drag-data-received", ctx, 10, 10, raw, 0u, guint(GDK_CURRENT_TIME));
  // Both are released as soon as the signal returns, so a handler must copy what it needs from
  // them.
  g_object_unref(ctx);
  gtk_selection_data_free(raw);
}

}  // namespace testkit
