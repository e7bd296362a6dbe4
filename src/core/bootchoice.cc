// SPDX-License-Identifier: GPL-2.0-or-later
#include "bootchoice.h"

#include <glib.h>

#include "bootcommand.h"
#include "displaytext.h"

#include <glibmm/i18n.h>

BootChoice FirstBootChoice(const BootSetup& setup, IsoToolKind kind) {
  BootChoice choice;
  choice.bootable = setup.Found();
  choice.usb = choice.bootable && CanBootFromStick(setup, kind);
  return choice;
}

std::string BootLine(const BootSetup& setup, const BootChoice& choice) {
  if (!choice.like_image.empty()) {
    gchar* name = g_path_get_basename(choice.like_image.c_str());
    // TRANSLATORS: %1 is an image's file name.
    const std::string line = Composed(_("Boots like %1"), name);
    g_free(name);
    return line;
  }
  return BootsByText(setup);
}

std::string BootFilesText(const BootSetup& setup) {
  std::string text;
  const auto add = [&text](const std::string& what, const std::string& path) {
    if (path.empty()) return;
    if (!text.empty()) text += '\n';
    text += what + path;
  };
  // TRANSLATORS: a path inside the folder follows.
  add(_("BIOS loader: "), setup.bios_file);
  // TRANSLATORS: a path inside the folder follows.
  add(_("EFI image: "), setup.efi_image);
  // TRANSLATORS: a path inside the folder follows.
  add(_("Old boot catalog, replaced by a new one: "), setup.old_catalog);
  return text;
}

std::string BootProblemsText(const BootSetup& setup) {
  std::string text;
  for (const std::string& problem : setup.problems) text += (text.empty() ? "" : "\n") + problem;
  return text;
}

std::string StickRefusal(const BootSetup& setup, const BootChoice& choice, IsoToolKind kind) {
  if (!choice.bootable) return _("Only a bootable image can boot from a USB stick");
  if (!choice.like_image.empty()) return _("The image it boots like decides whether it boots from a USB stick");
  // The same reason the outcome gives for an image that boots from a disc only.
  return NoStickReason(setup, kind);
}
