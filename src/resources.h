// SPDX-License-Identifier: GPL-2.0-or-later
// Pictures compiled into the program from the resources folder.
#pragma once

// A picture as pixel data: rows of width RGBA pixels, 8 bits a sample, packed.
struct ResourcePixels {
  int width;
  int height;
  const unsigned char* pixels;
};

// Finds the picture made from the file of that name (for example "logo32.png").
bool FindResource(const char* name, ResourcePixels* picture);
