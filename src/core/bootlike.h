// SPDX-License-Identifier: GPL-2.0-or-later
// Boot like...: a folder taken out of an image boots as that image did. xorriso reads
// the image's boot setup and prints the options that rebuild it, partitions and MBR
// taken from the image itself, so the image must stay where it is until the build ends.
#pragma once

#include <string>
#include <vector>

#include "isotool.h"

// Why Boot like... can't be offered with tool, naming the package to install; "" when
// it can.
std::string BootLikeUnavailable(const IsoTool& tool);

struct BootLikeSetup {
  std::vector<std::string> arguments;  // for the build, in place of the folder's own setup
  std::vector<std::string> files;      // the boot files they name, as paths in the image
  std::string error;                   // why image's setup could not be read; "" when it was
};

// The boot setup of image, read with xorriso.
BootLikeSetup ReadBootLike(const std::string& image);
// The files of setup that folder (ending with "/") lacks.
std::vector<std::string> MissingBootFiles(const BootLikeSetup& setup, const std::string& folder);
