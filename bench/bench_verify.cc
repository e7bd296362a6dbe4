// SPDX-License-Identifier: GPL-2.0-or-later
// The read-back of a built image against its floor: reading the image and the folder
// once each as cat does, to /dev/null. Both from the page cache (each is read once
// before it is timed) and the median of a few runs. Usage: bench_verify [MiB [runs]]
// (512 MiB of files by default: a few large ones and many small ones).
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_support.h"
#include "files.h"
#include "imageverify.h"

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
  std::vector<double> floor_ms, verify_ms;
  ImageExpectations expected;
  expected.image = image;
  expected.folder = folder;
  int64_t files = 0;
  for (int run = 0; run < runs; ++run) {
    auto start = bench::Clock::now();
    Capture(cat_both);
    floor_ms.push_back(bench::MsBetween(start, bench::Clock::now()));
    start = bench::Clock::now();
    const ImageCheck check = CheckImage(expected, ImageCheckHooks());
    verify_ms.push_back(bench::MsBetween(start, bench::Clock::now()));
    if (check.difference_count > 0 || !check.unreadable.empty()) bench::Fail("the image differs from its folder");
    files = check.files_compared;
  }
  const double floor = bench::Median(floor_ms), verify = bench::Median(verify_ms);
  std::printf("verify of %lld MiB in %lld files: %.0f ms, floor (cat of image and folder) %.0f ms: %.2f times the floor\n",
              static_cast<long long>(mib), static_cast<long long>(files), verify, floor, verify / floor);
  return 0;
}
