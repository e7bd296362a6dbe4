// SPDX-License-Identifier: GPL-2.0-or-later
// What a build made, told the same way wherever it is told: in the window's result
// line, in the outcome box of a build with warnings and in the desktop's notification.
#pragma once

#include <string>

#include "buildoutcome.h"

// The facts of one made image, a sentence each, as bytes (paths are the system's).
struct ResultText {
  std::string image;     // "Made “/out/disc.iso” from “/home/u/photos”."
  std::string size;      // "151.2 MiB (158547968 bytes): 21 % of a CD 700 MB."
  std::string verified;  // "7477 files compared with the folder." or that Verify was off
  std::string checksum;  // "SHA-256: 9f86d0…"; "" when none was made

  // Every fact, one to a line.
  std::string Lines() const;
  // All but the image's line, for a place that names the image already.
  std::string Facts() const;
  // What was verified and the sum, for the window's result line: the meter above it
  // shows the size, the fields above it the image and the folder.
  std::string Proof() const;
};

// The facts of report's image at image_path, made from folder. Only for an outcome
// that made an image (MadeImage).
ResultText DescribeResult(const BuildReport& report, const std::string& image_path, const std::string& folder);
