// SPDX-License-Identifier: GPL-2.0-or-later
// The worker thread that runs mkisofs for one build and moves the progress bar.
#pragma once

#include <cstdint>
#include <string>
#include <thread>

#include "isobuild.h"

// Reads one chunk of mkisofs output (1 to 64 bytes, cut wherever a read ended) and
// tells the percentage it carries: "100" when it holds "Total", else the integer part
// (one or two digits, leading zero kept) of the figure before the first "%", else "-1".
std::string ParseProgress(const std::string& chunk);

// What a run of the tool said, for a failure message: its first and last lines
// without the progress lines, joined by "..." where output was left out between them.
std::string ToolMessages(const std::string& head, const std::string& tail, uint64_t total_bytes);

class TThreadProcess {
 public:
  // Created suspended: the thread runs only after Start().
  TThreadProcess(const std::string& parameters, bool hide_window);
  // Waits until the thread has finished.
  ~TThreadProcess();
  TThreadProcess(const TThreadProcess&) = delete;
  TThreadProcess& operator=(const TThreadProcess&) = delete;

  void Start();
  // Makes the worker look at Status now rather than at its next turn.
  void WakeUp() { Build.Wake().Request(); }

  std::string Parameters;  // the command text
  bool HideWindow;         // "Hide mkisofs" at the start; the child starts the same way either way
  int Progress = 0;        // percentage last found, published through UpdateProgress

  // The run and how it ended, read by the GUI thread once ProcessDone is set.
  MkisofsRun Build;

 private:
  void Execute();
  void RunProcess(const std::string& command, bool hide_window);
  void UpdateProgress();  // runs on the GUI thread

  std::thread thread_;
};
