// SPDX-License-Identifier: GPL-2.0-or-later
// A folder that holds a boot setup, in the window: the line beside the counts with the
// files in its tooltip, the choices Bootable and "also from a USB stick" that follow
// the folder, what they make of a real image (read back with xorriso: its El Torito
// catalog and its MBR), the question about a setup that can't boot, and Boot like...
// The _xorrisofs run builds with xorrisofs.
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "bootfixture.h"
#include "bootsetup.h"
#include "gtk_test_kit.h"
#include "isotool.h"
#include "pellion_fixture.h"

using namespace testkit;

namespace {

// The El Torito entries of an image as xorriso reports them; "" for none.
std::string ElTorito(const std::string& iso) {
  return Capture("xorriso -indev '" + iso + "' -report_el_torito plain 2>/dev/null");
}

// An image that a USB stick boots carries an MBR: its boot signature ends the first sector.
bool HasMbr(const std::string& iso) {
  std::ifstream in(iso, std::ios::binary);
  char signature[2] = {0, 0};
  in.seekg(510);
  in.read(signature, 2);
  return in && static_cast<unsigned char>(signature[0]) == 0x55 && static_cast<unsigned char>(signature[1]) == 0xAA;
}

}  // namespace

class BootTest : public PellionTest {
 protected:
  void SetUp() override {
    PellionTest::SetUp();
    MakeBootFixture(dir_ / "boot");
    WriteFile(dir_ / "boot/readme.txt", "a rescue disc");
    MakeBootFixture(dir_ / "other boot");
    MakeDirs(dir_ / "plain");
    WriteFile(dir_ / "plain/a.txt", "hello");
    MakeDirs(dir_ / "out");
    Open("[Settings]\nEnableJobs=0\nCloseWhenDone=0\nCharsetIndex=54\n");
  }
  // A folder dropped on the window, counted to its end.
  void Drop(const std::string& folder) {
    DropOn(*form_, "file://" + folder + "\r\n");
    ASSERT_TRUE(RunUntil([&] { return Status(0) == "Folder loaded !" && form_->ScanNotes().image_entries > 0; }))
        << Status(0);
    Drain();
  }
  bool StickPossible() { return CanBootFromStick(form_->ScanNotes().boot, CurrentIsoTool().kind); }
  TempDir dir_;
};

TEST_F(BootTest, TheLineAndTheChoicesFollowTheFolder) {
  const int plain_height = ClientHeight();
  Drop(dir_ / "boot");
  ASSERT_TRUE(form_->GroupBoxBoot.get_mapped());
  EXPECT_EQ(form_->LabelBoots.get_text(), "Boots by BIOS and UEFI");
  const std::string files = form_->LabelBoots.get_tooltip_text();
  EXPECT_NE(files.find("isolinux/isolinux.bin"), std::string::npos) << files;
  EXPECT_NE(files.find("boot/grub/efi.img"), std::string::npos) << files;
  EXPECT_FALSE(form_->LabelBootProblems.get_visible()) << form_->LabelBootProblems.get_text();
  EXPECT_TRUE(form_->CheckBoxBootable.get_active());
  EXPECT_EQ(form_->CheckBoxBootFromStick.get_active(), StickPossible());
  EXPECT_EQ(form_->CheckBoxBootFromStick.is_sensitive(), StickPossible());
  // The compact window keeps its fixed height, with the group in it.
  const int boot_height = form_->GroupBoxBoot.get_allocation().get_height();
  EXPECT_TRUE(RunUntil([&] { return ClientHeight() == plain_height + boot_height; })) << ClientHeight();

  // Bootable off: a USB stick can't be had, and its box says why.
  const std::string stick_hint = form_->CheckBoxBootFromStick.get_tooltip_text();
  form_->CheckBoxBootable.set_active(false);
  EXPECT_FALSE(form_->CheckBoxBootFromStick.is_sensitive());
  EXPECT_NE(form_->CheckBoxBootFromStick.get_tooltip_text(), stick_hint);
  EXPECT_FALSE(form_->CheckBoxBootFromStick.get_tooltip_text().empty());

  // Jobs build what they find: the choice is the window's own build's.
  form_->CheckBoxEnableJobs.set_active(true);
  EXPECT_TRUE(form_->GroupBoxBoot.get_mapped());
  EXPECT_FALSE(form_->CheckBoxBootable.is_sensitive());
  form_->CheckBoxEnableJobs.set_active(false);
  EXPECT_TRUE(form_->CheckBoxBootable.is_sensitive());

  // Another folder starts afresh; a folder without a setup shows none, and the window
  // is as high as before.
  Drop(dir_ / "other boot");
  EXPECT_TRUE(form_->CheckBoxBootable.get_active());
  EXPECT_EQ(form_->CheckBoxBootFromStick.is_sensitive(), StickPossible());
  Drop(dir_ / "plain");
  EXPECT_FALSE(form_->GroupBoxBoot.get_visible());
  EXPECT_TRUE(RunUntil([&] { return ClientHeight() == plain_height; })) << ClientHeight();
}

// What the choices make of the image, with the tool of this run.
TEST_F(BootTest, TheChoicesMakeTheImage) {
  struct Case {
    const char* what;
    bool bootable, stick;
    bool entries, mbr;
  };
  const Case cases[] = {
      {"not bootable: no catalog, as a plain folder", false, false, false, false},
      {"bootable from a disc only", true, false, true, false},
      {"bootable, also from a USB stick", true, true, true, true},
  };
  Drop(dir_ / "boot");
  const bool stick_possible = StickPossible();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.stick && !stick_possible) {
      ADD_FAILURE() << "this machine can't make the setup boot from a USB stick: "
                    << form_->CheckBoxBootFromStick.get_tooltip_text();
      continue;
    }
    const std::string iso = dir_ / "out/disc.iso";
    DialogScript save;
    save.SaveAs(dir_ / "out", "disc.iso").Arm();
    ASSERT_TRUE(UserClick(form_->BitBtnSelectOutput));
    ASSERT_TRUE(save.Finished()) << save.Report();
    form_->CheckBoxBootable.set_active(c.bootable);
    form_->CheckBoxBootFromStick.set_active(c.stick);
    ASSERT_TRUE(UserClick(form_->BitBtnGenerateISOorBatch));
    ASSERT_EQ(Status(0), "ISO Generated");
    // The whole outcome, with how the image boots, where it has room: across the bar.
    const std::string outcome = form_->ProgressBar.get_text();
    EXPECT_EQ(outcome.find("ISO Generated: boots by BIOS and UEFI") == 0, c.entries) << outcome;
    EXPECT_EQ(outcome.find("USB stick") != std::string::npos, c.mbr) << outcome;
    const std::string catalog = ElTorito(iso);
    EXPECT_EQ(catalog.find("El Torito boot img :   1  BIOS") != std::string::npos, c.entries) << catalog;
    EXPECT_EQ(catalog.find("UEFI") != std::string::npos, c.entries) << catalog;
    EXPECT_EQ(HasMbr(iso), c.mbr);
  }
}

// A setup that can't boot as it is: the question before the build, and what each answer does.
TEST_F(BootTest, AProblemIsAskedAboutBeforeTheBuild) {
  ASSERT_EQ(unlink((dir_ / "boot/isolinux/ldlinux.c32").c_str()), 0);
  Drop(dir_ / "boot");
  EXPECT_TRUE(form_->LabelBootProblems.get_mapped());
  EXPECT_NE(form_->LabelBootProblems.get_text().find("ldlinux.c32"), std::string::npos);
  DialogScript save;
  save.SaveAs(dir_ / "out", "disc.iso").Arm();
  ASSERT_TRUE(UserClick(form_->BitBtnSelectOutput));
  ASSERT_TRUE(save.Finished()) << save.Report();
  const std::string iso = dir_ / "out/disc.iso";

  struct Case {
    const char* what;
    int response;
    bool built, bootable_after;
  };
  const Case cases[] = {
      {"Cancel: nothing is built, and Bootable stays", Gtk::RESPONSE_CANCEL, false, true},
      {"Build without boot: an image with no catalog", Gtk::RESPONSE_APPLY, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DialogScript question;
    question.Step("the boot question", Answer("ldlinux.c32", {"gtk-cancel", "Build without boot*"}, c.response));
    ClickAnswering(form_->BitBtnGenerateISOorBatch, question);
    EXPECT_EQ(Exists(iso), c.built);
    EXPECT_EQ(form_->CheckBoxBootable.get_active(), c.bootable_after);
  }
  EXPECT_EQ(ElTorito(iso), "");
}

TEST_F(BootTest, BootLikeAnImage) {
  Drop(dir_ / "boot");
  // With genisoimage alone, the box names what to install, and nothing is kept.
  {
    StandInTool genisoimage_alone("exec /usr/bin/genisoimage \"$@\"\n", StandInTool::AloneOnPath);
    DialogScript s;
    s.Message("xorriso");
    ClickAnswering(form_->ButtonBootLike, s);
  }
  EXPECT_EQ(form_->LabelBoots.get_text(), "Boots by BIOS and UEFI");

  // A file that is no image, or an image that does not boot: the box says so, nothing is kept.
  Capture("xorrisofs -quiet -o '" + dir_ / "out/data.iso" + "' '" + dir_ / "plain" + "'");
  for (const char* chosen : {"boot/readme.txt", "out/data.iso"}) {
    SCOPED_TRACE(chosen);
    DialogScript s;
    s.OpenFile(dir_ / chosen).Message(Glib::path_get_basename(chosen));
    ClickAnswering(form_->ButtonBootLike, s);
    EXPECT_EQ(form_->LabelBoots.get_text(), "Boots by BIOS and UEFI");
  }

  // With xorriso: an image chosen is what the line tells, until the user boots as found.
  // A name as long as some installers have: it must not widen the window.
  const std::string name =
      "rescue-1.0-with-the-long-name-that-installers-have-with-their-version-edition-and-the-date-it-was-made-"
      "2026-12-17-amd64.iso";
  const std::string like = dir_ / ("out/" + name);
  int status = 0;
  const std::string made = Capture("xorrisofs -quiet -o '" + like +
                                       "' -b isolinux/isolinux.bin -c isolinux/boot.cat -no-emul-boot "
                                       "-boot-load-size 4 -boot-info-table '" + dir_ / "other boot" + "' 2>&1",
                                   &status);
  ASSERT_EQ(status, 0) << made;
  DialogScript open;
  open.OpenFile(like);
  const int width = ClientWidth();
  ClickAnswering(form_->ButtonBootLike, open);
  EXPECT_EQ(form_->LabelBoots.get_text(), "Boots like " + name);
  EXPECT_LE(form_->size_request().width, width) << "the image's name widens the window";
  // The build boots as that image does: by BIOS alone, though the folder has UEFI too.
  DialogScript save;
  save.SaveAs(dir_ / "out", "disc.iso").Arm();
  ASSERT_TRUE(UserClick(form_->BitBtnSelectOutput));
  ASSERT_TRUE(save.Finished()) << save.Report();
  ASSERT_TRUE(UserClick(form_->BitBtnGenerateISOorBatch));
  ASSERT_EQ(Status(0), "ISO Generated");
  const std::string catalog = ElTorito(dir_ / "out/disc.iso");
  EXPECT_NE(catalog.find("El Torito boot img :   1  BIOS"), std::string::npos) << catalog;
  EXPECT_EQ(catalog.find("UEFI"), std::string::npos) << catalog;
  DialogScript as_found;
  as_found.Step("boot as found", [](Gtk::Dialog& d, std::string& err) {
    // The chooser's own answer for it, which only that button gives.
    for (const std::string& button : Buttons(d))
      if (button.find("Boot as _found") != std::string::npos) return 1;
    err = "no Boot as found among the buttons";
    return int(Gtk::RESPONSE_CANCEL);
  });
  ClickAnswering(form_->ButtonBootLike, as_found);
  EXPECT_EQ(form_->LabelBoots.get_text(), "Boots by BIOS and UEFI");

  // The image chosen follows the folder too.
  DialogScript open_again;
  open_again.OpenFile(like);
  ClickAnswering(form_->ButtonBootLike, open_again);
  Drop(dir_ / "other boot");
  EXPECT_EQ(form_->LabelBoots.get_text(), "Boots by BIOS and UEFI");
}

// Boot like... is read again before a build (by the checks, and for the build itself)
// with xorriso, which takes as long as the disc or share the image lies on. A stand-in
// xorriso holds each read until the test lets it go; a timer on the window's thread
// counts its ticks meanwhile, which it can only do while that thread turns.
TEST_F(BootTest, TheWindowAnswersWhileTheImageToBootLikeIsRead) {
  Drop(dir_ / "boot");
  const std::string like = dir_ / "out/like.iso";
  int status = 0;
  const std::string made = Capture("xorrisofs -quiet -o '" + like +
                                       "' -b isolinux/isolinux.bin -c isolinux/boot.cat -no-emul-boot "
                                       "-boot-load-size 4 -boot-info-table '" + dir_ / "other boot" + "' 2>&1",
                                   &status);
  ASSERT_EQ(status, 0) << made;
  DialogScript open;
  open.OpenFile(like);
  ClickAnswering(form_->ButtonBootLike, open);
  ASSERT_EQ(form_->LabelBoots.get_text(), "Boots like like.iso");
  DialogScript save;
  save.SaveAs(dir_ / "out", "disc.iso").Arm();
  ASSERT_TRUE(UserClick(form_->BitBtnSelectOutput));
  ASSERT_TRUE(save.Finished()) << save.Report();

  // Read number n notes itself in reads, then waits for go.n: a minute at most, so that
  // a read on the window's thread, which nothing can let go, fails the test instead of
  // hanging it.
  const std::string reads = dir_ / "reads", go = dir_ / "go.";
  StandInTool xorriso("n=$(( $(cat '" + reads + "' 2>/dev/null | wc -l) + 1 ))\n"
                      "echo read >> '" + reads + "'\n"
                      "i=0\n"
                      "while [ ! -e '" + go + "'$n ] && [ $i -lt 1200 ]; do sleep 0.05; i=$((i+1)); done\n"
                      "exec /usr/bin/xorriso \"$@\"\n",
                      StandInTool::FirstOnPath, "xorriso");
  const auto reads_so_far = [&] {
    const std::string text = Exists(reads) ? ReadFile(reads) : std::string();
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  };
  struct Case {
    const char* what;
    bool abort;          // Abort while the first read is held
    int reads;           // the reads the build makes
    const char* status;  // at its end
  };
  const Case cases[] = {{"Abort during the read", true, 1, "ISO Aborted"},
                        {"each read let go", false, 2, "ISO Generated"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    unlink(reads.c_str());
    for (int n = 1; n <= 2; ++n) unlink((go + std::to_string(n)).c_str());
    // Lets each read go once the timer has ticked 20 times while it was held; Abort
    // first when the case says so.
    int held_ticks = 0, released = 0;
    std::string caption_while_held;
    sigc::connection timer = Glib::signal_timeout().connect(
        [&] {
          const int n = reads_so_far();
          if (n <= released) return true;
          if (++held_ticks % 20 != 0) return true;
          caption_while_held = form_->BitBtnGenerateISOorBatch.Caption();
          if (c.abort) {
            EXPECT_TRUE(UserClick(form_->BitBtnGenerateISOorBatch));
          }
          WriteFile(go + std::to_string(n), "");
          released = n;
          return true;
        },
        10);
    ASSERT_TRUE(UserClick(form_->BitBtnGenerateISOorBatch));
    timer.disconnect();
    EXPECT_EQ(released, c.reads) << "the window's timer did not run while xorriso read the image";
    EXPECT_EQ(reads_so_far(), c.reads);
    EXPECT_EQ(caption_while_held, "Abort");
    EXPECT_EQ(Status(0), c.status);
    EXPECT_EQ(Exists(dir_ / "out/disc.iso"), !c.abort);
    EXPECT_EQ(form_->BitBtnGenerateISOorBatch.Caption(), "Generate ISO");
  }
}
