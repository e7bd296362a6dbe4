// SPDX-License-Identifier: GPL-2.0-or-later
// Where an image may be written: never inside the folder it is made of (each build
// would take the last image into the new one), never to mkisofs's standard output,
// and never over a file that is not an image without being asked. The window, Add
// and every job ask here, so that all of them judge alike.
#pragma once

#include <string>

// The sentence that refuses an output inside the source folder, untranslated (OutputRefusal
// gives it translated).
extern const char* const kOutputInsideSourceText;

// True when the folder that will hold the image is folder itself or lies below it.
// Judged by identity, not by text: the output's links are followed to where the image
// will land, and each folder from there up to the root is compared (device and inode)
// with folder, so that a link, a "..", another spelling or a bind mount of the source
// is seen through. Only when folder can't be examined are the texts compared, byte for
// byte, as given and after resolving links.
bool OutputInsideFolder(const std::string& output, const std::string& folder);

// Why no image may be built at output from folder, or "" when it may: an output named
// "-" (mkisofs would write the image into its own output, which is read as its log),
// one that ends with a slash (a folder's name), one that exists and is not a regular
// file once links are followed (a disk such as a USB stick: the image would take the
// place of its device node and never reach the disk; a folder, a pipe), or one inside
// the source folder.
std::string OutputRefusal(const std::string& output, const std::string& folder);

// Why output can't take an image although it is there: it is no regular file once
// links are followed (a disk, a folder, a pipe, a device); "" when it is one or is not
// there. Part of OutputRefusal(), and asked again as the build opens the output.
std::string NotAFileRefusal(const std::string& output);

// True when output, links followed, names something that exists, is not a folder and
// is not a disc image: a build would replace what the user may still need. A dangling
// link names nothing yet.
bool OutputHoldsOtherFile(const std::string& output);
