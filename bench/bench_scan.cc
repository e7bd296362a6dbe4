// SPDX-License-Identifier: GPL-2.0-or-later
// What the folder count costs beside a bare walk of the same tree: ScanFolder as the
// window runs it (notes taken, the walk beside the event loop, running counts shown on
// its clock), ScanFolder without the notes, and a bare walk of our own with no reports
// at all. One tree of 100,000 files in 10,000 folders; warm cache, then cold cache (the
// page cache dropped before every count, which needs root); the three ways alternating,
// several rounds. Also the longest stretch of the count without a pass of the event
// loop: with the walk on a thread of its own the loop sleeps until an event or the
// 100 ms clock of the counts wakes it, so a gap near 100 ms is an idle loop, not a busy one.
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "bench_support.h"
#include "bootfixture.h"
#include "bootsetup.h"

using namespace bench;

namespace {

constexpr int kWarmRounds = 9;
constexpr int kColdRounds = 3;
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

// The least a count must do: list, skip the hidden, follow links with stat, go down.
void Walk(int folder_fd, Counts& counts) {
  DIR* listing = fdopendir(folder_fd);
  if (!listing) {
    close(folder_fd);
    return;
  }
  while (const dirent* entry = readdir(listing)) {
    const char* name = entry->d_name;
    if (Skipped(name)) continue;
    struct stat st;
    if (fstatat(dirfd(listing), name, &st, 0) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      ++counts.folders;
      const int sub = openat(dirfd(listing), name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (sub >= 0) Walk(sub, counts);
    } else if (S_ISREG(st.st_mode)) {
      ++counts.files;
      counts.bytes += st.st_size;
    }
  }
  closedir(listing);
}

Counts BareWalk(const std::string& root) {
  Counts counts;
  const int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) Walk(fd, counts);
  return counts;
}

// The longest time between two passes of the event loop while watching: a source whose
// prepare step the loop runs on every pass, also when it only asks what is pending.
class PumpGapWatch {
 public:
  PumpGapWatch() {
    static GSourceFuncs funcs = {&Prepare, &Check, &Dispatch, nullptr, nullptr, nullptr};
    source_ = g_source_new(&funcs, sizeof(GSource));
    g_source_attach(source_, nullptr);
  }
  ~PumpGapWatch() {
    g_source_destroy(source_);
    g_source_unref(source_);
  }
  static void Start() {
    watching_ = true;
    last_ = Clock::now();
    last_cpu_ = ThreadCpuMs();
  }
  static void Stop() {
    Seen(Clock::now());
    watching_ = false;
  }
  // The gaps seen since the last call, and forgets them.
  static std::vector<double> Take() { return std::move(gaps_); }
  // The processor time this thread spent in each of those gaps: a gap much longer
  // than its processor time is the scheduler's, on a loaded machine.
  static std::vector<double> TakeCpu() { return std::move(cpu_gaps_); }

 private:
  static double ThreadCpuMs() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
  }
  static void Seen(Clock::time_point now) {
    if (!watching_) return;
    const double cpu = ThreadCpuMs();
    gaps_.push_back(MsBetween(last_, now));
    cpu_gaps_.push_back(cpu - last_cpu_);
    last_ = now;
    last_cpu_ = cpu;
  }
  static gboolean Prepare(GSource*, gint* timeout) {
    Seen(Clock::now());
    *timeout = -1;
    return FALSE;
  }
  static gboolean Check(GSource*) { return FALSE; }
  static gboolean Dispatch(GSource*, GSourceFunc, gpointer) { return TRUE; }

  GSource* source_;
  static inline bool watching_ = false;
  static inline Clock::time_point last_;
  static inline std::vector<double> gaps_, cpu_gaps_;
  static inline double last_cpu_ = 0;
};

TFormPellion* window = nullptr;

// As the window's own count runs it, running counts in the status bar included.
Counts WindowScan(const std::string& root) {
  Counts counts;
  FolderNotes notes;
  PumpGapWatch::Start();
  ScanFolder(root, counts.files, counts.folders, counts.bytes, &notes, [](const FolderCounts& so_far) {
    window->StatusBar.SetText(1, "Subfolders : " + std::to_string(so_far.folders));
    window->StatusBar.SetText(2, "Files : " + std::to_string(so_far.files));
    window->StatusBar.SetText(3, "Size (b) : " + std::to_string(so_far.size));
  });
  PumpGapWatch::Stop();
  return counts;
}

Counts ScanWithoutNotes(const std::string& root) {
  Counts counts;
  ScanFolder(root, counts.files, counts.folders, counts.bytes, nullptr, [](const FolderCounts& so_far) {
    window->StatusBar.SetText(1, "Subfolders : " + std::to_string(so_far.folders));
    window->StatusBar.SetText(2, "Files : " + std::to_string(so_far.files));
    window->StatusBar.SetText(3, "Size (b) : " + std::to_string(so_far.size));
  });
  return counts;
}

bool DropPageCache() {
  sync();
  std::ofstream drop("/proc/sys/vm/drop_caches");
  drop << "3\n";
  drop.flush();
  return drop.good();
}

struct Way {
  const char* name;
  Counts (*count)(const std::string&);
  std::vector<double> warm_ms, cold_ms, warm_cpu_ms;
};

double CpuMs() {
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

double Percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[static_cast<size_t>(fraction * static_cast<double>(values.size() - 1))];
}

// What the count's look at the known boot paths costs, once per count: in a folder
// without a boot setup (the tree's root), and in one with isolinux and an EFI image,
// whose files are also read to be checked. The median of many calls, warm cache.
double BootLookupUs(const std::string& folder) {
  constexpr int kCalls = 201;
  std::vector<double> us;
  for (int i = 0; i < kCalls; ++i) {
    const auto start = Clock::now();
    FindBootSetup(folder + "/");
    us.push_back(MsBetween(start, Clock::now()) * 1000);
  }
  return Median(us);
}

}  // namespace

int main(int argc, char** argv) {
  GuiSession session(argc, argv);
  testkit::TempDir tree;
  PumpGapWatch gaps;

  const auto making = Clock::now();
  const Counts made = MakeTree(tree.path());
  std::printf("tree: %lld files, %lld folders, %lld bytes, made in %.1f s\n", static_cast<long long>(made.files),
              static_cast<long long>(made.folders), static_cast<long long>(made.bytes),
              MsBetween(making, Clock::now()) / 1000);

  auto form = OpenCompactWindow();
  window = form.get();
  if (form->GetStatus() != TStatus::Idle) Fail("the window is not idle");

  Way ways[] = {
      {"(a) ScanFolder, as the window", &WindowScan, {}, {}, {}},
      {"(b) ScanFolder, no notes", &ScanWithoutNotes, {}, {}, {}},
      {"(c) bare walk, no pump", &BareWalk, {}, {}, {}},
  };
  BareWalk(tree.path());  // warms the cache; not measured

  auto run = [&](Way& way, std::vector<double>& into, std::vector<double>* cpu) {
    const double cpu_start = CpuMs();
    const auto start = Clock::now();
    const Counts counts = way.count(tree.path());
    into.push_back(MsBetween(start, Clock::now()));
    if (cpu) cpu->push_back(CpuMs() - cpu_start);
    if (!(counts == made))
      Fail(std::string(way.name) + " counted " + std::to_string(counts.files) + " files, " +
           std::to_string(counts.folders) + " folders, " + std::to_string(counts.bytes) + " bytes");
  };
  // Each way takes each place in the order in turn.
  for (int round = 0; round < kWarmRounds; ++round)
    for (int i = 0; i < 3; ++i) {
      Way& way = ways[(round + i) % 3];
      run(way, way.warm_ms, &way.warm_cpu_ms);
    }
  const std::vector<double> warm_gaps = PumpGapWatch::Take();
  const std::vector<double> warm_cpu_gaps = PumpGapWatch::TakeCpu();
  bool cold = true;
  for (int round = 0; round < kColdRounds && cold; ++round)
    for (int i = 0; i < 3 && cold; ++i) {
      cold = DropPageCache();
      if (cold) run(ways[(round + i) % 3], ways[(round + i) % 3].cold_ms, nullptr);
    }
  const std::vector<double> cold_gaps = PumpGapWatch::Take();
  const std::vector<double> cold_cpu_gaps = PumpGapWatch::TakeCpu();
  std::vector<double> all_gaps = warm_gaps;
  all_gaps.insert(all_gaps.end(), cold_gaps.begin(), cold_gaps.end());
  if (!cold) std::printf("the page cache can't be dropped here (not root?): no cold figures\n");

  const double entries = static_cast<double>(made.files + made.folders);
  std::printf("all three agree on the counts; %d warm and %d cold rounds, alternating\n", kWarmRounds,
              cold ? kColdRounds : 0);
  for (const Way& way : ways) {
    std::printf("%-32s warm median %7.1f ms (min %7.1f, max %7.1f)  %5.2f us/entry, CPU median %7.1f ms\n",
                way.name, Median(way.warm_ms), Min(way.warm_ms), Max(way.warm_ms),
                Median(way.warm_ms) * 1000 / entries, Median(way.warm_cpu_ms));
    if (cold)
      std::printf("%-32s cold median %7.1f ms (min %7.1f, max %7.1f)\n", "", Median(way.cold_ms), Min(way.cold_ms),
                  Max(way.cold_ms));
  }
  std::printf("notes cost, (a)/(b) warm: %.3f by the clock, %.3f by CPU time (target <= 1.02)\n",
              Median(ways[0].warm_ms) / Median(ways[1].warm_ms), Median(ways[0].warm_cpu_ms) / Median(ways[1].warm_cpu_ms));
  std::printf("gaps between two passes of the event loop in (a): warm %zu, median %.1f ms, 99.9%% %.1f ms, max %.1f ms;"
              " cold %zu, median %.1f ms, 99.9%% %.1f ms, max %.1f ms (target max <= 10)\n",
              warm_gaps.size(), Median(warm_gaps), Percentile(warm_gaps, 0.999), Max(warm_gaps), cold_gaps.size(),
              Median(cold_gaps), Percentile(cold_gaps, 0.999), Max(cold_gaps));
  auto over = [](const std::vector<double>& of) {
    return std::count_if(of.begin(), of.end(), [](double g) { return g > 10; });
  };
  std::printf("gaps over 10 ms: warm %zd, cold %zd; processor time of this thread in a gap: warm max %.1f ms,"
              " cold max %.1f ms\n",
              over(warm_gaps), over(cold_gaps), Max(warm_cpu_gaps), Max(cold_cpu_gaps));
  std::printf("scan/bare warm: %.3f\n", Median(ways[0].warm_ms) / Median(ways[2].warm_ms));
  if (cold) std::printf("scan/bare cold: %.3f\n", Median(ways[0].cold_ms) / Median(ways[2].cold_ms));
  std::printf("pump gap max ms: %.1f\n", Max(all_gaps));
  testkit::TempDir boot;
  testkit::MakeBootFixture(boot.path());
  const double without = BootLookupUs(tree.path()), with = BootLookupUs(boot.path());
  std::printf("boot setup lookup, once per count: %.1f us without a setup, %.1f us with isolinux and an EFI image"
              " (%.4f%% of (a)'s warm median)\n",
              without, with, std::max(without, with) / 10 / Median(ways[0].warm_ms));
  return 0;
}
