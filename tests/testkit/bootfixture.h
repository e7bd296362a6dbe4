// SPDX-License-Identifier: GPL-2.0-or-later
// A folder that boots, and a virtual machine that boots an image of it: isolinux for
// BIOS and GRUB in an EFI system image for UEFI, each printing a marker on the serial
// port, and QEMU (no KVM needed) watched until the marker comes.
#pragma once

#include <string>

namespace testkit {

// What each boot loader of the fixture prints on the serial port once it has read its
// configuration from the image.
extern const char* const kBiosMarker;
extern const char* const kUefiMarker;

// Fills dir (made if missing) with a boot setup as installers keep it:
//   isolinux/isolinux.bin, isolinux/ldlinux.c32, isolinux/isolinux.cfg (BIOS), and
//   boot/grub/efi.img, a FAT file system holding EFI/BOOT/BOOTX64.EFI (UEFI).
// The EFI loader is made once per test program and copied.
void MakeBootFixture(const std::string& dir);

enum class Firmware { Bios, Uefi };
enum class Medium {
  Cd,     // the image in a CD drive, as a burnt disc
  Stick,  // the image as a disk, as written to a USB stick
};

struct BootResult {
  bool booted = false;
  std::string serial;  // what reached the serial port, for the failure message
};

// Starts QEMU on image and waits until marker reaches the serial port, the machine
// stops, or deadline_ms passes; the machine is ended and reaped before this returns.
BootResult BootsInQemu(const std::string& image, Firmware firmware, Medium medium, const std::string& marker,
                       int deadline_ms);

// Whether the image's partition table (MBR or GPT) holds an EFI system partition, as
// firmware that boots a USB stick by UEFI looks for. QEMU's UEFI firmware also boots
// the El Torito entry of a disk without one, which no real computer can be counted on to do.
bool HasEfiSystemPartition(const std::string& image);

}  // namespace testkit
