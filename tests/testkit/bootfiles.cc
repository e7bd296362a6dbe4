// SPDX-License-Identifier: GPL-2.0-or-later
#include "bootfiles.h"

#include <gtest/gtest.h>

#include "files.h"

namespace testkit {

const char* const kIsolinuxBin = "/usr/lib/ISOLINUX/isolinux.bin";
const char* const kLdlinuxC32 = "/usr/lib/syslinux/modules/bios/ldlinux.c32";

namespace {
// The text before the last '/', e.g. "/a/b/c.img" gives "/a/b". A path with no '/' comes back
// whole, because rfind returns npos.
std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

// stderr is merged into the captured output. A failing command is recorded with ADD_FAILURE and
// the test carries on, unlike a fatal assertion.
void Run(const std::string& command) {
  int status = 0;
  const std::string output = Capture(command + " 2>&1", &status);
  if (status != 0) ADD_FAILURE() << command << " failed:\n" << output;
}
}  // namespace

// The folder is made first because cp does not create missing folders.
void CopyFileTo(const std::string& from, const std::string& path) {
  MakeDirs(FolderOf(path));
  Run("cp '" + from + "' '" + path + "'");
}

void MakeFatImage(const std::string& path, int kib) {
  MakeDirs(FolderOf(path));
  Run("mkfs.vfat -C '" + path + "' " + std::to_string(kib));
}

void MakeGrubEltorito(const std::string& path) {
  MakeDirs(FolderOf(path));
  Run("grub-mkimage -O i386-pc-eltorito -p /boot/grub -o '" + path + "' biosdisk iso9660");
}

}  // namespace testkit
