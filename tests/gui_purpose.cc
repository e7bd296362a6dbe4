// SPDX-License-Identifier: GPL-2.0-or-later
// Images with a purpose, from the window, from Add and from a job: real seed folders
// counted by the window, the real boxes answered, the real genisoimage building the
// image, and the image read back as its readers read it: blkid as cloud-init asks it
// for the label and type, isoinfo for the Rock Ridge and the Joliet trees.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "gtk_test_kit.h"
#include "pellion_fixture.h"
#include "labelviews.h"
#include "purposechecks.h"
#include "x11_windows.h"

using namespace testkit;

namespace {

const char* const kSeedQuestion = "This folder is a cloud-init seed; cloud-init finds it only by the label \u201ccidata\u201d.";
const std::string kLongA(110, 'a');
const char* const kDriveMetaData = "{\"uuid\": \"83679162-1378-4288-a2d4-70e13ec132aa\", \"hostname\": \"vm\"}";

std::string Lines(const std::string& command) { return Capture(command + " | sort"); }

}  // namespace

class PurposeTest : public PellionTest {
 protected:
  void SetUp() override {
    PellionTest::SetUp();
    MakeDirs(dir_ / "src");
    MakeDirs(dir_ / "out");
  }

  void Seed(const std::string& user_data = "#cloud-config\nhostname: vm\n",
            const std::string& meta_data = "instance-id: vm-1\n") {
    WriteFile(dir_ / "src/user-data", user_data);
    WriteFile(dir_ / "src/meta-data", meta_data);
  }

  void OpenWindow(bool jobs = false) {
    Open(std::string("[Settings]\nEnableJobs=") + (jobs ? "1" : "0") + "\nCloseWhenDone=0\nCharsetIndex=54\n");
  }

  void Generate(DialogScript& script) { ClickAnswering(form_->BitBtnGenerateISOorBatch, script, 60000); }

  std::string Iso() { return dir_ / "out/disc.iso"; }

  // Folders labelled as seeds in which cloud-init would find none: "half" lacks
  // meta-data, "txt" has a desktop editor's names, "vm" and "up" hold the seed and the
  // config drive one folder down, "drive/openstack" is a config drive's inner folder.
  void NearMisses() {
    MakeDirs(dir_ / "half");
    WriteFile(dir_ / "half/user-data", "#cloud-config\nhostname: vm\n");
    MakeDirs(dir_ / "txt");
    WriteFile(dir_ / "txt/user-data.txt", "#cloud-config\nhostname: vm\n");
    WriteFile(dir_ / "txt/meta-data.txt", "instance-id: vm-1\n");
    MakeDirs(dir_ / "vm/seed");
    MakeDirs(dir_ / "vm/disks");
    WriteFile(dir_ / "vm/seed/user-data", "#cloud-config\nhostname: deep\n");
    WriteFile(dir_ / "vm/seed/meta-data", "instance-id: deep-1\n");
    for (const std::string& top : {std::string("drive"), std::string("up/drive")}) {
      MakeDirs(dir_ / top + "/openstack/latest");
      WriteFile(dir_ / top + "/openstack/latest/meta_data.json", kDriveMetaData);
    }
  }

  TempDir dir_;
};

TEST_F(PurposeTest, ASeedGetsTheLabelCloudInitLooksFor) {
  Seed();
  OpenWindow();
  Choose(dir_ / "src", Iso());
  const std::vector<std::string> buttons = {"gtk-cancel", "Keep \u201cISO Label\u201d", "Use \u201ccidata\u201d*"};
  DialogScript cancel;
  cancel.Step("cancel", Answer(kSeedQuestion, buttons, Gtk::RESPONSE_CANCEL));
  Generate(cancel);
  EXPECT_FALSE(Exists(Iso()));
  EXPECT_EQ(form_->EditISOLabel.get_text(), "ISO Label");

  DialogScript use;
  use.Step("use cidata", Answer(kSeedQuestion, buttons, Gtk::RESPONSE_APPLY));
  Generate(use);
  EXPECT_EQ(Status(0), "ISO Generated");
  EXPECT_EQ(form_->EditISOLabel.get_text(), "cidata");
  // cloud-init looks for the image with blkid, and ignores one it reports as UDF.
  EXPECT_EQ(Capture("blkid -p -s TYPE -s LABEL -o export '" + Iso() + "' | grep -v DEVNAME"),
            "LABEL=cidata\nTYPE=iso9660\n");
  EXPECT_EQ(Lines("isoinfo -R -f -i '" + Iso() + "'"), "/meta-data\n/user-data\n");
  EXPECT_EQ(Lines("isoinfo -J -f -i '" + Iso() + "'"), "/meta-data\n/user-data\n");
  EXPECT_EQ(Capture("isoinfo -R -x /user-data -i '" + Iso() + "'"), "#cloud-config\nhostname: vm\n");

  // Now it is one: nothing is asked.
  DialogScript none;
  Generate(none);
  EXPECT_EQ(Status(0), "ISO Generated");
}

TEST_F(PurposeTest, AConfigDriveReadBackThroughJoliet) {
  const std::string json = "{\"uuid\": \"83679162-1378-4288-a2d4-70e13ec132aa\", \"hostname\": \"vm\"}";
  MakeDirs(dir_ / "src/openstack/latest");
  WriteFile(dir_ / "src/openstack/latest/meta_data.json", json);
  OpenWindow();
  Choose(dir_ / "src", Iso());
  form_->EditISOLabel.set_text("my_drive");
  DialogScript keep;
  // The label's underscore is no mnemonic: the button shows it once.
  const std::vector<std::string> buttons = {"gtk-cancel", "Keep \u201cmy__drive\u201d", "Use \u201cconfig-2\u201d*"};
  keep.Step("keep", Answer("This folder is an OpenStack config drive; cloud-init finds it only by the label \u201cconfig-2\u201d.",
                           buttons, Gtk::RESPONSE_ACCEPT));
  Generate(keep);
  EXPECT_EQ(Status(0), "ISO Generated");
  EXPECT_EQ(Capture("blkid -p -s LABEL -o value '" + Iso() + "'"), "my_drive\n");

  unlink(Iso().c_str());
  DialogScript use;
  use.Step("use", Answer("config-2", buttons, Gtk::RESPONSE_APPLY));
  Generate(use);
  EXPECT_EQ(Capture("blkid -p -s LABEL -o value '" + Iso() + "'"), "config-2\n");
  EXPECT_EQ(Capture("isoinfo -J -x /openstack/latest/meta_data.json -i '" + Iso() + "'"), json);
}

// The label asks for a seed that cloud-init would not find: the box says what is
// missing and where cloud-init looks, and nothing is built.
TEST_F(PurposeTest, SeedsCloudInitWouldNotFindAreRefused) {
  NearMisses();
  OpenWindow();
  struct Case {
    const char* folder;
    const char* label;
    std::string text;  // a part of the box's text
  };
  const Case cases[] = {
      {"half", "cidata",
       "The label \u201ccidata\u201d is for a cloud-init seed, but \u201cmeta-data\u201d is missing at the top of this "
       "folder, where cloud-init looks for it.\nIt may be empty; cloud-init needs it all the same."},
      {"txt", "CIDATA",
       "\u201cuser-data.txt\u201d and \u201cmeta-data.txt\u201d are here, but cloud-init reads only the names without "
       "\u201c.txt\u201d: rename them."},
      {"drive/openstack", "config-2",
       "it is the \u201copenstack\u201d folder itself. Build the folder that holds it, \u201c" + dir_ / "drive\u201d."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    Choose(dir_ / c.folder, Iso());
    form_->EditISOLabel.set_text(c.label);
    DialogScript refused;
    refused.Step("refused", Answer(c.text, {"gtk-ok*"}, Gtk::RESPONSE_OK));
    Generate(refused);
    EXPECT_FALSE(Exists(Iso()));
    EXPECT_EQ(form_->FolderPath(), dir_ / c.folder);
    EXPECT_TRUE(form_->BitBtnGenerateISOorBatch.is_sensitive());
  }
}

// The seed one folder down is offered as the folder to build; taken, it is counted,
// checked and built, and cloud-init's own readers find the seed in the image.
TEST_F(PurposeTest, ASeedOneFolderDownIsOfferedAndBuiltFromThere) {
  NearMisses();
  OpenWindow();
  // As the image was built before: cloud-init finds nothing in it.
  Choose(dir_ / "vm", Iso());
  form_->EditISOLabel.set_text("VM files");
  DialogScript none;
  Generate(none);
  EXPECT_EQ(CloudInitNoCloudUserData(Iso()), "ValueError: Missing required files: user-data,meta-data\n");
  unlink(Iso().c_str());

  form_->EditISOLabel.set_text("cidata");
  const std::string text = "The label \u201ccidata\u201d is for a cloud-init seed, but \u201cuser-data\u201d and "
                           "\u201cmeta-data\u201d are missing at the top of this folder, where cloud-init looks for them."
                           "\nBoth are one folder down, in \u201c" + dir_ / "vm/seed\u201d: build that folder.";
  const std::vector<std::string> buttons = {"gtk-cancel", "Use \u201cseed\u201d*"};
  DialogScript cancel;
  cancel.Step("cancel", Answer(text, buttons, Gtk::RESPONSE_CANCEL));
  Generate(cancel);
  EXPECT_FALSE(Exists(Iso()));
  EXPECT_EQ(form_->FolderPath(), dir_ / "vm");

  DialogScript use;
  use.Step("use seed", Answer(text, buttons, Gtk::RESPONSE_APPLY));
  Generate(use);
  EXPECT_EQ(Status(0), "ISO Generated");
  EXPECT_EQ(form_->FolderPath(), dir_ / "vm/seed");
  EXPECT_EQ(form_->EditFolder.get_text(), dir_ / "vm/seed");
  EXPECT_EQ(Status(1), "Subfolders : 0");
  EXPECT_EQ(Status(2), "Files : 2");
  EXPECT_EQ(form_->EditISOLabel.get_text(), "cidata");
  EXPECT_EQ(CloudInitNoCloudUserData(Iso()), "#cloud-config\nhostname: deep\n");
  unlink(Iso().c_str());

  Choose(dir_ / "up", Iso());
  form_->EditISOLabel.set_text("config-2");
  DialogScript use_drive;
  use_drive.Step("use drive", Answer("\u201copenstack\u201d is one folder down, in \u201c" + dir_ / "up/drive\u201d",
                                     {"gtk-cancel", "Use \u201cdrive\u201d*"}, Gtk::RESPONSE_APPLY));
  Generate(use_drive);
  EXPECT_EQ(Status(0), "ISO Generated");
  EXPECT_EQ(form_->FolderPath(), dir_ / "up/drive");
  EXPECT_EQ(CloudInitConfigDriveId(Iso()), "83679162-1378-4288-a2d4-70e13ec132aa\n");
}

// Abort during the count of the offered folder: nothing is built, and the window is
// left as after any aborted count.
TEST_F(PurposeTest, AnAbortedCountOfTheOfferedFolderBuildsNothing) {
  NearMisses();
  // Big enough that its count takes a while: 40 folders of 400 files.
  for (int d = 0; d < 40; ++d) {
    const std::string folder = dir_ / ("vm/seed/d" + std::to_string(d));
    MakeDirs(folder);
    for (int f = 0; f < 400; ++f) close(open((folder + "/f" + std::to_string(f)).c_str(), O_CREAT | O_WRONLY, 0644));
  }
  OpenWindow();
  Choose(dir_ / "vm", Iso());
  form_->EditISOLabel.set_text("cidata");
  bool aborted = false;
  sigc::connection during_count = Glib::signal_timeout().connect(
      [&] {
        if (form_->BitBtnSelectFolder.Caption() != "Abort") return true;
        aborted = UserClick(form_->BitBtnSelectFolder);
        return false;
      },
      1);
  DialogScript use;
  use.Step("use seed", Answer("Both are one folder down", {"gtk-cancel", "Use \u201cseed\u201d*"}, Gtk::RESPONSE_APPLY));
  Generate(use);
  during_count.disconnect();
  EXPECT_TRUE(aborted);
  EXPECT_EQ(Status(0), "Operation aborted");
  EXPECT_FALSE(Exists(Iso()));
  EXPECT_FALSE(form_->BitBtnGenerateISOorBatch.is_sensitive());
  EXPECT_EQ(form_->BitBtnSelectFolder.Caption(), "Select folder");
}

TEST_F(PurposeTest, ContentFaultsBuildAnywayOrCancel) {
  OpenWindow();
  const std::vector<std::string> anyway = {"gtk-cancel*", "_Build anyway"};
  struct Case {
    const char* what;
    std::string user_data, meta_data;
    std::string text;
  };
  const Case cases[] = {
      {"a byte order mark", "\xEF\xBB\xBF#cloud-config\nhostname: vm\n", "instance-id: a\n",
       "\u201cuser-data\u201d begins with a byte order mark"},
      {"YAML that does not parse", "#cloud-config\nusers: [a, b\n", "instance-id: a\n",
       "\u201cuser-data\u201d is not valid YAML: did not find expected ',' or ']' at line 3, column 1."},
      {"two faults", "hostname: vm\n", "- a\n", "2 files that this image is for would not be read as meant:"},
      {"no instance-id: a note", "#cloud-config\nhostname: vm\n", "local-hostname: vm\n",
       "\u201cmeta-data\u201d has no \u201cinstance-id\u201d"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = "seed" + std::to_string(++n);
    MakeDirs(dir_ / folder);
    WriteFile(dir_ / folder + "/user-data", c.user_data);
    WriteFile(dir_ / folder + "/meta-data", c.meta_data);
    Choose(dir_ / folder, Iso());
    form_->EditISOLabel.set_text("cidata");
    DialogScript cancel;
    cancel.Step("cancel", Answer(c.text, anyway, Gtk::RESPONSE_CANCEL));
    Generate(cancel);
    EXPECT_FALSE(Exists(Iso()));

    DialogScript build;
    build.Step("build anyway", Answer(c.text, anyway, Gtk::RESPONSE_ACCEPT));
    Generate(build);
    EXPECT_EQ(Status(0), "ISO Generated");
    EXPECT_EQ(Capture("isoinfo -R -x /user-data -i '" + Iso() + "'"), c.user_data);
    unlink(Iso().c_str());
  }
}

// Turning Joliet on from the box builds an image in which Windows finds its answers.
TEST_F(PurposeTest, WindowsAnswerMediaWithJolietTurnedOn) {
  const std::string answers =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<unattend xmlns=\"urn:schemas-microsoft-com:unattend\">\n"
      "</unattend>\n";
  WriteFile(dir_ / "src/Autounattend.xml", answers);
  OpenWindow();
  Choose(dir_ / "src", Iso());
  form_->CheckBoxUseJoliet.set_active(false);
  const std::vector<std::string> buttons = {"gtk-cancel", "Keep Joliet off", "Turn Joliet on*"};
  DialogScript turn_on;
  turn_on.Step("turn Joliet on",
               Answer("Windows reads these files through their Joliet names.", buttons, Gtk::RESPONSE_APPLY));
  Generate(turn_on);
  EXPECT_EQ(Status(0), "ISO Generated");
  EXPECT_TRUE(form_->CheckBoxUseJoliet.get_active());
  EXPECT_TRUE(form_->ComboBoxCharsets.is_sensitive());
  EXPECT_EQ(Capture("isoinfo -J -f -i '" + Iso() + "'"), "/Autounattend.xml\n");
  EXPECT_EQ(Capture("isoinfo -J -x /Autounattend.xml -i '" + Iso() + "'"), answers);
}

// An answer file that Pellion's XML reader can't read, though well-formed, is a
// question: Windows setup may read it well.
TEST_F(PurposeTest, AnAnswerFilePellionCantReadIsAQuestion) {
  const std::string answers =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE unattend [<!ENTITY org \"Example\">]>\n"
      "<unattend xmlns=\"urn:schemas-microsoft-com:unattend\"><o>&org;</o></unattend>\n";
  WriteFile(dir_ / "src/autounattend.xml", answers);
  OpenWindow();
  Choose(dir_ / "src", Iso());
  const std::string text = "\u201cautounattend.xml\u201d defines entities of its own, which Pellion can't read";
  DialogScript cancel;
  cancel.Step("cancel", Answer(text, {"gtk-cancel*", "_Build anyway"}, Gtk::RESPONSE_CANCEL));
  Generate(cancel);
  EXPECT_FALSE(Exists(Iso()));
  DialogScript build;
  build.Step("build anyway", Answer(text, {"gtk-cancel*", "_Build anyway"}, Gtk::RESPONSE_ACCEPT));
  Generate(build);
  EXPECT_EQ(Status(0), "ISO Generated");
  EXPECT_EQ(Capture("isoinfo -J -x /autounattend.xml -i '" + Iso() + "'"), answers);
}

// For every folder: a clash stops the build before it starts, a character beyond the
// BMP is said, and turning Joliet on from a purpose's box brings the name checks in.
TEST_F(PurposeTest, NamesJolietBreaks) {
  MakeDirs(dir_ / "clash/docs");
  WriteFile(dir_ / "clash/docs/" + kLongA + "-draft.txt", "1");
  WriteFile(dir_ / "clash/docs/" + kLongA + "-final.txt", "2");
  OpenWindow();
  Choose(dir_ / "clash", Iso());
  DialogScript refused;
  refused.Step("refused", Answer("Two names of one folder agree in their first 103 characters, all that Joliet keeps; "
                                 "the build would fail. Rename one of them:\n" +
                                     dir_ / "clash/docs/" + kLongA + "-draft.txt",
                                 {"gtk-ok*"}, Gtk::RESPONSE_OK));
  Generate(refused);
  EXPECT_FALSE(Exists(Iso()));
  EXPECT_EQ(form_->BitBtnGenerateISOorBatch.Caption(), "Generate ISO");

  MakeDirs(dir_ / "emoji");
  WriteFile(dir_ / "emoji/Autounattend.xml", "<unattend/>\n");
  WriteFile(dir_ / "emoji/party \xF0\x9F\x8E\x89.txt", "!");
  Choose(dir_ / "emoji", Iso());
  form_->EditISOLabel.set_text("WIN");
  form_->CheckBoxUseJoliet.set_active(false);
  DialogScript said;
  said.Step("turn Joliet on", Answer("Windows reads these files through their Joliet names.",
                                     {"gtk-cancel", "Keep Joliet off", "Turn Joliet on*"}, Gtk::RESPONSE_APPLY));
  said.Step("beyond the BMP", Answer("1 name holds a character that Joliet can't hold, such as an emoji:\n" +
                                         dir_ / "emoji/party \xF0\x9F\x8E\x89.txt",
                                     {"gtk-cancel*", "_Build anyway"}, Gtk::RESPONSE_ACCEPT));
  Generate(said);
  EXPECT_EQ(Status(0), "ISO Generated");
  EXPECT_EQ(Lines("isoinfo -J -f -i '" + Iso() + "'"), "/Autounattend.xml\n/party \n");
}

TEST_F(PurposeTest, AddRefusesWhatAScriptLineCantAnswer) {
  Seed("#cloud-config\nhostname: vm\n", "local-hostname: vm\n");
  OpenWindow(true);
  Choose(dir_ / "src", Iso());
  DialogScript refused;
  refused.Message(kSeedQuestion);
  ClickAnswering(form_->BitBtnAddJob, refused);
  EXPECT_EQ(form_->ListViewJobs.Count(), 0);
  // A note is no reason to refuse.
  form_->EditISOLabel.set_text("cidata");
  DialogScript added;
  ClickAnswering(form_->BitBtnAddJob, added);
  EXPECT_EQ(form_->ListViewJobs.Count(), 1);
  // A script line can't take the folder one down.
  NearMisses();
  Choose(dir_ / "vm", Iso());
  form_->EditISOLabel.set_text("cidata");
  DialogScript one_down;
  one_down.Message("Both are one folder down, in \u201c" + dir_ / "vm/seed\u201d: build that folder.");
  ClickAnswering(form_->BitBtnAddJob, one_down);
  EXPECT_EQ(form_->ListViewJobs.Count(), 1);
}

// A job from a script line, with and without a display: the label, the content and
// the clash end it before mkisofs runs; a note and a name beyond the BMP are said.
TEST_F(PurposeTest, AJobEndsBeforeTheToolRunsOrSaysWhy) {
  ASSERT_EQ(Capture("cp '" PELLION_BINARY "' '" + (dir_ / "Pellion") + "' && echo ok"), "ok\n");
  const StandInTool tool(kVersionUnsaid + NoteEachRun(dir_ / "ran") + ImageOfTheFolder(), StandInTool::OffPath);
  Seed();
  MakeDirs(dir_ / "bom");
  WriteFile(dir_ / "bom/user-data", "\xEF\xBB\xBF#cloud-config\n");
  WriteFile(dir_ / "bom/meta-data", "instance-id: a\n");
  MakeDirs(dir_ / "clash");
  WriteFile(dir_ / "clash/" + kLongA + "1", "");
  WriteFile(dir_ / "clash/" + kLongA + "2", "");
  MakeDirs(dir_ / "noid");
  WriteFile(dir_ / "noid/user-data", "#!/bin/sh\n");
  WriteFile(dir_ / "noid/meta-data", "");
  WriteFile(dir_ / "noid/\xF0\x9F\x8E\x89", "");
  NearMisses();
  MakeDirs(dir_ / "nouuid/openstack/latest");
  WriteFile(dir_ / "nouuid/openstack/latest/meta_data.json", "{\"hostname\": \"vm\"}");
  MakeDirs(dir_ / "entities");
  WriteFile(dir_ / "entities/Autounattend.xml",
            "<!DOCTYPE unattend [<!ENTITY org \"Example\">]>\n<unattend>&org;</unattend>\n");

  struct Case {
    const char* what;
    std::string folder, label;
    int status;
    std::string said;  // the start of what goes to standard error
    std::string also = "";  // a later part of it
    std::string charset = "UTF-8";
  };
  // A refused job names its image before the reason.
  const std::string refused = "Pellion: \u201cdisc.iso\u201d failed: ";
  const Case cases[] = {
      {"a seed without its label", "src", "Seed", 1, refused + kSeedQuestion},
      {"a user-data cloud-init ignores", "bom", "cidata", 1, refused + "\u201cuser-data\u201d begins with a byte order mark"},
      {"a Joliet clash", "clash", "L", 1, refused + "Two names of one folder agree in their first 103 characters"},
      {"said, and built", "noid", "CIDATA", 0, "Pellion: \u201cmeta-data\u201d has no \u201cinstance-id\u201d",
       "1 name holds a character that Joliet can't hold"},
      // The label says what the folder is meant to be; cloud-init would find nothing.
      {"a seed without meta-data", "half", "cidata", 1,
       refused + "The label \u201ccidata\u201d is for a cloud-init seed, but \u201cmeta-data\u201d is missing at the top "
                 "of this folder, where cloud-init looks for it.\nIt may be empty; cloud-init needs it all the same.\n"},
      {"a desktop editor's names", "txt", "CIDATA", 1,
       refused + "The label \u201cCIDATA\u201d is for a cloud-init seed, but \u201cuser-data\u201d and \u201cmeta-data\u201d "
                 "are missing",
       "\u201cuser-data.txt\u201d and \u201cmeta-data.txt\u201d are here, but cloud-init reads only the names without "
       "\u201c.txt\u201d: rename them.\n"},
      {"a seed one folder too deep", "vm", "cidata", 1, refused + "The label \u201ccidata\u201d is for a cloud-init seed",
       "Both are one folder down, in \u201c" + dir_ / "vm/seed\u201d: build that folder.\n"},
      {"a config drive's openstack folder", "drive/openstack", "config-2", 1,
       refused + "The label \u201cconfig-2\u201d is for an OpenStack config drive, but "
                 "\u201copenstack/latest/meta_data.json\u201d is missing at the top of this folder",
       "it is the \u201copenstack\u201d folder itself. Build the folder that holds it, \u201c" + dir_ / "drive\u201d.\n"},
      {"a config drive one folder down", "up", "config-2", 1, refused + "The label \u201cconfig-2\u201d",
       "\u201copenstack\u201d is one folder down, in \u201c" + dir_ / "up/drive\u201d: build that folder.\n"},
      {"a config drive without uuid", "nouuid", "config-2", 1,
       refused + "\u201copenstack/latest/meta_data.json\u201d has no \u201cuuid\u201d"},
      // cloud-init reads the Rock Ridge names; Joliet is for Windows.
      {"a Linux seed without Joliet", "src", "cidata", 0, "", "", "None"},
      {"a config drive without Joliet", "drive", "config-2", 0, "", "", "None"},
      {"an answer file Pellion can't read: said, and built", "entities", "WIN", 0,
       "Pellion: \u201cAutounattend.xml\u201d defines entities of its own, which Pellion can't read"},
  };
  for (const Case& c : cases) {
    for (const bool headless : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (headless ? ", no display" : ", in the window"));
      unlink((dir_ / "ran").c_str());
      // A run that passes leaves an image of the folder behind.
      unlink(Iso().c_str());
      std::vector<std::string> argv = {"env", "PATH=" + tool.SearchPath()};
      if (headless) argv.insert(argv.begin() + 1, {"-u", "DISPLAY"});
      argv.insert(argv.end(), {dir_ / "Pellion", dir_ / c.folder, Iso(), c.label, " 0", "1", "5", c.charset});
      const int status = WaitForExit(Spawn("/usr/bin/env", argv, dir_ / "log"), 60000);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.status) << status;
      const std::string log = ReadFile(dir_ / "log");
      EXPECT_EQ(log.rfind(c.said, 0), 0u) << log;
      EXPECT_NE(log.find(c.also), std::string::npos) << log;
      if (c.said.empty()) {
        EXPECT_EQ(log.find("Joliet"), std::string::npos) << log;
      }
      EXPECT_EQ(Exists(dir_ / "ran"), c.status == 0);
    }
  }
}

// The real tool in a job without a display: the seed as cloud-init will find it.
TEST_F(PurposeTest, AJobBuildsASeedCloudInitFinds) {
  ASSERT_EQ(Capture("cp '" PELLION_BINARY "' '" + (dir_ / "Pellion") + "' && echo ok"), "ok\n");
  Seed();
  const int status = WaitForExit(
      Spawn("/usr/bin/env", {"env", "-u", "DISPLAY", dir_ / "Pellion", dir_ / "src", Iso(), "cidata", " 0", "2", "1", "UTF-8"},
            dir_ / "log"),
      60000);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFile(dir_ / "log");
  EXPECT_EQ(Capture("blkid -p -s TYPE -s LABEL -o export '" + Iso() + "' | grep -v DEVNAME"),
            "LABEL=cidata\nTYPE=iso9660\n");
  EXPECT_EQ(Lines("isoinfo -J -f -i '" + Iso() + "'"), "/meta-data\n/user-data\n");
}

TEST_F(PurposeTest, TheLabelTooltipFollowsTheTyping) {
  OpenWindow();
  Choose(dir_ / "src", Iso());
  form_->EditISOLabel.set_text("Holiday photos 2024/25");
  const std::string shown = form_->EditISOLabel.get_tooltip_text();
  EXPECT_EQ(shown, LabelViews("Holiday photos 2024/25", true));
  EXPECT_NE(shown.find("32 bytes at most: 22 used\nWindows shows: Holiday photos 2\n"), std::string::npos) << shown;
  form_->CheckBoxUseJoliet.set_active(false);
  EXPECT_NE(form_->EditISOLabel.get_tooltip_text().find("Windows shows: Holiday photos 2024/25\n"), std::string::npos);
}
