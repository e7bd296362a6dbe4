// SPDX-License-Identifier: GPL-2.0-or-later
// The SHA-256 of a finished image, and the file beside it that "sha256sum -c" checks
// it with: NAME.iso.sha256, written through a hidden file renamed into place, as the
// image is.
#pragma once

#include <functional>
#include <string>

// What a long read of an image looks at: stopped (Abort, a signal) ends it; progress
// is told the percentage read whenever it changes. Either may be unset.
struct ImageReadHooks {
  std::function<bool()> stopped;
  std::function<void(int percent)> progress;
};

enum class ReadEnd { Done, Stopped, Failed };

// Reads path once, front to back, into *hex (lower-case, as sha256sum writes it).
// Failed sets *error to a sentence with the system's reason.
ReadEnd HashImage(const std::string& path, const ImageReadHooks& hooks, std::string* hex, std::string* error);

// Where the checksum of the image at image lands: "image.sha256".
std::string ChecksumFilePath(const std::string& image);

// The line sha256sum writes for a file of that name: the hash, two blanks, the name.
// A name with a backslash or a line break is escaped as sha256sum escapes it.
std::string ChecksumLine(const std::string& hex, const std::string& name);

// True when something is at path (links followed) that a checksum file would replace
// and that does not read as one: no regular file, or lines that are not checksum lines
// (as sha256sum writes them, plain or tagged). An empty file holds nothing to lose.
bool HoldsOtherThanChecksum(const std::string& path);

// Writes the checksum file of the image at image (its final target) with hex. ""
// or why it could not be written, with the system's reason.
std::string WriteChecksumBeside(const std::string& image, const std::string& hex);
