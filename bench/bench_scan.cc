// SPDX-License-Identifier: GPL-2.0-or-later
// What the folder count costs beside a bare walk of the same tree: ScanFolder as the
// window runs it (notes taken, walkers beside the event loop, running counts shown on
// its clock), ScanFolder without the notes, and a bare walk of our own on one thread
// with no reports at all. One tree of 100,000 files in 10,000 folders; warm cache, then
// cold cache (the page cache dropped before every count, which needs root); the three
// ways alternating, several rounds. Then, on a cold cache: the count with 1, 2, 4, 8
// and 16 walkers; the longest pause of the window's thread during the count while two
// busy threads load the processors, beside the same load with no count and with
// another process walking the tree; how long an Abort takes to end the count; and the
// longest pause while every folder takes a while to read, as on a slow disk.
//
//   bench_scan [loaded]
// loaded: only the pauses under a processor load.
#include <dirent.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <numeric>
#include <cstring>
#include <fstream>
#include <thread>

#include "bench_support.h"
#include "bootfixture.h"
#include "besidewindow.h"
#include "bootsetup.h"
#include "folderwalk.h"
#include "x11_windows.h"

using namespace bench;

namespace {

constexpr int kWarmRounds = 9;
constexpr int kColdRounds = 3;
constexpr int kLoadedRounds = 3;
constexpr int kSlowListMs = 20;  // a slow disk's wait for a folder's listing
constexpr int kSlowStatMs = 1;   // and for a look at one entry
constexpr int kAbortRounds = 7;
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
// prepare step the loop runs on every pass, also when it only asks what is pending, and
// which asks the loop to wake within a millisecond meanwhile: an idle loop passes every
// millisecond, so a longer gap is a pause of the window's thread (busy, or not given a
// processor).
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
    last_faults_ = ThreadMajorFaults();
    last_wait_ = ThreadRunQueueMs();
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
  // The pages this thread waited for the disk to bring in, in each of those gaps: a
  // cold cache evicts the program's own pages too.
  static std::vector<double> TakeFaults() { return std::move(fault_gaps_); }
  // The time this thread waited for a processor in each of those gaps: the rest of a
  // gap not spent running was spent blocked.
  static std::vector<double> TakeWaits() { return std::move(wait_gaps_); }

 private:
  // The time this thread has waited, runnable, for a processor (the scheduler's figure).
  static double ThreadRunQueueMs() {
    std::ifstream stats("/proc/thread-self/schedstat");
    double on_cpu_ns = 0, waiting_ns = 0;
    stats >> on_cpu_ns >> waiting_ns;
    return waiting_ns / 1e6;
  }
  // Pages brought in for this thread, by a page fault or by a read of its own that went
  // to the disk (stat of a folder not in the cache included), in kilobytes.
  static double ThreadMajorFaults() {
    rusage usage;
    getrusage(RUSAGE_THREAD, &usage);
    std::ifstream io("/proc/thread-self/io");
    std::string key;
    double value = 0, read_bytes = 0;
    while (io >> key >> value)
      if (key == "read_bytes:") read_bytes = value;
    return static_cast<double>(usage.ru_majflt) * 4 + read_bytes / 1024;
  }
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
    const double faults = ThreadMajorFaults();
    fault_gaps_.push_back(faults - last_faults_);
    last_faults_ = faults;
    const double wait = ThreadRunQueueMs();
    wait_gaps_.push_back(wait - last_wait_);
    last_wait_ = wait;
    last_ = now;
    last_cpu_ = cpu;
  }
  static gboolean Prepare(GSource*, gint* timeout) {
    Seen(Clock::now());
    *timeout = watching_ ? 1 : -1;
    return FALSE;
  }
  static gboolean Check(GSource*) { return FALSE; }
  static gboolean Dispatch(GSource*, GSourceFunc, gpointer) { return TRUE; }

  GSource* source_;
  static inline bool watching_ = false;
  static inline Clock::time_point last_;
  static inline std::vector<double> gaps_, cpu_gaps_, fault_gaps_, wait_gaps_;
  static inline double last_cpu_ = 0, last_faults_ = 0, last_wait_ = 0;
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

// Other work on the machine: threads that keep the processors busy while it lives.
class ProcessorLoad {
 public:
  explicit ProcessorLoad(int threads) {
    for (int i = 0; i < threads; ++i)
      busy_.emplace_back([this] {
        volatile unsigned long spin = 0;
        while (!done_.load(std::memory_order_relaxed)) ++spin;
      });
  }
  ~ProcessorLoad() {
    done_ = true;
    for (auto& thread : busy_) thread.join();
  }

 private:
  std::atomic<bool> done_{false};
  std::vector<std::thread> busy_;
};

// The count with notes, as the window's count walks, with a given number of walkers.
double WalkersMs(const std::string& root, size_t walkers, const Counts& made) {
  FolderCounts counts;
  FolderNotes notes;
  WalkHooks hooks;
  hooks.walkers = walkers;
  const auto start = Clock::now();
  WalkFolder(root + "/", counts, &notes, hooks);
  const double ms = MsBetween(start, Clock::now());
  if (counts.files != made.files || counts.folders != made.folders || counts.size != made.bytes)
    Fail(std::to_string(walkers) + " walkers counted " + std::to_string(counts.files) + " files");
  return ms;
}

// From the abort request (as the Abort button makes it) to the end of ScanFolder, the
// request made after_ms into the count.
double AbortMs(const std::string& root, int after_ms) {
  Clock::time_point asked;
  sigc::connection abort = Glib::signal_timeout().connect(
      [&] {
        asked = Clock::now();
        window->SetStatusForTest(TStatus::Aborted);
        return false;
      },
      static_cast<unsigned>(after_ms));
  Counts counts;
  FolderNotes notes;
  ScanFolder(root, counts.files, counts.folders, counts.bytes, &notes, [](const FolderCounts&) {});
  const auto ended = Clock::now();
  abort.disconnect();
  const bool aborted = window->GetStatus() == TStatus::Aborted;
  window->SetStatusForTest(TStatus::Idle);
  if (!aborted) Fail("the count ended before its abort");
  return MsBetween(asked, ended);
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

// Processor time the host of a virtual machine has taken from it so far (the steal
// column of /proc/stat), in milliseconds: a stolen processor stops every thread on it.
double StolenMs() {
  std::ifstream stat("/proc/stat");
  std::string cpu;
  double columns[8] = {};
  stat >> cpu;
  for (double& column : columns) stat >> column;
  return columns[7] * 1000 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The pauses of the window's thread over one or more stretches of watching, with where
// the longest one went.
struct Pauses {
  std::vector<double> gaps, cpu, faults, waits;
  double stolen_per_s = 0;

  // What PumpGapWatch saw since it last gave it.
  void Take() {
    Append(gaps, PumpGapWatch::Take());
    Append(cpu, PumpGapWatch::TakeCpu());
    Append(faults, PumpGapWatch::TakeFaults());
    Append(waits, PumpGapWatch::TakeWaits());
  }
  void Add(const Pauses& more) {
    Append(gaps, more.gaps);
    Append(cpu, more.cpu);
    Append(faults, more.faults);
    Append(waits, more.waits);
    stolen_per_s = std::max(stolen_per_s, more.stolen_per_s);
  }
  // A pause much longer than the processor time the thread had in it, and not spent
  // waiting for a processor either, was spent blocked: on the disk, on the X server,
  // or with the whole (virtual) processor stopped.
  void Print(const char* what) const {
    const size_t longest =
        gaps.empty() ? 0 : static_cast<size_t>(std::max_element(gaps.begin(), gaps.end()) - gaps.begin());
    const auto at = [&](const std::vector<double>& of) { return of.size() > longest ? of[longest] : 0.0; };
    std::printf("%s: %zu passes, median %.2f ms, 99.9%% %.1f ms, max %.1f ms (of which %.1f ms on a processor,"
                " %.1f ms waiting for one, %.0f KiB read from the disk), over 10 ms %zd; processor time stolen by"
                " the host: %.1f ms per s\n",
                what, gaps.size(), Median(gaps), Percentile(gaps, 0.999), Max(gaps), at(cpu), at(waits), at(faults),
                std::count_if(gaps.begin(), gaps.end(), [](double g) { return g > 10; }), stolen_per_s);
  }

 private:
  static void Append(std::vector<double>& to, const std::vector<double>& more) {
    to.insert(to.end(), more.begin(), more.end());
  }
};

// The window showing running counts on the count's clock while no count runs: for
// ms, or, given a tree, for as long as another process (this program, started with
// "walk") counts that tree as the window's count does.
Pauses ClockWithoutCount(int ms, const char* walk_tree) {
  int64_t shown = 0;
  sigc::connection clock = Glib::signal_timeout().connect(
      [&] {
        ++shown;
        window->StatusBar.SetText(1, "Subfolders : " + std::to_string(shown));
        window->StatusBar.SetText(2, "Files : " + std::to_string(shown * 10));
        window->StatusBar.SetText(3, "Size (b) : " + std::to_string(shown * 59));
        return true;
      },
      100);
  const double stolen = StolenMs();
  const auto start = Clock::now();
  PumpGapWatch::Start();
  if (walk_tree) {
    const pid_t walker = fork();
    if (walker == 0) {
      execl("/proc/self/exe", "bench_scan", "walk", walk_tree, static_cast<char*>(nullptr));
      _exit(127);
    }
    if (walker < 0) Fail("fork");
    int status = -1;
    g_child_watch_add(walker, [](GPid, gint ended, gpointer to) { *static_cast<int*>(to) = ended; }, &status);
    while (status == -1) gtk_main_iteration_do(TRUE);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) Fail("the walk in another process failed");
  } else {
    const auto until = start + std::chrono::milliseconds(ms);
    while (Clock::now() < until) gtk_main_iteration_do(TRUE);
  }
  PumpGapWatch::Stop();
  clock.disconnect();
  Pauses pauses;
  pauses.Take();
  pauses.stolen_per_s = (StolenMs() - stolen) / MsBetween(start, Clock::now()) * 1000;
  return pauses;
}

// A folder shown through FUSE by slowfs.py, slow to list and to look at, while this
// lives; not mounted where FUSE can't be had.
class SlowDisk {
 public:
  SlowDisk(const std::string& folder, int list_ms, int stat_ms) {
    if (geteuid() != 0 || access("/dev/fuse", R_OK | W_OK) != 0 ||
        system("/usr/bin/python3 -c 'import fusepy' 2>/dev/null") != 0)
      return;
    server_ = fork();
    if (server_ == 0) {
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      execl("/usr/bin/python3", "python3", SLOWFS_SCRIPT, folder.c_str(), mount_.path().c_str(),
            std::to_string(list_ms).c_str(), std::to_string(stat_ms).c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    // Mounted once the mount point lies on a device of its own.
    struct stat parent, point;
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline && waitpid(server_, nullptr, WNOHANG) == 0) {
      if (stat((mount_.path() + "/..").c_str(), &parent) == 0 && stat(mount_.path().c_str(), &point) == 0 &&
          point.st_dev != parent.st_dev) {
        mounted_ = true;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ~SlowDisk() {
    if (server_ <= 0) return;
    // Lazily: walkers an Abort left behind may still be waiting in it.
    umount2(mount_.path().c_str(), MNT_DETACH);
    if (testkit::WaitForExit(server_, 10000) == -1) {
      kill(server_, SIGKILL);
      waitpid(server_, nullptr, 0);
    }
  }
  bool mounted() const { return mounted_; }
  const std::string& path() const { return mount_.path(); }

 private:
  testkit::TempDir mount_;
  pid_t server_ = -1;
  bool mounted_ = false;
};

// The window's count of root, its clock time into ms, and the pauses of the window's
// thread meanwhile.
Pauses SlowCount(const std::string& root, double* ms) {
  Counts counts;
  FolderNotes notes;
  const auto start = Clock::now();
  PumpGapWatch::Start();
  ScanFolder(root, counts.files, counts.folders, counts.bytes, &notes, [](const FolderCounts&) {});
  PumpGapWatch::Stop();
  *ms = MsBetween(start, Clock::now());
  if (counts.files != kSubFolders * kFilesPerFolder + kFilesPerFolder)
    Fail("the slow count counted " + std::to_string(counts.files) + " files");
  Pauses pauses;
  pauses.Take();
  return pauses;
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
  if (argc == 3 && std::string(argv[1]) == "walk") {  // the other process of a floor
    FolderCounts counts;
    FolderNotes notes;
    WalkFolder(std::string(argv[2]) + "/", counts, &notes, WalkHooks());
    return counts.files > 0 ? 0 : 1;
  }
  const bool only_loaded = argc > 1 && std::string(argv[1]) == "loaded";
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
      {"(c) bare walk, one thread", &BareWalk, {}, {}, {}},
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
  bool cold = DropPageCache();  // as root only
  if (!only_loaded) {
    // Each way takes each place in the order in turn.
    for (int round = 0; round < kWarmRounds; ++round)
      for (int i = 0; i < 3; ++i) {
        Way& way = ways[(round + i) % 3];
        run(way, way.warm_ms, &way.warm_cpu_ms);
      }
    const std::vector<double> warm_gaps = PumpGapWatch::Take();
    PumpGapWatch::TakeCpu();
    PumpGapWatch::TakeFaults();
    PumpGapWatch::TakeWaits();
    for (int round = 0; round < kColdRounds && cold; ++round)
      for (int i = 0; i < 3 && cold; ++i) {
        cold = DropPageCache();
        if (cold) run(ways[(round + i) % 3], ways[(round + i) % 3].cold_ms, nullptr);
      }
    const std::vector<double> cold_gaps = PumpGapWatch::Take();
    PumpGapWatch::TakeCpu();
    const std::vector<double> cold_faults = PumpGapWatch::TakeFaults();
    const std::vector<double> cold_waits = PumpGapWatch::TakeWaits();
    const size_t cold_longest = cold_gaps.empty() ? 0 : static_cast<size_t>(
        std::max_element(cold_gaps.begin(), cold_gaps.end()) - cold_gaps.begin());
    if (!cold) std::printf("the page cache can't be dropped here (not root?): no cold figures\n");

    const double entries = static_cast<double>(made.files + made.folders);
    std::printf("all three agree on the counts; %d warm and %d cold rounds, alternating; %zu walkers\n", kWarmRounds,
                cold ? kColdRounds : 0, kFolderWalkers);
    for (const Way& way : ways) {
      std::printf("%-32s warm median %7.1f ms (min %7.1f, max %7.1f)  %5.2f us/entry, CPU median %7.1f ms\n",
                  way.name, Median(way.warm_ms), Min(way.warm_ms), Max(way.warm_ms),
                  Median(way.warm_ms) * 1000 / entries, Median(way.warm_cpu_ms));
      if (cold)
        std::printf("%-32s cold median %7.1f ms (min %7.1f, max %7.1f)\n", "", Median(way.cold_ms), Min(way.cold_ms),
                    Max(way.cold_ms));
    }
    std::printf("notes cost, (a)/(b) warm: %.3f by the clock, %.3f by CPU time\n",
                Median(ways[0].warm_ms) / Median(ways[1].warm_ms), Median(ways[0].warm_cpu_ms) / Median(ways[1].warm_cpu_ms));
    std::printf("pauses of the window's thread in (a), no load beside: warm max %.1f ms, cold max %.1f ms (of which"
                " %.1f ms waiting for a processor); KiB it read from the disk during the cold counts: %.0f\n",
                Max(warm_gaps), Max(cold_gaps), cold_waits.empty() ? 0.0 : cold_waits[cold_longest],
                std::accumulate(cold_faults.begin(), cold_faults.end(), 0.0));

    // The walker count, each count on a cold cache, the counts alternating.
    const size_t walker_counts[] = {1, 2, 4, 8, 16};
    std::vector<std::vector<double>> walker_ms(std::size(walker_counts));
    for (int round = 0; round < kColdRounds && cold; ++round)
      for (size_t i = 0; i < std::size(walker_counts); ++i) {
        const size_t at = (i + static_cast<size_t>(round)) % std::size(walker_counts);
        DropPageCache();
        walker_ms[at].push_back(WalkersMs(tree.path(), walker_counts[at], made));
      }
    if (cold)
      for (size_t i = 0; i < std::size(walker_counts); ++i)
        std::printf("walkers %2zu, cold: median %7.1f ms (min %7.1f, max %7.1f), %.3f of one walker\n",
                    walker_counts[i], Median(walker_ms[i]), Min(walker_ms[i]), Max(walker_ms[i]),
                    Median(walker_ms[i]) / Median(walker_ms[0]));
  }

  // The window's pauses while the machine is busy with other work (two threads spinning),
  // during the count; then the floors: the same load and clock with no count, and the
  // same with another process walking the same tree on the same cold cache, which
  // shows what the disk's work alone costs the window's thread on this machine.
  std::vector<double> loaded_ms;
  Pauses counting, floor, floor_beside_walk;
  {
    ProcessorLoad load(2);
    const double stolen = StolenMs();
    const auto start = Clock::now();
    for (int round = 0; round < kLoadedRounds; ++round) {
      if (cold) DropPageCache();
      run(ways[0], loaded_ms, nullptr);
      counting.Take();
    }
    counting.stolen_per_s = (StolenMs() - stolen) / MsBetween(start, Clock::now()) * 1000;
    const int count_ms = static_cast<int>(Median(loaded_ms));
    floor = ClockWithoutCount(count_ms, nullptr);
    for (int round = 0; round < kLoadedRounds && cold; ++round) {
      DropPageCache();
      floor_beside_walk.Add(ClockWithoutCount(count_ms, tree.path().c_str()));
    }
  }
  std::printf("(a) %s with two busy threads beside: median %.1f ms\n", cold ? "cold" : "warm", Median(loaded_ms));
  counting.Print("pauses of the window's thread during the count");
  floor.Print("the same load and clock, no count");
  if (cold) floor_beside_walk.Print("the same, another process walking the tree cold");
  if (only_loaded) return 0;

  // Abort in the middle of a cold count.
  std::vector<double> abort_ms;
  for (int round = 0; round < kAbortRounds; ++round) {
    if (cold) DropPageCache();
    abort_ms.push_back(AbortMs(tree.path(), 20 + 10 * round));
  }
  std::printf("abort, %s, %d rounds: median %.2f ms (min %.2f, max %.2f)\n", cold ? "cold" : "warm", kAbortRounds,
              Median(abort_ms), Min(abort_ms), Max(abort_ms));

  // A slow disk, one top folder of the tree (100 folders, 1,000 files): a real one of
  // FUSE where it can be mounted, and a stand-in for the walk that waits on each folder.
  {
    SlowDisk disk(tree.path() + "/top0", kSlowListMs, kSlowStatMs);
    if (disk.mounted()) {
      double ms = 0;
      const Pauses pauses = SlowCount(disk.path(), &ms);
      std::printf("slow disk of FUSE (%d ms a listing, %d ms a look at an entry): %.0f ms; ", kSlowListMs,
                  kSlowStatMs, ms);
      pauses.Print("pauses of the window's thread");
      std::vector<double> abort_slow_ms;
      for (int round = 0; round < kAbortRounds; ++round) abort_slow_ms.push_back(AbortMs(disk.path(), 20 + 10 * round));
      std::printf("abort on the slow disk, %d rounds: median %.2f ms (max %.2f)\n", kAbortRounds,
                  Median(abort_slow_ms), Max(abort_slow_ms));
    } else {
      std::printf("no slow disk of FUSE here (needs root, /dev/fuse and python3-fusepy)\n");
    }
  }
  HoldCountForTest = [](const std::string&) { std::this_thread::sleep_for(std::chrono::milliseconds(kSlowListMs)); };
  double held_ms = 0;
  const Pauses held = SlowCount(tree.path() + "/top0", &held_ms);
  HoldCountForTest = nullptr;
  std::printf("stand-in slow folders (%d ms each): %.0f ms; ", kSlowListMs, held_ms);
  held.Print("pauses of the window's thread");

  std::printf("scan/bare warm: %.3f\n", Median(ways[0].warm_ms) / Median(ways[2].warm_ms));
  if (cold) std::printf("scan/bare cold: %.3f\n", Median(ways[0].cold_ms) / Median(ways[2].cold_ms));
  std::printf("pump gap max ms: %.1f\n", Max(counting.gaps));
  std::printf("abort median ms: %.2f\n", Median(abort_ms));
  testkit::TempDir boot;
  testkit::MakeBootFixture(boot.path());
  const double without = BootLookupUs(tree.path()), with = BootLookupUs(boot.path());
  std::printf("boot setup lookup, once per count: %.1f us without a setup, %.1f us with isolinux and an EFI image"
              " (%.4f%% of (a)'s warm median)\n",
              without, with, std::max(without, with) / 10 / Median(ways[0].warm_ms));
  return 0;
}
