// SPDX-License-Identifier: GPL-2.0-or-later
// One run of mkisofs: the child started, its output read and handed on chunk by
// chunk, an abort acted on at once, and the verdict on how it went.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "buildoutcome.h"
#include "toollog.h"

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

// Starts the child, reads its output in chunks of at most 64 bytes and hands each on,
// ends the child and what it started when asked.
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

// How the run went, with the reasons and the tool's own lines for the user.
BuildReport JudgeRun(const MkisofsRun& run);
