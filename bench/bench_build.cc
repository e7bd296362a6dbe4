// SPDX-License-Identifier: GPL-2.0-or-later
// What the window adds to a build, and how quickly and cheaply it deals with a child
// that prints nothing:
//  (a) a 1 GB tree built through Pellion's window and by mkisofs alone with the same
//      arguments, alternating, once with each tool Debian has (genisoimage, xorrisofs);
//  (b) the time from a click on Abort to the end of a silent stand-in mkisofs;
//  (c) the CPU time the window's process spends while it waits 10 s on that child.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "bench_support.h"
#include "isotool.h"
#include "mkisofscommand.h"

using namespace bench;

namespace {

constexpr int kDefaultBuildRounds = 5;
constexpr int kAbortRounds = 10;
constexpr int kClickSpreadMs = 23;  // round n clicks Abort n * 23 ms after the child started
constexpr int kWaitSeconds = 10;
constexpr int kTreeFiles = 20;
constexpr off_t kTreeFileBytes = 50 << 20;

// Kept between runs: writing a gigabyte costs more than checking it.
const char* const kTree = "/tmp/pellion-bench-1g";
const char* const kOutputFolder = "/tmp/pellion-bench-out";

std::string TreeFile(int i) { return std::string(kTree) + "/data" + std::to_string(i) + ".bin"; }

bool TreeIsComplete() {
  for (int i = 0; i < kTreeFiles; ++i) {
    struct stat st;
    if (stat(TreeFile(i).c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != kTreeFileBytes) return false;
  }
  return true;
}

// Data that no stage on the way can make smaller than it is.
void MakeTree() {
  testkit::Capture(std::string("rm -rf '") + kTree + "'");
  testkit::MakeDirs(kTree);
  std::vector<uint64_t> block((1 << 20) / sizeof(uint64_t));
  for (int i = 0; i < kTreeFiles; ++i) {
    uint64_t state = 0x9E3779B97F4A7C15ull * static_cast<uint64_t>(i + 1);
    const int fd = open(TreeFile(i).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) Fail("cannot write " + TreeFile(i));
    for (off_t written = 0; written < kTreeFileBytes; written += 1 << 20) {
      for (auto& word : block) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        word = state;
      }
      if (write(fd, block.data(), 1 << 20) != 1 << 20) Fail("cannot write " + TreeFile(i));
    }
    close(fd);
  }
}

// The next build starts with no image and no dirty pages of the last one.
void RemoveImage(const std::string& image) {
  unlink(image.c_str());
  sync();
}

// The window's build: source and output were chosen, compact layout.
double BuildThroughWindow(TFormPellion& form) {
  const auto start = Clock::now();
  if (!testkit::UserClick(form.BitBtnGenerateISOorBatch)) Fail("Generate ISO can't be clicked");
  const double ms = MsBetween(start, Clock::now());
  if (form.StatusBar.Text(0) != "ISO Generated") Fail("the window says \"" + form.StatusBar.Text(0) + "\"");
  return ms;
}

// mkisofs alone, as a script would run it: output and errors into one pipe, read to
// its end.
double BuildAlone(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) Fail("pipe");
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    dup2(out[1], 1);
    dup2(out[1], 2);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(out[1]);
  char buffer[1 << 16];
  while (read(out[0], buffer, sizeof buffer) > 0) {
  }
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  const double ms = MsBetween(start, Clock::now());
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) Fail("mkisofs alone failed");
  return ms;
}

// The arguments the window hands to the tool for its present choice.
std::vector<std::string> WindowArguments(TFormPellion& form, const IsoTool& tool) {
  BuildOptions choice;
  choice.joliet = form.CheckBoxUseJoliet.get_active();
  choice.charset = form.ComboBoxCharsets.Text();
  choice.label = form.EditISOLabel.get_text();
  choice.output = form.OutputPath();
  choice.folder = form.FolderPath();
  FitToTool(tool, form.ScanNotes(), false, &choice);
  std::vector<std::string> args = MkisofsCommand(choice);
  args.front() = tool.program;
  return args;
}

void ChooseThroughDialogs(TFormPellion& form) {
  testkit::DialogScript folder;
  folder.ChooseFolder(kTree).Arm();
  if (!testkit::UserClick(form.BitBtnSelectFolder)) Fail("Select Folder can't be clicked");
  testkit::DialogScript output;
  output.SaveAs(kOutputFolder, "disc.iso").Arm();
  if (!testkit::UserClick(form.BitBtnSelectOutput)) Fail("Select Output can't be clicked");
  if (!folder.Errors().empty() || !output.Errors().empty()) Fail(folder.Report() + output.Report());
  if (!form.BitBtnGenerateISOorBatch.is_sensitive()) Fail("Generate ISO stays disabled");
}

// Builds the tree both ways, alternating, with the tool PELLION_MKISOFS names.
void MeasureBuilds(TFormPellion& form, int rounds) {
  const std::string image = form.OutputPath();
  const IsoTool tool = CurrentIsoTool();
  if (!tool.Found()) Fail(std::string("no ") + std::getenv(kIsoToolVariable));
  const auto args = WindowArguments(form, tool);
  RemoveImage(image);
  BuildAlone(args);  // reads the tree into the cache; not measured
  struct stat st = {};
  stat(image.c_str(), &st);
  RemoveImage(image);

  // Each round builds both ways back to back, first one, then the other: a ratio per
  // round compares two builds that met the same load of the machine.
  std::vector<double> window_ms, alone_ms, round_ratios;
  for (int round = 0; round < rounds; ++round) {
    for (int i = 0; i < 2; ++i) {
      if ((round + i) % 2 == 0)
        window_ms.push_back(BuildThroughWindow(form));
      else
        alone_ms.push_back(BuildAlone(args));
      RemoveImage(image);
    }
    round_ratios.push_back(window_ms.back() / alone_ms.back());
  }
  const double window = Median(window_ms), alone = Median(alone_ms);
  std::printf("(a) %s: tree of %d files x %lld MB = %.2f GB, image %.2f GB; %d rounds, alternating\n",
              IsoToolName(tool).c_str(), kTreeFiles, static_cast<long long>(kTreeFileBytes >> 20),
              kTreeFiles * double(kTreeFileBytes) / 1e9, static_cast<double>(st.st_size) / 1e9, rounds);
  std::printf("    through the window: median %7.1f ms (min %7.1f, max %7.1f)\n", window, Min(window_ms),
              Max(window_ms));
  std::printf("    mkisofs alone:      median %7.1f ms (min %7.1f, max %7.1f)\n", alone, Min(alone_ms), Max(alone_ms));
  std::printf("    ratio window/alone: of the medians %.3f (target <= 1.05); per round: median %.3f, "
              "min %.3f, max %.3f\n",
              window / alone, Median(round_ratios), Min(round_ratios), Max(round_ratios));
}

// ---- a silent mkisofs ----

pid_t ReadPid(const std::string& file) {
  const std::string text = testkit::ReadFile(file);
  return text.empty() || text.back() != '\n' ? 0 : static_cast<pid_t>(std::atol(text.c_str()));
}

bool Gone(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

// Clicks Generate ISO; once the stand-in runs, act(pid) is called from the window's
// own event loop. Returns when the build has ended.
void BuildWithSilentChild(TFormPellion& form, const std::string& pid_file, const std::function<void(pid_t)>& act) {
  unlink(pid_file.c_str());
  bool acted = false;
  sigc::connection poll = Glib::signal_timeout().connect(
      [&] {
        if (form.BitBtnGenerateISOorBatch.Caption() != "Abort") return true;
        const pid_t pid = ReadPid(pid_file);
        if (!pid) return true;
        act(pid);
        acted = true;
        return false;
      },
      1);
  if (!testkit::UserClick(form.BitBtnGenerateISOorBatch)) Fail("Generate ISO can't be clicked");
  poll.disconnect();
  if (!acted) Fail("the stand-in mkisofs never ran");
  if (form.StatusBar.Text(0) != "ISO Aborted") Fail("the window says \"" + form.StatusBar.Text(0) + "\"");
}

void MeasureAbort(TFormPellion& form, const std::string& pid_file) {
  std::vector<double> gone_ms, shown_ms;
  for (int round = 0; round < kAbortRounds; ++round) {
    Clock::time_point clicked, gone;
    std::thread watcher;
    BuildWithSilentChild(form, pid_file, [&](pid_t pid) {
      // Clicks at spread moments meet the worker at every stage of its wait, not
      // always just after the child started.
      Glib::signal_timeout().connect_once(
          [&, pid] {
            // The worker reaps the child; this thread only watches for its end.
            watcher = std::thread([pid, &gone] {
              while (!Gone(pid)) usleep(100);
              gone = Clock::now();
            });
            clicked = Clock::now();
            if (!testkit::UserClick(form.BitBtnGenerateISOorBatch)) Fail("Abort can't be clicked");
          },
          kClickSpreadMs * round);
    });
    const auto shown = Clock::now();
    watcher.join();
    gone_ms.push_back(MsBetween(clicked, gone));
    shown_ms.push_back(MsBetween(clicked, shown));
  }
  std::printf("(b) abort click to the silent child's end, %d rounds: median %.1f ms, max %.1f ms "
              "(target median <= 10, max <= 25)\n",
              kAbortRounds, Median(gone_ms), Max(gone_ms));
  std::printf("    abort click to \"ISO Aborted\" shown:            median %.1f ms, max %.1f ms\n", Median(shown_ms),
              Max(shown_ms));
  std::printf("abort median ms: %.1f\nabort max ms: %.1f\n", Median(gone_ms), Max(gone_ms));
}

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

void MeasureIdleCpu(TFormPellion& form, const std::string& pid_file) {
  rusage before = {}, after = {};
  Clock::time_point from, to;
  BuildWithSilentChild(form, pid_file, [&](pid_t) {
    getrusage(RUSAGE_SELF, &before);
    from = Clock::now();
    Glib::signal_timeout().connect_once(
        [&] {
          getrusage(RUSAGE_SELF, &after);
          to = Clock::now();
          if (!testkit::UserClick(form.BitBtnGenerateISOorBatch)) Fail("Abort can't be clicked");
        },
        kWaitSeconds * 1000);
  });
  const double user = Seconds(after.ru_utime) - Seconds(before.ru_utime);
  const double system = Seconds(after.ru_stime) - Seconds(before.ru_stime);
  std::printf("(c) CPU of the window's process over %.2f s of waiting on a silent child: %.4f s "
              "(user %.4f, system %.4f; target < 0.05)\n",
              MsBetween(from, to) / 1000, user + system, user, system);
}

}  // namespace

// bench_build [build rounds]: more rounds steady the medians on a busy machine; 0
// measures the abort and the wait alone.
int main(int argc, char** argv) {
  GuiSession session(argc, argv);
  const int rounds = argc > 1 ? std::max(0, std::atoi(argv[1])) : kDefaultBuildRounds;
  if (rounds > 0 && !TreeIsComplete()) {
    std::printf("writing the 1 GB tree in %s ...\n", kTree);
    MakeTree();
  }
  testkit::MakeDirs(kTree);  // chosen as the source even when nothing is built
  testkit::MakeDirs(kOutputFolder);
  auto form = OpenCompactWindow();
  ChooseThroughDialogs(*form);
  for (const char* tool : {"/usr/bin/genisoimage", "xorrisofs"}) {
    if (rounds == 0) break;
    setenv(kIsoToolVariable, tool, 1);
    MeasureBuilds(*form, rounds);
  }
  unsetenv(kIsoToolVariable);

  // A stand-in that tells who it is and then says nothing for 30 s.
  testkit::TempDir stand_in;
  const std::string pid_file = stand_in / "pid";
  testkit::MakeDirs(stand_in / "bin");
  testkit::WriteFile(stand_in / "bin/mkisofs",
                     "#!/bin/sh\n[ \"$1\" = -version ] && exit 0\n"
                     "echo $$ > \"$PID_FILE.new\" && mv \"$PID_FILE.new\" \"$PID_FILE\"\nexec sleep 30\n");
  chmod((stand_in / "bin/mkisofs").c_str(), 0755);
  setenv("PID_FILE", pid_file.c_str(), 1);
  const std::string path = std::getenv("PATH");
  setenv("PATH", (stand_in / "bin:" + path).c_str(), 1);
  MeasureAbort(*form, pid_file);
  MeasureIdleCpu(*form, pid_file);
  setenv("PATH", path.c_str(), 1);

  form.reset();
  testkit::Drain();
  rmdir(kOutputFolder);
  return 0;
}
