// SPDX-License-Identifier: GPL-2.0-or-later
// Images that start a computer: the program builds a folder with isolinux and GRUB as
// a job without a display, with the real tool (genisoimage, or xorrisofs as mkisofs),
// and QEMU boots the image by BIOS and by UEFI, from a CD and from a USB stick, until
// the boot loader's marker reaches the serial port. The image is built once per test
// program; each way of booting it is a row, one boot after another.
#include <gtest/gtest.h>

#include <string>

#include "bootfixture.h"
#include "files.h"

using namespace testkit;

namespace {

const char* const kNobody = "setpriv --reuid=65534 --regid=65534 --clear-groups";

// Every name below dir with its mode, and the sum of every file: a folder is as it
// was when both are.
std::string Sums(const std::string& dir) {
  return Capture("cd '" + dir + "' && find . -printf '%p %M\\n' | sort && find . -type f -print0 | sort -z | " +
                 "xargs -0 sha256sum");
}

// The fixture built by the program as a script line starts it, without a display and
// as an unprivileged user, with isolinux.bin read-only: genisoimage's -boot-info-table
// writes into the boot file it is given.
struct JobBuild {
  TempDir dir;
  std::string image = dir / "out/boot.iso";
  int status = -1;
  std::string log;
  std::string sums_before;
  std::string sums_after;

  JobBuild() {
    const std::string folder = dir / "Boot Folder";
    MakeBootFixture(folder);
    Capture("chmod 0444 '" + folder + "/isolinux/isolinux.bin'");
    MakeDirs(dir / "out");
    MakeDirs(dir / "home");
    Capture("chmod 0777 '" + (dir / "out") + "' && chown 65534:65534 '" + (dir / "home") +
            "' && cp '" PELLION_BINARY "' '" + (dir / "Pellion") + "'");
    sums_before = Sums(folder);
    log = Capture(std::string(kNobody) + " env -u DISPLAY HOME='" + (dir / "home") + "' timeout 300 '" +
                      (dir / "Pellion") + "' '" + folder + "' '" + image + "' BOOTME ' 1' 2 3 UTF-8 2>&1",
                  &status);
    sums_after = Sums(folder);
  }
};

const JobBuild& TheBuild() {
  static const JobBuild build;
  return build;
}

TEST(BootImages, TheJobBuildsTheFolderAndLeavesItAsItWas) {
  const JobBuild& build = TheBuild();
  ASSERT_EQ(build.status, 0) << build.log;
  EXPECT_EQ(build.sums_after, build.sums_before);
}

struct Way {
  const char* name;
  Firmware firmware;
  Medium medium;
};

void PrintTo(const Way& way, std::ostream* os) { *os << way.name; }

class BootWays : public ::testing::TestWithParam<Way> {};

// Under TCG a BIOS boot reaches its marker in a second or two and a UEFI one in under
// ten here; the deadlines leave room for a machine busy with other tests.
int Deadline(Firmware firmware) { return firmware == Firmware::Bios ? 60000 : 300000; }

TEST_P(BootWays, TheImageBoots) {
  const Way way = GetParam();
  const JobBuild& build = TheBuild();
  ASSERT_EQ(build.status, 0) << build.log;
  const char* marker = way.firmware == Firmware::Bios ? kBiosMarker : kUefiMarker;
  const BootResult boot = BootsInQemu(build.image, way.firmware, way.medium, marker, Deadline(way.firmware));
  EXPECT_TRUE(boot.booted) << boot.serial;
  // QEMU's UEFI boots a disk's El Torito entry too; a real computer needs the partition.
  if (way.firmware == Firmware::Uefi && way.medium == Medium::Stick) {
    EXPECT_TRUE(HasEfiSystemPartition(build.image));
  }
}

INSTANTIATE_TEST_SUITE_P(, BootWays,
                         ::testing::Values(Way{"BiosCd", Firmware::Bios, Medium::Cd},
                                           Way{"UefiCd", Firmware::Uefi, Medium::Cd},
                                           Way{"BiosStick", Firmware::Bios, Medium::Stick},
                                           Way{"UefiStick", Firmware::Uefi, Medium::Stick}),
                         [](const ::testing::TestParamInfo<Way>& row) { return std::string(row.param.name); });

// The runner's own control: the same folder made into an image without a boot entry
// starts nothing, and the machine is let go at once.
TEST(BootImages, AnImageWithoutBootEntryBootsNothing) {
  if (WithXorrisofs()) GTEST_SKIP() << "the runner's control needs one tool only: genisoimage's run has it";
  TempDir dir;
  MakeBootFixture(dir / "src");
  int status = 0;
  const std::string out = Capture(RealMkisofs() + " -quiet -R -o '" + (dir / "plain.iso") + "' '" + (dir / "src") +
                                  "' 2>&1", &status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_FALSE(BootsInQemu(dir / "plain.iso", Firmware::Bios, Medium::Cd, kBiosMarker, Deadline(Firmware::Bios)).booted);
}

}  // namespace
