// SPDX-License-Identifier: GPL-2.0-or-later
// What the folder count costs beside the event pump it must run for a responsive
// window: ScanFolder under a live main window, against a bare walk of our own with
// the same once-per-entry pump, and that walk without the pump. One tree of 100,000
// files in 10,000 folders, warm cache, the three ways alternating, several rounds.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "bench_support.h"

using namespace bench;

namespace {

constexpr int kRounds = 5;
constexpr int kTopFolders = 100;
constexpr int kSubFolders = 99;  // in each top folder: 100 + 100 * 99 = 10,000 folders
constexpr int kFilesPerFolder = 10;

struct Counts {
  int64_t files = 0, folders = 0, bytes = 0;
  bool operator==(const Counts& o) const { return files == o.files && folders == o.folders && bytes == o.bytes; }
};

void Check(bool ok, const char* what) {
  if (!ok) Fail(std::string(what) + ": " + std::strerror(errno));
}

// Files of a few bytes each, their sizes differing so that a lost or doubled entry
// shows in the byte count too.
void FillFolder(int folder_fd, int serial, Counts& made) {
  for (int i = 0; i < kFilesPerFolder; ++i) {
    const std::string name = "file" + std::to_string(i);
    const int fd = openat(folder_fd, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    Check(fd >= 0, "create file");
    const std::string content = std::to_string(serial * kFilesPerFolder + i) + "\n";
    Check(write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size()), "write file");
    close(fd);
    ++made.files;
    made.bytes += static_cast<int64_t>(content.size());
  }
}

int MakeFolder(int parent_fd, const std::string& name, Counts& made) {
  Check(mkdirat(parent_fd, name.c_str(), 0755) == 0, "make folder");
  ++made.folders;
  const int fd = openat(parent_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  Check(fd >= 0, "open folder");
  return fd;
}

Counts MakeTree(const std::string& root) {
  Counts made;
  const int root_fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  Check(root_fd >= 0, "open root");
  int serial = 0;
  for (int t = 0; t < kTopFolders; ++t) {
    const int top = MakeFolder(root_fd, "top" + std::to_string(t), made);
    FillFolder(top, serial++, made);
    for (int s = 0; s < kSubFolders; ++s) {
      const int sub = MakeFolder(top, "sub" + std::to_string(s), made);
      FillFolder(sub, serial++, made);
      close(sub);
    }
    close(top);
  }
  close(root_fd);
  return made;
}

// ".", ".." and hidden names; "..notes" is not hidden.
bool Skipped(const char* name) {
  if (name[0] != '.') return false;
  return name[1] == '\0' || name[1] != '.' || name[2] == '\0';
}

void PumpEvents() {
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

// The least a count must do: list, skip the hidden, follow links with stat, go down.
template <bool kPump>
void Walk(int folder_fd, Counts& counts) {
  DIR* listing = fdopendir(folder_fd);
  if (!listing) {
    close(folder_fd);
    return;
  }
  while (const dirent* entry = readdir(listing)) {
    if constexpr (kPump) PumpEvents();
    const char* name = entry->d_name;
    if (Skipped(name)) continue;
    struct stat st;
    if (fstatat(dirfd(listing), name, &st, 0) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      ++counts.folders;
      const int sub = openat(dirfd(listing), name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (sub >= 0) Walk<kPump>(sub, counts);
    } else if (S_ISREG(st.st_mode)) {
      ++counts.files;
      counts.bytes += st.st_size;
    }
  }
  closedir(listing);
}

template <bool kPump>
Counts WalkFrom(const std::string& root) {
  Counts counts;
  const int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) Walk<kPump>(fd, counts);
  return counts;
}

Counts Scan(const std::string& root) {
  Counts counts;
  ScanFolder(root, counts.files, counts.folders, counts.bytes);
  return counts;
}

struct Way {
  const char* name;
  Counts (*count)(const std::string&);
  std::vector<double> ms;
};

}  // namespace

int main(int argc, char** argv) {
  GuiSession session(argc, argv);
  testkit::TempDir tree;

  const auto making = Clock::now();
  const Counts made = MakeTree(tree.path());
  std::printf("tree: %lld files, %lld folders, %lld bytes, made in %.1f s\n", static_cast<long long>(made.files),
              static_cast<long long>(made.folders), static_cast<long long>(made.bytes),
              MsBetween(making, Clock::now()) / 1000);

  auto form = OpenCompactWindow();
  if (form->GetStatus() != TStatus::Idle) Fail("the window is not idle");

  Way ways[] = {
      {"(a) ScanFolder, live window", &Scan, {}},
      {"(b) walk + event pump", &WalkFrom<true>, {}},
      {"(c) walk, no pump", &WalkFrom<false>, {}},
  };
  WalkFrom<false>(tree.path());  // warms the cache; not measured

  for (int round = 0; round < kRounds; ++round) {
    // Each way takes each place in the order in turn.
    for (int i = 0; i < 3; ++i) {
      Way& way = ways[(round + i) % 3];
      const auto start = Clock::now();
      const Counts counts = way.count(tree.path());
      way.ms.push_back(MsBetween(start, Clock::now()));
      if (!(counts == made))
        Fail(std::string(way.name) + " counted " + std::to_string(counts.files) + " files, " +
             std::to_string(counts.folders) + " folders, " + std::to_string(counts.bytes) + " bytes");
    }
  }

  const double entries = static_cast<double>(made.files + made.folders);
  std::printf("all three agree on the counts; %d rounds, alternating, warm cache\n", kRounds);
  for (const Way& way : ways)
    std::printf("%-28s median %7.1f ms (min %7.1f, max %7.1f)  %5.2f us/entry\n", way.name, Median(way.ms),
                Min(way.ms), Max(way.ms), Median(way.ms) * 1000 / entries);
  const double a = Median(ways[0].ms), b = Median(ways[1].ms), c = Median(ways[2].ms);
  std::printf("a/b: %.3f (target <= 1.15)\n", a / b);
  std::printf("b/c: %.2f, the pump alone: %.2f us/entry\n", b / c, (b - c) * 1000 / entries);
  return 0;
}
