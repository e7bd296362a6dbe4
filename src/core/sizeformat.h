// SPDX-License-Identifier: GPL-2.0-or-later
// How counts and sizes are written: into the status bar, and for people.
#pragma once

#include <cstdint>
#include <string>

// A count as plain decimal digits.
std::string FormatCount(int64_t n);

// A byte count: plain decimal below 10^15, from there on the exponent form with at
// most 15 significant digits and no trailing zeros: 1E15, 2.5E15, 1.23456789012346E18.
std::string FormatSize(int64_t bytes);

// A number of bytes for people, in their language, the digits grouped as their locale
// groups them: "1 byte", "4,718,592 bytes" (en_US), "4.718.592 Bytes" (German).
std::string ByteCount(int64_t bytes);

// The sizes below are for people too: in their language, with their locale's decimal
// mark ("4,6 GB" in German). What machines read takes FormatCount and FormatSize.

// A size for people: "512 bytes", "4.6 GB" (powers of 1000, one decimal).
std::string ReadableSize(int64_t bytes);

// A size for people in the units of a limit that is a power of two: "512 bytes",
// "5.0 GiB" (powers of 1024, one decimal).
std::string BinarySize(int64_t bytes);
