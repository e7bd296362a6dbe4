// SPDX-License-Identifier: GPL-2.0-or-later
// The read-back of a built image, with its SHA-256 in the same read, against its floor:
// reading the image and the folder once each as cat does, to /dev/null; and the rate
// of the hashing alone. All from the page cache (each is read once before it is
// timed) and the median of a few runs. Usage: bench_verify [MiB [runs]]
// (512 MiB of files by default: a few large ones and many small ones).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_support.h"
#include "files.h"
#include "imagechecksum.h"
#include "imageverify.h"
#include "sha256.h"

using namespace testkit;

int main(int argc, char** argv) {
  const int64_t mib = argc > 1 ? std::atoll(argv[1]) : 512;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
  TempDir dir;
  const std::string folder = dir / "src";
  MakeDirs(folder + "/small");
  // Half in four large files, half in files of 64 KiB.
  const std::string large = "head -c " + std::to_string(mib / 8) + "M /dev/urandom > '" + folder + "/large";
  for (int i = 0; i < 4; ++i) Capture(large + std::to_string(i) + "'");
  const int64_t small_files = mib * 16 / 2;
  Capture("cd '" + folder + "/small' && head -c " + std::to_string(small_files * 65536) +
          " /dev/urandom | split -b 65536 -a 5 - f");
  const std::string image = dir / "disc.iso";
  int status = 0;
  Capture("mkisofs -quiet -r -J -joliet-long -o '" + image + "' '" + folder + "' 2>&1", &status);
  if (status != 0) bench::Fail("mkisofs could not build the image");

  const std::string cat_both = "cat '" + image + "' > /dev/null && find '" + folder +
                            "' -type f -exec cat {} + > /dev/null";
  Capture(cat_both);  // into the page cache
  std::vector<double> floor_ms, verify_ms, plain_ms, hash_ms;
  ImageExpectations expected;
  expected.image = image;
  expected.folder = folder;
  int64_t files = 0;
  for (int run = 0; run < runs; ++run) {
    auto start = bench::Clock::now();
    Capture(cat_both);
    floor_ms.push_back(bench::MsBetween(start, bench::Clock::now()));
    start = bench::Clock::now();
    Sha256 sum;
    const ImageCheck check = CheckImage(expected, ImageReadHooks(), &sum);
    sum.HexDigest();
    verify_ms.push_back(bench::MsBetween(start, bench::Clock::now()));
    if (check.difference_count > 0 || !check.unreadable.empty()) bench::Fail("the image differs from its folder");
    files = check.files_compared;
    start = bench::Clock::now();
    CheckImage(expected, ImageReadHooks());
    plain_ms.push_back(bench::MsBetween(start, bench::Clock::now()));
    start = bench::Clock::now();
    std::string hex, error;
    if (HashImage(image, ImageReadHooks(), &hex, &error) != ReadEnd::Done) bench::Fail(error);
    hash_ms.push_back(bench::MsBetween(start, bench::Clock::now()));
  }
  struct stat st;
  if (stat(image.c_str(), &st) != 0) bench::Fail("the image is gone");
  const double gb = static_cast<double>(st.st_size) / 1e9;
  const double floor = bench::Median(floor_ms), verify = bench::Median(verify_ms);
  const double plain = bench::Median(plain_ms), hash = bench::Median(hash_ms);
  std::printf("verify with SHA-256 of %lld MiB in %lld files: %.0f ms, floor (cat of image and folder) %.0f ms: "
              "%.2f times the floor\n",
              static_cast<long long>(mib), static_cast<long long>(files), verify, floor, verify / floor);
  std::printf("verify without the sum: %.0f ms; the sum adds %.0f ms\n", plain, verify - plain);
  std::printf("hashing the image alone (read and SHA-256): %.0f ms, %.2f GB/s\n", hash, gb / (hash / 1000.0));
  return 0;
}
