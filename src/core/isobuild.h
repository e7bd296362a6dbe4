// SPDX-License-Identifier: GPL-2.0-or-later
// One build of an image, without any window: the mkisofs command, the run of the
// child with its output read and its progress found, the outcome with its reasons,
// and the removal of a half image. The window's worker and the job that runs
// without a display both build through this, so there is one build with two faces.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>


// Asks a running build to stop. Request() only writes to a descriptor, so it may be
// called from any thread and from a signal handler.
class AbortWake {
 public:
  AbortWake();
  ~AbortWake();
  AbortWake(const AbortWake&) = delete;
  AbortWake& operator=(const AbortWake&) = delete;
  void Request() const;
  int fd() const { return fd_; }
  void Clear() const;

 private:
  int fd_ = -1;
};

// ---- the output of a run ----

// What the tool said during one run: everything, with its progress lines folded into
// the last one, the middle left out beyond a cap and each line cut at a cap of its
// own, and the lines with which it announced an entry it left out of the image.
class ToolLog {
 public:
  explicit ToolLog(size_t cap = 4 << 20);
  void Add(const char* data, size_t size);

  std::string Whole() const;
  const std::string& Head() const { return head_; }
  const std::string& Tail() const { return tail_; }
  uint64_t Bytes() const { return bytes_; }
  // The tool's own lines, in order; LeftOutCount() counts them all, also those past
  // the length of the list.
  const std::vector<std::string>& LeftOut() const { return left_out_; }
  size_t LeftOutCount() const { return left_out_count_; }
  // The lines with which the tool said that the image is not what was asked for,
  // though it went on and ended well.
  const std::vector<std::string>& Spoilt() const { return spoilt_; }

 private:
  void AddLine(const std::string& line);
  void AppendToLine(const char* data, size_t size);

  size_t cap_;
  std::string kept_;     // the whole output up to the cap
  std::string recent_;   // past the cap: its last lines
  uint64_t dropped_ = 0; // bytes left out between kept_ and recent_
  bool last_was_progress_ = false;
  size_t last_progress_size_ = 0;
  std::string partial_;  // a line not yet ended, up to a cap
  uint64_t line_dropped_ = 0;  // bytes of it past the cap
  std::string head_, tail_;
  uint64_t bytes_ = 0;
  std::vector<std::string> left_out_;
  size_t left_out_count_ = 0;
  std::vector<std::string> spoilt_;
};

// Whether a line of genisoimage announces a file or folder it leaves out of the image
// while it goes on.
bool AnnouncesLeftOutEntry(const std::string& line);
// Whether a line announces that the image will not be what was asked for although
// the tool goes on: xorrisofs takes a charset it doesn't know with a note and
// converts the names from another one.
bool AnnouncesSpoiltImage(const std::string& line);

// ---- the run ----

// One run of mkisofs: starts the child, reads its output in chunks of at most 64
// bytes and hands each on, ends the child and what it started when asked.
class MkisofsRun {
 public:
  using ChunkReader = std::function<void(const std::string& chunk)>;
  // abort_requested: looked at once per turn of the read loop, and at once when the
  //   wake descriptor is written.
  // read_chunk: gets every chunk as it was read, on the thread that runs; the reader
  //   finds the percentage in it (ProgressPercent) and whatever else it needs.
  // command: the program, then its arguments.
  void Run(const std::vector<std::string>& command, const std::function<bool()>& abort_requested,
           const ChunkReader& read_chunk);
  // Wakes the loop so that it looks at abort_requested now.
  const AbortWake& Wake() const { return wake_; }

  // Set before Run: lines that begin the log, and the entries left out by name.
  std::string Preface;
  std::vector<std::string> LeftOutByName;

  bool Started = false;     // the child could be started
  bool Aborted = false;     // an abort ended the child while it ran
  int WaitStatus = 0;       // waitpid() status of the child, when it was started
  std::string Failure;      // why the child could not be started
  ToolLog Log;

 private:
  void TakeChunk(const char* data, size_t size, const ChunkReader& read_chunk);
  AbortWake wake_;
};

// ---- the outcome ----

enum class BuildOutcome { Generated, GeneratedWithWarnings, Failed, Aborted };

struct BuildReport {
  BuildOutcome outcome = BuildOutcome::Generated;
  std::string sentence;    // one sentence for the user; "" when all went well
  std::string tool_lines;  // the tool's own lines that tell why
  std::string whole_log;   // all it said
  std::vector<std::string> left_out;
  size_t left_out_count = 0;
};

BuildReport JudgeRun(const MkisofsRun& run);

// What a run of the tool said, for a failure message: its first and last lines
// without the progress lines, joined by "..." where output was left out between them.
std::string ToolMessages(const std::string& head, const std::string& tail, uint64_t total_bytes);

// True for the outcomes that leave an image.
bool MadeImage(BuildOutcome outcome);
// "ISO Generated", "ISO Generated with warnings", "ISO Failed", "ISO Aborted".
const char* OutcomeText(BuildOutcome outcome);
// 0 built, 1 failed, 2 aborted, 3 built with entries left out.
int ExitStatus(BuildOutcome outcome);
// The program's exit status once it has done its work: 128 + n when signal n ended
// it (as a shell reports a child ended by a signal), else ExitStatus(outcome).
int ProgramExitStatus(BuildOutcome outcome, int signal_number);
// A job that its checks refused ends as a failed build whose sentence is the refusal:
// mkisofs never ran.
BuildReport RefusedJob(const std::string& refusal);
// What a job that runs without a watcher writes to standard error, naming the image
// of image_path, as a script may run several; "" when built.
std::string JobReport(const BuildReport& report, const std::string& image_path);
