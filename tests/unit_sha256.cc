// SPDX-License-Identifier: GPL-2.0-or-later
#include "sha256.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string SumOf(const std::string& text) {
  Sha256 sum;
  sum.Add(text.data(), text.size());
  return sum.HexDigest();
}

// The published test vectors: the empty message, one block, and a message that
// spans two blocks.
TEST(Sha256, KnownVectors) {
  EXPECT_EQ(SumOf(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(SumOf("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(SumOf("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

// An image is hashed in reads of any size, some of them empty; the sum must not
// depend on where the reads split it.
TEST(Sha256, PiecesGiveTheSumOfTheWhole) {
  std::string whole(1000000, 'a');
  Sha256 sum;
  size_t at = 0;
  for (size_t piece : std::vector<size_t>{0, 1, 63, 64, 65, 4096, 0, 100000}) {
    sum.Add(whole.data() + at, piece);
    at += piece;
  }
  sum.Add(whole.data() + at, whole.size() - at);
  EXPECT_EQ(sum.HexDigest(), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

}  // namespace
