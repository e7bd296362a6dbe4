// SPDX-License-Identifier: GPL-2.0-or-later
#include "bootchoice.h"

#include <glib.h>

#include "bootcommand.h"

BootChoice FirstBootChoice(const BootSetup& setup, IsoToolKind kind) {
  BootChoice choice;
  choice.bootable = setup.Found();
  choice.usb = choice.bootable && CanBootFromStick(setup, kind);
  return choice;
}

std::string BootLine(const BootSetup& setup, const BootChoice& choice) {
  if (!choice.like_image.empty()) {
    gchar* name = g_path_get_basename(choice.like_image.c_str());
    const std::string line = std::string("Boots like ") + name;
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
  add("BIOS loader: ", setup.bios_file);
  add("EFI image: ", setup.efi_image);
  add("Old boot catalog, replaced by a new one: ", setup.old_catalog);
  return text;
}

std::string BootProblemsText(const BootSetup& setup) {
  std::string text;
  for (const std::string& problem : setup.problems) text += (text.empty() ? "" : "\n") + problem;
  return text;
}

std::string StickRefusal(const BootSetup& setup, const BootChoice& choice, IsoToolKind kind) {
  if (!choice.bootable) return "Only a bootable image can boot from a USB stick";
  if (!choice.like_image.empty()) return "The image it boots like decides whether it boots from a USB stick";
  // The same reason the outcome gives for an image that boots from a disc only.
  return NoStickReason(setup, kind);
}
