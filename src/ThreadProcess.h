// SPDX-License-Identifier: GPL-2.0-or-later
// The worker thread that runs mkisofs for one build and moves the progress bar.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "mkisofsrun.h"
#include "progresstext.h"  // ProgressPercent: the worker's reading of each chunk

class TThreadProcess {
 public:
  // Created suspended: the thread runs only after Start().
  TThreadProcess(const std::vector<std::string>& parameters, bool hide_window);
  // Waits until the thread has finished.
  ~TThreadProcess();
  TThreadProcess(const TThreadProcess&) = delete;
  TThreadProcess& operator=(const TThreadProcess&) = delete;

  void Start();
  // Makes the worker look at Status now rather than at its next turn.
  void WakeUp() { Build.Wake().Request(); }

  std::vector<std::string> Parameters;  // the command: the program, then its arguments
  bool HideWindow;         // "Hide mkisofs" at the start; the child starts the same way either way
  int Progress = 0;        // percentage last found, published through UpdateProgress

  // The run and how it ended, read by the GUI thread once ProcessDone is set.
  MkisofsRun Build;

  // Set before Start: reads each chunk of the tool's output on the worker thread and
  // tells the percentage it carries (-1 for none). By default only the percentage.
  std::function<int(const std::string& chunk)> ReadChunk = ProgressPercent;

 private:
  void Execute();
  void RunProcess(const std::vector<std::string>& command, bool hide_window);
  void UpdateProgress();  // runs on the GUI thread

  std::thread thread_;
};
