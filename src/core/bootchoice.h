// SPDX-License-Identifier: GPL-2.0-or-later
// What the window shows of a folder's boot setup and how the user's choice starts:
// the texts beside the counts and the reasons a choice can't be had.
#pragma once

#include <string>

#include "bootsetup.h"
#include "isotool.h"

// The choice a freshly counted folder starts with: bootable when a setup was found,
// also from a USB stick where a tool of kind can make it so, like no other image.
BootChoice FirstBootChoice(const BootSetup& setup, IsoToolKind kind);

// The line beside the counts: BootsByText(setup), or "Boots like NAME" while an
// image to boot like is chosen.
std::string BootLine(const BootSetup& setup, const BootChoice& choice);
// The files behind the line, one a line ("BIOS loader: isolinux/isolinux.bin").
std::string BootFilesText(const BootSetup& setup);
// The setup's problems, one a line; "" when it has none.
std::string BootProblemsText(const BootSetup& setup);

// Why the image can't also boot from a USB stick as chosen, built by a tool of kind,
// naming what to install where that helps; "" when it can.
std::string StickRefusal(const BootSetup& setup, const BootChoice& choice, IsoToolKind kind);
