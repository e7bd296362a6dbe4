// SPDX-License-Identifier: GPL-2.0-or-later
// What the checksum costs after a build:
//  (a) the hashing rate of an image already in the page cache, against the 0.8 GB/s
//      that a CPU with SHA instructions reaches, and against cat's plain read;
//  (b) the bytes Pellion's own process reads after the tool has finished, for a
//      200 MB image built with the real tool: with Verify and Checksum off there must
//      be no second read; with Checksum on, one read of the image.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "buildrun.h"
#include "files.h"
#include "imagechecksum.h"
#include "isotool.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int64_t kHashBytes = int64_t{1} << 30;
constexpr off_t kTreeFileBytes = 200 << 20;

double SecondsSince(Clock::time_point from) {
  return std::chrono::duration<double>(Clock::now() - from).count();
}

// Bytes this process has read through read() and its kin so far.
int64_t BytesReadSoFar() {
  std::ifstream io("/proc/self/io");
  std::string key;
  int64_t value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return -1;
}

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "benchmark failed: %s\n", why.c_str());
  std::exit(1);
}

void HashingRate(const testkit::TempDir& dir) {
  const std::string image = dir / "hash.iso";
  {
    std::string block(1 << 20, '\0');
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 2654435761u >> 24);
    const int fd = open(image.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    for (int64_t done = 0; done < kHashBytes; done += static_cast<int64_t>(block.size()))
      if (write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size())) Fail("can't write " + image);
    close(fd);
  }
  Clock::time_point start = Clock::now();
  if (std::system(("cat '" + image + "' > /dev/null").c_str()) != 0) Fail("cat failed");
  const double cat_seconds = SecondsSince(start);
  double best = 1e9;
  for (int round = 0; round < 3; ++round) {
    std::string hex, error;
    start = Clock::now();
    if (HashImage(image, ImageReadHooks(), &hex, &error) != ReadEnd::Done) Fail(error);
    best = std::min(best, SecondsSince(start));
  }
  std::printf("hashing: 1 GiB in %.3f s = %.2f GB/s (target >= 0.8 GB/s; cat to /dev/null %.2f GB/s)\n", best,
              kHashBytes / best / 1e9, kHashBytes / cat_seconds / 1e9);
}

void ReadAfterTheTool(const testkit::TempDir& dir) {
  testkit::MakeDirs(dir / "src");
  const int fd = open((dir / "src/data.bin").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || ftruncate(fd, kTreeFileBytes) != 0) Fail("can't make the folder");
  close(fd);
  const IsoTool tool = CurrentIsoTool();
  if (!tool.Found()) Fail("no mkisofs");
  for (const bool checksum : {false, true}) {
    BuildOptions choice;
    choice.folder = dir / "src";
    choice.output = dir / (checksum ? "on.iso" : "off.iso");
    choice.label = "BENCH";
    choice.joliet = false;
    choice.verify = false;
    choice.checksum = checksum;
    BuildRun build(tool, choice);
    build.JudgeUnattended("None", WalkHooks());
    if (!build.Start(false)) Fail(build.Finish(nullptr).sentence);
    MkisofsRun run;
    build.Equip(&run);
    run.Run(build.Command(), [] { return false; }, [](const std::string&) {});
    const int64_t before = BytesReadSoFar();
    const Clock::time_point start = Clock::now();
    const BuildReport report = build.Finish(&run);
    const double seconds = SecondsSince(start);
    const int64_t read = BytesReadSoFar() - before;
    if (!MadeImage(report.outcome)) Fail(report.sentence + report.tool_lines);
    struct stat st;
    stat(choice.output.c_str(), &st);
    std::printf("after the tool, Verify off, Checksum %s: read %lld bytes of a %lld-byte image in %.3f s\n",
                checksum ? "on " : "off", static_cast<long long>(read), static_cast<long long>(st.st_size), seconds);
  }
}

}  // namespace

int main() {
  testkit::TempDir dir;
  HashingRate(dir);
  ReadAfterTheTool(dir);
  return 0;
}
