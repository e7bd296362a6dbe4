// SPDX-License-Identifier: GPL-2.0-or-later
// Pictures compiled into the program from the resources folder.
#pragma once

// Finds the picture file of that name (for example "logo32.png").
bool FindResource(const char* name, const unsigned char** data, unsigned long* size);
