// SPDX-License-Identifier: GPL-2.0-or-later
// Boot like...: the boot setup of images built here with the real xorrisofs (an
// isolinux and EFI hybrid; one whose EFI system partition is appended outside the
// tree, as recent installers have it), read back with the real xorriso, from paths
// that a careless argument list would take for options. What xorriso prints is parsed
// as it prints it; the options that would read beyond the image are left out.
#include "bootlike.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>

#include <glibmm/miscutils.h>
#include <glibmm/shell.h>
#include <gtest/gtest.h>

#include "bootfixture.h"
#include "buildrun.h"
#include "childprocess.h"

#include "files.h"
#include "paths.h"
#include "privileges.h"

using namespace testkit;

namespace {

const char kIsohybridMbr[] = "/usr/lib/ISOLINUX/isohdpfx.bin";

std::string Shell(const std::string& command) {
  int status = 0;
  const std::string output = Capture(command + " 2>&1", &status);
  EXPECT_EQ(status, 0) << command << "\n" << output;
  return output;
}

// An installer's folder (the test kit's boot fixture): isolinux for BIOS and, with
// efi_image, an EFI system image at boot/grub/efi.img for UEFI; without, that image is
// moved to efi_elsewhere.
void MakeBootTree(const std::string& tree, bool efi_image, const std::string& efi_elsewhere = "") {
  MakeBootFixture(tree);
  if (!efi_image) Shell("mv '" + tree + "/boot/grub/efi.img' '" + efi_elsewhere + "'");
}

const char kElTorito[] =
    "-b isolinux/isolinux.bin -c isolinux/boot.cat -no-emul-boot -boot-load-size 4 -boot-info-table "
    "-eltorito-alt-boot ";

// Boots by BIOS and UEFI, from a disc and a stick: the EFI image is a file of the tree.
void BuildHybridImage(const std::string& tree, const std::string& image) {
  MakeBootTree(tree, true);
  Shell("xorrisofs -o '" + image + "' -V HYBRID -isohybrid-mbr " + kIsohybridMbr + " " + kElTorito +
      "-e boot/grub/efi.img -no-emul-boot -isohybrid-gpt-basdat '" + tree + "'");
}

// The EFI system partition appended outside the tree: copying the files out loses it.
void BuildAppendedPartitionImage(const std::string& dir, const std::string& image) {
  MakeBootTree(dir + "/tree", false, dir + "/efi.img");
  Shell("xorrisofs -o '" + image + "' -V APPENDED -isohybrid-mbr " + kIsohybridMbr +
      " --protective-msdos-label -partition_offset 16 " + kElTorito +
      "-e --interval:appended_partition_2:all:: -no-emul-boot -append_partition 2 0xef '" + dir +
      "/efi.img' -appended_part_as_gpt '" + dir + "/tree'");
}

// The words after option in arguments, up to the next word that begins with "-" and
// is no --interval; "" when option is not there.
std::string ValueOf(const std::vector<std::string>& arguments, const std::string& option) {
  const auto at = std::find(arguments.begin(), arguments.end(), option);
  if (at == arguments.end() || at + 1 == arguments.end()) return std::string();
  std::string value;
  for (auto word = at + 1; word != arguments.end(); ++word) {
    if ((*word)[0] == '-' && word->compare(0, 11, "--interval:") != 0) break;
    value += (value.empty() ? "" : " ") + *word;
  }
  return value;
}

bool Has(const std::vector<std::string>& words, const std::string& word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

std::string Joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += "[" + word + "] ";
  return text;
}

}  // namespace

// The hybrid's whole setup comes back: both El Torito entries, the MBR read from the
// image itself, the GPT; its label and date stay behind, and the boot files are named.
TEST(ReadBootLike, ReadsTheSetupOfAHybridImage) {
  TempDir dir;
  BuildHybridImage(dir / "tree", dir / "hybrid.iso");
  const BootLikeSetup setup = ReadBootLike(dir / "hybrid.iso");
  ASSERT_EQ(setup.error, "");
  const std::string& args = Joined(setup.arguments);
  EXPECT_EQ(ValueOf(setup.arguments, "-b"), "/isolinux/isolinux.bin") << args;
  EXPECT_EQ(ValueOf(setup.arguments, "-c"), "/isolinux/boot.cat") << args;
  EXPECT_EQ(ValueOf(setup.arguments, "-e"), "/boot/grub/efi.img") << args;
  EXPECT_TRUE(Has(setup.arguments, "-isohybrid-gpt-basdat")) << args;
  EXPECT_TRUE(Has(setup.arguments, "-boot-info-table")) << args;
  EXPECT_EQ(ValueOf(setup.arguments, "-isohybrid-mbr"),
            "--interval:local_fs:0s-15s:zero_mbrpt,zero_gpt:" + RealPath(dir / "hybrid.iso"))
      << args;
  EXPECT_FALSE(Has(setup.arguments, "-V")) << args;
  for (const std::string& word : setup.arguments) EXPECT_EQ(word.find("--modification-date"), std::string::npos);
  EXPECT_EQ(setup.files, (std::vector<std::string>{"/isolinux/isolinux.bin", "/boot/grub/efi.img"}));
  EXPECT_EQ(setup.label, "HYBRID");
  EXPECT_EQ(setup.image, RealPath(dir / "hybrid.iso"));
  // A setup read for one image is never taken for another.
  Shell("cp '" + (dir / "hybrid.iso") + "' '" + (dir / "other.iso") + "'");
  EXPECT_EQ(ReadBootLikeUnlessRead(dir / "other.iso", setup).image, RealPath(dir / "other.iso"));
  EXPECT_EQ(ReadBootLikeUnlessRead(dir / "hybrid.iso", setup).stamp, setup.stamp);
}

// The partition that holds the EFI image is taken from the old image, and the EFI
// entry points into the new image's copy of it: no file of the folder is named for it.
TEST(ReadBootLike, TakesTheAppendedEfiPartitionFromTheImage) {
  TempDir dir;
  BuildAppendedPartitionImage(dir.path(), dir / "appended.iso");
  const BootLikeSetup setup = ReadBootLike(dir / "appended.iso");
  ASSERT_EQ(setup.error, "");
  const std::string image = RealPath(dir / "appended.iso");
  const std::string& args = Joined(setup.arguments);
  const std::string partition = ValueOf(setup.arguments, "-append_partition");
  EXPECT_EQ(partition.compare(0, 4, "2 28"), 0) << args;
  EXPECT_EQ(partition.substr(partition.size() - image.size() - 1), ":" + image) << args;
  EXPECT_EQ(ValueOf(setup.arguments, "-e").compare(0, 31, "--interval:appended_partition_2"), 0) << args;
  EXPECT_TRUE(Has(setup.arguments, "-appended_part_as_gpt")) << args;
  EXPECT_EQ(setup.files, (std::vector<std::string>{"/isolinux/isolinux.bin"}));
}

// The image's path reaches xorriso as one path, whatever it holds, and comes back
// exactly in the parts read from it.
TEST(ReadBootLike, TakesAnyImagePathAsAPath) {
  TempDir dir;
  BuildAppendedPartitionImage(dir.path(), dir / "appended.iso");
  const char* const kNames[] = {"with blank.iso", "-leading dash.iso", "-indev", "it's \"quoted\" $HOME \\.iso",
                                "line\nbreak.iso", "stdio:x.iso"};
  for (const char* name : kNames) {
    SCOPED_TRACE(name);
    const std::string path = dir / name;
    Shell("cp '" + (dir / "appended.iso") + "' " + Glib::shell_quote(path));
    const BootLikeSetup setup = ReadBootLike(path);
    ASSERT_EQ(setup.error, "");
    const std::string partition = ValueOf(setup.arguments, "-append_partition");
    EXPECT_EQ(partition.substr(partition.size() - path.size() - 1), ":" + path);
    EXPECT_EQ(ValueOf(setup.arguments, "-G"), "--interval:local_fs:0s-15s:zero_mbrpt,zero_gpt:" + path);
  }
  // A relative path is read from the current folder, and named whole.
  const std::string before = Glib::get_current_dir();
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  const BootLikeSetup relative = ReadBootLike("-leading dash.iso");
  ASSERT_EQ(chdir(before.c_str()), 0);
  EXPECT_EQ(relative.error, "");
  EXPECT_EQ(relative.image, RealPath(dir / "-leading dash.iso"));
}

// Each fault is named in one sentence: the system's reason for a file that can't be
// read, xorriso's for one it can't make sense of, and an image that boots nothing.
TEST(ReadBootLike, NamesWhyASetupCannotBeRead) {
  TempDir dir;
  WriteFile(dir / "text.iso", std::string(64 * 1024, 'x'));
  WriteFile(dir / "empty.iso", "");
  MakeDirs(dir / "folder.iso");
  MakeDirs(dir / "plain");
  WriteFile(dir / "plain/a.txt", "a");
  Shell("xorrisofs -o '" + (dir / "plain.iso") + "' '" + (dir / "plain") + "'");
  // xorriso can't rebuild an EFI image hidden in a partition behind an isohybrid MBR:
  // it says so and prints the setup without that entry.
  MakeBootTree(dir / "tree", false, dir / "efi.img");
  Shell("xorrisofs -o '" + (dir / "partial.iso") + "' -isohybrid-mbr " + kIsohybridMbr + " " + kElTorito +
      "-e --interval:appended_partition_2:all:: -no-emul-boot -append_partition 2 0xef '" + (dir / "efi.img") +
      "' -appended_part_as_gpt '" + (dir / "tree") + "'");
  BuildHybridImage(dir / "tree2", dir / "locked.iso");
  chmod((dir / "locked.iso").c_str(), 0);

  const struct {
    const char* name;
    const char* error;
  } kCases[] = {
      {"missing.iso", "\xE2\x80\x9Cmissing.iso\xE2\x80\x9D can't be read: No such file or directory."},
      {"folder.iso", "\xE2\x80\x9C" "folder.iso\xE2\x80\x9D is no image file."},
      {"locked.iso", "\xE2\x80\x9Clocked.iso\xE2\x80\x9D can't be read: Permission denied."},
      {"text.iso", "xorriso can't read the boot setup of \xE2\x80\x9Ctext.iso\xE2\x80\x9D: No ISO 9660 image at LBA 0."},
      {"empty.iso", "\xE2\x80\x9C" "empty.iso\xE2\x80\x9D does not boot: xorriso finds no boot setup in it."},
      {"plain.iso", "\xE2\x80\x9Cplain.iso\xE2\x80\x9D does not boot: xorriso finds no boot setup in it."},
      {"partial.iso",
       "xorriso can't read the boot setup of \xE2\x80\x9Cpartial.iso\xE2\x80\x9D: Cannot enable EL Torito boot "
       "image #2 because it is not a data file in the ISO filesystem."},
  };
  DropFileAccessRights as_user;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const BootLikeSetup setup = ReadBootLike(dir / c.name);
    EXPECT_EQ(setup.error, c.error);
    EXPECT_FALSE(setup.Read());
  }
}

// Only the options of a boot setup pass, and only when they read nothing but the image
// itself: whatever xorriso printed, the output, the label and the files read stay the
// user's.
TEST(ParseBootLike, LeavesOutAllButTheBootSetupOfTheImageItself) {
  const std::string image = "/isos/it's.iso";
  const std::string printed =
      "-V 'VOLUME'\n"
      "--modification-date='2026121721152600'\n"
      "-o '/home/user/.bashrc'\n"
      "-graft-points\n"
      "-path-list '/etc/files'\n"
      "-isohybrid-mbr --interval:local_fs:0s-15s:zero_mbrpt,zero_gpt:'/isos/it'\"'\"'s.iso'\n"
      "--grub2-mbr --interval:local_fs:0s-15s:zero_mbrpt:'/etc/shadow'\n"
      "-G '/etc/passwd'\n"
      "-append_partition 2 0xef --interval:local_fs:2048d-4927d::'/isos/it'\"'\"'s.iso.other'\n"
      "-append_partition 3 0xef --interval:local_fs:2048d-4927d::'/isos/it'\"'\"'s.iso'\n"
      "-append_partition 4 0xef '/dev/sda'\n"
      "-partition_offset 16\n"
      "-c '/isolinux/boot.cat'\n"
      "-b '/isolinux/isolinux.bin'\n"
      "-no-emul-boot\n"
      "-eltorito-alt-boot\n"
      "-e '--interval:appended_partition_2_start_129s_size_2880d:all::'\n"
      "-eltorito-alt-boot\n"
      "-e '--interval:local_fs:0-99:/root/key'\n"
      "-eltorito-alt-boot\n"
      "-e '/EFI/boot images/efi.img'\n";
  const BootLikeSetup setup = ParseBootLike(printed, image);
  EXPECT_EQ(setup.error, "");
  const std::vector<std::string> expected = {
      "-isohybrid-mbr",
      "--interval:local_fs:0s-15s:zero_mbrpt,zero_gpt:/isos/it's.iso",
      "-append_partition", "3", "0xef", "--interval:local_fs:2048d-4927d::/isos/it's.iso",
      "-partition_offset", "16",
      "-c", "/isolinux/boot.cat",
      "-b", "/isolinux/isolinux.bin",
      "-no-emul-boot",
      "-eltorito-alt-boot",
      "-e", "--interval:appended_partition_2_start_129s_size_2880d:all::",
      "-eltorito-alt-boot",
      "-eltorito-alt-boot",
      "-e", "/EFI/boot images/efi.img"};
  EXPECT_EQ(setup.arguments, expected) << Joined(setup.arguments);
  EXPECT_EQ(setup.files, (std::vector<std::string>{"/isolinux/isolinux.bin", "/EFI/boot images/efi.img"}));
  EXPECT_EQ(setup.label, "VOLUME");
  EXPECT_NE(ParseBootLike("-b '/isolinux/isolinux.bin\n", image).error, "");
}

// The folder's names may differ in letter case from the image's (a copy made by a
// system that shows ISO 9660 names): such a file is there, and the build names it as
// the folder does.
TEST(MissingBootFiles, ComparesNamesWithoutRegardToCase) {
  TempDir dir;
  MakeDirs(dir / "ISOLINUX");
  WriteFile(dir / "ISOLINUX/ISOLINUX.BIN", "x");
  MakeDirs(dir / "boot/grub");
  BootLikeSetup setup = ParseBootLike(
      "-c '/isolinux/boot.cat'\n-b '/isolinux/isolinux.bin'\n-no-emul-boot\n-eltorito-alt-boot\n"
      "-e '/boot/grub/efi.img'\n-no-emul-boot\n",
      "/isos/x.iso");
  const std::string folder = dir.path() + "/";
  EXPECT_EQ(MissingBootFiles(setup, folder), (std::vector<std::string>{"/boot/grub/efi.img"}));
  WriteFile(dir / "boot/grub/EFI.img", "x");
  EXPECT_TRUE(MissingBootFiles(setup, folder).empty());
  const std::vector<std::string> args = BootLikeArguments(setup, folder);
  EXPECT_EQ(ValueOf(args, "-b"), "/ISOLINUX/ISOLINUX.BIN");
  EXPECT_EQ(ValueOf(args, "-e"), "/boot/grub/EFI.img");
  // The catalog is the tool's to make: it is no file the folder must hold.
  EXPECT_EQ(ValueOf(args, "-c"), "/isolinux/boot.cat");
}

// The build reads parts of the image by their place in it: a file put in its place,
// written to, or taken away since it was read is named.
TEST(BootLikeImageChanged, NamesAnImageThatIsNoLongerTheFileRead) {
  TempDir dir;
  BuildHybridImage(dir / "tree", dir / "hybrid.iso");
  const std::string image = dir / "hybrid.iso";
  const BootLikeSetup setup = ReadBootLike(image);
  ASSERT_EQ(setup.error, "");
  EXPECT_EQ(BootLikeImageChanged(setup), "");

  Shell("cp -p '" + image + "' '" + image + ".new' && mv '" + image + ".new' '" + image + "'");
  EXPECT_NE(BootLikeImageChanged(setup).find("has changed since"), std::string::npos);
  const BootLikeSetup again = ReadBootLike(image);
  ASSERT_EQ(again.error, "");
  Shell("printf x | dd of='" + image + "' bs=1 seek=40000 conv=notrunc");
  EXPECT_NE(BootLikeImageChanged(again).find("has changed since"), std::string::npos);
  unlink(image.c_str());
  EXPECT_NE(BootLikeImageChanged(again).find("\xE2\x80\x9Chybrid.iso\xE2\x80\x9D is gone (No such file or directory)"),
            std::string::npos)
      << BootLikeImageChanged(again);
}

// Boot like... needs xorriso to read the image, and xorrisofs to build what it reads.
TEST(BootLikeUnavailable, NamesThePackageWhenXorrisoIsMissing) {
  IsoTool genisoimage;
  genisoimage.kind = IsoToolKind::Genisoimage;
  IsoTool xorrisofs;
  xorrisofs.kind = IsoToolKind::Xorrisofs;
  BootChoice like;
  like.bootable = true;
  like.like_image = "/isos/x.iso";
  EXPECT_EQ(BootLikeUnavailable(genisoimage), "");
  EXPECT_EQ(ToolForBootLike(genisoimage, like).kind, IsoToolKind::Xorrisofs);
  EXPECT_EQ(ToolForBootLike(genisoimage, like).path, FindProgram("xorrisofs"));
  like.like_image.clear();
  EXPECT_EQ(ToolForBootLike(genisoimage, like).kind, IsoToolKind::Genisoimage);

  KeptSearchPath kept;
  TempDir empty;
  setenv("PATH", empty.path().c_str(), 1);
  const std::string sentence = BootLikeUnavailable(genisoimage);
  EXPECT_NE(sentence.find("Install the package xorriso."), std::string::npos) << sentence;
  EXPECT_EQ(BootLikeUnavailable(xorrisofs), sentence);
}

namespace {

// The files of image, copied out as a user copies them from a mounted disc: what the
// image holds outside its tree (an appended partition, the MBR) is not among them.
void CopyFilesOut(const std::string& image, const std::string& folder) {
  Shell("{ xorriso -osirrox on -indev '" + image + "' -extract / '" + folder + "' && chmod -R u+w '" + folder + "'; }");
}

// The El Torito entries of image without their places: platform, emulation, load size.
std::string BootEntries(const std::string& image) {
  const std::string report = Capture("xorriso -indev '" + image + "' -report_el_torito plain 2>/dev/null");
  std::string entries;
  for (size_t at = 0; (at = report.find("El Torito boot img :", at)) != std::string::npos;) {
    const size_t end = report.find('\n', at);
    const std::string line = report.substr(at, end - at);
    entries += line.substr(0, line.find_last_not_of("0123456789 ") + 1) + "\n";
    at = end;
  }
  return entries;
}

// The bytes of GPT partition n of image.
std::string GptPartition(const std::string& image, int n) {
  const std::string report = Capture("xorriso -indev '" + image + "' -report_system_area plain 2>/dev/null");
  const std::string key = "GPT start and size :   " + std::to_string(n) + "  ";
  const size_t at = report.find(key);
  if (at == std::string::npos) return "no partition " + std::to_string(n) + " in:\n" + report;
  long start = 0, size = 0;
  sscanf(report.c_str() + at + key.size(), "%ld %ld", &start, &size);
  return Capture("dd if='" + image + "' bs=512 skip=" + std::to_string(start) + " count=" + std::to_string(size) +
                 " 2>/dev/null");
}

BuildReport RunToTheEnd(BuildRun* build) {
  MkisofsRun run;
  build->Equip(&run);
  run.Run(build->Command(), [] { return false; }, [](const std::string&) {});
  return build->Finish(&run);
}

// The window's build of folder, like image: the user has chosen Boot like... and
// answered the checks.
BuildReport BuildLike(const IsoTool& tool, const std::string& folder, const std::string& image,
                      const std::string& output, const std::function<void()>& before_start = {}) {
  BuildOptions choice;
  choice.charset = "UTF-8";
  choice.label = "REBUILT";
  choice.folder = folder;
  choice.output = output;
  choice.boot.bootable = true;
  choice.boot.like_image = image;
  BuildRun build(tool, choice);
  FolderCounts counts;
  FolderNotes notes;
  WalkFolder(folder + "/", counts, &notes, WalkHooks());
  build.TakeAnswers(BuildAnswers(), notes);
  if (before_start) before_start();
  if (!build.Start(false)) return build.Finish(nullptr);
  return RunToTheEnd(&build);
}

}  // namespace

// The case: an installer whose EFI system partition lies outside its tree,
// copied out and rebuilt like it, gets the same El Torito entries, the same partition
// bytes, and its own label; whatever the tool, xorrisofs builds it.
TEST(BuildLike, RebuildsTheImagesSetupFromItsCopiedFiles) {
  TempDir dir;
  BuildAppendedPartitionImage(dir.path(), dir / "installer.iso");
  CopyFilesOut(dir / "installer.iso", dir / "copy");
  ASSERT_FALSE(Exists(dir / "copy/efi.img"));

  const BuildReport report = BuildLike(CurrentIsoTool(), dir / "copy", dir / "installer.iso", dir / "rebuilt.iso");
  ASSERT_EQ(report.outcome, BuildOutcome::Generated) << report.sentence << "\n" << report.whole_log;
  const std::string program = report.whole_log.substr(0, report.whole_log.find('\n'));
  EXPECT_NE(program.find("xorriso"), std::string::npos) << program;
  EXPECT_NE(report.whole_log.find("Boots like \u201C" + RealPath(dir / "installer.iso") +
                                  "\u201D, whose boot setup xorriso read: \"--protective-msdos-label\""),
            std::string::npos)
      << report.whole_log;
  const std::string entries = BootEntries(dir / "installer.iso");
  EXPECT_NE(entries.find("UEFI"), std::string::npos) << entries;
  EXPECT_EQ(BootEntries(dir / "rebuilt.iso"), entries);
  EXPECT_EQ(GptPartition(dir / "rebuilt.iso", 2), ReadFile(dir / "efi.img"));
  EXPECT_NE(Capture("isoinfo -d -i '" + (dir / "rebuilt.iso") + "'").find("Volume id: REBUILT"), std::string::npos);
}

// The build reads the MBR and the partition out of the image while it runs: an image
// replaced after its setup was read, or while the tool runs, fails the build and
// leaves no image.
TEST(BuildLike, TheImageMustStayTheSameFileUntilTheBuildEnds) {
  TempDir dir;
  BuildAppendedPartitionImage(dir.path(), dir / "installer.iso");
  CopyFilesOut(dir / "installer.iso", dir / "copy");
  const std::string image = dir / "installer.iso";
  const std::string replace = "cp -p '" + image + "' '" + image + ".new' && mv '" + image + ".new' '" + image + "'";

  const BuildReport before =
      BuildLike(CurrentIsoTool(), dir / "copy", image, dir / "before.iso", [&] { Shell(replace); });
  EXPECT_EQ(before.outcome, BuildOutcome::Failed);
  EXPECT_NE(before.sentence.find("\u201Cinstaller.iso\u201D has changed since its boot setup was read"),
            std::string::npos)
      << before.sentence;
  EXPECT_EQ(before.whole_log, "");  // the tool never ran
  EXPECT_FALSE(Exists(dir / "before.iso"));

  const StandInTool replacing(replace + "\nexec xorrisofs \"$@\"\n");
  IsoTool tool;
  tool.program = "mkisofs";
  tool.path = replacing.Path();
  tool.kind = IsoToolKind::Xorrisofs;
  const BuildReport during = BuildLike(tool, dir / "copy", image, dir / "during.iso");
  EXPECT_EQ(during.outcome, BuildOutcome::Failed) << during.whole_log;
  EXPECT_NE(during.sentence.find("has changed since"), std::string::npos) << during.sentence;
  EXPECT_EQ(Capture("ls -A '" + dir.path() + "' | grep during"), "");
}

// Before the build: an image whose setup can't be had, or boot files the folder
// lacks, are named, and nothing is built.
TEST(BuildLike, ChecksNameWhatKeepsTheBuildFromBootingLikeTheImage) {
  TempDir dir;
  BuildHybridImage(dir / "tree", dir / "hybrid.iso");
  CopyFilesOut(dir / "hybrid.iso", dir / "copy");
  unlink((dir / "copy/boot/grub/efi.img").c_str());
  MakeDirs(dir / "plain");
  WriteFile(dir / "plain/a.txt", "a");
  Shell("xorrisofs -o '" + (dir / "plain.iso") + "' '" + (dir / "plain") + "'");

  BuildOptions choice;
  choice.folder = dir / "copy";
  choice.output = dir / "out.iso";
  choice.boot.bootable = true;
  const struct {
    std::string image;
    CheckId id;
    std::string text;
  } kCases[] = {
      {dir / "hybrid.iso", CheckId::BootLikeMissingFiles,
       "The boot setup of \u201Chybrid.iso\u201D names a file that the folder lacks:\n/boot/grub/efi.img\n"},
      {dir / "plain.iso", CheckId::BootLikeUnreadable, "\u201Cplain.iso\u201D does not boot"},
      {dir / "gone.iso", CheckId::BootLikeUnreadable, "\u201Cgone.iso\u201D can't be read: No such file"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.image);
    choice.boot.like_image = c.image;
    const std::vector<BuildCheck> failed = FailedChecks(GatherBuildFacts(choice, CurrentIsoTool().kind, nullptr));
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].id, c.id);
    EXPECT_EQ(failed[0].kind, CheckKind::Refuse);
    EXPECT_EQ((failed[0].text + "\n" + failed[0].details).compare(0, c.text.size(), c.text), 0)
        << failed[0].text << "\n" << failed[0].details;
    // The build refuses it too, should it get that far.
    EXPECT_NE(BuildLike(CurrentIsoTool(), dir / "copy", c.image, dir / "out.iso").sentence, "");
    EXPECT_FALSE(Exists(dir / "out.iso"));
  }
  // Not bootable: the image is not looked at.
  choice.boot.bootable = false;
  EXPECT_TRUE(FailedChecks(GatherBuildFacts(choice, CurrentIsoTool().kind, nullptr)).empty());
}

// The case to the end: the installer whose EFI system partition is appended
// outside its tree, its files copied out, rebuilt like it, boots by UEFI from a stick
// (and by BIOS from a disc, as it did). Run apart, as the boot_like test: QEMU takes
// up to a minute without KVM.
TEST(BootLikeInQemu, TheRebuiltInstallerBootsByUefiFromAStick) {
  TempDir dir;
  BuildAppendedPartitionImage(dir.path(), dir / "installer.iso");
  CopyFilesOut(dir / "installer.iso", dir / "copy");
  ASSERT_FALSE(Exists(dir / "copy/boot/grub/efi.img"));
  const BuildReport report = BuildLike(CurrentIsoTool(), dir / "copy", dir / "installer.iso", dir / "rebuilt.iso");
  ASSERT_EQ(report.outcome, BuildOutcome::Generated) << report.sentence << "\n" << report.whole_log;

  EXPECT_TRUE(HasEfiSystemPartition(dir / "rebuilt.iso"));
  const BootResult uefi = BootsInQemu(dir / "rebuilt.iso", Firmware::Uefi, Medium::Stick, kUefiMarker, 300000);
  EXPECT_TRUE(uefi.booted) << uefi.serial;
  const BootResult bios = BootsInQemu(dir / "rebuilt.iso", Firmware::Bios, Medium::Cd, kBiosMarker, 120000);
  EXPECT_TRUE(bios.booted) << bios.serial;
}
