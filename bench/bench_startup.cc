// SPDX-License-Identifier: GPL-2.0-or-later
// How long Pellion takes from its start to its main window being mapped, and how much
// memory it then holds, beside a bare gtkmm window that pays only for the toolkit and
// the same window with one label, which also pays for fonts and text layout. All run
// on an X server of their own, started alternately, several rounds.
//
//   bench_startup [cold] [PELLION...]
// cold: the page cache is dropped before every start (as root), as after a reboot;
// PELLION: other builds of the program to measure instead of this one, such as one
// before a change and one after, started in turn in the same rounds.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "bench_support.h"
#include "x11_windows.h"

// Xlib last: its macros (None, Bool) clash with gtkmm.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

using namespace bench;

namespace {

constexpr int kRounds = 15;
constexpr int kSettleMs = 2000;  // memory is read this long after the map
constexpr int kMapTimeoutMs = 20000;

struct Sample {
  double map_ms;
  double rss_mb;
  double cpu_ms;  // processor time of all its threads until the map was seen
};

// Processor time that pid's threads have had so far, from the scheduler's own
// nanosecond account: on a loaded machine it moves far less than the clock does.
double CpuMs(pid_t pid) {
  double total = 0;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& task : std::filesystem::directory_iterator(tasks)) {
    std::ifstream stat(task.path() / "schedstat");
    double ns = 0;
    if (stat >> ns) total += ns / 1e6;
  }
  return total;
}

double ResidentMb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.compare(0, 6, "VmRSS:") == 0) return std::atof(line.c_str() + 6) / 1024.0;
  return 0;
}

// The first ordinary top-level window of pid that the X server maps, waited for on the
// server's own notice; 0 at the deadline.
Window WaitForMap(Display* x, pid_t pid, Clock::time_point deadline, Clock::time_point* mapped_at) {
  for (;;) {
    while (XPending(x)) {
      XEvent event;
      XNextEvent(x, &event);
      if (event.type != MapNotify || event.xmap.override_redirect) continue;
      const auto seen = Clock::now();
      if (testkit::WindowPid(event.xmap.window) == pid) {
        *mapped_at = seen;
        return event.xmap.window;
      }
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return 0;
    pollfd p = {ConnectionNumber(x), POLLIN, 0};
    poll(&p, 1, static_cast<int>(left));
  }
}

void EndProgram(pid_t pid, Window window) {
  testkit::RequestClose(window);
  if (testkit::WaitForExit(pid, 5000) != -1) return;
  kill(pid, SIGTERM);
  if (testkit::WaitForExit(pid, 2000) != -1) return;
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

bool cold = false;

// What a start after a reboot finds: nothing of the programs, libraries or fonts in memory.
void DropPageCache() {
  sync();
  std::ofstream drop("/proc/sys/vm/drop_caches");
  if (!(drop << "3\n") || !drop.flush()) Fail("can't drop the page cache (run as root)");
}

Sample StartOnce(Display* x, const std::string& program, const std::string& folder, const char* argument = nullptr) {
  XSync(x, True);  // nothing left over from the previous program
  if (cold) DropPageCache();
  const auto started = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    if (chdir(folder.c_str()) != 0) _exit(126);
    execl(program.c_str(), program.c_str(), argument, static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pid < 0) Fail("fork");
  Clock::time_point mapped_at;
  const Window window = WaitForMap(x, pid, started + std::chrono::milliseconds(kMapTimeoutMs), &mapped_at);
  const double cpu_ms = window ? CpuMs(pid) : 0;
  if (!window) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    Fail(program + " showed no window");
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(kSettleMs));
  const Sample sample = {MsBetween(started, mapped_at), ResidentMb(pid), cpu_ms};
  EndProgram(pid, window);
  return sample;
}

double Report(const char* name, const std::vector<Sample>& samples, double* map_median, double* rss_median) {
  std::vector<double> map, rss, cpu;
  for (const auto& s : samples) {
    map.push_back(s.map_ms);
    rss.push_back(s.rss_mb);
    cpu.push_back(s.cpu_ms);
  }
  *map_median = Median(map);
  *rss_median = Median(rss);
  std::printf("%-15s map: median %6.1f ms (min %6.1f, max %6.1f)   RSS: median %5.1f MB (min %5.1f, max %5.1f)"
              "   CPU to map: median %5.1f ms\n",
              name, *map_median, Min(map), Max(map), *rss_median, Min(rss), Max(rss), Median(cpu));
  return Median(cpu);
}

}  // namespace

int main(int argc, char* argv[]) {
  int next = 1;
  if (next < argc && std::string(argv[next]) == "cold") {
    cold = true;
    ++next;
  }
  std::vector<std::string> measured(argv + next, argv + argc);
  if (measured.empty()) measured.push_back(PELLION_BINARY);
  testkit::XvfbGuard xvfb;
  testkit::TempDir folder;
  testkit::TempDir home;
  setenv("HOME", home.path().c_str(), 1);
  setenv("NO_AT_BRIDGE", "1", 1);
  setenv("LANG", "C.UTF-8", 1);
  setenv("LC_ALL", "C.UTF-8", 1);
  g_mkdir_with_parents((home.path() + "/.local/share").c_str(), 0700);

  // Copies in folders of their own: Pellion writes its settings file next to itself.
  std::vector<std::string> pellions;
  for (size_t i = 0; i < measured.size(); ++i) {
    const std::string own = folder / std::to_string(i);
    std::filesystem::create_directory(own);
    pellions.push_back(own + "/Pellion");
    std::filesystem::copy_file(measured[i], pellions.back());
  }
  const std::string minimal = folder / "minimal_window";
  std::filesystem::copy_file(MINIMAL_WINDOW_BINARY, minimal);

  Display* x = XOpenDisplay(nullptr);
  if (!x) Fail("no display");
  XSelectInput(x, DefaultRootWindow(x), SubstructureNotifyMask);

  // One start of each, unmeasured, brings the programs and the toolkit into the cache.
  for (const auto& pellion : pellions) StartOnce(x, pellion, folder.path());
  StartOnce(x, minimal, folder.path());
  StartOnce(x, minimal, folder.path(), "label");

  std::vector<std::vector<Sample>> pellion_samples(pellions.size());
  std::vector<Sample> minimal_samples, labelled_samples;
  const size_t programs = pellions.size() + 2;
  for (int round = 0; round < kRounds; ++round) {
    // Who goes first turns too, so that none always starts on another's heels.
    for (size_t i = 0; i < programs; ++i) {
      const size_t which = (static_cast<size_t>(round) + i) % programs;
      if (which < pellions.size())
        pellion_samples[which].push_back(StartOnce(x, pellions[which], folder.path()));
      else if (which == pellions.size())
        minimal_samples.push_back(StartOnce(x, minimal, folder.path()));
      else
        labelled_samples.push_back(StartOnce(x, minimal, folder.path(), "label"));
    }
  }
  XCloseDisplay(x);

  std::printf("Start to main window mapped, memory %d ms later; %d rounds, alternating%s\n", kSettleMs, kRounds,
              cold ? ", page cache dropped before each start" : "");
  double minimal_map, minimal_rss, labelled_map, labelled_rss;
  Report("minimal window", minimal_samples, &minimal_map, &minimal_rss);
  const double labelled_cpu = Report("labelled window", labelled_samples, &labelled_map, &labelled_rss);
  for (size_t i = 0; i < pellions.size(); ++i) {
    double pellion_map, pellion_rss;
    const std::string name = pellions.size() == 1 ? "Pellion" : "Pellion " + std::to_string(i + 1);
    const double pellion_cpu = Report(name.c_str(), pellion_samples[i], &pellion_map, &pellion_rss);
    if (pellions.size() > 1) std::printf("%s is %s\n", name.c_str(), measured[i].c_str());
    std::printf("map time ratio %s/minimal: %.2f\n", name.c_str(), pellion_map / minimal_map);
    std::printf("RSS %s - minimal: %+.1f MB, ratio %.2f\n", name.c_str(), pellion_rss - minimal_rss,
                pellion_rss / minimal_rss);
    std::printf("RSS %s - labelled: %+.1f MB (target within 5 MB)\n", name.c_str(), pellion_rss - labelled_rss);
    std::printf("map time ratio %s/labelled: %.2f (target <= 1.3); CPU to map ratio: %.2f\n", name.c_str(),
                pellion_map / labelled_map, pellion_cpu / labelled_cpu);
    // The figure: the first program given, or this build's.
    if (i == 0) std::printf("startup/labelled%s: %.2f\n", cold ? " cold" : "", pellion_map / labelled_map);
  }
  return 0;
}
