// SPDX-License-Identifier: GPL-2.0-or-later
// The checks before a build run beside the window: it keeps answering while they run,
// and Abort, closing it or a signal ends them with nothing built. The checks are held
// on their own thread by the test for as long as it looks (a large folder would be
// quick on one machine and slow on another); a stand-in mkisofs notes whether a build
// began.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "besidewindow.h"
#include "gtk_test_kit.h"
#include "pellion_fixture.h"
#include "x11_windows.h"

using namespace testkit;

namespace {

// Something done to the window while its checks are held, and what must follow.
struct Interruption {
  const char* what;
  std::function<void(TFormPellion&)> act;
  bool stays;     // the window is still shown afterwards
  int exit_code;  // of the program
};

// Holds the checks on their thread until released or told to stop; a minute at most,
// so that checks held on the window's own thread, where nothing can release them,
// fail the test instead of hanging it.
class ChecksHold {
 public:
  ChecksHold() {
    HoldChecksForTest = [this](const std::function<bool()>& stopped) {
      held_ = true;
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
      while (!released_ && !stopped() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      saw_stop_ = stopped();
      held_ = false;
    };
  }
  ~ChecksHold() { HoldChecksForTest = nullptr; }
  bool Held() const { return held_; }
  void Release() { released_ = true; }
  // The checks were told to stop while they were held.
  bool SawStop() const { return saw_stop_; }

 private:
  std::atomic<bool> held_{false}, released_{false}, saw_stop_{false};
};

// Runs act once from a GUI-thread timer as soon as the checks are held; the timer
// counts its ticks meanwhile, which it can only do while the window's thread turns.
class WhileHeld {
 public:
  WhileHeld(ChecksHold& hold, std::function<void()> act) : hold_(hold), act_(std::move(act)) {
    timer_ = Glib::signal_timeout().connect(
        [this] {
          if (!hold_.Held()) return !acted_;
          ++ticks_;
          if (!acted_ && ticks_ >= 20) {
            acted_ = true;
            act_();
          }
          return true;
        },
        10);
  }
  ~WhileHeld() { timer_.disconnect(); }
  bool Acted() const { return acted_; }
  int Ticks() const { return ticks_; }

 private:
  ChecksHold& hold_;
  std::function<void()> act_;
  sigc::connection timer_;
  bool acted_ = false;
  int ticks_ = 0;
};

void Shot(const std::string& name) {
  const char* shots = std::getenv("PELLION_SHOTS");
  if (!shots) return;
  Drain();
  Capture("import -window root '" + std::string(shots) + "/" + name + ".png'");
}

}  // namespace

class BusyTest : public PellionTest {
 protected:
  void SetUp() override {
    PellionTest::SetUp();
    MakeSmallSource(dir_.path());
    tool_.Write(VersionAsTheRealTool() + NoteEachRun(dir_ / "started", "started") + ImageOfTheFolder());
  }

  void OpenAndChoose() {
    Open("[Settings]\nEnableJobs=0\nCloseWhenDone=0\nCharsetIndex=54\n");
    Choose(dir_ / "src", dir_ / "out/disc.iso");
  }

  bool BuildStarted() { return Exists(dir_ / "started"); }

  TempDir dir_;
  StandInTool tool_;
};

TEST_F(BusyTest, TheWindowAnswersWhileTheChecksRunAndAsksOnceTheyAreDone) {
  OpenAndChoose();
  // A label too long: the checks' refusal comes as a box once they are done.
  form_->EditISOLabel.set_text(std::string(33, 'L'));
  ChecksHold hold;
  std::string shown;
  bool settings_locked = false, abort_usable = false;
  WhileHeld during(hold, [&] {
    shown = std::string(form_->StatusBar.Text(0)) + " / " + std::string(form_->BitBtnGenerateISOorBatch.Caption());
    settings_locked = !form_->GroupBoxSettings.is_sensitive() && !form_->PanelTop.is_sensitive();
    abort_usable = form_->BitBtnGenerateISOorBatch.is_sensitive();
    Shot("checks-running");
    hold.Release();
  });
  DialogScript s;
  s.Message("The volume label is 33 bytes long").Arm(30000);
  ASSERT_TRUE(UserClick(form_->BitBtnGenerateISOorBatch));
  EXPECT_TRUE(s.Finished() && s.Errors().empty()) << s.Report();
  ASSERT_TRUE(during.Acted()) << "the window's timer did not run while the checks were held";
  EXPECT_GE(during.Ticks(), 20);
  EXPECT_EQ(shown, "Checking... / Abort");
  EXPECT_TRUE(settings_locked);
  EXPECT_TRUE(abort_usable);
  // Refused: the window is as before the click, and nothing was built.
  EXPECT_EQ(Status(0), "Folder loaded !");
  EXPECT_EQ(form_->BitBtnGenerateISOorBatch.Caption(), "Generate ISO");
  EXPECT_TRUE(form_->BitBtnGenerateISOorBatch.is_sensitive());
  EXPECT_TRUE(form_->GroupBoxSettings.is_sensitive() && form_->PanelTop.is_sensitive());
  EXPECT_FALSE(BuildStarted());
  // The next click checks again, and builds once nothing is in the way.
  form_->EditISOLabel.set_text("L");
  ChecksHold again;
  WhileHeld quick(again, [&] { again.Release(); });
  ASSERT_TRUE(UserClick(form_->BitBtnGenerateISOorBatch));
  EXPECT_TRUE(BuildStarted());
  EXPECT_EQ(Status(0), "ISO Generated");
}

TEST_F(BusyTest, AbortClosingOrASignalDuringTheChecksBuildsNothing) {
  const Interruption cases[] = {
      {"Abort", [](TFormPellion& f) { ASSERT_TRUE(UserClick(f.BitBtnGenerateISOorBatch)); }, true, 2},
      {"the window's close button", [](TFormPellion& f) { RequestClose(XidOf(f)); }, false, 2},
      {"SIGINT", [](TFormPellion&) { kill(getpid(), SIGINT); }, false, 128 + SIGINT},
  };
  for (const Interruption& c : cases) {
    SCOPED_TRACE(c.what);
    OpenAndChoose();
    form_->CatchEndSignals();
    ChecksHold hold;
    WhileHeld during(hold, [&] { c.act(*form_); });
    ASSERT_TRUE(UserClick(form_->BitBtnGenerateISOorBatch));
    ASSERT_TRUE(during.Acted()) << "the checks ended before the test could act";
    EXPECT_TRUE(hold.SawStop());
    EXPECT_EQ(Status(0), "ISO Aborted");
    EXPECT_FALSE(BuildStarted());
    EXPECT_EQ(Capture("ls -A '" + (dir_ / "out") + "'"), "");
    EXPECT_EQ(form_->get_visible(), c.stays);
    EXPECT_EQ(form_->ExitCode(), c.exit_code);
    if (c.stays) {
      EXPECT_EQ(form_->BitBtnGenerateISOorBatch.Caption(), "Generate ISO");
      EXPECT_TRUE(form_->PanelTop.is_sensitive());
    }
    info_.reset();
    form_.reset();
    Drain();
  }
}

// A job started with the seven parameters, in the window: SIGINT during its checks
// ends it before mkisofs runs.
TEST_F(BusyTest, SigintDuringAJobsChecksEndsTheJob) {
  WriteFile(SettingsPath(), "[Settings]\nEnableJobs=0\nCloseWhenDone=0\n");
  ChecksHold hold;
  std::string shown;
  WhileHeld during(hold, [&] {
    shown = std::string(form_->StatusBar.Text(0)) + " / " + std::string(form_->BitBtnGenerateISOorBatch.Caption());
    kill(getpid(), SIGINT);
  });
  form_ = std::make_unique<TFormPellion>(
      std::vector<std::string>{dir_ / "src", dir_ / "out/job.iso", "L", " 1", "1", "5", "UTF-8"});
  form_->CatchEndSignals();
  form_->show();
  // The job begins once the window shows, and ends by hiding it.
  EXPECT_TRUE(RunUntil([&] { return during.Acted() && !form_->get_visible(); }, 30000));
  EXPECT_EQ(shown, "Generating ISO... / Abort");
  EXPECT_TRUE(hold.SawStop());
  EXPECT_EQ(form_->ExitCode(), 128 + SIGINT);
  EXPECT_FALSE(BuildStarted());
  EXPECT_EQ(Capture("ls -A '" + (dir_ / "out") + "'"), "");
}

// Add in jobs mode checks the job as a build's checks do, and beside the window too:
// Add reads Abort meanwhile, and the row comes once the checks are done.
class BusyAddTest : public BusyTest {
 protected:
  void OpenJobsAndChoose() {
    Open("[Settings]\nEnableJobs=1\nCloseWhenDone=0\nCharsetIndex=54\n");
    Choose(dir_ / "src", dir_ / "out/disc.iso");
  }
};

TEST_F(BusyAddTest, TheRowComesOnceTheChecksAreDone) {
  OpenJobsAndChoose();
  ChecksHold hold;
  std::string shown;
  int rows_meanwhile = -1;
  bool others_locked = false;
  WhileHeld during(hold, [&] {
    shown = std::string(form_->StatusBar.Text(0)) + " / " + std::string(form_->BitBtnAddJob.Caption());
    rows_meanwhile = form_->ListViewJobs.Count();
    others_locked = !form_->PanelTop.is_sensitive() && !form_->GroupBoxSettings.is_sensitive() &&
                    !form_->BitBtnGenerateISOorBatch.is_sensitive() && form_->BitBtnAddJob.is_sensitive();
    Shot("add-checking");
    hold.Release();
  });
  ASSERT_TRUE(UserClick(form_->BitBtnAddJob));
  ASSERT_TRUE(during.Acted()) << "the window's timer did not run while Add's checks were held";
  EXPECT_EQ(shown, "Checking... / Abort");
  EXPECT_EQ(rows_meanwhile, 0);
  EXPECT_TRUE(others_locked);
  ASSERT_EQ(form_->ListViewJobs.Count(), 1);
  EXPECT_EQ(form_->ListViewJobs.CellText(0, 1), dir_ / "out/disc.iso");
  EXPECT_EQ(form_->BitBtnAddJob.Caption(), "Add");
  EXPECT_EQ(Status(0), "Folder loaded !");
  EXPECT_TRUE(form_->BitBtnAddJob.is_sensitive() && form_->BitBtnRemoveJob.is_sensitive() &&
              form_->BitBtnGenerateISOorBatch.is_sensitive() && form_->PanelTop.is_sensitive());
  // A refusal comes as a box once the checks are done, and adds nothing.
  form_->EditISOLabel.set_text("");
  ChecksHold again;
  WhileHeld quick(again, [&] { again.Release(); });
  DialogScript s;
  s.Message("A job needs a volume label: a line without one does not run on its own.").Arm(30000);
  ASSERT_TRUE(UserClick(form_->BitBtnAddJob));
  EXPECT_TRUE(quick.Acted());
  EXPECT_TRUE(s.Finished() && s.Errors().empty()) << s.Report();
  EXPECT_EQ(form_->ListViewJobs.Count(), 1);
}

TEST_F(BusyAddTest, AbortClosingOrASignalDuringAddsChecksAddsNothing) {
  const Interruption cases[] = {
      {"Abort", [](TFormPellion& f) { ASSERT_TRUE(UserClick(f.BitBtnAddJob)); }, true, 0},
      {"the window's close button", [](TFormPellion& f) { RequestClose(XidOf(f)); }, false, 0},
      {"SIGTERM", [](TFormPellion&) { kill(getpid(), SIGTERM); }, false, 128 + SIGTERM},
  };
  for (const Interruption& c : cases) {
    SCOPED_TRACE(c.what);
    OpenJobsAndChoose();
    form_->CatchEndSignals();
    ChecksHold hold;
    WhileHeld during(hold, [&] { c.act(*form_); });
    ASSERT_TRUE(UserClick(form_->BitBtnAddJob));
    ASSERT_TRUE(during.Acted()) << "the checks ended before the test could act";
    EXPECT_TRUE(hold.SawStop());
    EXPECT_EQ(form_->ListViewJobs.Count(), 0);
    EXPECT_EQ(form_->get_visible(), c.stays);
    EXPECT_EQ(form_->ExitCode(), c.exit_code);
    if (c.stays) {
      // As before the click: the same job can be added at once.
      EXPECT_EQ(form_->BitBtnAddJob.Caption(), "Add");
      EXPECT_TRUE(form_->BitBtnAddJob.is_sensitive() && form_->PanelTop.is_sensitive());
      EXPECT_FALSE(form_->BitBtnGenerateISOorBatch.is_sensitive());
      EXPECT_EQ(Status(0), "Folder loaded !");
      ASSERT_TRUE(UserClick(form_->BitBtnAddJob));
      EXPECT_EQ(form_->ListViewJobs.Count(), 1);
    }
    info_.reset();
    form_.reset();
    Drain();
  }
}
