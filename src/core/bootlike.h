// SPDX-License-Identifier: GPL-2.0-or-later
// Boot like...: a folder taken out of an image boots as that image did. xorriso reads
// the image's boot setup and prints the options that rebuild it, partitions and MBR
// taken from the image itself, so the image must stay where it is until the build ends.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bootsetup.h"
#include "isotool.h"

// Whether boot asks for the setup of an image.
inline bool WantsBootLike(const BootChoice& boot) { return boot.bootable && !boot.like_image.empty(); }

// Why Boot like... can't be offered with tool, naming the package to install; "" when
// it can.
std::string BootLikeUnavailable(const IsoTool& tool);
// The tool that builds with boot: its setup is made of xorrisofs' options, so another
// tool gives way to xorrisofs for that build. tool itself for any other build, and
// where there is no xorrisofs (BootLikeUnavailable says so).
IsoTool ToolForBootLike(const IsoTool& tool, const BootChoice& boot);

// Which file an image was when it was read: the build reads parts of it by their place.
struct BootImageStamp {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = -1;
  int64_t mtime_ns = 0;
  bool operator==(const BootImageStamp& o) const {
    return device == o.device && inode == o.inode && size == o.size && mtime_ns == o.mtime_ns;
  }
};

struct BootLikeSetup {
  std::vector<std::string> arguments;  // for the build, in place of the folder's own setup
  // The boot files they name that the folder must hold, as paths in the image; not the
  // catalog, which the tool makes (in place of an old one at that path).
  std::vector<std::string> files;
  std::string error;                   // why image's setup could not be read; "" when it was
  // The image as the arguments name it (every link resolved), and which file it was.
  std::string image;
  BootImageStamp stamp;
  // The image's own volume label, which its boot loader may look for; never passed on,
  // as the label is the user's.
  std::string label;
  bool Read() const { return !image.empty() && error.empty(); }
};

// The boot setup of image, read with xorriso.
BootLikeSetup ReadBootLike(const std::string& image);
// read when it is the setup of image, which a front end may have read when the user
// chose it; else image's setup, read now.
BootLikeSetup ReadBootLikeUnlessRead(const std::string& image, const BootLikeSetup& read);
// The setup in what xorriso prints for image (an absolute path): the options of a boot
// setup that read no file but image, in their order.
BootLikeSetup ParseBootLike(const std::string& printed, const std::string& image);
// Why setup's image is no longer the file that was read (moved, removed, written
// since), in one sentence; "" when it is.
std::string BootLikeImageChanged(const BootLikeSetup& setup);
// The files of setup that folder (ending with "/") lacks. Names are compared without
// regard to case, as the readers of an image compare them.
std::vector<std::string> MissingBootFiles(const BootLikeSetup& setup, const std::string& folder);
// setup's arguments for a build of folder: its boot files spelled as the folder spells
// them, since the tool looks them up by their exact names.
std::vector<std::string> BootLikeArguments(const BootLikeSetup& setup, const std::string& folder);
