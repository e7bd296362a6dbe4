// SPDX-License-Identifier: GPL-2.0-or-later
#include "bootcommand.h"

#include <fcntl.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "displaytext.h"
#include "paths.h"

#include <glibmm/i18n.h>

namespace {

// The sectors of 512 bytes the BIOS loads of the boot file: Windows' etfsboot.com is
// 4 KiB, the others load the rest of themselves.
const char* LoadSectors(BiosLoader loader) { return loader == BiosLoader::WindowsSetup ? "8" : "4"; }

// isolinux and GRUB read where they lie on the disc from the table the tool writes
// into their first sector; etfsboot.com has no room for it.
bool TakesInfoTable(BiosLoader loader) { return loader == BiosLoader::Isolinux || loader == BiosLoader::Grub; }

std::string WaysText(bool bios, bool uefi) {
  if (bios && uefi) return _("BIOS and UEFI");
  return bios ? "BIOS" : "UEFI";
}

std::string OnDisk(const std::string& folder, const std::string& path) {
  return folder.empty() || folder.back() == '/' ? folder + path : folder + "/" + path;
}

}  // namespace

std::string NoStickReason(const BootSetup& setup, IsoToolKind kind) {
  if (!setup.Found() || CanBootFromStick(setup, kind)) return std::string();
  if (kind == IsoToolKind::Xorrisofs) {
    switch (setup.bios_loader) {
      case BiosLoader::Isolinux: return _("isolinux's MBR is missing: install the isolinux package");
      case BiosLoader::Grub: return _("GRUB's MBR is missing: install grub-pc-bin");
      case BiosLoader::WindowsSetup: return _("no MBR starts a Windows setup from a stick");
      case BiosLoader::None: break;
    }
    return std::string();
  }
  if (setup.bios_loader != BiosLoader::Isolinux)
    return _("isohybrid, which makes such an image boot from a stick, knows isolinux alone; xorrisofs needs no "
             "isohybrid");
  return _("isohybrid is missing: install syslinux-utils");
}

BootPlan PlanBoot(const BuildOptions& choice) {
  BootPlan plan;
  const BootSetup& setup = choice.boot_setup;
  // Boot like...: the image's own setup is built in place of the folder's (bootlike).
  if (!choice.boot.bootable || !choice.boot.like_image.empty() || !setup.Found() || !setup.problems.empty())
    return plan;
  const IsoToolKind kind = choice.kind;
  const bool xorrisofs = kind == IsoToolKind::Xorrisofs;
  const bool bios = setup.Bios();
  // Schily's mkisofs has no -e: it writes the BIOS entry alone.
  const bool uefi = setup.Uefi() && kind != IsoToolKind::Cdrtools;
  if (!bios && !uefi) {
    // TRANSLATORS: follows the image's name or "ISO Generated:".
    plan.how = _("does not boot: this mkisofs can't write the UEFI entry (-e), xorriso's can");
    return plan;
  }
  const bool stick = choice.boot.usb && CanBootFromStick(setup, kind);
  std::vector<std::string>& args = plan.arguments;

  const std::string catalog = NewCatalogPath(OnDisk(choice.folder, ""), setup);
  args.insert(args.end(), {"-c", catalog});
  if (!setup.old_catalog.empty()) plan.left_out.push_back(setup.old_catalog);
  if (bios) {
    args.insert(args.end(),
                {"-b", setup.bios_file, "-no-emul-boot", "-boot-load-size", LoadSectors(setup.bios_loader)});
    if (TakesInfoTable(setup.bios_loader)) {
      args.push_back("-boot-info-table");
      // What GRUB's own grub-mkrescue asks of xorrisofs: the boot file learns where
      // its core lies.
      if (xorrisofs && setup.bios_loader == BiosLoader::Grub) args.push_back("--grub2-boot-info");
      // xorrisofs writes the table into the image's copy alone.
      plan.private_boot_file = !xorrisofs;
      if (plan.private_boot_file) plan.left_out.push_back(setup.bios_file);
    }
  }
  if (uefi) {
    if (bios) args.push_back("-eltorito-alt-boot");
    args.insert(args.end(), {"-e", setup.efi_image, "-no-emul-boot"});
  }
  if (stick && xorrisofs) {
    if (setup.bios_loader == BiosLoader::Isolinux) {
      args.insert(args.end(), {"-isohybrid-mbr", BootMbrTemplate(BiosLoader::Isolinux)});
      // Marks the EFI image of the -e before it in a GPT.
      if (uefi) args.push_back("-isohybrid-gpt-basdat");
    } else {
      if (bios) args.insert(args.end(), {"--grub2-mbr", BootMbrTemplate(setup.bios_loader)});
      // -isohybrid-gpt-basdat works with isolinux's MBR alone: a copy of the EFI image
      // becomes a partition of its own.
      if (uefi) args.insert(args.end(), {"-append_partition", "2", "0xef", OnDisk(choice.folder, setup.efi_image)});
    }
  }
  if (stick && !xorrisofs) {
    plan.isohybrid = true;
    plan.isohybrid_uefi = uefi;
  }

  // TRANSLATORS: these follow the image's name or "ISO Generated:"; %1 is "BIOS", "UEFI"
  // or "BIOS and UEFI".
  if (stick)
    plan.how = Composed(_("boots by %1, from a disc and a USB stick"), WaysText(bios, uefi));
  else if (choice.boot.usb)
    // TRANSLATORS: %2 says why the image can't boot from a USB stick.
    plan.how = Composed(_("boots by %1, from a disc only: %2"), WaysText(bios, uefi), NoStickReason(setup, kind));
  else
    plan.how = Composed(_("boots by %1, from a disc"), WaysText(bios, uefi));
  if (setup.Uefi() && !uefi)
    plan.how += "; " + std::string(_("not by UEFI: this mkisofs can't write its entry (-e), xorriso's can"));
  return plan;
}

BootFileCopy::~BootFileCopy() {
  if (!path_.empty()) g_unlink(path_.c_str());
  if (!folder_.empty()) g_rmdir(folder_.c_str());
}

bool BootFileCopy::Make(const std::string& original, std::string* error) {
  GError* failure = nullptr;
  // A folder of mode 0700: nobody else can put anything in the copy's place.
  gchar* folder = g_dir_make_tmp("pellion-boot-XXXXXX", &failure);
  if (!folder) {
    // TRANSLATORS: %1 is the system's reason.
    *error = Composed(_("Can't make a private copy of the boot file: %1."), failure->message);
    g_error_free(failure);
    return false;
  }
  folder_ = folder;
  g_free(folder);
  const std::string copy = folder_ + "/boot-file";
  const int in = open(original.c_str(), O_RDONLY | O_CLOEXEC);
  const int out = in < 0 ? -1 : open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (out >= 0) path_ = copy;
  bool copied = out >= 0;
  char buffer[65536];
  while (copied) {
    const ssize_t n = read(in, buffer, sizeof buffer);
    if (n == 0) break;
    copied = n > 0 && write(out, buffer, static_cast<size_t>(n)) == n;
  }
  const int reason = errno;
  if (out >= 0 && close(out) != 0) copied = false;
  if (in >= 0) close(in);
  // TRANSLATORS: %1 is a path in quotes, %2 the system's reason.
  if (!copied) *error = Composed(_("Can't make a private copy of %1: %2."), Quoted(original), std::strerror(reason));
  return copied;
}

std::vector<std::string> IsohybridCommand(const BootPlan& plan, const std::string& image) {
  std::vector<std::string> command = {"isohybrid"};
  if (plan.isohybrid_uefi) command.push_back("--uefi");
  command.push_back(image);
  return command;
}

std::string RunIsohybrid(const BootPlan& plan, const std::string& image) {
  const std::vector<std::string> command = IsohybridCommand(plan, image);
  std::vector<gchar*> argv;
  for (const std::string& arg : command) argv.push_back(const_cast<gchar*>(arg.c_str()));
  argv.push_back(nullptr);
  gchar* output = nullptr;
  gchar* errors = nullptr;
  gint status = 0;
  GError* failure = nullptr;
  const gboolean ran = g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &output,
                                    &errors, &status, &failure);
  std::string said = std::string(output ? output : "") + (errors ? errors : "");
  while (!said.empty() && g_ascii_isspace(said.back())) said.pop_back();
  g_free(output);
  g_free(errors);
  if (!ran) {
    // TRANSLATORS: %1 is the system's reason.
    const std::string reason = Composed(_("isohybrid could not be started: %1."), failure->message);
    g_error_free(failure);
    return reason;
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return std::string();
  // TRANSLATORS: %1 is what isohybrid said.
  return said.empty() ? std::string(_("isohybrid could not make the image boot from a USB stick."))
                      : Composed(_("isohybrid could not make the image boot from a USB stick: %1"), said);
}
