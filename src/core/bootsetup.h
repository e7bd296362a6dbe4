// SPDX-License-Identifier: GPL-2.0-or-later
// A boot setup in a folder: the boot loaders an installer, a live system or a rescue
// disc keeps at known paths, found by looking up those few paths (names compared
// without regard to case, as the readers of an image do), never by a walk.
#pragma once

#include <string>
#include <vector>

#include "isotool.h"

// What starts a computer that boots by BIOS from the image.
enum class BiosLoader {
  None,
  Isolinux,      // isolinux.bin, which needs ldlinux.c32 beside it
  Grub,          // GRUB's boot/grub/i386-pc/eltorito.img
  WindowsSetup,  // boot/etfsboot.com, which loads 8 sectors, not 4
};

struct BootSetup {
  // Paths below the folder as the folder spells them, "" where there is none.
  std::string bios_file;
  BiosLoader bios_loader = BiosLoader::None;
  std::string efi_image;  // an EFI system image: a FAT file system in a file
  // A boot catalog left from the image the folder was taken from. It belongs to that
  // image: the new one gets a catalog of its own at this path, never two files of one name.
  std::string old_catalog;
  // Why what was found can't boot, one sentence each in the program's words; a setup
  // with problems is not built bootable unless the user has them mended.
  std::vector<std::string> problems;

  bool Bios() const { return bios_loader != BiosLoader::None; }
  bool Uefi() const { return !efi_image.empty(); }
  bool Found() const { return Bios() || Uefi(); }
};

// The boot setup of folder (ending with "/").
BootSetup FindBootSetup(const std::string& folder);
// The same for a walk that has read the folder's top already: top_names are the names
// there for which MayBeginBootPath holds, as spelled. A folder without any is not
// looked at again.
BootSetup FindBootSetup(const std::string& folder, const std::vector<std::string>& top_names);
// path (in an image, "/" and "." parts allowed) as folder (ending with "/") spells it
// below itself, its names compared without regard to case as the image's readers
// compare them; "" when the folder holds no regular file there.
std::string FolderSpelling(const std::string& folder, const std::string& path);
// Whether name, at the top of a folder, may begin a known path of a boot setup.
bool MayBeginBootPath(const char* name);

// What the window shows beside the counts: "Boots by BIOS and UEFI", "Boots by BIOS",
// "Boots by UEFI"; "" when nothing was found.
std::string BootsByText(const BootSetup& setup);
// Whether a tool of kind, with what this machine holds (an MBR template that fits the
// loader; isohybrid for genisoimage), can make the image boot from a USB stick too.
bool CanBootFromStick(const BootSetup& setup, IsoToolKind kind);
// The MBR template that starts loader from a stick, "" for a loader that has none.
const char* BootMbrTemplate(BiosLoader loader);
// Where the new image's boot catalog goes, below folder (ending with "/"): the old
// catalog's path, else one beside isolinux.bin or at the top that no entry of the
// folder takes, whatever its case, so that the image never holds two of one name.
std::string NewCatalogPath(const std::string& folder, const BootSetup& setup);

// How the user wants the image to boot. It follows the folder: it is no setting.
struct BootChoice {
  bool bootable = false;  // build the setup found into the image
  bool usb = false;       // also from a USB stick (a hybrid image with an MBR and GPT)
  // Boot like...: an image whose boot setup the new one copies; "" for none.
  std::string like_image;
};
