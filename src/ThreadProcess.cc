// SPDX-License-Identifier: GPL-2.0-or-later
#include "ThreadProcess.h"

#include <glib.h>

#include <cstdlib>

#include "guicall.h"
#include "unitmain.h"

namespace {
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// How many lines of each end a failure message shows.
constexpr int kHeadLines = 4;
constexpr int kTailLines = 8;
}  // namespace

std::string ParseProgress(const std::string& chunk) {
  if (chunk.find("Total") != std::string::npos) return "100";
  const size_t percent = chunk.find('%');
  if (percent == std::string::npos) return "-1";
  const size_t window_start = percent > 5 ? percent - 5 : 0;
  const std::string window = chunk.substr(window_start, percent - window_start);
  const size_t dot = window.find('.');
  if (dot == std::string::npos || dot < 2) return "-1";
  const char first = window[dot - 2];
  const char second = window[dot - 1];
  if (!IsDigit(second)) return "-1";
  if (IsDigit(first)) return std::string{first, second};
  return std::string(1, second);
}

TThreadProcess::TThreadProcess(const std::string& parameters, bool hide_window)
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
    if (Build.Failure.empty()) Build.Failure = "mkisofs could not be run";
    Build.Started = false;
  }
  FormPellion->SetProcessDone(true);
  // The GUI thread may be asleep in its wait; wake it so it sees the end now.
  g_main_context_wakeup(nullptr);
}

// The child is started the same way whether HideWindow is set or not: on this
// desktop it has no window either way.
void TThreadProcess::RunProcess(const std::string& command, bool /*hide_window*/) {
  Build.Run(
      command, [] { return FormPellion->GetStatus() == TStatus::Aborted; },
      [this](int value) {
        Progress = value;
        InvokeOnGuiThread([this] { UpdateProgress(); });
      });
}

void TThreadProcess::UpdateProgress() { FormPellion->ProgressBar.set_fraction(Progress / 100.0); }

namespace {
// The lines of text worth showing: no progress lines, no empty lines.
std::vector<std::string> MessageLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    if (line.find_first_not_of(" \t\r") != std::string::npos && line.find("% done") == std::string::npos)
      lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

std::string Joined(const std::vector<std::string>& lines, size_t from, size_t to) {
  std::string text;
  for (size_t i = from; i < to && i < lines.size(); ++i) text += lines[i] + "\n";
  return text;
}
}  // namespace

std::string ToolMessages(const std::string& head, const std::string& tail, uint64_t total_bytes) {
  // Short output is all in the head; a long one tells its reason at the start (an
  // unknown option or charset) or at the end (a full disk), so show both ends.
  if (total_bytes <= head.size()) {
    const auto lines = MessageLines(head);
    if (lines.size() <= static_cast<size_t>(kHeadLines + kTailLines)) return Joined(lines, 0, lines.size());
    return Joined(lines, 0, kHeadLines) + "...\n" + Joined(lines, lines.size() - kTailLines, lines.size());
  }
  auto first = MessageLines(head);
  if (!first.empty() && head.back() != '\n') first.pop_back();  // cut inside a line
  return Joined(first, 0, kHeadLines) + "...\n" + Joined(MessageLines(tail), 0, kTailLines);
}
