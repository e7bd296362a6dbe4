// SPDX-License-Identifier: GPL-2.0-or-later
// How a drop's "text/uri-list" turns into the paths the window looks at.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "droppeditems.h"

// Only file URIs with an empty host, localhost, or the one-slash form are turned into paths, with
// %XX decoded to raw bytes; other hosts, other schemes and plain text stay as given.
TEST(DroppedItems, FileUrisOfThisMachineBecomePathsOthersStayRaw) {
  struct Case {
    std::string data;
    std::vector<std::string> items;
  };
  // A "%" without two hex digits stays literal, while %00 or a raw NUL inside a line keeps the
  // whole line raw. A trailing NUL ends the data, and comment and blank lines give nothing.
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
  // The data is streamed on failure to show which case broke.
  for (const auto& c : cases) EXPECT_EQ(DroppedItems(c.data), c.items) << c.data;
}
