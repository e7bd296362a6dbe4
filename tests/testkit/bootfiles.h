// SPDX-License-Identifier: GPL-2.0-or-later
// The files of a boot setup as the core meets them in a folder: the real boot loaders
// of the installed packages, and EFI system images made on the spot.
#pragma once

#include <string>

namespace testkit {

extern const char* const kIsolinuxBin;  // Debian's isolinux
extern const char* const kLdlinuxC32;   // syslinux-common's, of the same version

// Puts a copy of from at path, making the folders on the way.
void CopyFileTo(const std::string& from, const std::string& path);
// A FAT file system of kib KiB in a file at path (mkfs.vfat -C), folders made on the way.
void MakeFatImage(const std::string& path, int kib = 1440);
// GRUB's El Torito image for BIOS (grub-mkimage -O i386-pc-eltorito) at path.
void MakeGrubEltorito(const std::string& path);

}  // namespace testkit
