// SPDX-License-Identifier: GPL-2.0-or-later
// What makes an image boot by the setup its folder holds: the tool's arguments, the
// private copy of the boot file that genisoimage writes into, isohybrid for a stick,
// and the words that tell the user how the image boots.
#pragma once

#include <string>
#include <vector>

#include "mkisofscommand.h"

struct BootPlan {
  // For the tool, before "-o": the El Torito entries, the catalog, the MBR and GPT of
  // a stick (xorrisofs), and the old catalog left out. Empty for a plain image.
  std::vector<std::string> arguments;
  // Paths below the folder that the tool must leave out: the old catalog, whose path
  // the new one takes, and the boot file that a private copy stands in for.
  std::vector<std::string> left_out;
  // genisoimage and cdrtools write the boot information table into the boot file
  // they are given: they get a private copy in its place (BootFileCopy).
  bool private_boot_file = false;
  // genisoimage and cdrtools: isohybrid (with --uefi) makes the finished image boot
  // from a stick.
  bool isohybrid = false;
  bool isohybrid_uefi = false;
  // "boots by BIOS and UEFI, from a disc and a USB stick"; "" for a plain image.
  std::string how;
};

// The plan for choice, built by choice.kind with the setup choice.boot_setup found in
// choice.folder. Nothing when the image is not to boot, when the setup has problems,
// and when choice.boot.like_image is set: Boot like... brings arguments of its own.
BootPlan PlanBoot(const BuildOptions& choice);

// Why the image of setup can't boot from a stick when built by a tool of kind, naming
// what to install where that helps; "" when it can.
std::string NoStickReason(const BootSetup& setup, IsoToolKind kind);

// genisoimage's private copy of a boot file, in a folder of its own (mode 0700) that
// goes with everything in it when the object goes, however the build ended.
class BootFileCopy {
 public:
  BootFileCopy() = default;
  ~BootFileCopy();
  BootFileCopy(const BootFileCopy&) = delete;
  BootFileCopy& operator=(const BootFileCopy&) = delete;

  // Copies original. False, with the system's reason in *error, when it can't.
  bool Make(const std::string& original, std::string* error);
  // Where the copy is; "" before Make.
  const std::string& Path() const { return path_; }

 private:
  std::string folder_;
  std::string path_;
};

// Runs isohybrid on image as plan asks. "" when it succeeded, else why, with what it said.
std::string RunIsohybrid(const BootPlan& plan, const std::string& image);
// The command that RunIsohybrid runs, for the log.
std::vector<std::string> IsohybridCommand(const BootPlan& plan, const std::string& image);
