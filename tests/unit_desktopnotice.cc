// SPDX-License-Identifier: GPL-2.0-or-later
// The notification at the end of a build: when it is sent, what it says, and that it
// reaches a real notification daemon of the desktop (notification-daemon on a private
// session bus and an Xvfb display, watched by dbus-monitor), while a desktop without
// one neither shows nor says anything.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include "desktopnotice.h"
#include "gtk_test_kit.h"

using namespace testkit;

TEST(DesktopNotice, WhenTheEndOfABuildCallsForAttention) {
  using O = BuildOutcome;
  struct Case {
    bool command_line_job;
    BuildOutcome outcome;
    bool window_active, window_closes;
    bool notify, urgency_hint;
  };
  const Case cases[] = {
      {false, O::Generated, true, false, false, false},  // the user is looking at the window
      {false, O::Generated, false, false, true, true},   // elsewhere: told, and the window asks for attention
      {false, O::Failed, true, true, true, false},       // Close when done: the window vanishes
      {false, O::Aborted, false, true, true, false},
      // A job from a script: its standard error may reach nobody, so what went wrong is told.
      {true, O::Generated, false, false, false, false},
      {true, O::Generated, true, true, false, false},
      {true, O::Aborted, false, true, false, false},
      {true, O::Failed, true, true, true, false},
      {true, O::GeneratedWithWarnings, false, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "job " << c.command_line_job << " outcome " << static_cast<int>(c.outcome)
                                      << " active " << c.window_active << " closes " << c.window_closes);
    const EndOfBuildSignals s = SignalsForEndOfBuild(c.command_line_job, c.outcome, c.window_active, c.window_closes);
    EXPECT_EQ(s.notify, c.notify);
    EXPECT_EQ(s.urgency_hint, c.urgency_hint);
  }
}

TEST(DesktopNotice, SaysTheOutcomeTheImageWhatItIsAndWhy) {
  EXPECT_EQ(NoticeSummary(BuildOutcome::Generated), "Image built");
  EXPECT_EQ(NoticeSummary(BuildOutcome::GeneratedWithWarnings), "Image built with entries left out");
  EXPECT_EQ(NoticeSummary(BuildOutcome::Failed), "Image not built");
  EXPECT_EQ(NoticeSummary(BuildOutcome::Aborted), "Image build aborted");
  const std::string facts = "10 bytes: 1 % of a CD 700 MB.\n1 file compared with the folder.";
  EXPECT_EQ(NoticeBody("/home/u/disc.iso", facts, ""), "disc.iso\n" + facts);
  EXPECT_EQ(NoticeBody("/home/u/disc.iso", "", ""), "disc.iso");
  EXPECT_EQ(NoticeBody("/home/u/caf\xE9.iso", "Made \u201c/home/u/caf\xE9.iso\u201d.", ""),  // a Latin-1 name
            "caf\\xE9.iso\nMade \u201c/home/u/caf\\xE9.iso\u201d.");
  EXPECT_EQ(NoticeBody("/home/u/photos.iso", "", "mkisofs failed with exit status 2."),
            "photos.iso\nmkisofs failed with exit status 2.");
  EXPECT_EQ(NoticeBody("/home/u/photos.iso", facts, "A file changed during the build."),
            "photos.iso\n" + facts + "\nA file changed during the build.");
}

namespace {
std::string Probe(const std::string& args) { return std::string(NOTIFY_PROBE) + " " + args; }
}  // namespace

TEST(DesktopNotice, NoServiceNoNoticeNoComplaint) {
  TempDir dir;
  struct Case {
    const char* what;
    std::string command;
  };
  const Case cases[] = {
      {"no session bus at all",
       "env -u DBUS_SESSION_BUS_ADDRESS -u DISPLAY XDG_RUNTIME_DIR=" + dir.path() + " " +
           Probe("built /x/disc.iso 100-bytes")},
      {"a session bus without a notification service", "dbus-run-session -- " + Probe("failed /x/disc.iso ''")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int status = 0;
    const std::string out = Capture(c.command + " 2>" + dir / "stderr", &status);
    EXPECT_EQ(out, "not shown\n");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // dbus-run-session's own daemon may talk; the probe must not.
    std::string said = ReadFile(dir / "stderr");
    EXPECT_EQ(said.find("otif"), std::string::npos) << said;
    EXPECT_EQ(said.find("CRITICAL"), std::string::npos) << said;
    EXPECT_EQ(said.find("WARNING"), std::string::npos) << said;
  }
}

TEST(DesktopNotice, ARealNotificationDaemonGetsIt) {
  TempDir dir;
  // Waits on conditions with a deadline: the daemon's name on the bus, the monitor in
  // place (it has lost its own name once it monitors), the call seen.
  const std::string script =
      "cd " + dir.path() + "\n" +
      "dbus-monitor --session 'type=method_call,interface=org.freedesktop.Notifications' > monitor.log 2>&1 &\n"
      "monitor=$!\n"
      "NO_AT_BRIDGE=1 /usr/lib/notification-daemon/notification-daemon > daemon.log 2>&1 &\n"
      "daemon=$!\n"
      "gdbus wait --session --timeout 30 org.freedesktop.Notifications || exit 3\n"
      "i=0; until grep -q NameLost monitor.log; do i=$((i+1)); [ $i -gt 600 ] && exit 4; sleep 0.05; done\n" +
      Probe("built '/home/u/my disc.iso' '4.5 GiB (4831838208 bytes): 56 % of a DVD\u00b1R DL.'") +
      " > probe.out\n"
      "i=0; until grep -q 'my disc.iso' monitor.log; do i=$((i+1)); [ $i -gt 600 ] && break; sleep 0.05; done\n"
      "kill $monitor $daemon\n";
  WriteFile(dir / "run.sh", script);
  int status = 0;
  Capture("xvfb-run -a dbus-run-session -- sh " + dir / "run.sh" + " 2>" + dir / "stderr", &status);
  const std::string out = ReadFile(dir / "probe.out");
  const std::string monitor = ReadFile(dir / "monitor.log");
  EXPECT_EQ(out, "shown\n") << ReadFile(dir / "stderr") << ReadFile(dir / "daemon.log");
  EXPECT_NE(monitor.find("member=Notify"), std::string::npos) << monitor;
  EXPECT_NE(monitor.find("string \"Pellion\""), std::string::npos) << monitor;
  EXPECT_NE(monitor.find("string \"Image built\""), std::string::npos) << monitor;
  EXPECT_NE(monitor.find("string \"my disc.iso\n4.5 GiB (4831838208 bytes): 56 % of a DVD\u00b1R DL.\""),
            std::string::npos)
      << monitor;
}
