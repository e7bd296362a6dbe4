// SPDX-License-Identifier: GPL-2.0-or-later
// How a build ended, and what is told of it: the status bar's words, the exit status
// and the report of a job that nobody watches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class BuildOutcome { Generated, GeneratedWithWarnings, Failed, Aborted };

struct BuildReport {
  BuildOutcome outcome = BuildOutcome::Generated;
  std::string sentence;    // one sentence for the user; "" when all went well
  std::string tool_lines;  // the tool's own lines that tell why
  std::string whole_log;   // all it said
  std::vector<std::string> left_out;
  size_t left_out_count = 0;
  // How the image boots ("boots by BIOS and UEFI, from a disc and a USB stick"); ""
  // for an image that was not asked to boot.
  std::string boots;
  // What the finished image is: its size in bytes, whether it was read back and
  // compared with the folder and how many files were, and its SHA-256 in hex ("" when
  // none was made).
  int64_t image_size = 0;
  bool verified = false;
  int64_t files_verified = 0;
  std::string sha256;
};

// True for the outcomes that leave an image.
bool MadeImage(BuildOutcome outcome);
// "ISO Generated", "ISO Generated with warnings", "ISO Failed", "ISO Aborted".
const char* OutcomeText(BuildOutcome outcome);
// What the status bar says after a build: OutcomeText(), followed by how the image
// boots when it was made to boot ("ISO Generated: boots by BIOS, from a disc").
std::string StatusText(const BuildReport& report);
// 0 built, 1 failed, 2 aborted, 3 built with entries left out.
int ExitStatus(BuildOutcome outcome);
// The program's exit status once it has done its work: 128 + n when signal n ended
// it (as a shell reports a child ended by a signal), else ExitStatus(outcome).
int ProgramExitStatus(BuildOutcome outcome, int signal_number);
// A job that its checks refused ends as a failed build whose sentence is the refusal:
// mkisofs never ran.
BuildReport RefusedJob(const std::string& refusal);
// What a job that runs without a watcher writes to standard error, naming the image
// of image_path, as a script may run several; "" when built, unless the image was made
// to boot: then how.
std::string JobReport(const BuildReport& report, const std::string& image_path);
