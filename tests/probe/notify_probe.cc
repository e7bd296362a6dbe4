// SPDX-License-Identifier: GPL-2.0-or-later
// Sends the notification of a finished build, as the window does, and prints whether
// the desktop took it: "shown" or "not shown". Each run meets the session bus that
// its environment names, which a test can't change inside one process.
//   notify_probe OUTCOME IMAGE FACTS [REASON]     OUTCOME: built, left-out, failed, aborted
#include <cstdio>
#include <cstring>

#include "desktopnotice.h"

int main(int argc, char* argv[]) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: notify_probe OUTCOME IMAGE FACTS [REASON]\n");
    return 2;
  }
  BuildOutcome outcome = BuildOutcome::Generated;
  if (std::strcmp(argv[1], "left-out") == 0) outcome = BuildOutcome::GeneratedWithWarnings;
  if (std::strcmp(argv[1], "failed") == 0) outcome = BuildOutcome::Failed;
  if (std::strcmp(argv[1], "aborted") == 0) outcome = BuildOutcome::Aborted;
  bool shown = false;
  NotifyBuildEnd(outcome, argv[2], argv[3], argc == 5 ? argv[4] : "", [&](bool s) { shown = s; });
  FinishNotices();
  std::printf("%s\n", shown ? "shown" : "not shown");
  return 0;
}
