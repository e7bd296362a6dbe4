// SPDX-License-Identifier: GPL-2.0-or-later
// Images that boot, built through the core by the real tool (genisoimage, or xorrisofs
// in the _xorrisofs run) from folders holding real boot loaders, and read back with
// xorriso: the El Torito entries, the catalog, the MBR and partitions of a stick. The
// user's folder must come out of every build byte for byte as it went in.
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "bootfiles.h"
#include "buildpolicy.h"
#include "buildrun.h"
#include "files.h"

using namespace testkit;

namespace {

// The private copies of boot files go into a temporary folder of the test's own, so
// that a test sees whether they are gone. Set before GLib first asks for it.
const std::string kTmp = [] {
  char name[] = "/tmp/pellion-bootbuild-tmp.XXXXXX";
  const std::string made = mkdtemp(name);
  setenv("TMPDIR", made.c_str(), 1);
  return made;
}();

enum class Face { Window, Job };

struct Built {
  bool ran = false;
  BuildReport report;
};

// Builds folder into output the way face does: the window with the user's boot choice
// after the count, a job as it finds the folder.
Built Build(Face face, const std::string& folder, const std::string& output, const BootChoice& boot = {},
            const std::function<bool()>& stop = [] { return false; }) {
  BuildOptions choice;
  choice.charset = "UTF-8";
  choice.label = "BOOT";
  choice.folder = folder;
  choice.output = output;
  choice.boot = boot;
  BuildRun build(CurrentIsoTool(), choice);
  if (face == Face::Window) {
    FolderCounts counts;
    FolderNotes notes;
    WalkFolder(folder + "/", counts, &notes, WalkHooks());
    build.TakeAnswers(BuildAnswers(), notes);
  } else {
    build.JudgeUnattended("UTF-8", WalkHooks());
  }
  Built built;
  if (!build.Start(false)) {
    built.report = build.Finish(nullptr);
    return built;
  }
  built.ran = true;
  MkisofsRun run;
  build.Equip(&run);
  run.Run(build.Command(), stop, [](const std::string&) {});
  built.report = build.Finish(&run);
  return built;
}

BootChoice Bootable(bool usb) {
  BootChoice boot;
  boot.bootable = true;
  boot.usb = usb;
  return boot;
}

// Every file below folder with its sum and mode, one a line.
std::string Sums(const std::string& folder) {
  return Capture("cd '" + folder + "' && find . -type f -printf '%p %m ' -exec sha256sum {} \\; | sort");
}

std::string ElTorito(const std::string& image) {
  return Capture("xorriso -indev '" + image + "' -report_el_torito plain 2>/dev/null");
}
std::string SystemArea(const std::string& image) {
  return Capture("xorriso -indev '" + image + "' -report_system_area plain 2>/dev/null");
}
// How many entries of the image are at path (Rock Ridge names).
int EntriesAt(const std::string& image, const std::string& path) {
  const std::string listing = "\n" + Capture("isoinfo -R -f -i '" + image + "'");
  int count = 0;
  for (size_t at = 0; (at = listing.find("\n" + path + "\n", at)) != std::string::npos; ++at) ++count;
  return count;
}
bool Holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string TmpListing() { return Capture("ls -A '" + kTmp + "'"); }

void MakeIsolinux(const std::string& folder, const std::string& below = "isolinux/") {
  CopyFileTo(kIsolinuxBin, folder + "/" + below + "isolinux.bin");
  CopyFileTo(kLdlinuxC32, folder + "/" + below + "ldlinux.c32");
  WriteFile(folder + "/" + below + "isolinux.cfg", "SERIAL 0 115200\nDEFAULT x\nLABEL x\nKERNEL marker\n");
}

enum class Setup { IsolinuxUefiOldCatalog, IsolinuxOnly, GrubUefi, UefiOnly, WindowsSetup };

struct Case {
  const char* name;
  Setup setup;
  std::string bios_path;  // in the image; "" for none
  std::string load_size;
  bool info_table;
  std::string efi_path;   // in the image; "" for none
  std::string catalog;    // its path in the image
  std::string kept;       // a file of the folder that the catalog must not take the place of; "" for none
};

void Make(Setup setup, const std::string& folder) {
  MakeDirs(folder);
  WriteFile(folder + "/readme.txt", "a folder that boots\n");
  switch (setup) {
    case Setup::IsolinuxUefiOldCatalog:
      MakeIsolinux(folder);
      WriteFile(folder + "/isolinux/boot.cat", std::string(2048, '\x01'));
      MakeFatImage(folder + "/boot/grub/efi.img");
      break;
    case Setup::IsolinuxOnly:
      MakeIsolinux(folder, "boot/isolinux/");
      // The user's own file, where a catalog would go beside isolinux.bin.
      WriteFile(folder + "/boot/isolinux/BOOT.CAT", "a cat");
      break;
    case Setup::GrubUefi:
      MakeGrubEltorito(folder + "/boot/grub/i386-pc/eltorito.img");
      MakeFatImage(folder + "/boot/grub/efi.img");
      break;
    case Setup::UefiOnly:
      MakeFatImage(folder + "/EFI/BOOT/efiboot.img");
      WriteFile(folder + "/boot.catalog", std::string(2048, '\x01'));
      break;
    case Setup::WindowsSetup:
      // No setup disc at hand: machine code of etfsboot.com's size.
      MakeDirs(folder + "/boot");
      WriteFile(folder + "/boot/etfsboot.com", "\xfa\x33\xc0\x8e\xd0\xbc\x00\x7c" + std::string(4088, '\0'));
      MakeFatImage(folder + "/efi/microsoft/boot/efisys.bin");
      break;
  }
}

const std::vector<Case> kCases = {
    {"IsolinuxUefiOldCatalog", Setup::IsolinuxUefiOldCatalog, "/isolinux/isolinux.bin", "4", true,
     "/boot/grub/efi.img", "/isolinux/boot.cat", ""},
    {"IsolinuxOnly", Setup::IsolinuxOnly, "/boot/isolinux/isolinux.bin", "4", true, "", "/boot.catalog",
     "/boot/isolinux/BOOT.CAT"},
    {"GrubUefi", Setup::GrubUefi, "/boot/grub/i386-pc/eltorito.img", "4", true, "/boot/grub/efi.img",
     "/boot.catalog", ""},
    {"UefiOnly", Setup::UefiOnly, "", "", false, "/EFI/BOOT/efiboot.img", "/boot.catalog", ""},
    {"WindowsSetup", Setup::WindowsSetup, "/boot/etfsboot.com", "8", false, "/efi/microsoft/boot/efisys.bin",
     "/boot.catalog", ""},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The entries as xorriso reports them: "El Torito boot img :   1  BIOS  y   none  0x0000  0x00      4 ..."
void ExpectEntries(const Case& c, const std::string& image) {
  const std::string report = ElTorito(image);
  SCOPED_TRACE(report);
  EXPECT_TRUE(Holds(report, "El Torito cat path : " + c.catalog + "\n"));
  EXPECT_EQ(EntriesAt(image, c.catalog), 1) << "the catalog, once";
  const std::string first = c.bios_path.empty() ? c.efi_path : c.bios_path;
  EXPECT_TRUE(Holds(report, "El Torito img path :   1  " + first + "\n"));
  if (!c.bios_path.empty()) {
    EXPECT_TRUE(Holds(report, "El Torito boot img :   1  BIOS  y   none  0x0000  0x00      " + c.load_size + " "));
    EXPECT_EQ(Holds(report, "El Torito img opts :   1  boot-info-table"), c.info_table);
  }
  if (!c.efi_path.empty()) {
    const std::string n = c.bios_path.empty() ? "1" : "2";
    EXPECT_TRUE(Holds(report, "El Torito boot img :   " + n + "  UEFI  y   none"));
    EXPECT_TRUE(Holds(report, "El Torito img path :   " + n + "  " + c.efi_path + "\n"));
  } else {
    EXPECT_FALSE(Holds(report, "UEFI"));
  }
}

class BootBuild : public testing::TestWithParam<Case> {};

// The window with Bootable alone, and a job, which also makes a stick where it can.
TEST_P(BootBuild, EntriesForEachLoaderAndTheFolderUnchanged) {
  const Case& c = GetParam();
  TempDir dir;
  Make(c.setup, dir / "src");
  MakeDirs(dir / "out");
  const std::string before = Sums(dir / "src");
  for (Face face : {Face::Window, Face::Job}) {
    SCOPED_TRACE(face == Face::Window ? "the window" : "a job");
    const std::string image = dir / "out/boot.iso";
    const Built built = Build(face, dir / "src", image, Bootable(false));
    ASSERT_EQ(built.report.outcome, BuildOutcome::Generated) << built.report.sentence << built.report.whole_log;
    ExpectEntries(c, image);
    if (!c.kept.empty()) {
      EXPECT_EQ(EntriesAt(image, c.kept), 1);
    }
    EXPECT_TRUE(Holds(built.report.whole_log, "Boot options: \"-c\"")) << built.report.whole_log;
    EXPECT_EQ(Sums(dir / "src"), before);
    EXPECT_EQ(TmpListing(), "") << "the private copy of the boot file is gone";
  }
}

INSTANTIATE_TEST_SUITE_P(Setups, BootBuild, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& row) { return std::string(row.param.name); });

// A stick: xorrisofs writes the MBR and partitions itself, genisoimage's image gets
// them from isohybrid before it takes the output's place.
TEST(BootBuildStick, IsolinuxAndUefiBootFromAStick) {
  TempDir dir;
  Make(Setup::IsolinuxUefiOldCatalog, dir / "src");
  MakeDirs(dir / "out");
  const std::string before = Sums(dir / "src");
  const Built built = Build(Face::Window, dir / "src", dir / "out/stick.iso", Bootable(true));
  ASSERT_EQ(built.report.outcome, BuildOutcome::Generated) << built.report.sentence << built.report.whole_log;
  EXPECT_EQ(StatusText(built.report), "ISO Generated: boots by BIOS and UEFI, from a disc and a USB stick");
  const std::string area = SystemArea(dir / "out/stick.iso");
  EXPECT_TRUE(Holds(area, "System area summary: MBR")) << area;
  // The EFI system partition that a firmware looks for on a disk.
  EXPECT_TRUE(Holds(area, "0xef")) << area;
  ExpectEntries(kCases[0], dir / "out/stick.iso");
  EXPECT_EQ(Sums(dir / "src"), before);
  // The sum is of the image as isohybrid left it.
  EXPECT_EQ(Capture("cd '" + (dir / "out") + "' && sha256sum -c stick.iso.sha256 2>&1"), "stick.iso: OK\n");
  EXPECT_EQ(Capture("ls -A '" + (dir / "out") + "'"), "stick.iso\nstick.iso.sha256\n");
}

TEST(BootBuildStick, GrubFromAStickWhereTheToolCanAndWhyNotWhereItCant) {
  TempDir dir;
  Make(Setup::GrubUefi, dir / "src");
  MakeDirs(dir / "out");
  const Built built = Build(Face::Job, dir / "src", dir / "out/grub.iso");
  ASSERT_EQ(built.report.outcome, BuildOutcome::Generated) << built.report.sentence << built.report.whole_log;
  const std::string area = SystemArea(dir / "out/grub.iso");
  if (WithXorrisofs()) {
    EXPECT_EQ(built.report.boots, "boots by BIOS and UEFI, from a disc and a USB stick");
    EXPECT_TRUE(Holds(area, "System area summary: MBR")) << area;
    EXPECT_TRUE(Holds(area, "0xef")) << area;
  } else {
    EXPECT_EQ(built.report.boots,
              "boots by BIOS and UEFI, from a disc only: isohybrid, which makes such an image boot from a stick, "
              "knows isolinux alone; xorrisofs needs no isohybrid");
    EXPECT_FALSE(Holds(area, "MBR")) << area;
  }
  EXPECT_EQ(JobReport(built.report, dir / "out/grub.iso"),
            "Pellion: \u201cgrub.iso\u201d " + built.report.boots + ".\n");
}

// isohybrid fails: the build fails with its reason, and the old image stays.
TEST(BootBuildStick, AFailingIsohybridLeavesTheOldImage) {
  if (WithXorrisofs()) GTEST_SKIP() << "xorrisofs writes the MBR itself";
  TempDir dir;
  Make(Setup::IsolinuxUefiOldCatalog, dir / "src");
  MakeDirs(dir / "out");
  WriteFile(dir / "out/old.iso", "the old image");
  StandInTool isohybrid("echo 'isohybrid: cannot read the image' >&2; exit 1\n", StandInTool::FirstOnPath,
                        "isohybrid");
  const Built built = Build(Face::Window, dir / "src", dir / "out/old.iso", Bootable(true));
  EXPECT_EQ(built.report.outcome, BuildOutcome::Failed);
  EXPECT_EQ(built.report.sentence,
            "isohybrid could not make the image boot from a USB stick: isohybrid: cannot read the image");
  EXPECT_EQ(ReadFile(dir / "out/old.iso"), "the old image");
  EXPECT_EQ(Capture("ls -A '" + (dir / "out") + "'"), "old.iso\n");
  EXPECT_EQ(TmpListing(), "");
}

// genisoimage writes the boot information table into the boot file it is given; a
// read-only one made it fail (exit 13) and leave half an image. Pellion gives it a
// copy, and the folder stays as it was. The whole build runs as nobody, for whom
// permission bits hold (root's rights come back to a child at exec): in a child
// process of its own, whose exit status is the build's.
TEST(BootBuildFolder, AReadOnlyBootFileAsAnUnprivilegedUser) {
  TempDir dir;
  Make(Setup::IsolinuxUefiOldCatalog, dir / "src");
  MakeDirs(dir / "out");
  chmod((dir / "src/isolinux/isolinux.bin").c_str(), 0444);
  chmod((dir / "src/isolinux").c_str(), 0555);
  chmod((dir / "out").c_str(), 0777);
  chmod(kTmp.c_str(), 01777);
  const std::string before = Sums(dir / "src");
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setenv("HOME", "/nonexistent", 1);
    if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(100);
    const Built built = Build(Face::Job, dir / "src", dir / "out/ro.iso");
    if (built.report.outcome != BuildOutcome::Generated)
      std::fprintf(stderr, "%s\n%s\n", built.report.sentence.c_str(), built.report.whole_log.c_str());
    _exit(ExitStatus(built.report.outcome));
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  chmod(kTmp.c_str(), 0700);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << "the build as nobody failed";
  ExpectEntries(kCases[0], dir / "out/ro.iso");
  EXPECT_EQ(Sums(dir / "src"), before);
  EXPECT_EQ(TmpListing(), "");
}

// The folder's path as genisoimage's graft points ("=", "\\") and both tools' patterns
// ("*", "?", "[") read it: the boot file's copy and the old catalog are still found
// in its place, and nothing else of the folder is lost.
TEST(BootBuildFolder, APathWithTheCharactersOfGraftsAndPatterns) {
  TempDir dir;
  const std::string folder = dir / "a\\=b [1]*?";
  Make(Setup::IsolinuxUefiOldCatalog, folder);
  // Look-alikes that a pattern read as a pattern would leave out too.
  Make(Setup::IsolinuxUefiOldCatalog, dir / "a\\=b [1]xx");
  MakeDirs(dir / "out");
  const std::string before = Sums(folder);
  const Built built = Build(Face::Job, folder, dir / "out/odd.iso");
  ASSERT_EQ(built.report.outcome, BuildOutcome::Generated) << built.report.sentence << built.report.whole_log;
  ExpectEntries(kCases[0], dir / "out/odd.iso");
  for (const char* path : {"/readme.txt", "/isolinux/isolinux.bin", "/isolinux/ldlinux.c32", "/boot/grub/efi.img"})
    EXPECT_EQ(EntriesAt(dir / "out/odd.iso", path), 1) << path;
  EXPECT_EQ(Sums(folder), before);
}

// What the plan makes of the choice where the build can't show it: Schily's mkisofs
// has no -e, Boot like... brings its own arguments, a stick that can't be made.
TEST(BootBuildPlan, WhatEachToolCanDoIsSaid) {
  BootSetup setup;
  setup.bios_file = "isolinux/isolinux.bin";
  setup.bios_loader = BiosLoader::Isolinux;
  setup.efi_image = "boot/grub/efi.img";
  BuildOptions choice;
  choice.folder = "/nonexistent";
  choice.boot_setup = setup;
  choice.boot = Bootable(true);
  choice.kind = IsoToolKind::Cdrtools;
  BootPlan plan = PlanBoot(choice);
  EXPECT_EQ(std::count(plan.arguments.begin(), plan.arguments.end(), "-e"), 0);
  EXPECT_EQ(std::count(plan.arguments.begin(), plan.arguments.end(), "-b"), 1);
  EXPECT_EQ(plan.how, "boots by BIOS, from a disc and a USB stick; not by UEFI: this mkisofs can't write its entry "
                      "(-e), xorriso's can");

  choice.boot.like_image = "/images/original.iso";
  EXPECT_TRUE(PlanBoot(choice).arguments.empty());

  choice.boot = Bootable(true);
  choice.kind = IsoToolKind::Xorrisofs;
  choice.boot_setup.bios_file = "boot/etfsboot.com";
  choice.boot_setup.bios_loader = BiosLoader::WindowsSetup;
  plan = PlanBoot(choice);
  EXPECT_EQ(plan.how, "boots by BIOS and UEFI, from a disc only: no MBR starts a Windows setup from a stick");
  choice.boot.usb = false;
  EXPECT_EQ(PlanBoot(choice).how, "boots by BIOS and UEFI, from a disc");
}

// The copy goes with the build however it ends: here it is aborted while mkisofs runs,
// a stand-in that notes what the temporary folder holds and waits to be ended.
TEST(BootBuildFolder, AnAbortedBuildLeavesNoCopyAndNoImage) {
  TempDir dir;
  Make(Setup::IsolinuxUefiOldCatalog, dir / "src");
  MakeDirs(dir / "out");
  const std::string before = Sums(dir / "src");
  const std::string during = dir / "during";
  StandInTool mkisofs(VersionAsTheRealTool() + "ls -A '" + kTmp + "' > '" + during + ".new'; mv '" + during +
                      ".new' '" + during + "'\nexec sleep 60\n");
  const Built built = Build(Face::Window, dir / "src", dir / "out/a.iso", Bootable(true),
                            [&] { return Exists(during); });
  EXPECT_EQ(built.report.outcome, BuildOutcome::Aborted);
  // Only genisoimage is given a copy.
  EXPECT_EQ(ReadFile(during).empty(), WithXorrisofs());
  EXPECT_EQ(TmpListing(), "");
  EXPECT_EQ(Capture("ls -A '" + (dir / "out") + "'"), "");
  EXPECT_EQ(Sums(dir / "src"), before);
}

// No setup, or the window's Bootable off: no El Torito catalog, as ever, and the
// status bar says "ISO Generated" alone.
TEST(BootBuildFolder, APlainImageHasNoCatalog) {
  TempDir dir;
  Make(Setup::IsolinuxUefiOldCatalog, dir / "boot");
  MakeSmallSource(dir.path());
  struct Row {
    const char* what;
    Face face;
    std::string folder;
  };
  for (const Row& row : {Row{"no setup, a job", Face::Job, dir / "src"},
                         Row{"Bootable off", Face::Window, dir / "boot"}}) {
    SCOPED_TRACE(row.what);
    const Built built = Build(row.face, row.folder, dir / "out/plain.iso");
    ASSERT_EQ(built.report.outcome, BuildOutcome::Generated) << built.report.sentence << built.report.whole_log;
    EXPECT_EQ(StatusText(built.report), "ISO Generated");
    EXPECT_FALSE(Holds(ElTorito(dir / "out/plain.iso"), "El Torito")) << ElTorito(dir / "out/plain.iso");
    EXPECT_FALSE(Holds(built.report.whole_log, "Boot options"));
  }
  // The old catalog of a folder built plain stays in it, as any file does.
  EXPECT_EQ(EntriesAt(dir / "out/plain.iso", "/isolinux/boot.cat"), 1);
}

// A setup that can't boot: a job refuses it before anything is written (exit status
// 1); the window asks whether to build without boot; Add refuses the job.
TEST(BootBuildProblems, RefusedByAJobAskedByTheWindow) {
  TempDir dir;
  MakeDirs(dir / "src/isolinux");
  WriteFile(dir / "src/isolinux/isolinux.bin", "not a boot loader\n");
  MakeDirs(dir / "out");
  const Built built = Build(Face::Job, dir / "src", dir / "out/job.iso");
  EXPECT_FALSE(built.ran);
  EXPECT_EQ(ExitStatus(built.report.outcome), 1);
  EXPECT_TRUE(Holds(built.report.sentence, "isolinux/isolinux.bin is not an isolinux boot loader"))
      << built.report.sentence;
  EXPECT_EQ(Capture("ls -A '" + (dir / "out") + "'"), "");

  BuildOptions choice;
  choice.folder = dir / "src";
  choice.output = dir / "out/window.iso";
  choice.label = "L";
  choice.boot = Bootable(false);
  BuildFacts facts = GatherBuildFacts(choice, CurrentIsoTool().kind, nullptr);
  const auto boot_check = [](const BuildFacts& f) {
    for (const BuildCheck& check : FailedChecks(f))
      if (check.id == CheckId::BootProblems) return check;
    return BuildCheck(CheckId::LabelTooLong, CheckKind::Refuse, "none", "");
  };
  const BuildCheck asked = boot_check(facts);
  ASSERT_EQ(asked.id, CheckId::BootProblems);
  EXPECT_EQ(asked.kind, CheckKind::AskChange);
  EXPECT_EQ(asked.change_caption, "Build without boot");
  EXPECT_EQ(asked.keep_caption, "");  // the other button is Cancel
  EXPECT_EQ(asked.change, SettingChange::BootOff);
  EXPECT_TRUE(Holds(asked.details, "is not an isolinux boot loader"));

  JobRecord job;
  job.input = choice.folder;
  job.output = choice.output;
  choice.boot.bootable = false;  // the window's choice; the script line builds it bootable all the same
  facts = GatherBuildFacts(choice, CurrentIsoTool().kind, nullptr);
  EXPECT_NE(boot_check(facts).id, CheckId::BootProblems);
  EXPECT_TRUE(Holds(AddRefusal(job, facts), "this job is not added")) << AddRefusal(job, facts);
  // Boot like... builds another image's setup: the folder's problems don't matter.
  choice.boot = Bootable(false);
  choice.boot.like_image = dir / "original.iso";
  EXPECT_NE(boot_check(GatherBuildFacts(choice, CurrentIsoTool().kind, nullptr)).id, CheckId::BootProblems);
}

}  // namespace
