// SPDX-License-Identifier: GPL-2.0-or-later
// Pure rules of the folder choice: where an output may go, how drops turn into
// paths, how counts are written.
#include <gtest/gtest.h>

#include "sizeformat.h"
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

TEST(DroppedItems, FileUrisOfThisMachineBecomePathsOthersStayRaw) {
  struct Case {
    std::string data;
    std::vector<std::string> items;
  };
  const Case cases[] = {
      {"file:///home/u/My%20Dir\r\n", {"/home/u/My Dir"}},
      {"file://localhost/tmp/a\r\n", {"/tmp/a"}},
      {"file:/tmp/a\n", {"/tmp/a"}},
      {"file://otherhost/tmp/a\r\n", {"file://otherhost/tmp/a"}},
      {"http://example.org/x\r\n", {"http://example.org/x"}},
      {"/plain/path", {"/plain/path"}},
      {"file:///tmp/caf%E9\r\n", {"/tmp/caf\xe9"}},
      {"file:///tmp/100%\r\n", {"/tmp/100%"}},
      {"file:///tmp%00/etc\r\n", {"file:///tmp%00/etc"}},
      {std::string("file:///tmp\0/etc\r\n", 18), {std::string("file:///tmp\0/etc", 16)}},
      {std::string("/tmp\0/etc", 9), {std::string("/tmp\0/etc", 9)}},
      {std::string("file:///tmp\r\n\0", 14), {"/tmp"}},  // the NUL that ends a selection
      {"# comment\r\nfile:///a\r\n\r\nfile:///b\r\n", {"/a", "/b"}},
      {"\r\n", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(DroppedItems(c.data), c.items) << c.data;
}

TEST(IsDirectory, APathWithANulIsNoFolder) {
  EXPECT_TRUE(IsDirectory("/tmp"));
  EXPECT_FALSE(IsDirectory(std::string("/tmp\0/x", 7)));
}

TEST(FormatSize, PlainBelowTenToTheFifteenExponentFromThere) {
  const std::pair<int64_t, const char*> cases[] = {
      {0, "0"},
      {512, "512"},
      {6442450944LL, "6442450944"},
      {999999999999999LL, "999999999999999"},
      {1000000000000000LL, "1E15"},
      {2500000000000000LL, "2.5E15"},
      {1234567890123456789LL, "1.23456789012346E18"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatSize(c.first), c.second);
}
