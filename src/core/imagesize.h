// SPDX-License-Identifier: GPL-2.0-or-later
// How large an image will be, from what the walk of its folder saw: every file takes
// whole 2 KiB sectors, and the folders' records in ISO 9660 with Rock Ridge, and in
// Joliet, the path tables, the volume descriptors and the padding come on top.
#pragma once

#include <cstdint>

#include "folderwalk.h"

// Bytes, never fewer than genisoimage or xorrisofs writes for "-l -r" (and "-J
// -joliet-long" with joliet, and UDF or level 3 when notes found files too large for
// ISO 9660), a little more for folders of many small files, folders or links, within a
// few percent for big files.
int64_t EstimatedImageSize(const FolderNotes& notes, bool joliet);
