// SPDX-License-Identifier: GPL-2.0-or-later
// The checksum file beside an image, on real files, checked with sha256sum itself.
#include "imagechecksum.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "files.h"

using namespace testkit;

namespace {

const std::string kSum = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";  // of "abc"

// Names with a backslash or a line break are escaped as sha256sum escapes them, or
// "sha256sum -c" would look for another file.
TEST(ImageChecksum, SavedFilesAreCheckedBySha256sum) {
  TempDir dir;
  for (const std::string name : {"plain.iso", "two words.iso", "back\\slash.iso", "line\nbreak.iso"}) {
    SCOPED_TRACE(name);
    WriteFile(dir / name, "abc");
    std::string hex, error;
    ASSERT_EQ(HashImage(dir / name, ImageReadHooks(), &hex, &error), ReadEnd::Done) << error;
    EXPECT_EQ(hex, kSum);
    ASSERT_EQ(WriteChecksumBeside(dir / name, hex), "");
    EXPECT_FALSE(HoldsOtherThanChecksum(ChecksumFilePath(dir / name)));
    int status = -1;
    Capture("cd '" + dir.path() + "' && sha256sum -c --status \"$(printf '%s' '" + name + "').sha256\"", &status);
    EXPECT_EQ(status, 0);
  }
  EXPECT_EQ(Capture("ls -A '" + dir.path() + "' | grep -c '^\\.' || true"), "0\n");  // no hidden file left
}

// What may be written over without asking: nothing, or lines that read as checksums.
TEST(ImageChecksum, OnlyChecksumFilesAreReplacedWithoutAsking) {
  TempDir dir;
  const std::string path = dir / "x.iso.sha256";
  struct Case {
    const char* content;
    bool other;
  };
  const Case cases[] = {
      {"", false},
      {"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad  x.iso\n", false},
      {"BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD *x.iso\r\n\n", false},
      {"SHA256 (x.iso) = ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\n", false},
      {"my notes on the image\n", true},
      {"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad  x.iso\nand a note\n", true},
      {"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\n", true},  // no name
      {"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f2001  x.iso\n", true},  // short
  };
  EXPECT_FALSE(HoldsOtherThanChecksum(path));  // nothing there
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    WriteFile(path, c.content);
    EXPECT_EQ(HoldsOtherThanChecksum(path), c.other);
  }
  unlink(path.c_str());
  MakeDirs(path);
  EXPECT_TRUE(HoldsOtherThanChecksum(path));
}

// The read tells its progress up to 100 % and stops when asked; a missing image fails
// with the system's reason.
TEST(ImageChecksum, TheReadReportsProgressStopsAndFails) {
  TempDir dir;
  WriteFile(dir / "big.iso", std::string(5 << 20, 'x'));
  std::vector<int> told;
  ImageReadHooks hooks;
  hooks.progress = [&](int percent) { told.push_back(percent); };
  std::string hex, error;
  ASSERT_EQ(HashImage(dir / "big.iso", hooks, &hex, &error), ReadEnd::Done);
  ASSERT_FALSE(told.empty());
  EXPECT_EQ(told.back(), 100);
  EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));

  int reads = 0;
  hooks.stopped = [&] { return ++reads > 2; };
  hex.clear();
  EXPECT_EQ(HashImage(dir / "big.iso", hooks, &hex, &error), ReadEnd::Stopped);
  EXPECT_EQ(hex, "");

  EXPECT_EQ(HashImage(dir / "none.iso", ImageReadHooks(), &hex, &error), ReadEnd::Failed);
  EXPECT_EQ(error, "Can't read the image \u201c" + (dir / "none.iso") + "\u201d: No such file or directory.");
}

}  // namespace
