// SPDX-License-Identifier: GPL-2.0-or-later
#include "ThreadProcess.h"

#include <glib.h>

#include <cstdlib>

#include "guicall.h"
#include "unitmain.h"

#include <glibmm/i18n.h>

TThreadProcess::TThreadProcess(const std::vector<std::string>& parameters, bool hide_window)
    : Parameters(parameters), HideWindow(hide_window) {}

TThreadProcess::~TThreadProcess() {
  if (thread_.joinable()) thread_.join();
}

void TThreadProcess::Start() { thread_ = std::thread(&TThreadProcess::Execute, this); }

void TThreadProcess::Execute() {
  FormPellion->SetProcessDone(false);
  try {
    RunProcess(Parameters, HideWindow);
  } catch (...) {
    // The build flow waits for ProcessDone and nothing else; it must come whatever
    // went wrong here.
    if (Build.Failure.empty()) Build.Failure = _("mkisofs could not be run");
    Build.Started = false;
  }
  FormPellion->SetProcessDone(true);
  // The GUI thread may be asleep in its wait; wake it so it sees the end now.
  g_main_context_wakeup(nullptr);
}

// The child is started the same way whether HideWindow is set or not: on this
// desktop it has no window either way.
void TThreadProcess::RunProcess(const std::vector<std::string>& command, bool /*hide_window*/) {
  Build.Run(
      command, [] { return FormPellion->GetStatus() == TStatus::Aborted; },
      [this](const std::string& chunk) {
        const int value = ReadChunk(chunk);
        if (value < 0) return;
        Progress = value;
        InvokeOnGuiThread([this] { UpdateProgress(); });
      });
}

void TThreadProcess::UpdateProgress() { FormPellion->ProgressBar.set_fraction(Progress / 100.0); }
