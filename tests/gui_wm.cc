// SPDX-License-Identifier: GPL-2.0-or-later
// The windows under a window manager, as most desktops run them: openbox, started on
// the test's own display for the whole program. Keys are real X events from xdotool.
#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "gtk_test_kit.h"
#include "pellion_fixture.h"
#include "x11_windows.h"

using namespace testkit;

namespace {

class WindowManagerTest : public PellionTest {
 protected:
  static void SetUpTestSuite() {
    wm_ = Spawn("/usr/bin/openbox", {"openbox"}, "/dev/null");
    // Running once it has put its check window on the root window.
    wm_ready_ = WaitUntil(
        [] { return Capture("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos; }, 20000);
  }
  static void TearDownTestSuite() {
    kill(wm_, SIGTERM);
    WaitForExit(wm_);
  }
  void SetUp() override {
    PellionTest::SetUp();
    ASSERT_TRUE(wm_ready_) << "openbox did not start";
  }
  // Keys as a user types them, to whichever window has the focus.
  static bool Keys(const std::vector<std::string>& keys) {
    std::vector<std::string> args = {"xdotool", "key"};
    args.insert(args.end(), keys.begin(), keys.end());
    const pid_t pid = Spawn("/usr/bin/xdotool", args, "/dev/null");
    int status = -1;
    if (!RunUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 10000)) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  static pid_t wm_;
  static bool wm_ready_;
};
pid_t WindowManagerTest::wm_ = -1;
bool WindowManagerTest::wm_ready_ = false;

}  // namespace

TEST_F(WindowManagerTest, TheCharsetsWindowOpenedByKeyboardTakesTheFocusAndEscapeClosesIt) {
  Open("[Settings]\nEnableJobs=0\n");
  form_->present();
  ASSERT_TRUE(RunUntil([&] { return form_->property_is_active().get_value(); }, 10000));
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "first time" : "again");
    form_->BitBtnCharsetInfo.grab_focus();
    ASSERT_TRUE(Keys({"space"}));
    EXPECT_TRUE(RunUntil([&] { return info_->property_is_active().get_value(); }, 10000))
        << "the focus is on " << (form_->property_is_active().get_value() ? "the main window" : "neither");
    if (round == 0) {
      gdk_window_process_all_updates();
      Capture("import -window root '" PELLION_TEST_BINARY_DIR "/charsets-under-openbox.png'");
    }
    ASSERT_TRUE(Keys({"Escape"}));
    EXPECT_TRUE(RunUntil([&] { return !info_->get_visible(); }, 10000));
    EXPECT_TRUE(RunUntil([&] { return form_->property_is_active().get_value(); }, 10000));
  }
}
