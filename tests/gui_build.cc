// SPDX-License-Identifier: GPL-2.0-or-later
// Building an image from the window: the real genisoimage for what it can show (the
// image read back with isoinfo and xorriso), stand-in mkisofs scripts first on PATH
// for what it can't be made to do on cue (silence, slow output, a chosen exit
// status, not executable, absent).
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <optional>

#include "gtk_test_kit.h"
#include "paths.h"
#include "privileges.h"
#include "pellion_fixture.h"
#include "x11_windows.h"

using namespace testkit;

namespace {

// Finds the value after "-o" and keeps it in $out.
const char* const kFindOutput =
    "out=''; prev=''; for a in \"$@\"; do [ \"$prev\" = -o ] && out=$a; prev=$a; done\n";

std::vector<std::string> NulSeparated(const std::string& data) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t i = 0; i < data.size(); ++i)
    if (data[i] == '\0') {
      parts.push_back(data.substr(start, i - start));
      start = i + 1;
    }
  return parts;
}

bool ProcessGone(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

}  // namespace

class BuildTest : public PellionTest {
 protected:
  void SetUp() override {
    PellionTest::SetUp();
    MakeDirs(dir_ / "src/sub");
    MakeDirs(dir_ / "out");
    WriteFile(dir_ / "src/a.txt", "hello");
    WriteFile(dir_ / "src/sub/b.txt", "world");
    Open("[Settings]\nEnableJobs=0\nCloseWhenDone=0\nCharsetIndex=54\n");
  }

  // Puts a stand-in mkisofs first on the search path, in place of the one before.
  // Asked its version, it answers as the real tool does.
  void StandIn(const std::string& body, mode_t mode = 0755) {
    tool_.emplace();
    tool_->Write(VersionAsTheRealTool() + body, mode);
  }

  // The stand-in has written "partial" into the hidden file beside the output.
  bool HalfImageWritten() {
    return Capture("/bin/cat '" + (dir_ / "out") + "'/.disc.iso.* 2>/dev/null") == "partial\n";
  }
  std::string OutFolder() { return Capture("/bin/ls -A '" + (dir_ / "out") + "'"); }

  // Chooses source and output, named in out/, through the real dialogs.
  void Choose(const std::string& folder, const std::string& output_name) {
    PellionTest::Choose(folder, dir_ / ("out/" + output_name));
    ASSERT_TRUE(form_->BitBtnGenerateISOorBatch.is_sensitive());
  }

  // Clicks Generate ISO; returns when the build has ended. during() runs once while
  // the build is under way (the button reads "Abort", and the checks before it are
  // done).
  void Build(const std::function<void()>& during = nullptr) {
    bool ran = false;
    sigc::connection c = Glib::signal_timeout().connect(
        [&] {
          if (form_->BitBtnGenerateISOorBatch.Caption() != "Abort" || Status(0) == "Checking...") return true;
          if (during) during();
          ran = true;
          return false;
        },
        1);
    ASSERT_TRUE(UserClick(form_->BitBtnGenerateISOorBatch));
    c.disconnect();
    if (during) {
      EXPECT_TRUE(ran) << "the build ended before the test could act";
    }
  }

  std::string Iso() { return dir_ / "out/disc.iso"; }

  TempDir dir_;
  std::optional<StandInTool> tool_;
};

TEST_F(BuildTest, RealImageWithJolietLabelAndAwkwardNames) {
  const std::string folder = dir_ / "src/it's \"here\"";
  MakeDirs(folder);
  WriteFile(folder + "/café Ω.txt", "unicode");
  Choose(dir_ / "src", "disc");
  form_->EditISOLabel.set_text("My Disc 2026");
  Build([&] {
    EXPECT_EQ(Status(0), "Generating ISO...");
    EXPECT_FALSE(form_->GroupBoxSettings.is_sensitive());
    EXPECT_FALSE(form_->PanelTop.is_sensitive());
    EXPECT_TRUE(form_->BitBtnGenerateISOorBatch.is_sensitive());
  });
  EXPECT_EQ(Status(0), "ISO Generated");
  EXPECT_EQ(form_->BitBtnGenerateISOorBatch.Caption(), "Generate ISO");
  EXPECT_TRUE(form_->GroupBoxSettings.is_sensitive());
  EXPECT_TRUE(form_->PanelTop.is_sensitive());
  EXPECT_DOUBLE_EQ(form_->ProgressBar.get_fraction(), 1.0);  // the "Total" summary was read
  EXPECT_TRUE(form_->get_visible());

  const std::string info = Capture("isoinfo -d -i '" + Iso() + "'");
  EXPECT_NE(info.find("Volume id: My Disc 2026\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Joliet with UCS level"), std::string::npos) << info;
  const std::string joliet = Capture("xorriso -read_fs norock -indev '" + Iso() + "' -find / 2>/dev/null");
  EXPECT_NE(joliet.find("/café Ω.txt'"), std::string::npos) << joliet;
  EXPECT_NE(joliet.find("/sub/b.txt'"), std::string::npos) << joliet;
  const std::string rock = Capture("isoinfo -R -f -i '" + Iso() + "'");
  EXPECT_NE(rock.find("/it's \"here\"/café Ω.txt\n"), std::string::npos) << rock;

  // What the window holds next is no longer what was built: neither the bar nor the
  // status bar tells of that build any more.
  struct Next {
    const char* what;
    std::string folder;  // "" cancels the chooser
    const char* status;
    const char* files;
  };
  const Next next[] = {
      {"the chooser cancelled", "", "Status : None", "Files : 0"},
      {"a new folder", dir_ / "src/sub", "Folder loaded !", "Files : 1"},
  };
  for (const Next& n : next) {
    SCOPED_TRACE(n.what);
    Choose(dir_ / "src", "disc");
    Build();
    ASSERT_EQ(Status(0), "ISO Generated");
    ASSERT_DOUBLE_EQ(form_->ProgressBar.get_fraction(), 1.0);
    DialogScript s;
    if (n.folder.empty())
      s.Cancel();
    else
      s.ChooseFolder(n.folder);
    s.Arm();
    ASSERT_TRUE(UserClick(form_->BitBtnSelectFolder));
    EXPECT_TRUE(s.Finished() && s.Errors().empty()) << s.Report();
    EXPECT_EQ(Status(0), n.status);
    EXPECT_EQ(Status(2), n.files);
    EXPECT_EQ(form_->ProgressBar.get_fraction(), 0.0);
    EXPECT_EQ(form_->ProgressBar.get_text(), "");
  }
}

// Without settings, Joliet names are read in the locale's charset (UTF-8 here): the
// name in the image is the name on the disk, byte for byte.
TEST_F(BuildTest, FirstStartKeepsNonAsciiJolietNames) {
  info_.reset();
  form_.reset();
  Open();
  form_->CheckBoxEnableJobs.set_active(false);
  form_->CheckBoxCloseWhenDone.set_active(false);
  ASSERT_EQ(form_->ComboBoxCharsets.Text(), "UTF-8");
  WriteFile(dir_ / "src/caf\xc3\xa9.txt", "coffee");
  Choose(dir_ / "src", "disc");
  Build();
  ASSERT_EQ(Status(0), "ISO Generated");
  const std::string joliet = Capture("xorriso -read_fs norock -indev '" + Iso() + "' -find / 2>/dev/null");
  EXPECT_NE(joliet.find("'/caf\xc3\xa9.txt'\n"), std::string::npos) << joliet;
}

TEST_F(BuildTest, RealImageWithoutJoliet) {
  Choose(dir_ / "src", "disc.iso");
  form_->CheckBoxUseJoliet.set_active(false);
  Build();
  EXPECT_EQ(Status(0), "ISO Generated");
  const std::string info = Capture("isoinfo -d -i '" + Iso() + "'");
  EXPECT_NE(info.find("Volume id: ISO Label\n"), std::string::npos) << info;
  EXPECT_NE(info.find("NO Joliet present"), std::string::npos) << info;
}

TEST_F(BuildTest, ArgumentListReachesMkisofsExactly) {
  StandIn("printf '%s\\0' \"$@\" > \"$ARGS_OUT\"\n" + ImageOfTheFolder());
  setenv("ARGS_OUT", (dir_ / "args").c_str(), 1);
  Choose(dir_ / "src", "disc");
  struct Case {
    const char* what;
    bool joliet;
    int charset;
    std::string label;
    std::vector<std::string> args;
  };
  const std::string out = Iso(), src = dir_ / "src";
  // xorrisofs refuses -jcharset and takes the charset this way.
  const std::string charset = WithXorrisofs() ? "-input-charset" : "-jcharset";
  const Case cases[] = {
      {"Joliet with a trailing-blank charset", true, 21, "My 'Disc' \"2\"",
       {"-J", "-joliet-long", charset, "KOI8-R ", "-l", "-r", "-V", "My 'Disc' \"2\"", "-o", out, src}},
      {"no Joliet", false, 21, "L", {"-l", "-r", "-V", "L", "-o", out, src}},
      {"empty label", true, 54, "", {"-J", "-joliet-long", charset, "UTF-8", "-l", "-r", "-V", "", "-o", out, src}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    form_->CheckBoxUseJoliet.set_active(c.joliet);
    form_->ComboBoxCharsets.SetItemIndex(c.charset);
    form_->EditISOLabel.set_text(c.label);
    Build();
    EXPECT_EQ(Status(0), "ISO Generated");
    // mkisofs writes a hidden file beside the output, which then takes the output's place.
    std::vector<std::string> args = NulSeparated(ReadFile(dir_ / "args"));
    const auto o = std::find(args.begin(), args.end(), "-o");
    ASSERT_NE(o, args.end());
    EXPECT_EQ(DirName(o[1]), dir_ / "out");
    EXPECT_EQ(BaseName(o[1]).rfind(".disc.iso.", 0), 0u) << o[1];
    EXPECT_EQ(BaseName(o[1]).size(), std::string(".disc.iso.XXXXXX").size()) << o[1];
    o[1] = out;
    EXPECT_EQ(args, c.args);
  }
}

TEST_F(BuildTest, ProgressFollowsTheToolAndEndsWithTheSummary) {
  // A note and a pause before the first figure; progress lines 1.5 s apart, so
  // that the time left can be told; then output in small pieces, a figure cut between
  // two writes, and the summary written just before the tool ends.
  StandIn(
      "echo 'I: -input-charset not specified, using utf-8'; sleep 0.5\n"
      "for p in ' 12.34' ' 47.01' ' 88.90'; do printf '%s%% done, estimate finish Thu Dec 17 02:48:17 2026\\n' \"$p\"; "
      "sleep 1.5; done\n"
      "printf ' 9'; sleep 0.1; printf '5.10%% done\\n'\n"
      "printf 'Total translation table size: 0\\n14833 extents written (28 MB)\\n'\n" +
      ImageOfTheFolder());
  Choose(dir_ / "src", "disc");
  std::vector<int> seen;
  std::vector<std::string> texts;  // the bar's texts, in order; "(pulse)" while it pulses
  sigc::connection watch = Glib::signal_timeout().connect(
      [&] {
        const int p = static_cast<int>(std::lround(form_->ProgressBar.get_fraction() * 100));
        if (seen.empty() || seen.back() != p) seen.push_back(p);
        const bool pulsing = GTK_PROGRESS(form_->ProgressBar.gobj())->activity_mode;
        const std::string text = pulsing ? "(pulse)" : form_->ProgressBar.get_text();
        if (texts.empty() || texts.back() != text) texts.push_back(text);
        return true;
      },
      5);
  Build();
  watch.disconnect();
  EXPECT_EQ(Status(0), "ISO Generated");
  EXPECT_DOUBLE_EQ(form_->ProgressBar.get_fraction(), 1.0);
  EXPECT_NE(std::find(seen.begin(), seen.end(), 47), seen.end());
  EXPECT_NE(std::find(seen.begin(), seen.end(), 88), seen.end());

  std::string shown;
  for (const auto& t : texts) shown += "[" + t + "] ";
  const auto at = [&](const std::string& text) { return std::find(texts.begin(), texts.end(), text); };
  EXPECT_LT(at("(pulse)"), at("12 %")) << shown;
  // Two lines give the rate: about 35 % a second, well under a minute to go.
  EXPECT_LT(at("12 %"), at("47 % \u2014 less than a minute left")) << shown;
  EXPECT_NE(at("47 % \u2014 less than a minute left"), texts.end()) << shown;
  // Once it is over there is no time left to tell.
  EXPECT_EQ(form_->ProgressBar.get_text(), "100 %");
  EXPECT_FALSE(GTK_PROGRESS(form_->ProgressBar.gobj())->activity_mode);
}

TEST_F(BuildTest, FailuresAreReportedAndTheOlderImageStays) {
  struct Case {
    const char* what;
    std::function<void()> prepare;
    std::string label;
    const char* message;
  };
  const Case cases[] = {
      {"charset the tool doesn't know (real tool)",
       [&] { form_->ComboBoxCharsets.SetItemIndex(18); },  // MuleLao-1
       "L", WithXorrisofs() ? "Cannot assume as local character set: 'MuleLao-1'" : "Unknown charset"},
      {"half an image, then an error",
       [&] { StandIn(std::string(kFindOutput) + "echo partial > \"$out\"; echo 'genisoimage: No space left on device' >&2; exit 5\n"); },
       "L", "exit status 5"},
      {"an error that touched nothing", [&] { StandIn("echo 'bad option' >&2; exit 3\n"); }, "L", "exit status 3"},
  };
  Choose(dir_ / "src", "disc");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    tool_.reset();
    form_->ComboBoxCharsets.SetItemIndex(54);
    form_->EditISOLabel.set_text(c.label);
    WriteFile(Iso(), "an older image");
    c.prepare();
    DialogScript box;
    box.Message(c.message).Arm(15000);
    Build();
    EXPECT_TRUE(RunUntil([&] { return box.Finished(); })) << box.Report();
    EXPECT_TRUE(box.Errors().empty()) << box.Report();
    EXPECT_EQ(Status(0), "ISO Failed");
    EXPECT_EQ(form_->BitBtnGenerateISOorBatch.Caption(), "Generate ISO");
    // The tool wrote beside it; the older image and its folder are as they were.
    EXPECT_EQ(ReadFile(Iso()), "an older image");
    EXPECT_EQ(OutFolder(), "disc.iso\n");
  }
}

TEST_F(BuildTest, AbortEndsASilentToolAndRemovesItsHalfImage) {
  StandIn(std::string(kFindOutput) + "echo $$ > \"$PID_OUT\"; echo partial > \"$out\"; exec sleep 30\n");
  setenv("PID_OUT", (dir_ / "pid").c_str(), 1);
  Choose(dir_ / "src", "disc");
  Build([&] {
    ASSERT_TRUE(RunUntil([&] { return HalfImageWritten(); }));
    ASSERT_TRUE(UserClick(form_->BitBtnGenerateISOorBatch));
    EXPECT_EQ(Status(0), "Aborting ISO...");
    EXPECT_EQ(form_->BitBtnGenerateISOorBatch.Caption(), "Aborting...");
    EXPECT_FALSE(form_->BitBtnGenerateISOorBatch.is_sensitive());
  });
  EXPECT_EQ(Status(0), "ISO Aborted");
  EXPECT_EQ(form_->BitBtnGenerateISOorBatch.Caption(), "Generate ISO");
  EXPECT_TRUE(form_->BitBtnGenerateISOorBatch.is_sensitive());
  EXPECT_EQ(form_->GetStatus(), TStatus::Idle);
  EXPECT_TRUE(ProcessGone(std::atoi(ReadFile(dir_ / "pid").c_str())));  // ended and reaped
  EXPECT_EQ(OutFolder(), "");
}

// The search for a program passes over a file that may not be run; the build must run
// what it found, not the first file of that name along the path.
TEST_F(BuildTest, AMkisofsThatMayNotBeRunIsPassedOverForTheRealOne) {
  StandIn("exit 0\n", 0644);
  Choose(dir_ / "src", "disc");
  form_->EditISOLabel.set_text("Found");
  Build();
  EXPECT_EQ(Status(0), "ISO Generated");
  EXPECT_NE(Capture("isoinfo -d -i '" + Iso() + "'").find("Volume id: Found\n"), std::string::npos);
}

TEST_F(BuildTest, CloseWhenDoneEndsTheProgramAfterAFinishedOrAbortedBuild) {
  StandIn("exec sleep 30\n");
  Choose(dir_ / "src", "disc");
  form_->CheckBoxCloseWhenDone.set_active(true);
  Build([&] { UserClick(form_->BitBtnGenerateISOorBatch); });
  EXPECT_EQ(Status(0), "ISO Aborted");
  EXPECT_FALSE(form_->get_visible());

  ShowAndWaitMapped(*form_);
  StandIn("echo 'Total translation table size: 0'\n" + ImageOfTheFolder());
  Build();
  EXPECT_EQ(Status(0), "ISO Generated");
  EXPECT_FALSE(form_->get_visible());
}

TEST_F(BuildTest, ClosingTheWindowDuringABuildEndsTheToolFirst) {
  StandIn("echo $$ > \"$PID_OUT\"; exec sleep 30\n");
  setenv("PID_OUT", (dir_ / "pid").c_str(), 1);
  Choose(dir_ / "src", "disc");
  Build([&] {
    ASSERT_TRUE(RunUntil([&] { return Exists(dir_ / "pid"); }));
    RequestClose(XidOf(*form_));
  });
  EXPECT_EQ(Status(0), "ISO Aborted");
  EXPECT_FALSE(form_->get_visible());
  EXPECT_FALSE(form_->WorkerExistsForTest());
  EXPECT_TRUE(ProcessGone(std::atoi(ReadFile(dir_ / "pid").c_str())));
}

TEST_F(BuildTest, DropDuringABuildIsIgnored) {
  StandIn("exec sleep 30\n");
  Choose(dir_ / "src", "disc");
  Build([&] {
    DropOn(*form_, "file://" + (dir_ / "out") + "\r\n");
    EXPECT_EQ(form_->FolderPath(), dir_ / "src");
    EXPECT_EQ(Status(0), "Generating ISO...");
    UserClick(form_->BitBtnGenerateISOorBatch);
  });
  EXPECT_EQ(form_->FolderPath(), dir_ / "src");
}

TEST_F(BuildTest, ADroppedLinkToAFolderBuildsTheFolderBehindIt) {
  symlink((dir_ / "src").c_str(), (dir_ / "link").c_str());
  DropOn(*form_, "file://" + (dir_ / "link") + "\r\n");
  ASSERT_TRUE(RunUntil([&] { return Status(0) == "Folder loaded !"; })) << Status(0);
  DialogScript o;
  o.SaveAs(dir_ / "out", "disc").Arm();
  ASSERT_TRUE(UserClick(form_->BitBtnSelectOutput));
  Build();
  EXPECT_EQ(Status(0), "ISO Generated");
  // The window keeps the path as it was given.
  EXPECT_EQ(form_->FolderPath(), dir_ / "link");
  EXPECT_EQ(std::string(form_->EditFolder.get_text()), dir_ / "link");
  const std::string rock = Capture("isoinfo -R -f -i '" + Iso() + "'");
  EXPECT_NE(rock.find("/sub/b.txt\n"), std::string::npos) << rock;
  const std::string joliet = Capture("xorriso -read_fs norock -indev '" + Iso() + "' -find / 2>/dev/null");
  EXPECT_NE(joliet.find("/sub/b.txt'"), std::string::npos) << joliet;
}

TEST_F(BuildTest, NoToolAnywhereIsSaidAndNothingIsWritten) {
  Choose(dir_ / "src", "disc");
  const StandInTool nothing(StandInTool::AloneOnPath);
  DialogScript box;
  box.Message("No mkisofs was found. Install the package genisoimage or xorriso.").Arm(15000);
  ASSERT_TRUE(UserClick(form_->BitBtnGenerateISOorBatch));
  EXPECT_TRUE(RunUntil([&] { return box.Finished(); })) << box.Report();
  EXPECT_TRUE(box.Errors().empty()) << box.Report();
  EXPECT_FALSE(Exists(Iso()));
  EXPECT_EQ(form_->BitBtnGenerateISOorBatch.Caption(), "Generate ISO");
  EXPECT_TRUE(form_->PanelTop.is_sensitive());
}

// xorrisofs numbers long names that agree at the start and says nothing; the window
// reads the image and says what Windows shows.
TEST_F(BuildTest, LongNamesThatXorrisofsNumberedAreToldInTheWarningBox) {
  const std::string start(100, 'n');
  const std::string first = start + std::string(16, 'x') + ".txt";
  const std::string second = start + std::string(16, 'y') + ".txt";
  WriteFile(dir_ / ("src/sub/" + first), "1");
  WriteFile(dir_ / ("src/sub/" + second), "2");
  Choose(dir_ / "src", "disc");
  DialogScript box;
  box.Message("2 names are longer than the 103 characters that Joliet holds", Gtk::RESPONSE_ACCEPT);
  if (WithXorrisofs())
    box.Message("The image was built, but xorrisofs numbered long names that agree at the start: Windows shows "
                "\u201c" + start.substr(0, 99) + "0.txt\u201d, \u201c" + start.substr(0, 99) +
                "1.txt\u201d in place of \u201csub/" + first + "\u201d, \u201csub/" + second + "\u201d.");
  box.Arm(15000);
  Build();
  EXPECT_TRUE(RunUntil([&] { return box.Finished(); })) << box.Report();
  EXPECT_TRUE(box.Errors().empty()) << box.Report();
  EXPECT_EQ(Status(0), WithXorrisofs() ? "ISO Generated with warnings" : "ISO Generated");
  EXPECT_EQ(form_->ExitCode(), WithXorrisofs() ? 3 : 0);
  EXPECT_TRUE(Exists(Iso()));
}

TEST_F(BuildTest, EntriesTheToolLeavesOutAreToldAndListed) {
  // The real tool as nobody, for whom permission bits hold.
  // The hidden file for the image is Pellion's, who is root here: nobody may write it.
  StandIn(std::string(kFindOutput) + "chmod 666 \"$out\"; cd /; exec setpriv --reuid=65534 --regid=65534 --clear-groups env HOME=/nonexistent '" + RealMkisofs() + "' \"$@\"\n");
  chmod(dir_.path().c_str(), 0755);
  chmod((dir_ / "out").c_str(), 0777);
  WriteFile(dir_ / "src/secret.txt", "x");
  chmod((dir_ / "src/secret.txt").c_str(), 0);
  MakeDirs(dir_ / "src/closed");
  chmod((dir_ / "src/closed").c_str(), 0);
  {
    // The count sees what the user can't read, as a user's count does.
    DropFileAccessRights as_a_user;
    Choose(dir_ / "src", "disc");
  }
  form_->CheckBoxCloseWhenDone.set_active(true);
  DialogScript box;
  box.Message("1 file and 1 folder can't be read", Gtk::RESPONSE_ACCEPT)
      .Message("The image was built, but mkisofs left 2 entries out of it")
      .Arm(15000);
  Build();
  chmod((dir_ / "src/closed").c_str(), 0755);
  EXPECT_TRUE(RunUntil([&] { return box.Finished(); })) << box.Report();
  EXPECT_TRUE(box.Errors().empty()) << box.Report();
  ASSERT_EQ(box.Texts().size(), 2u);
  const std::string& told = box.Texts()[1];
  if (WithXorrisofs()) {
    // xorrisofs would stop at them: Build anyway told it to leave them out.
    EXPECT_NE(told.find(dir_ / "src/secret.txt can't be read - left out"), std::string::npos) << told;
    EXPECT_NE(told.find(dir_ / "src/closed can't be read - left out"), std::string::npos) << told;
  } else {
    EXPECT_NE(told.find("File " + dir_ / "src/secret.txt is not readable - ignoring"), std::string::npos) << told;
    EXPECT_NE(told.find("Unable to open directory " + dir_ / "src/closed"), std::string::npos) << told;
  }
  EXPECT_EQ(Status(0), "ISO Generated with warnings");
  EXPECT_EQ(form_->ExitCode(), 3);
  EXPECT_FALSE(form_->get_visible());  // Close when done, once the box was read
  EXPECT_NE(Capture("isoinfo -R -f -i '" + Iso() + "'").find("/sub/b.txt\n"), std::string::npos);
}

TEST_F(BuildTest, AnAbortThatComesAfterTheToolFinishedKeepsTheImage) {
  // The tool finishes once the test is ready for it.
  StandIn(std::string(kFindOutput) + "while [ ! -e \"$GO\" ]; do sleep 0.01; done\n" + ImageOfTheFolder());
  setenv("GO", (dir_ / "go").c_str(), 1);
  Choose(dir_ / "src", "disc");
  Build([&] {
    WriteFile(dir_ / "go", "");
    // The worker has seen the end; the window has not yet: the click lands between.
    while (!form_->GetProcessDone()) usleep(1000);
    ASSERT_TRUE(UserClick(form_->BitBtnGenerateISOorBatch));
  });
  EXPECT_EQ(Status(0), "ISO Generated");
  EXPECT_EQ(form_->ExitCode(), 0);
  // The image the tool wrote, kept.
  EXPECT_NE(Capture("isoinfo -R -f -i '" + Iso() + "'").find("/sub/b.txt\n"), std::string::npos);
}

TEST_F(BuildTest, AFailureInBytesThatAreNotUtf8IsShownAndCloseWhenDoneHolds) {
  StandIn("printf 'genisoimage: Unable to open caf\\351.txt\\n' >&2; exit 1\n");
  Choose(dir_ / "src", "disc");
  form_->CheckBoxCloseWhenDone.set_active(true);
  DialogScript box;
  box.Message("mkisofs failed with exit status 1.\ngenisoimage: Unable to open caf\\xE9.txt").Arm(15000);
  Build();
  EXPECT_TRUE(RunUntil([&] { return box.Finished(); })) << box.Report();
  EXPECT_TRUE(box.Errors().empty()) << box.Report();
  EXPECT_EQ(Status(0), "ISO Failed");
  EXPECT_FALSE(form_->get_visible());
}

TEST_F(BuildTest, AnOutputThatIsNotAnImageIsAskedAbout) {
  WriteFile(dir_ / "out/thesis", "my thesis");
  DialogScript s;
  s.ChooseFolder(dir_ / "src").Arm();
  ASSERT_TRUE(UserClick(form_->BitBtnSelectFolder));
  struct Case {
    const char* what;
    int answer;
    std::string output;
  };
  const Case cases[] = {{"No keeps it", Gtk::RESPONSE_NO, ""}, {"Yes takes it", Gtk::RESPONSE_YES, dir_ / "out/thesis"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DialogScript o;
    o.SaveAs(dir_ / "out", "thesis")
        .Step("the question, No by default",
              [&](Gtk::Dialog& d, std::string& error) {
                const std::string text = MessageText(d);
                if (text != "\u201Cthesis\u201D exists and is not a disc image. Replace it?") error = "says " + text;
                GtkWidget* chosen = gtk_window_get_default_widget(GTK_WINDOW(d.gobj()));
                if (!chosen || gtk_dialog_get_response_for_widget(d.gobj(), chosen) != Gtk::RESPONSE_NO)
                  error += " No is not the default";
                return c.answer;
              })
        .Arm();
    ASSERT_TRUE(UserClick(form_->BitBtnSelectOutput));
    EXPECT_TRUE(o.Finished() && o.Errors().empty()) << o.Report();
    EXPECT_EQ(form_->OutputPath(), c.output);
    EXPECT_EQ(form_->BitBtnGenerateISOorBatch.is_sensitive(), !c.output.empty());
    EXPECT_EQ(ReadFile(dir_ / "out/thesis"), "my thesis");
  }
  // An image is rebuilt without a question (the stray-dialog guard would catch one).
  ASSERT_EQ(Capture("genisoimage -quiet -o '" + (dir_ / "out/old.iso") + "' '" + (dir_ / "src") + "' 2>&1 && echo ok"),
            "ok\n");
  DialogScript o;
  o.SaveAs(dir_ / "out", "old.iso").Arm();
  ASSERT_TRUE(UserClick(form_->BitBtnSelectOutput));
  EXPECT_TRUE(o.Finished() && o.Errors().empty()) << o.Report();
  EXPECT_EQ(form_->OutputPath(), dir_ / "out/old.iso");
}

// A USB stick chosen as output: the image would have replaced its device node with a
// file, and the stick kept its old image. A loop device that holds an old image
// stands in for it; it passes for an image.
TEST_F(BuildTest, ADiskOrAnythingElseThatIsNoRegularFileIsRefusedAsOutput) {
  ASSERT_EQ(Capture("genisoimage -quiet -o '" + (dir_ / "out/old.iso") + "' '" + (dir_ / "src") + "' 2>&1 && echo ok"),
            "ok\n");
  const std::string old_image = ReadFile(dir_ / "out/old.iso");
  LoopDisk stick(dir_ / "out/old.iso", dir_ / "out/stick");
  ASSERT_EQ(mkfifo((dir_ / "out/fifo.iso").c_str(), 0600), 0);
  DialogScript s;
  s.ChooseFolder(dir_ / "src").Arm();
  ASSERT_TRUE(UserClick(form_->BitBtnSelectFolder));
  struct Case {
    const char* name;
    const char* says;
  };
  std::vector<Case> cases = {{"fifo.iso", "fifo.iso\u201D is not a regular file, and Pellion makes image files."}};
  if (stick.available())
    cases.push_back({"stick", "stick\u201D is a disk, not a file, and Pellion makes image files. Build the image into "
                              "a file, then put it on the disk or USB stick with a disk writer (GNOME Disks' "
                              "\u201CRestore Disk Image\u201D, or dd)."});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DialogScript o;
    o.SaveAs(dir_ / "out", c.name).Step("the refusal", Answer(c.says, {"gtk-ok*"}, Gtk::RESPONSE_OK)).Arm();
    ASSERT_TRUE(UserClick(form_->BitBtnSelectOutput));
    EXPECT_TRUE(o.Finished() && o.Errors().empty()) << o.Report();
    EXPECT_EQ(form_->OutputPath(), "");
    EXPECT_FALSE(form_->BitBtnGenerateISOorBatch.is_sensitive());
    EXPECT_FALSE(form_->BitBtnAddJob.is_sensitive());
  }
  if (!stick.available()) GTEST_SKIP() << stick.why() << "; a pipe was refused";
  struct stat st;
  ASSERT_EQ(lstat((dir_ / "out/stick").c_str(), &st), 0);
  EXPECT_TRUE(S_ISBLK(st.st_mode));
  EXPECT_EQ(stick.Contents(), old_image);
}

// A build killed with SIGKILL leaves its hidden file beside the output, as large as it
// had grown. The next build asks before it starts.
TEST_F(BuildTest, WhatAKilledBuildLeftIsAskedAboutBeforeTheNext) {
  Choose(dir_ / "src", "disc");
  const std::string left = dir_ / "out/.disc.iso.k1LLed";
  const std::vector<std::string> buttons = {"gtk-cancel", "Keep it", "Remove*"};
  const std::string question = "A build that was cut short left a hidden file of 1.0 MB beside "
                               "\u201Cdisc.iso\u201D:\n" +
                               left + "\nIt is half an image that nothing uses. Remove it?";
  struct Case {
    const char* what;
    int answer;
    bool built;
    bool kept;
  };
  for (const Case& c : {Case{"cancel", Gtk::RESPONSE_CANCEL, false, true},
                        Case{"keep", Gtk::RESPONSE_ACCEPT, true, true},
                        Case{"remove", Gtk::RESPONSE_APPLY, true, false}}) {
    SCOPED_TRACE(c.what);
    unlink(Iso().c_str());
    WriteFile(left, std::string(1000000, 'h'));
    DialogScript box;
    box.Step("the question", Answer(question, buttons, c.answer)).Arm();
    Build();
    EXPECT_TRUE(box.Finished() && box.Errors().empty()) << box.Report();
    EXPECT_EQ(Exists(Iso()), c.built);
    EXPECT_EQ(Exists(left), c.kept);
  }
  // Nothing left: nothing asked (the stray-dialog guard would catch a box).
  Build();
  EXPECT_EQ(Status(0), "ISO Generated");
}

TEST_F(BuildTest, EndSignalsAbortABuildAndCloseTheWindow) {
  form_->CatchEndSignals();
  StandIn(std::string(kFindOutput) + "echo $$ > \"$PID_OUT\"; echo partial > \"$out\"; exec sleep 30\n");
  setenv("PID_OUT", (dir_ / "pid").c_str(), 1);
  Choose(dir_ / "src", "disc");
  Build([&] {
    ASSERT_TRUE(RunUntil([&] { return HalfImageWritten(); }));
    kill(getpid(), SIGTERM);
  });
  EXPECT_EQ(Status(0), "ISO Aborted");
  EXPECT_FALSE(form_->get_visible());
  EXPECT_EQ(form_->ExitCode(), 128 + SIGTERM);
  EXPECT_TRUE(ProcessGone(std::atoi(ReadFile(dir_ / "pid").c_str())));
  EXPECT_EQ(OutFolder(), "");
  // The settings are written as at any end.
  EXPECT_NE(CloseAndReadSettings().find("CloseWhenDone=0\n"), std::string::npos);
}

TEST_F(BuildTest, AnEndSignalOutsideABuildClosesTheWindow) {
  form_->CatchEndSignals();
  kill(getpid(), SIGHUP);
  EXPECT_TRUE(RunUntil([&] { return !form_->get_visible(); }));
  EXPECT_EQ(form_->ExitCode(), 128 + SIGHUP);
}

// With the defaults the image's sum is saved beside it, where sha256sum accepts it. The
// row under the settings tells what was verified and the sum, as text that can be
// selected; its tooltip and its description for a screen reader tell all that was made,
// and Open Folder is offered. With Verify and Checksum off there is neither sum nor
// read-back, and the row says so; a build that makes nothing leaves the row empty.
TEST_F(BuildTest, TheImagesSumIsSavedBesideItAndTheResultShown) {
  ASSERT_TRUE(form_->CheckBoxVerify.get_active());
  ASSERT_TRUE(form_->CheckBoxChecksum.get_active());
  EXPECT_FALSE(form_->ButtonOpenFolder.is_visible());
  Choose(dir_ / "src", "disc");
  Build();
  ASSERT_EQ(Status(0), "ISO Generated");
  int status = -1;
  EXPECT_EQ(Capture("cd '" + (dir_ / "out") + "' && sha256sum -c disc.iso.sha256 2>&1", &status), "disc.iso: OK\n");
  EXPECT_EQ(status, 0);
  const std::string sum = ReadFile(dir_ / "out/disc.iso.sha256").substr(0, 64);
  const std::string proof = "2 files compared with the folder.\nSHA-256: " + sum;
  EXPECT_EQ(form_->LabelResult.get_text(), proof);
  EXPECT_TRUE(form_->LabelResult.get_selectable());
  EXPECT_TRUE(form_->LabelResult.is_drawable());
  EXPECT_TRUE(form_->ButtonOpenFolder.is_drawable());
  EXPECT_TRUE(form_->ButtonOpenFolder.is_sensitive());
  EXPECT_DOUBLE_EQ(form_->ProgressBar.get_fraction(), 1.0);
  struct stat image;
  ASSERT_EQ(stat(Iso().c_str(), &image), 0);
  const std::string whole = form_->LabelResult.get_tooltip_text();
  const std::string made = "Made \u201c" + Iso() + "\u201d from \u201c" + (dir_ / "src") + "\u201d.\n";
  EXPECT_EQ(whole.substr(0, made.size()), made) << whole;
  EXPECT_NE(whole.find(" (" + std::to_string(image.st_size) + " bytes): 1 % of a CD 700 MB.\n" + proof),
            std::string::npos)
      << whole;
  EXPECT_EQ(atk_object_get_description(gtk_widget_get_accessible(GTK_WIDGET(form_->LabelResult.gobj()))), whole);

  unlink((dir_ / "out/disc.iso.sha256").c_str());
  form_->CheckBoxVerify.set_active(false);
  form_->CheckBoxChecksum.set_active(false);
  Build();
  ASSERT_EQ(Status(0), "ISO Generated");
  EXPECT_EQ(OutFolder(), "disc.iso\n");
  EXPECT_EQ(form_->LabelResult.get_text(), "Not compared with the folder: Verify was off.");
  EXPECT_TRUE(form_->ButtonOpenFolder.is_drawable());

  StandIn("echo 'mkisofs: no room' >&2\nexit 2\n");
  DialogScript box;
  box.Message("mkisofs failed with exit status 2.").Arm();
  Build();
  EXPECT_TRUE(box.Finished() && box.Errors().empty()) << box.Report();
  EXPECT_EQ(Status(0), "ISO Failed");
  EXPECT_EQ(form_->LabelResult.get_text(), "");
  EXPECT_FALSE(form_->LabelResult.get_has_tooltip());
  EXPECT_FALSE(form_->ButtonOpenFolder.is_visible());
  EXPECT_EQ(CloseAndReadSettings(), "[Settings]\nEnableJobs=0\nCloseWhenDone=0\nCharsetIndex=54\nHidemkisofs=1\n"
                                    "UseJoliet=1\nVerify=0\nChecksum=0\n");
}

// A build that ends with a warning and keeps its image tells in its box, under the
// warning, what was made; Open Folder is offered as after a plain success.
TEST_F(BuildTest, TheWarningBoxTellsWhatWasMadeToo) {
  StandIn("'" + RealMkisofs() + "' \"$@\" || exit $?\necho 'a line more' >> '" + (dir_ / "src/a.txt") + "'\n");
  Choose(dir_ / "src", "disc");
  std::string told;
  DialogScript box;
  box.Step("the warning", [&](Gtk::Dialog& d, std::string&) {
    std::vector<Gtk::Widget*> todo = {&d};
    while (!todo.empty()) {
      Gtk::Widget* w = todo.back();
      todo.pop_back();
      if (auto* label = dynamic_cast<Gtk::Label*>(w); label && label->get_visible()) told += label->get_text() + "\n";
      if (auto* c = dynamic_cast<Gtk::Container*>(w))
        for (Gtk::Widget* child : c->get_children()) todo.push_back(child);
    }
    return int(Gtk::RESPONSE_OK);
  });
  box.Arm();
  Build();
  EXPECT_TRUE(box.Finished() && box.Errors().empty()) << box.Report();
  EXPECT_EQ(Status(0), "ISO Generated with warnings");
  EXPECT_NE(told.find("Changed in the folder during the build"), std::string::npos) << told;
  EXPECT_NE(told.find("Made \u201c" + Iso() + "\u201d from \u201c" + (dir_ / "src") + "\u201d.\n"),
            std::string::npos)
      << told;
  const std::string sum = ReadFile(dir_ / "out/disc.iso.sha256").substr(0, 64);
  EXPECT_NE(told.find("2 files compared with the folder.\nSHA-256: " + sum), std::string::npos) << told;
  EXPECT_EQ(form_->LabelResult.get_text(), "2 files compared with the folder.\nSHA-256: " + sum);
  EXPECT_TRUE(form_->ButtonOpenFolder.is_drawable());
}

// Open Folder shows the image's folder in the desktop's file manager (a stand-in made
// the default for folders), whatever its name holds; with no file manager a box gives
// the system's reason, and the folder stays offered.
TEST_F(BuildTest, OpenFolderShowsTheImagesFolderInTheFileManager) {
  StandInFileManager files;
  for (const std::string name : {"my images", "-x --help", "caf\u00e9 \u2603"}) {
    SCOPED_TRACE(name);
    MakeDirs(dir_ / ("out/" + name));
    Choose(dir_ / "src", name + "/disc.iso");
    Build();
    ASSERT_EQ(Status(0), "ISO Generated");
    files.Forget();
    ASSERT_TRUE(UserClick(form_->ButtonOpenFolder));
    ASSERT_TRUE(RunUntil([&] { return !files.Received().empty(); }, 10000));
    // GIO hands a program that takes a URI a local folder's path.
    EXPECT_EQ(files.Received(), "1\n" + dir_ / ("out/" + name) + "\n");
  }

  files.SetInstalled(false);
  DialogScript box;
  box.Step("the failure", Answer("The image's folder \u201c" + dir_ / "out/caf\u00e9 \u2603" +
                                     "\u201d could not be shown in a file manager.\n"
                                     "No application is registered as handling this file.",
                                 {"gtk-ok*"}, Gtk::RESPONSE_OK));
  ClickAnswering(form_->ButtonOpenFolder, box);
  EXPECT_TRUE(form_->ButtonOpenFolder.is_drawable());
}

// A file in the sum's place that is no checksum file gets the question an output
// that is no image gets: Cancel leaves it byte for byte and builds nothing.
TEST_F(BuildTest, AFileInTheSumsPlaceIsAskedAbout) {
  WriteFile(dir_ / "out/disc.iso.sha256", "my notes\n");
  Choose(dir_ / "src", "disc");
  for (const int answer : {Gtk::RESPONSE_CANCEL, Gtk::RESPONSE_YES}) {
    SCOPED_TRACE(answer == Gtk::RESPONSE_YES ? "Yes" : "Cancel");
    DialogScript box;
    box.Message("\u201Cdisc.iso.sha256\u201D exists and is not a checksum file. Replace it?", answer).Arm();
    Build();
    EXPECT_TRUE(box.Finished() && box.Errors().empty()) << box.Report();
    if (answer == Gtk::RESPONSE_CANCEL) {
      EXPECT_EQ(ReadFile(dir_ / "out/disc.iso.sha256"), "my notes\n");
      EXPECT_EQ(OutFolder(), "disc.iso.sha256\n");
    } else {
      EXPECT_EQ(Status(0), "ISO Generated");
      const std::string result = form_->LabelResult.get_text();
      EXPECT_EQ(ReadFile(dir_ / "out/disc.iso.sha256"), result.substr(result.size() - 64) + "  disc.iso\n");
    }
  }
}

// The image is read after the tool, read back and for its sum or for its sum alone,
// with its progress in the bar; Abort then ends the build as during the tool: no
// image, no sum, nothing hidden left.
TEST_F(BuildTest, AbortWhileTheImageIsReadLeavesNothing) {
  WriteFile(dir_ / "src/big.bin", "");
  ASSERT_EQ(truncate((dir_ / "src/big.bin").c_str(), 2LL << 30), 0);
  Choose(dir_ / "src", "disc");
  struct Case {
    bool verify;
    const char* bar;
  };
  for (const Case& c : {Case{true, "Verifying \u2026 "}, Case{false, "Computing the checksum\u2026 "}}) {
    SCOPED_TRACE(c.bar);
    form_->CheckBoxVerify.set_active(c.verify);
    // Looked at from the event loop that the window turns while it reads.
    bool reading_shown = false;
    sigc::connection watch = Glib::signal_timeout().connect(
        [&] {
          if (form_->ProgressBar.get_text().raw().rfind(c.bar, 0) != 0) return true;
          reading_shown = true;
          UserClick(form_->BitBtnGenerateISOorBatch);
          return false;
        },
        1);
    Build();
    watch.disconnect();
    EXPECT_TRUE(reading_shown);
    EXPECT_EQ(Status(0), "ISO Aborted");
    EXPECT_EQ(form_->ExitCode(), 2);
    EXPECT_EQ(form_->LabelResult.get_text(), "");
    EXPECT_FALSE(form_->ButtonOpenFolder.is_visible());
    EXPECT_EQ(OutFolder(), "");
  }
}
