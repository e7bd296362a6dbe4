// SPDX-License-Identifier: GPL-2.0-or-later
// The window's free routines that need no display: where an output may go, what a
// folder is.
#include <gtest/gtest.h>

#include "unitmain.h"

TEST(IsOutputInsideFolder, ComparesTheHoldingFolderByteForByte) {
  struct Case {
    const char* output;
    const char* folder;
    bool inside;
  };
  const Case cases[] = {
      {"/home/u/data/x.iso", "/home/u/data", true},
      {"/home/u/data/sub/x.iso", "/home/u/data", true},
      {"/home/u/data/x.iso", "/home/u/data/", true},
      {"/home/u/x.iso", "/home/u/data", false},
      {"/home/u/database/x.iso", "/home/u/data", false},
      {"/home/u/Data/x.iso", "/home/u/data", false},
      {"/x.iso", "/", true},
      {"/home/u/x.iso", "/", true},
      {"/home/u/data", "/home/u/data", false},  // the folder's own name as the file: beside it
      {"/home/u/caf\xe9/x.iso", "/home/u/caf\xe9", true},
      {"/home/u/caf\xc3\xa9/x.iso", "/home/u/caf\xe9", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsOutputInsideFolder(c.output, c.folder), c.inside) << c.output << " in " << c.folder;
}

TEST(IsDirectory, APathWithANulIsNoFolder) {
  EXPECT_TRUE(IsDirectory("/tmp"));
  EXPECT_FALSE(IsDirectory(std::string("/tmp\0/x", 7)));
}
