// SPDX-License-Identifier: GPL-2.0-or-later
// The checks that Generate ISO and Add make before anything is built: the real boxes
// answered by the test, real folders (a sparse 4.5 GiB file, a small tmpfs), the real
// genisoimage, and the image read back with 7zz, which reads UDF.
// What the count notices on its way (files too large, unreadable entries, long names)
// is handed to the window as the count would hand it.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "gtk_test_kit.h"
#include "isotool.h"
#include "pellion_fixture.h"
#include "privileges.h"
#include "x11_windows.h"

using namespace testkit;

namespace {

const std::string kSeventeenAccents = [] {
  std::string s;
  for (int i = 0; i < 17; ++i) s += "\xC3\xA9";
  return s;
}();
const char* const kLabelRefusal = "The volume label is 34 bytes long; an ISO 9660 label holds at most 32.";


}  // namespace

class ChecksTest : public PellionTest {
 protected:
  void SetUp() override {
    PellionTest::SetUp();
    MakeSmallSource(dir_.path());
  }

  void OpenWindow(bool jobs = false) {
    Open(std::string("[Settings]\nEnableJobs=") + (jobs ? "1" : "0") + "\nCloseWhenDone=0\nCharsetIndex=54\n");
  }

  std::string Iso() { return dir_ / "out/disc.iso"; }

  // Hands the window findings of the count in place of those it made in the folder:
  // what a real folder shows only at a cost (a file over 4 GiB, entries root can read
  // all the same).
  void PretendCountFound(const FolderNotes& found) { form_->SourceNotes = found; }
  // The findings, one kind at a time.
  FolderNotes AFileOver4GiB() {
    FolderNotes found;
    found.big_files = 1;
    found.largest_path = dir_ / "src/big.bin";
    found.largest_size = 4831838208;
    return found;
  }
  static FolderNotes Unreadable(int64_t files, const std::vector<std::string>& folders = {}) {
    FolderNotes found;
    found.unreadable_files = files;
    found.unopened_folders = static_cast<int64_t>(folders.size());
    found.unopened_folder_paths = folders;
    return found;
  }
  static FolderNotes LongNames(int64_t names, const std::vector<std::string>& first_few) {
    FolderNotes found;
    found.long_names = names;
    found.long_name_paths = first_few;
    return found;
  }

  TempDir dir_;
};

TEST_F(ChecksTest, ALabelTooLongInBytesIsRefusedAndKept) {
  OpenWindow();
  Choose(dir_ / "src", Iso());
  form_->EditISOLabel.set_text(kSeventeenAccents);
  DialogScript s;
  s.Step("refusal", Answer(kLabelRefusal, {"gtk-ok*"}, Gtk::RESPONSE_OK));
  ClickAnswering(form_->BitBtnGenerateISOorBatch, s);
  EXPECT_FALSE(Exists(Iso()));
  EXPECT_EQ(form_->EditISOLabel.get_text(), kSeventeenAccents);
  EXPECT_EQ(form_->BitBtnGenerateISOorBatch.Caption(), "Generate ISO");
  EXPECT_TRUE(form_->PanelTop.is_sensitive());
  EXPECT_EQ(Status(0), "Folder loaded !");
}

TEST_F(ChecksTest, AddRefusesWhatWouldFailAndAddsTheRest) {
  OpenWindow(true);
  Choose(dir_ / "src", Iso());
  struct Case {
    const char* what;
    std::string label;
    FolderNotes found;
    std::string refusal;  // "" when the job is added
  };
  const Case cases[] = {
      {"label too long", kSeventeenAccents, FolderNotes(), kLabelRefusal},
      // xorrisofs writes it whole without a question: the line can run.
      {"a file too large", "L", AFileOver4GiB(),
       WithXorrisofs() ? "" : "A script line can't answer the question whether to add UDF"},
      {"unreadable entries are asked about only when it builds", "L", Unreadable(3), ""},
  };
  int rows = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    form_->EditISOLabel.set_text(c.label);
    PretendCountFound(c.found);
    DialogScript s;
    if (!c.refusal.empty()) s.Message(c.refusal);
    ClickAnswering(form_->BitBtnAddJob, s);
    if (c.refusal.empty()) ++rows;
    EXPECT_EQ(form_->ListViewJobs.Count(), rows);
  }
}

TEST_F(ChecksTest, BuildAnywayOrCancel) {
  OpenWindow();
  Choose(dir_ / "src", Iso());
  const std::vector<std::string> anyway = {"gtk-cancel*", "_Build anyway"};
  struct Case {
    const char* what;
    FolderNotes found;
    std::string text;
  };
  const Case cases[] = {
      {"unreadable entries", Unreadable(12, {dir_ / "src/locked"}),
       "12 files and 1 folder can't be read and will be left out of the image:"},
      {"names too long for Joliet", LongNames(3, {dir_ / "src/long"}),
       "3 names are longer than the 103 characters that Joliet holds; Windows will see them cut:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PretendCountFound(c.found);
    const std::string before = Status(0);
    DialogScript cancel;
    cancel.Step("cancel", Answer(c.text, anyway, Gtk::RESPONSE_CANCEL));
    ClickAnswering(form_->BitBtnGenerateISOorBatch, cancel);
    EXPECT_FALSE(Exists(Iso()));
    EXPECT_EQ(Status(0), before);

    DialogScript build;
    build.Step("build anyway", Answer(c.text, anyway, Gtk::RESPONSE_ACCEPT));
    // xorrisofs is told to leave out what the count found unreadable, and says so
    // as genisoimage would have.
    const bool left_out = WithXorrisofs() && c.text.find("can't be read") != std::string::npos;
    if (left_out) build.Message("The image was built, but mkisofs left 1 entry out of it");
    ClickAnswering(form_->BitBtnGenerateISOorBatch, build, 60000);
    EXPECT_EQ(Status(0), left_out ? "ISO Generated with warnings" : "ISO Generated");
    EXPECT_TRUE(Exists(Iso()));
    unlink(Iso().c_str());
  }
  // With Joliet off, long names are no matter.
  form_->CheckBoxUseJoliet.set_active(false);
  DialogScript none;
  ClickAnswering(form_->BitBtnGenerateISOorBatch, none, 60000);
  EXPECT_EQ(Status(0), "ISO Generated");
}

TEST_F(ChecksTest, TooLittleRoomOnASmallTmpfs) {
  const SmallTmpfs out(dir_ / "out", "2m");
  if (!out.mounted()) GTEST_SKIP() << "mounting a tmpfs was refused here";
  struct Case {
    const char* what;
    std::function<void(const std::string& folder)> make;
    const char* question;
  };
  const Case cases[] = {
      {"a file of 3 MB", [](const std::string& f) { WriteFile(f + "/three-megabytes.bin", std::string(3000000, 'x')); },
       "The image needs about 3.4 MB; the drive that holds it has 2.1 MB free."},
      // Each target takes room in the image, though the count finds no bytes in a link;
      // the image is 3.8 MB (genisoimage), 3.7 MB (xorrisofs).
      {"5,000 links with targets of 400 bytes",
       [](const std::string& f) {
         std::string target;
         while (target.size() < 400) target += "/a-folder-name";
         for (int i = 0; i < 5000; ++i) symlink(target.substr(0, 400).c_str(), (f + "/link" + std::to_string(i)).c_str());
       },
       "The image needs about 4.3 MB; the drive that holds it has 2.1 MB free."},
  };
  OpenWindow();
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = dir_ / ("src" + std::to_string(n++));
    MakeDirs(folder);
    c.make(folder);
    Choose(folder, Iso());
    DialogScript s;
    s.Step("cancel", Answer(c.question, {"gtk-cancel*", "_Build anyway"}, Gtk::RESPONSE_CANCEL));
    ClickAnswering(form_->BitBtnGenerateISOorBatch, s);
    EXPECT_FALSE(Exists(Iso()));
  }
}

TEST_F(ChecksTest, RoomOnlyOnceTheOldImageIsGone) {
  const SmallTmpfs out(dir_ / "out", "2m");
  if (!out.mounted()) GTEST_SKIP() << "mounting a tmpfs was refused here";
  // An old image of 1.5 MB leaves half a megabyte free; the new one needs about one.
  WriteFile(Iso(), std::string(32769, '\0') + "CD001" + std::string(1500000, 'o'));
  const std::string old_image = ReadFile(Iso());
  WriteFile(dir_ / "src/one-megabyte.bin", std::string(1000000, 'x'));
  OpenWindow();
  Choose(dir_ / "src", Iso());
  const std::vector<std::string> buttons = {"gtk-cancel*", "_Replace in place"};
  const char* const question = "free, enough only if the old \u201cdisc.iso\u201d goes first.";
  DialogScript cancel;
  cancel.Step("cancel", Answer(question, buttons, Gtk::RESPONSE_CANCEL));
  ClickAnswering(form_->BitBtnGenerateISOorBatch, cancel);
  EXPECT_EQ(ReadFile(Iso()), old_image);

  DialogScript replace;
  replace.Step("replace in place", Answer(question, buttons, Gtk::RESPONSE_ACCEPT));
  ClickAnswering(form_->BitBtnGenerateISOorBatch, replace, 60000);
  EXPECT_EQ(Status(0), "ISO Generated");
  EXPECT_NE(Capture("isoinfo -R -f -i '" + Iso() + "'").find("/one-megabyte.bin"), std::string::npos);
  EXPECT_EQ(Capture("ls -A '" + (dir_ / "out") + "'"), "disc.iso\ndisc.iso.sha256\n");
}

// Chosen as a new file, the output has become a pipe by the time of the click: Generate
// and Add leave it alone, as a disk's node is left alone.
TEST_F(ChecksTest, AnOutputThatIsNoLongerAFileIsRefusedAtGenerateAndAdd) {
  OpenWindow();
  Choose(dir_ / "src", Iso());
  ASSERT_EQ(mkfifo(Iso().c_str(), 0600), 0);
  const std::string refusal = "disc.iso\u201D is not a regular file, and Pellion makes image files.";
  DialogScript generate;
  generate.Message(refusal);
  ClickAnswering(form_->BitBtnGenerateISOorBatch, generate);
  EXPECT_EQ(Status(0), "ISO Failed");
  form_->CheckBoxEnableJobs.set_active(true);
  DialogScript add;
  add.Message(refusal);
  ClickAnswering(form_->BitBtnAddJob, add);
  EXPECT_EQ(form_->ListViewJobs.Count(), 0);
  struct stat st;
  ASSERT_EQ(lstat(Iso().c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(Capture("ls -A '" + (dir_ / "out") + "'"), "disc.iso\n");
}

// A folder the user may not write to, holding an image the user may: no new file can
// be made beside it, so the build asks to write in place. The test's thread runs the
// window as a user whom permission bits stop.
TEST_F(ChecksTest, AFolderThatTakesNoNewFileAsksToReplaceInPlace) {
  OpenWindow();
  Choose(dir_ / "src", Iso());
  ASSERT_EQ(Capture("genisoimage -quiet -V Old -o '" + Iso() + "' '" + (dir_ / "src") + "' 2>&1 && echo ok"), "ok\n");
  const std::string old_image = ReadFile(Iso());
  chmod((dir_ / "out").c_str(), 0555);
  DropFileAccessRights as_a_user;
  const std::vector<std::string> buttons = {"gtk-cancel*", "_Replace in place"};
  const char* const question =
      "No new file can be made in the folder of \u201cdisc.iso\u201d (Permission denied), so the image can only be "
      "written over the old one.";
  DialogScript cancel;
  cancel.Step("cancel", Answer(question, buttons, Gtk::RESPONSE_CANCEL));
  ClickAnswering(form_->BitBtnGenerateISOorBatch, cancel);
  EXPECT_EQ(ReadFile(Iso()), old_image);

  form_->EditISOLabel.set_text("New");
  // The folder takes no checksum file either: the image is built, and the box says why
  // its sum is missing.
  DialogScript replace;
  replace.Step("replace in place", Answer(question, buttons, Gtk::RESPONSE_ACCEPT))
      .Message("The image was made, but its checksum was not saved. Can't create a file beside \u201c" + Iso() +
               ".sha256\u201d: Permission denied.");
  ClickAnswering(form_->BitBtnGenerateISOorBatch, replace, 60000);
  EXPECT_EQ(Status(0), "ISO Generated with warnings");
  EXPECT_NE(Capture("isoinfo -d -i '" + Iso() + "'").find("Volume id: New\n"), std::string::npos);
  EXPECT_EQ(Capture("ls -A '" + (dir_ / "out") + "'"), "disc.iso\n");
  chmod((dir_ / "out").c_str(), 0755);
}

// The one test that writes a big image: about 4.8 GB, two minutes or so.
TEST_F(ChecksTest, AFileOver4GiBAskedAboutAndKeptWholeInTheUdfTree) {
  ASSERT_EQ(Capture("truncate -s 4608M '" + (dir_ / "src/big.bin") + "' && echo ok"), "ok\n");
  OpenWindow();
  Choose(dir_ / "src", Iso());
  const std::vector<std::string> yes_cancel = {"gtk-cancel*", "gtk-yes"};
  const char* const question = "Add UDF so that this file keeps its full size?";
  PretendCountFound(AFileOver4GiB());

  if (WithXorrisofs()) {
    // Written whole in ISO 9660 level 3, so nothing to ask; read back at its full
    // size in the Joliet tree by 7-Zip and by xorriso.
    DialogScript none;
    ClickAnswering(form_->BitBtnGenerateISOorBatch, none, 600000);
    EXPECT_EQ(Status(0), "ISO Generated");
    const std::string listed = Capture("7zz l '" + Iso() + "'");
    EXPECT_NE(listed.find(" 4831838208   4831838208  big.bin"), std::string::npos) << listed;
    const std::string joliet =
        Capture("xorriso -read_fs norock -indev '" + Iso() + "' -find /big.bin -exec lsdl 2>/dev/null");
    EXPECT_NE(joliet.find(" 4831838208 "), std::string::npos) << joliet;
    unlink(Iso().c_str());
    return;
  }

  DialogScript cancel;
  cancel.Step("cancel", Answer(question, yes_cancel, Gtk::RESPONSE_CANCEL));
  ClickAnswering(form_->BitBtnGenerateISOorBatch, cancel);
  EXPECT_FALSE(Exists(Iso()));

  DialogScript yes;
  yes.Step("yes", Answer(question, yes_cancel, Gtk::RESPONSE_YES));
  ClickAnswering(form_->BitBtnGenerateISOorBatch, yes, 600000);
  EXPECT_EQ(Status(0), "ISO Generated");
  const std::string udf = Capture("7zz l -tudf '" + Iso() + "'");
  EXPECT_NE(udf.find(" 4831838208   4831838208  big.bin"), std::string::npos) << udf;
  // The ISO 9660 tree holds what is left of the size above 4 GiB.
  const std::string iso9660 = Capture("isoinfo -l -i '" + Iso() + "'");
  EXPECT_NE(iso9660.find(" 536870912 "), std::string::npos) << iso9660;
  unlink(Iso().c_str());
}

// A job from a script line, with and without a display: nobody to ask, so what would
// fail ends it before mkisofs runs, and long names are only said. A stand-in mkisofs
// records each run; the outputs go to a small tmpfs.
TEST_F(ChecksTest, AJobThatWouldFailEndsBeforeMkisofsRuns) {
  ASSERT_EQ(Capture("cp '" PELLION_BINARY "' '" + (dir_ / "Pellion") + "' && echo ok"), "ok\n");
  // Asked its version, it answers as the real tool, so that each kind is checked.
  const StandInTool tool(VersionAsTheRealTool() + NoteEachRun(dir_ / "ran") + ImageOfTheFolder(), StandInTool::OffPath);
  MakeDirs(dir_ / "big");
  ASSERT_EQ(Capture("truncate -s 4608M '" + (dir_ / "big/big.bin") + "' && echo ok"), "ok\n");
  MakeDirs(dir_ / "wide");
  WriteFile(dir_ / "wide/three-megabytes.bin", std::string(3000000, 'x'));
  const std::string long_name = dir_ / ("long/" + std::string(104, 'n'));
  MakeDirs(dir_ / "long");
  WriteFile(long_name, "x");
  const SmallTmpfs out(dir_ / "out", "2m");
  const bool mounted = out.mounted();
  MakeDirs(dir_ / "many");
  for (int i = 0; i < 1000; ++i) WriteFile(dir_ / ("many/f" + std::to_string(i)), "x");
  MakeDirs(dir_ / "fits");
  WriteFile(dir_ / "fits/one-megabyte.bin", std::string(1000000, 'x'));

  struct Case {
    const char* what;
    std::string folder;
    std::string label;
    int status;
    std::string said;
  };
  const std::string kFailed = "Pellion: \u201cdisc.iso\u201d failed: ";
  const Case cases[] = {
      {"label too long", dir_ / "src", kSeventeenAccents, 1, kFailed + kLabelRefusal + "\n"},
      // xorrisofs writes it whole without a question; genisoimage would need one.
      // (Here the small drive refuses it: 4.8 GB don't fit in 2 MB.)
      WithXorrisofs()
          ? Case{"a file of 4 GiB: said, and built", dir_ / "big", "L", mounted ? 1 : 0,
                 "Pellion: 1 file is 4 GiB or larger; " + IsoToolName(CurrentIsoTool()) +
                     " writes it whole in ISO 9660 level 3 (-iso-level 3), where Linux, 7-Zip and Windows read it "
                     "at its full size.\n" +
                     (mounted ? kFailed + "The image needs about 4.8 GB; the drive that holds it has 2.1 MB free.\n"
                               : "")}
          : Case{"a file of 4 GiB", dir_ / "big", "L", 1,
                 kFailed + "The file \u201c" + dir_ / "big/big.bin" +
                     "\u201d (4.5 GiB, over the limit of 4 GiB \u2212 1 byte) is too large for ISO 9660. A job can't "
                     "be asked whether to add UDF for it; "
                     "build this folder from the window.\n"},
      {"too little room", dir_ / "wide", "L", 1,
       kFailed + "The image needs about 3.4 MB; the drive that holds it has 2.1 MB free.\n"},
       // 1,000 bytes counted; every file takes a sector of its own, and its records.
       {"1,000 one-byte files", dir_ / "many", "L", 1,
        kFailed + "The image needs about 2.7 MB; the drive that holds it has 2.1 MB free.\n"},
       {"room only once the old image is gone: replaced in place, and said", dir_ / "fits", "L", 0,
        "Pellion: The drive has room for the new image only once the old one is gone: the job replaces "
        "\u201cdisc.iso\u201d in place, and a failed build loses the old image.\n"},
      {"a name too long for Joliet: said, and built", dir_ / "long", "L", 0,
       "Pellion: 1 name is longer than the 103 characters that Joliet holds; Windows will see it cut:\n" +
           long_name + "\nWindows shows it as \u201c" + std::string(103, 'n') + "\u201d, without what follows" +
           (WithXorrisofs() ? "" : ", the extension too") + ".\n"},
  };
  for (const Case& c : cases) {
    // Mounting a tmpfs may be refused here.
    if (!mounted && (c.folder == dir_ / "wide" || c.folder == dir_ / "fits" || c.folder == dir_ / "many")) continue;
    for (const bool headless : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (headless ? ", no display" : ", in the window"));
      unlink((dir_ / "ran").c_str());
      // An old image of 1.5 MB leaves half a megabyte free.
      unlink(Iso().c_str());
      if (c.folder == dir_ / "fits") WriteFile(Iso(), std::string(32769, '\0') + "CD001" + std::string(1500000, 'o'));
      std::vector<std::string> argv = {"env", "PATH=" + tool.SearchPath()};
      if (headless) argv.insert(argv.begin() + 1, {"-u", "DISPLAY"});
      argv.insert(argv.end(), {dir_ / "Pellion", c.folder, Iso(), c.label, " 0", "1", "5", "UTF-8"});
      const int status = WaitForExit(Spawn("/usr/bin/env", argv, dir_ / "log"), 60000);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.status) << status;
      EXPECT_EQ(ReadFile(dir_ / "log"), c.said);
      EXPECT_EQ(Exists(dir_ / "ran"), c.status == 0);
    }
  }
}

// A build that ends while the user looks elsewhere: the window asks for attention
// until it has the focus again. (The notification itself is tested on a private bus;
// here no notification service runs, which must go unnoticed.)
TEST_F(ChecksTest, TheEndOfABuildCallsAWindowWithoutFocus) {
  OpenWindow();
  Choose(dir_ / "src", Iso());
  ASSERT_FALSE(form_->property_is_active().get_value());  // no window manager gives it the focus
  ASSERT_FALSE(form_->get_urgency_hint());
  DialogScript none;
  ClickAnswering(form_->BitBtnGenerateISOorBatch, none, 60000);
  EXPECT_EQ(Status(0), "ISO Generated");
  EXPECT_TRUE(form_->get_urgency_hint());
  GdkEventFocus focus = {};
  focus.type = GDK_FOCUS_CHANGE;
  focus.in = TRUE;
  form_->event(reinterpret_cast<GdkEvent*>(&focus));
  EXPECT_FALSE(form_->get_urgency_hint());
}
