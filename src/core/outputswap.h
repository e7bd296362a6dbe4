// SPDX-License-Identifier: GPL-2.0-or-later
// An image takes the output's place only once it is whole. mkisofs writes into a
// hidden file beside the output's final target (links followed: the link stays and
// its target gets the image), and that file is renamed over the target when the
// build made an image. A failed or aborted build leaves the old image, and every
// other name it has, exactly as it was.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "buildoutcome.h"

// Why no hidden file can be made beside output's final target (the system's reason),
// when the target is an old image that may be written over: a folder that the user
// may not write to can hold an image that the user may. "" when a hidden file can be
// made, or when writing in place would fail as well.
std::string InPlaceOnlyReason(const std::string& output);

// A hidden file that a build left beside its output when it was ended without a chance
// to clean up: killed, crashed, a power cut. It may be as large as the image.
struct Leftover {
  std::string path;
  int64_t size = 0;
};
// The hidden files beside output's final target that are named as OutputSwap names
// them, were last written no later than `before` (the start of the build that asks)
// and are held by no running build: each build holds a lock on its own while it runs.
std::vector<Leftover> LeftoversBeside(const std::string& output, time_t before);
// Removes what LeftoversBeside() found; "" or, one a line, what could not be removed
// and the system's reason.
std::string RemoveLeftovers(const std::vector<std::string>& paths);

class OutputSwap {
 public:
  // output: as the user named it. in_place: mkisofs writes straight into the target,
  // as when the drive has room for the new image only once the old one is gone; a
  // failed build then removes the half image it wrote.
  OutputSwap(const std::string& output, bool in_place);
  // Removes the hidden file when the image was not put in place.
  ~OutputSwap();
  OutputSwap(const OutputSwap&) = delete;
  OutputSwap& operator=(const OutputSwap&) = delete;

  // Creates the hidden file, with the permissions the image will have. False, with a
  // sentence in *error: the system's reason when it can't be created, NotAFileRefusal()
  // when the output is there and no regular file.
  bool Open(std::string* error);
  // The file mkisofs is to write: the hidden file, or the target in place.
  const std::string& WritePath() const { return write_path_; }
  // Where the image lands: the output's final target.
  const std::string& Target() const { return target_; }

  // built: mkisofs made an image. Renames it over the target, or removes what the
  // build wrote. Returns "" or, when the image could not take its place, why.
  std::string PutImageInPlace(bool built);
  // PutImageInPlace() for the report of the build: an image that could not take its place
  // makes the build a failure with the reason; every text names the output, not the
  // hidden file.
  void Finish(BuildReport* report);

 private:
  void RemoveHalfImageInPlace();

  std::string output_;
  std::string target_;
  std::string write_path_;
  bool in_place_;
  bool open_ = false;
  int lock_fd_ = -1;  // the hidden file, locked while this build may write it
  bool existed_ = false;
  struct stat before_ = {};
};
