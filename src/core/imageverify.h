// SPDX-License-Identifier: GPL-2.0-or-later
// The finished image read back with libisofs and compared with the folder it was
// built from: every entry there, of the same kind, files of the same bytes, links to
// the same target, and each file in the Joliet tree too. The image and the folder are
// each read once, in the order of the files' places in the image, and the image's
// bytes go on to its SHA-256.
#pragma once

#include <time.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "buildoutcome.h"
#include "imagechecksum.h"
#include "sha256.h"

// What the comparison takes as it is, beyond the folder and the image.
struct ImageExpectations {
  std::string image;
  std::string folder;
  // Entries that are not in the image by design, as paths below the folder: what the
  // user agreed to leave out, what the boot setup replaces.
  std::vector<std::string> left_out;
  // The lines in which the tool said what it left out: an entry they name is no
  // difference either.
  std::vector<std::string> tool_left_out;
  // The boot file into which the tool wrote its boot information table, below the
  // folder; "" for none. Only its size is compared.
  std::string patched_boot_file;
  bool joliet = true;
  // genisoimage with UDF: a file of 4 GiB or more is whole only in the UDF tree; its
  // ISO 9660 entry is compared with the start of the file.
  bool udf_holds_big_files = false;
  // When the tool started: a file modified later changed during the build.
  timespec build_start{};
};

struct ImageCheck {
  bool stopped = false;
  std::string unreadable;                // why the image or the folder could not be read; "" when it was
  std::vector<std::string> differences;  // "path: what differs", the first few
  size_t difference_count = 0;
  std::vector<std::string> changed;      // files that changed in the folder during the build
  std::vector<std::string> big_in_udf;   // files compared only as far as ISO 9660 holds them
  int64_t files_compared = 0;
  int64_t image_size = 0;
};

// hooks.stopped is looked at between blocks; each block of the image, all of it in
// order, goes to image_sum when there is one, so that the image is read only once.
ImageCheck CheckImage(const ImageExpectations& expected, const ImageReadHooks& hooks, Sha256* image_sum = nullptr);

// The check's outcome in report, for an image the tool made: the counts, and
// "ISO Failed" for a difference, with warnings for files that changed meanwhile.
void TellImageCheck(const ImageCheck& check, BuildReport* report);
