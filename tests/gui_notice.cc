// SPDX-License-Identifier: GPL-2.0-or-later
// The desktop notification at the end of a build, on a private session bus: a
// notification service that has hung must not hold the window, and a job started in
// the window (by a script, a file manager, a launcher) that fails tells the desktop,
// as notification-daemon receives it and dbus-monitor shows it.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "desktopnotice.h"
#include "gtk_test_kit.h"
#include "pellion_fixture.h"
#include "x11_windows.h"

using namespace testkit;

namespace {

// A session bus of the test program's own, named in its environment for the window
// in this process and for every program the tests start.
class PrivateBus {
 public:
  PrivateBus() {
    const std::string said = Capture("dbus-daemon --session --fork --print-address=1 --print-pid=1 2>/dev/null");
    const size_t line = said.find('\n');
    address_ = said.substr(0, line);
    pid_ = line == std::string::npos ? -1 : std::atoi(said.c_str() + line + 1);
  }
  ~PrivateBus() {
    if (pid_ > 0) kill(pid_, SIGTERM);
  }
  const std::string& address() const { return address_; }

 private:
  std::string address_;
  pid_t pid_ = -1;
};

class NoticeTest : public PellionTest {
 protected:
  static void SetUpTestSuite() {
    bus_ = new PrivateBus;
    setenv("DBUS_SESSION_BUS_ADDRESS", bus_->address().c_str(), 1);
  }
  static void TearDownTestSuite() {
    delete bus_;
    bus_ = nullptr;
  }
  void SetUp() override {
    PellionTest::SetUp();
    ASSERT_FALSE(bus_->address().empty());
    MakeSmallSource(dir_.path());
  }
  void TearDown() override {
    for (const pid_t pid : started_) {
      kill(pid, SIGTERM);
      WaitForExit(pid);
    }
    PellionTest::TearDown();
  }
  pid_t Start(const std::string& program, const std::vector<std::string>& args, const std::string& log) {
    const pid_t pid = Spawn(program, args, log);
    started_.push_back(pid);
    return pid;
  }
  bool Says(const std::string& log, const std::string& text, int timeout_ms = 15000) {
    return RunUntil([&] { return ReadFile(log).find(text) != std::string::npos; }, timeout_ms);
  }

  static PrivateBus* bus_;
  TempDir dir_;
  std::vector<pid_t> started_;
};
PrivateBus* NoticeTest::bus_ = nullptr;

}  // namespace

TEST_F(NoticeTest, AHungNotificationServiceLeavesTheWindowAnswering) {
  const std::string calls = dir_ / "calls";
  Start(SILENT_NOTICES, {"silent_notices"}, calls);
  ASSERT_TRUE(Says(calls, "ready\n")) << ReadFile(calls);
  Open("[Settings]\nEnableJobs=0\nCloseWhenDone=0\n");
  Choose(dir_ / "src", dir_ / "out/disc.iso");
  ASSERT_FALSE(form_->property_is_active().get_value());  // so the end of the build notifies

  ASSERT_TRUE(UserClick(form_->BitBtnGenerateISOorBatch));  // returns when the build has ended
  EXPECT_EQ(Status(0), "ISO Generated");
  // The handler came back with its notification still on its way ...
  EXPECT_EQ(NoticesOnTheirWay(), 1);
  // ... to a service that takes the call and never answers, while the window goes on.
  EXPECT_TRUE(Says(calls, "GetCapabilities\n")) << ReadFile(calls);
  EXPECT_TRUE(UserClick(form_->CheckBoxUseJoliet));  // Use Joliet off
  EXPECT_FALSE(form_->ComboBoxCharsets.get_sensitive());
  // In the end it is given up, without a word.
  EXPECT_TRUE(RunUntil([] { return NoticesOnTheirWay() == 0; }, 20000));
  EXPECT_EQ(ReadFile(calls), "ready\nGetCapabilities\n");  // nothing sent after a call went unanswered
}

TEST_F(NoticeTest, AJobInTheWindowThatFailsTellsTheDesktopWhy) {
  ASSERT_EQ(Capture("cp '" PELLION_BINARY "' '" + (dir_ / "Pellion") + "' && echo ok"), "ok\n");
  const StandInTool failing("echo 'mkisofs: something went wrong' >&2\nexit 2\n", StandInTool::OffPath);
  const std::string monitor = dir_ / "monitor";
  Start("/usr/bin/dbus-monitor",
        {"dbus-monitor", "--session", "type=method_call,interface=org.freedesktop.Notifications"}, monitor);
  ASSERT_TRUE(Says(monitor, "NameLost")) << ReadFile(monitor);  // monitoring now
  Start("/usr/bin/env", {"env", "NO_AT_BRIDGE=1", "/usr/lib/notification-daemon/notification-daemon"},
        dir_ / "daemon");
  ASSERT_EQ(Capture("gdbus wait --session --timeout 30 org.freedesktop.Notifications && echo up"), "up\n");

  struct Case {
    const char* what;
    std::string image;
    std::string path;  // where mkisofs is found
    int status;
    std::string said;
  };
  const Case cases[] = {
      // First, so that its notification would have come before the other one.
      {"a job that succeeds stays silent", "quiet.iso", failing.PathBefore(), 0, ""},
      {"a job that fails", "Tom & <b>Jerry.iso", failing.SearchPath(), 1,
       "Pellion: \u201cTom & <b>Jerry.iso\u201d failed: mkisofs failed with exit status 2.\n"
       "mkisofs: something went wrong\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const pid_t job = Spawn("/usr/bin/env",
                            {"env", "PATH=" + c.path, "HOME=" + dir_.path(), dir_ / "Pellion", dir_ / "src",
                             dir_ / ("out/" + c.image), "L", " 0", "1", "5", "UTF-8"},
                            dir_ / "log");
    const int status = WaitForExit(job, 60000);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.status) << status << ReadFile(dir_ / "log");
    EXPECT_EQ(ReadFile(dir_ / "log"), c.said);
  }
  // The service reads markup in the body: the image's name is escaped for it.
  ASSERT_TRUE(Says(monitor, "string \"Image not built\"")) << ReadFile(monitor);
  const std::string sent = ReadFile(monitor);
  EXPECT_NE(sent.find("string \"Tom &amp; &lt;b&gt;Jerry.iso\nmkisofs failed with exit status 2.\""),
            std::string::npos)
      << sent;
  EXPECT_EQ(sent.find("quiet.iso"), std::string::npos) << sent;
}

// Close when done ends the program once the image is built: the desktop's notification
// then tells what the window would have, the image's size, the medium it fits, what
// was verified and its sum.
TEST_F(NoticeTest, CloseWhenDoneTellsTheDesktopWhatWasMade) {
  const std::string monitor = dir_ / "monitor";
  Start("/usr/bin/dbus-monitor",
        {"dbus-monitor", "--session", "type=method_call,interface=org.freedesktop.Notifications"}, monitor);
  ASSERT_TRUE(Says(monitor, "NameLost")) << ReadFile(monitor);  // monitoring now
  Start("/usr/bin/env", {"env", "NO_AT_BRIDGE=1", "/usr/lib/notification-daemon/notification-daemon"},
        dir_ / "daemon");
  ASSERT_EQ(Capture("gdbus wait --session --timeout 30 org.freedesktop.Notifications && echo up"), "up\n");
  Open("[Settings]\nEnableJobs=0\nCloseWhenDone=1\n");
  Choose(dir_ / "src", dir_ / "out/disc.iso");

  ASSERT_TRUE(UserClick(form_->BitBtnGenerateISOorBatch));  // returns when the build has ended
  EXPECT_EQ(Status(0), "ISO Generated");
  EXPECT_FALSE(form_->get_visible());
  const std::string sum = ReadFile(dir_ / "out/disc.iso.sha256").substr(0, 64);
  ASSERT_EQ(sum.size(), 64u);
  ASSERT_TRUE(Says(monitor, sum)) << ReadFile(monitor);
  struct stat image;
  ASSERT_EQ(stat((dir_ / "out/disc.iso").c_str(), &image), 0);
  const std::string sent = ReadFile(monitor);
  EXPECT_NE(sent.find("string \"Image built\""), std::string::npos) << sent;
  EXPECT_NE(sent.find("string \"disc.iso\n"), std::string::npos) << sent;
  EXPECT_NE(sent.find(" (" + std::to_string(image.st_size) + " bytes): 1 % of a CD 700 MB.\n"
                      "1 file compared with the folder.\n"
                      "SHA-256: " + sum + "\""),
            std::string::npos)
      << sent;
}
