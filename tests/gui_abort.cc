// SPDX-License-Identifier: GPL-2.0-or-later
// Abort as users meet it, with real input events from xdotool on the window in this
// process: a double-click on Generate ISO, Enter pressed again in the label field or
// on the button while the build runs. A stand-in mkisofs prints a percentage and
// waits to be ended, so the build runs for as long as the test needs; a click on
// Abort during a count.
#include <signal.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "gtk_test_kit.h"
#include "pellion_fixture.h"
#include "x11_windows.h"

#include <gdk/gdkx.h>  // after the toolkit's and the test framework's headers

using namespace testkit;

namespace {

// Steps run one after the other from a timer, in whatever loop turns (the build's own
// wait included); each is looked at until it says it is done.
class Steps {
 public:
  Steps& Then(const std::string& what, std::function<bool()> step) {
    steps_.push_back({what, std::move(step)});
    return *this;
  }
  void Start() {
    timer_ = Glib::signal_timeout().connect(
        [this] {
          while (next_ < steps_.size() && steps_[next_].second()) ++next_;
          return next_ < steps_.size();
        },
        10);
  }
  ~Steps() { timer_.disconnect(); }
  bool Finished() const { return next_ >= steps_.size(); }
  std::string Waiting() const { return Finished() ? "" : "waiting for: " + steps_[next_].first; }

 private:
  std::vector<std::pair<std::string, std::function<bool()>>> steps_;
  size_t next_ = 0;
  sigc::connection timer_;
};

// Also when it is no child to wait for any more.
bool Exited(pid_t pid) {
  if (pid <= 0) return false;
  const pid_t reaped = waitpid(pid, nullptr, WNOHANG);
  return reaped == pid || (reaped < 0 && errno == ECHILD);
}

int DoubleClickTime() {
  gint ms = 0;
  g_object_get(gtk_settings_get_default(), "gtk-double-click-time", &ms, nullptr);
  return ms;
}

}  // namespace

class AbortTest : public PellionTest {
 protected:
  void SetUp() override {
    PellionTest::SetUp();
    MakeSmallSource(dir_.path());
    tool_.Write(std::string(kVersionUnsaid) +
                "echo ' 4.00% done, estimate finish Thu Dec 17 23:50:13 2026'\nexec sleep 60\n");
    Open("[Settings]\nEnableJobs=0\nCloseWhenDone=0\nCharsetIndex=54\n");
    Choose(dir_ / "src", dir_ / "out/disc.iso");
  }

  // xdotool with these arguments; the step is done when it has ended.
  std::function<bool()> Xdotool(std::vector<std::string> args) {
    auto pid = std::make_shared<pid_t>(-1);
    return [this, args, pid]() mutable {
      if (*pid < 0) {
        args.insert(args.begin(), "xdotool");
        *pid = Spawn("/usr/bin/xdotool", args, dir_ / "xdotool.log");
      }
      return Exited(*pid);
    };
  }
  std::vector<std::string> ClickOn(Gtk::Widget& widget, int repeat, int delay_ms) {
    int x = 0, y = 0;
    widget.get_window()->get_origin(x, y);
    const Gtk::Allocation a = widget.get_allocation();
    return {"mousemove", std::to_string(x + a.get_x() + a.get_width() / 2),
            std::to_string(y + a.get_y() + a.get_height() / 2), "click", "--repeat", std::to_string(repeat),
            "--delay", std::to_string(delay_ms), "1"};
  }
  // The X server's clock; asking it also brings every event sent before into this
  // program's queue.
  guint32 ServerTime() { return gdk_x11_get_server_time(form_->get_window()->gobj()); }
  // Done once the server's clock is a double-click time past the moment it is first
  // asked.
  std::function<bool()> DoubleClickTimePassed() {
    auto since = std::make_shared<guint32>(0);
    return [this, since] {
      if (*since == 0) *since = ServerTime();
      return ServerTime() - *since > static_cast<guint32>(DoubleClickTime());
    };
  }
  // Records what the window shows while the build should still run. The events sent
  // before are fetched first and handled by the loop, not in this step: a key that
  // starts the build would otherwise run the whole build inside this timer, which
  // then could not fire again until the build had ended. The checks before the build
  // are waited out.
  std::function<bool()> StillBuilding(std::vector<std::string>* seen) {
    auto fetched = std::make_shared<bool>(false);
    return [this, seen, fetched] {
      if (!*fetched) {
        ServerTime();
        *fetched = true;
        return false;
      }
      if (form_->StatusBar.Text(0) == "Checking...") return false;
      seen->push_back(std::string(form_->StatusBar.Text(0)) + " / " + std::string(form_->BitBtnGenerateISOorBatch.Caption()));
      *fetched = false;
      return true;
    };
  }
  bool BuildEnded() { return form_->BitBtnGenerateISOorBatch.Caption() == "Generate ISO"; }

  TempDir dir_;
  StandInTool tool_;
};

TEST_F(AbortTest, ADoubleClickBuildsAndALaterClickAborts) {
  // A desktop's slow double-click: a loaded machine may hold xdotool's second click
  // back longer than the toolkit's 250 ms, and then it is rightly no double-click.
  const int saved = DoubleClickTime();
  g_object_set(gtk_settings_get_default(), "gtk-double-click-time", 2000, nullptr);
  std::vector<std::string> seen;
  Steps steps;
  steps.Then("a double-click on Generate ISO", Xdotool(ClickOn(form_->BitBtnGenerateISOorBatch, 2, 150)))
      .Then("its events handled", StillBuilding(&seen))
      .Then("a double-click time later", DoubleClickTimePassed())
      .Then("the build running", StillBuilding(&seen))
      .Then("a click on Abort", Xdotool(ClickOn(form_->BitBtnGenerateISOorBatch, 1, 0)));
  steps.Start();
  // The first click starts the build inside this wait, and the build's own wait runs
  // the steps.
  ASSERT_TRUE(RunUntil([&] { return steps.Finished() && BuildEnded(); }, 30000)) << steps.Waiting();
  g_object_set(gtk_settings_get_default(), "gtk-double-click-time", saved, nullptr);
  const std::vector<std::string> running(2, "Generating ISO... / Abort");
  EXPECT_EQ(seen, running);
  EXPECT_EQ(form_->StatusBar.Text(0), "ISO Aborted");
  // No percentage is left on the bar as if the build were paused.
  EXPECT_EQ(form_->ProgressBar.get_fraction(), 0.0);
  EXPECT_EQ(form_->ProgressBar.get_text(), "");
}

TEST_F(AbortTest, EnterWhileBuildingDoesNotAbortAndAltBDoes) {
  form_->present();
  ASSERT_TRUE(RunUntil([&] { return form_->property_is_active().get_value(); }));
  form_->EditISOLabel.grab_focus();
  std::vector<std::string> seen;
  Steps steps;
  steps.Then("Enter in the label field", Xdotool({"key", "Return"}))
      .Then("the build running", StillBuilding(&seen))
      .Then("Enter again, as a key repeat would", Xdotool({"key", "--delay", "30", "Return", "Return", "Return"}))
      .Then("the build running after Enter", StillBuilding(&seen))
      .Then("the focus on Abort", [&] {
        form_->BitBtnGenerateISOorBatch.grab_focus();
        return true;
      })
      .Then("Enter on Abort", Xdotool({"key", "Return"}))
      .Then("the build running after Enter on Abort", StillBuilding(&seen))
      .Then("a double-click time later", DoubleClickTimePassed())
      .Then("Alt+B", Xdotool({"key", "alt+b"}));
  steps.Start();
  ASSERT_TRUE(RunUntil([&] { return steps.Finished() && BuildEnded(); }, 30000)) << steps.Waiting();
  const std::vector<std::string> running(3, "Generating ISO... / Abort");
  EXPECT_EQ(seen, running);
  EXPECT_EQ(form_->StatusBar.Text(0), "ISO Aborted");
  // Enter starts the next build again.
  EXPECT_EQ(gtk_window_get_default_widget(form_->gobj()), GTK_WIDGET(form_->BitBtnGenerateISOorBatch.gobj()));
}

// Select Folder turns into Abort while the chosen folder is counted. Here every click
// counts as the second of a double-click with the click on Select Folder (a long
// double-click time), and a real click on Abort comes while the count runs.
TEST_F(AbortTest, TheSecondClickOfADoubleClickDoesNotAbortACount) {
  // Big enough that its count takes a while: 40 folders of 400 files.
  for (int d = 0; d < 40; ++d) {
    const std::string folder = dir_ / ("many/d" + std::to_string(d));
    MakeDirs(folder);
    for (int f = 0; f < 400; ++f) close(open((folder + "/f" + std::to_string(f)).c_str(), O_CREAT | O_WRONLY, 0644));
  }
  const int saved = DoubleClickTime();
  g_object_set(gtk_settings_get_default(), "gtk-double-click-time", 600000, nullptr);
  bool clicked = false;
  sigc::connection during_count = Glib::signal_timeout().connect(
      [&] {
        if (form_->BitBtnSelectFolder.Caption() != "Abort") return true;
        std::vector<std::string> args = ClickOn(form_->BitBtnSelectFolder, 1, 0);
        args.insert(args.begin(), "xdotool");
        const pid_t pid = Spawn("/usr/bin/xdotool", args, dir_ / "xdotool.log");
        waitpid(pid, nullptr, 0);
        ServerTime();  // the click's events are in this program's queue now
        for (int i = 0; i < 1000 && gtk_events_pending(); ++i) gtk_main_iteration_do(FALSE);
        clicked = true;
        return false;
      },
      1);
  DialogScript s;
  s.ChooseFolder(dir_ / "many").Arm();
  std::vector<std::string> args = ClickOn(form_->BitBtnSelectFolder, 1, 0);
  args.insert(args.begin(), "xdotool");
  Spawn("/usr/bin/xdotool", args, dir_ / "xdotool.log");
  EXPECT_TRUE(RunUntil([&] { return clicked && s.Finished() && form_->BitBtnSelectFolder.Caption() != "Abort"; },
                       20000))
      << s.Report();
  during_count.disconnect();
  g_object_set(gtk_settings_get_default(), "gtk-double-click-time", saved, nullptr);
  EXPECT_EQ(std::string(form_->StatusBar.Text(0)), "Folder loaded !");
  EXPECT_EQ(form_->FolderPath(), dir_ / "many");
}
