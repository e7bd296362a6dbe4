// SPDX-License-Identifier: GPL-2.0-or-later
// The boot setup the count finds: one table of small folders made of real boot files
// (the installed isolinux, GRUB's El Torito image, FAT images from mkfs.vfat) and of
// files that only bear their names, each walked by the real walk.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "bootfiles.h"
#include "bootsetup.h"
#include "files.h"
#include "folderwalk.h"

using namespace testkit;

namespace {

// Builds each table row's folder in a fresh temporary directory, from real boot files or from text
// and zeros that only carry a boot file's name, then runs WalkFolder over it. It compares the
// BootSetup left in the walk's notes with the row: the BIOS file, its loader kind, the EFI image,
// the old catalog and at most one problem. Make is the only writer of these files: Kind chooses
// their contents, and each table row pairs every path with one Kind. A second test fills BootSetup
// fields by hand and asks CanBootFromStick about each image tool. It then empties the search path
// to show that the genisoimage answer also rests on a program being found.
enum class Kind { Isolinux, Ldlinux, Eltorito, Etfsboot, Fat, Text, Zeros };

// Creates the parent folders first, because table paths nest up to four levels deep. The paths
// always hold a slash, since they are joined onto the temporary folder, so the substring before
// the last slash is never empty.
void Make(const std::string& path, Kind kind) {
  MakeDirs(path.substr(0, path.rfind('/')));
  switch (kind) {
    case Kind::Isolinux: CopyFileTo(kIsolinuxBin, path); break;
    case Kind::Ldlinux: CopyFileTo(kLdlinuxC32, path); break;
    case Kind::Eltorito: MakeGrubEltorito(path); break;
    // No Windows setup disc at hand: boot code of its size, machine code and zeros.
    case Kind::Etfsboot: WriteFile(path, "\xfa\x33\xc0\x8e\xd0\xbc\x00\x7c" + std::string(4088, '\0')); break;
    case Kind::Fat: MakeFatImage(path, 64); break;
    case Kind::Text: WriteFile(path, "This file is no boot loader.\n"); break;
    // 64 KiB of zeros is content that no loader check and no FAT check accepts, as
    // ZerosNamedEfiImage shows. It also stands for catalogs, which the walk reports by name alone.
    case Kind::Zeros: WriteFile(path, std::string(64 * 1024, '\0')); break;
  }
}

// One folder and what the walk must report for it. An empty bios_file or efi_image means none was
// found, and in every row BiosLoader::None goes with an empty bios_file.
struct Case {
  const char* name;
  std::vector<std::pair<std::string, Kind>> files;
  std::string bios_file;
  BiosLoader loader;
  std::string efi_image;
  std::string old_catalog;
  std::string problem;  // a part of the one problem expected; "" for none
};

// Rows fall into three groups: complete setups, layouts that differ only by folder or letter case,
// and files whose name fits but whose content or companion does not. Each row in the last group
// expects exactly one problem while the path and loader are still reported.
// IsolinuxPreferredToGrub shows that isolinux wins when both loaders are present.
const std::vector<Case> kCases = {
    {"IsolinuxWithEfiAndOldCatalog",
     {{"isolinux/isolinux.bin", Kind::Isolinux}, {"isolinux/ldlinux.c32", Kind::Ldlinux},
      {"isolinux/boot.cat", Kind::Zeros}, {"boot/grub/efi.img", Kind::Fat}},
     "isolinux/isolinux.bin", BiosLoader::Isolinux, "boot/grub/efi.img", "isolinux/boot.cat", ""},
    {"IsolinuxBelowBoot",
     {{"boot/isolinux/isolinux.bin", Kind::Isolinux}, {"boot/isolinux/ldlinux.c32", Kind::Ldlinux}},
     "boot/isolinux/isolinux.bin", BiosLoader::Isolinux, "", "", ""},
    {"IsolinuxInSyslinuxWithEfiboot",
     {{"syslinux/isolinux.bin", Kind::Isolinux}, {"syslinux/ldlinux.c32", Kind::Ldlinux},
      {"images/efiboot.img", Kind::Fat}, {"boot.catalog", Kind::Zeros}},
     "syslinux/isolinux.bin", BiosLoader::Isolinux, "images/efiboot.img", "boot.catalog", ""},
    {"GrubWithItsCatalog",
     {{"boot/grub/i386-pc/eltorito.img", Kind::Eltorito}, {"boot/grub/efi.img", Kind::Fat},
      {"boot/grub/boot.cat", Kind::Zeros}},
     "boot/grub/i386-pc/eltorito.img", BiosLoader::Grub, "boot/grub/efi.img", "boot/grub/boot.cat", ""},
    {"WindowsSetup",
     {{"boot/etfsboot.com", Kind::Etfsboot}, {"efi/microsoft/boot/efisys.bin", Kind::Fat}},
     "boot/etfsboot.com", BiosLoader::WindowsSetup, "efi/microsoft/boot/efisys.bin", "", ""},
    {"UefiOnlyInEfiBoot", {{"EFI/BOOT/efiboot.img", Kind::Fat}}, "", BiosLoader::None, "EFI/BOOT/efiboot.img", "", ""},
    {"UefiOnlyAtTheTop", {{"efi.img", Kind::Fat}}, "", BiosLoader::None, "efi.img", "", ""},
    {"IsolinuxPreferredToGrub",
     {{"boot/grub/i386-pc/eltorito.img", Kind::Eltorito}, {"isolinux/isolinux.bin", Kind::Isolinux},
      {"isolinux/ldlinux.c32", Kind::Ldlinux}},
     "isolinux/isolinux.bin", BiosLoader::Isolinux, "", "", ""},
    // As a folder copied from a mounted image without Rock Ridge spells it.
    {"UpperCase",
     {{"ISOLINUX/ISOLINUX.BIN", Kind::Isolinux}, {"ISOLINUX/LDLINUX.C32", Kind::Ldlinux},
      {"ISOLINUX/BOOT.CAT", Kind::Zeros}, {"BOOT/GRUB/EFI.IMG", Kind::Fat}},
     "ISOLINUX/ISOLINUX.BIN", BiosLoader::Isolinux, "BOOT/GRUB/EFI.IMG", "ISOLINUX/BOOT.CAT", ""},
    {"MixedCase",
     {{"Boot/Grub/I386-PC/Eltorito.Img", Kind::Eltorito}, {"efi/boot/EfiBoot.img", Kind::Fat}},
     "Boot/Grub/I386-PC/Eltorito.Img", BiosLoader::Grub, "efi/boot/EfiBoot.img", "", ""},
    {"TextNamedIsolinux",
     {{"isolinux/isolinux.bin", Kind::Text}, {"isolinux/ldlinux.c32", Kind::Ldlinux}},
     "isolinux/isolinux.bin", BiosLoader::Isolinux, "", "", "is not an isolinux boot loader"},
    {"IsolinuxWithoutLdlinux", {{"isolinux/isolinux.bin", Kind::Isolinux}},
     "isolinux/isolinux.bin", BiosLoader::Isolinux, "", "", "ldlinux.c32 is missing"},
    // ldlinux.c32 elsewhere is not where isolinux.bin looks first.
    {"LdlinuxInAnotherFolder",
     {{"boot/isolinux/isolinux.bin", Kind::Isolinux}, {"isolinux/ldlinux.c32", Kind::Ldlinux}},
     "boot/isolinux/isolinux.bin", BiosLoader::Isolinux, "", "", "ldlinux.c32 is missing"},
    {"TextNamedEltorito", {{"boot/grub/i386-pc/eltorito.img", Kind::Text}},
     "boot/grub/i386-pc/eltorito.img", BiosLoader::Grub, "", "", "is not GRUB's El Torito boot image"},
    {"IsolinuxNamedEltorito", {{"boot/grub/i386-pc/eltorito.img", Kind::Isolinux}},
     "boot/grub/i386-pc/eltorito.img", BiosLoader::Grub, "", "", "is not GRUB's El Torito boot image"},
    {"TextNamedEtfsboot", {{"boot/etfsboot.com", Kind::Text}},
     "boot/etfsboot.com", BiosLoader::WindowsSetup, "", "", "is not the boot sector of a Windows setup"},
    {"ZerosNamedEfiImage",
     {{"isolinux/isolinux.bin", Kind::Isolinux}, {"isolinux/ldlinux.c32", Kind::Ldlinux},
      {"boot/grub/efi.img", Kind::Zeros}},
     "isolinux/isolinux.bin", BiosLoader::Isolinux, "boot/grub/efi.img", "", "is no FAT file system"},
    {"TextNamedEfiImage", {{"efi.img", Kind::Text}}, "", BiosLoader::None, "efi.img", "", "is no FAT file system"},
    // A catalog alone boots nothing; folders of the right names without the files neither.
    {"Nothing",
     {{"isolinux/boot.cat", Kind::Zeros}, {"isolinux/readme.txt", Kind::Text}, {"boot/grub/grub.cfg", Kind::Text},
      {"EFI/BOOT/BOOTX64.EFI", Kind::Zeros}},
     "", BiosLoader::None, "", "", ""},
};

// Lets gtest print a failing parameter as its row name instead of dumping the struct's bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class BootSetupTable : public testing::TestWithParam<Case> {};

TEST_P(BootSetupTable, FoundByTheWalk) {
  const Case& c = GetParam();
  TempDir dir;
  // Every row gets its own TempDir, so no row sees another row's files.
  for (const auto& file : c.files) Make(dir / file.first, file.second);
  FolderCounts counts;
  FolderNotes notes;
  WalkFolder(dir.path() + "/", counts, &notes, WalkHooks());
  // Expected paths in the table are relative to the walked folder and have no leading slash.
  const BootSetup& setup = notes.boot;
  EXPECT_EQ(setup.bios_file, c.bios_file);
  EXPECT_EQ(setup.bios_loader, c.loader);
  EXPECT_EQ(setup.efi_image, c.efi_image);
  EXPECT_EQ(setup.old_catalog, c.old_catalog);
  if (c.problem.empty()) {
    // gtest evaluates the streamed message only on failure, so front() is reached only when the
    // vector is not empty.
    EXPECT_TRUE(setup.problems.empty()) << setup.problems.front();
  } else {
    // ASSERT stops the row before problems[0] is read when the count is wrong. The find allows any
    // wording around the expected phrase, such as the path.
    ASSERT_EQ(setup.problems.size(), 1u);
    EXPECT_NE(setup.problems[0].find(c.problem), std::string::npos) << setup.problems[0];
  }
}

// Each instance is named after its row, so row names must stay unique and made only of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Folders, BootSetupTable, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& row) { return std::string(row.param.name); });

// A stick needs an MBR template that starts the loader (xorrisofs), or isohybrid,
// which knows isolinux alone (genisoimage, cdrtools).
TEST(BootSetup, StickWhereTheMachineHoldsWhatItNeeds) {
  // Only the fields the stick decision reads here are set. windows gets an EFI image to show that
  // having one still does not make it bootable with xorrisofs.
  BootSetup isolinux, grub, windows, uefi;
  isolinux.bios_loader = BiosLoader::Isolinux;
  grub.bios_loader = BiosLoader::Grub;
  windows.bios_loader = BiosLoader::WindowsSetup;
  windows.efi_image = "efi/microsoft/boot/efisys.bin";
  uefi.efi_image = "efi.img";
  EXPECT_TRUE(CanBootFromStick(isolinux, IsoToolKind::Xorrisofs));
  EXPECT_TRUE(CanBootFromStick(grub, IsoToolKind::Xorrisofs));
  EXPECT_TRUE(CanBootFromStick(uefi, IsoToolKind::Xorrisofs));
  EXPECT_FALSE(CanBootFromStick(windows, IsoToolKind::Xorrisofs));
  // A default BootSetup has no loader and no EFI image.
  EXPECT_FALSE(CanBootFromStick(BootSetup(), IsoToolKind::Xorrisofs));
  // With genisoimage and cdrtools only the isolinux setup is accepted, whereas xorrisofs also
  // accepts grub and the UEFI-only setup.
  EXPECT_TRUE(CanBootFromStick(isolinux, IsoToolKind::Genisoimage));
  EXPECT_TRUE(CanBootFromStick(isolinux, IsoToolKind::Cdrtools));
  EXPECT_FALSE(CanBootFromStick(grub, IsoToolKind::Genisoimage));
  EXPECT_FALSE(CanBootFromStick(uefi, IsoToolKind::Genisoimage));

  KeptSearchPath kept;
  TempDir empty;
  // With PATH set to an empty folder no program can be found, so the isolinux setup that passed
  // above now fails. The genisoimage answer therefore depends on isohybrid being on the search
  // path, not on the loader alone.
  setenv("PATH", empty.path().c_str(), 1);
  EXPECT_FALSE(CanBootFromStick(isolinux, IsoToolKind::Genisoimage)) << "no isohybrid on the search path";
}

}  // namespace
