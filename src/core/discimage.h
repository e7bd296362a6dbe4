// SPDX-License-Identifier: GPL-2.0-or-later
// Tells an ISO 9660 image from any other file, before a build replaces it.
#pragma once

#include <string>

// True when path is a file whose first volume descriptor carries the ISO 9660
// standard identifier "CD001" (byte 32769, after the 32 KiB system area).
bool IsDiscImage(const std::string& path);
