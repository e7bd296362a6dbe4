// SPDX-License-Identifier: GPL-2.0-or-later
#include "mkisofsrun.h"

#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "childprocess.h"
#include "displaytext.h"

#include <glibmm/i18n.h>

namespace {
// Reads are this small so that the progress follows mkisofs line by line.
constexpr size_t kChunkSize = 64;
// The longest the loop goes without looking for an abort request that came
// without a wake-up.
constexpr int kAbortCheckMs = 500;
// How many left-out entries a message shows.
constexpr size_t kLeftOutShown = 10;

}  // namespace

AbortWake::AbortWake() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

AbortWake::~AbortWake() {
  if (fd_ >= 0) close(fd_);
}

void AbortWake::Request() const {
  const uint64_t one = 1;
  if (fd_ >= 0) (void)!write(fd_, &one, sizeof one);
}

void AbortWake::Clear() const {
  uint64_t count;
  if (fd_ >= 0) (void)!read(fd_, &count, sizeof count);
}

void MkisofsRun::Run(const std::vector<std::string>& command, const std::function<bool()>& abort_requested,
                     const ChunkReader& read_chunk) {
  ChildProcess child;
  if (!child.Start(command, &Failure)) return;
  Started = true;

  char buffer[kChunkSize];
  bool looked_at_abort = false;  // an abort is acted on once
  while (true) {
    if (!looked_at_abort && abort_requested()) {
      looked_at_abort = true;
      // An abort that comes after the tool has ended by itself changes nothing: the
      // image it finished stays, and the outcome is the tool's.
      if (!child.Ended()) {
        child.Terminate();
        Aborted = true;
      }
    }
    if (Aborted) {
      // Only what already waits in the pipe is taken: nothing writes to it any more.
      for (ssize_t n; (n = child.ReadAvailable(buffer, sizeof buffer)) > 0;)
        TakeChunk(buffer, static_cast<size_t>(n), read_chunk);
      break;
    }
    if (!child.OutputOpen() && child.Ended()) break;

    const ChildProcess::Events events = child.Watch(wake_.fd(), kAbortCheckMs);
    if (events.woken) wake_.Clear();
    if (events.output) {
      const ssize_t n = child.ReadAvailable(buffer, sizeof buffer);
      if (n > 0) TakeChunk(buffer, static_cast<size_t>(n), read_chunk);
      continue;  // the child's end is seen once its output has been read
    }
    if (events.ended && child.OutputOpen()) {
      // Something the tool started keeps the output open after the tool has gone:
      // take what waits now, and read no further.
      for (ssize_t n; (n = child.ReadAvailable(buffer, sizeof buffer)) > 0;)
        TakeChunk(buffer, static_cast<size_t>(n), read_chunk);
      child.CloseOutput();
    }
  }
  WaitStatus = child.Wait();
}

void MkisofsRun::TakeChunk(const char* data, size_t size, const ChunkReader& read_chunk) {
  Log.Add(data, size);
  read_chunk(std::string(data, size));
}

namespace {
// One sentence telling why a run that was not aborted did not make the image, or ""
// when it did.
std::string FailureReason(const MkisofsRun& run) {
  if (!run.Started) return run.Failure;
  const int status = run.WaitStatus;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return std::string();
  // TRANSLATORS: %1 is the tool's exit status, a number.
  if (WIFEXITED(status)) return Composed(_("mkisofs failed with exit status %1"), WEXITSTATUS(status));
  // TRANSLATORS: %1 is the system's name of a signal ("Killed").
  if (WIFSIGNALED(status)) return Composed(_("mkisofs was ended by signal %1"), strsignal(WTERMSIG(status)));
  return _("mkisofs ended in an unknown way");
}

}  // namespace

BuildReport JudgeRun(const MkisofsRun& run) {
  BuildReport report;
  report.whole_log = run.Preface + run.Log.Whole();
  if (run.Aborted) {
    report.outcome = BuildOutcome::Aborted;
    return report;
  }
  std::string failure = FailureReason(run);
  if (failure.empty() && !run.Log.WrongNames().empty()) {
    report.outcome = BuildOutcome::Failed;
    report.sentence = _("mkisofs can't read names in the chosen charset; the image would have wrong names.");
    for (const std::string& line : run.Log.WrongNames()) report.tool_lines += line + "\n";
    return report;
  }
  if (!failure.empty()) {
    report.outcome = BuildOutcome::Failed;
    report.sentence = failure + ".";
    report.tool_lines = ToolMessages(run.Log.Head(), run.Log.Tail(), run.Log.Bytes());
    // Two names that Joliet made one: the tool's advice to pass -joliet-long is no
    // help, as it is passed already.
    const std::string clash = JolietClashSentence(run.Log.Head() + run.Log.Tail());
    if (!clash.empty()) {
      report.sentence = clash;
      report.tool_lines = WithoutJolietLongAdvice(report.tool_lines);
    }
    return report;
  }
  report.left_out = run.Log.LeftOut();
  report.left_out_count = run.Log.LeftOutCount();
  // TRANSLATORS: %1 is a path; as the tool says it of the entries it leaves out.
  for (const std::string& path : run.LeftOutByName) report.left_out.push_back(Composed(_("%1 can't be read - left out"), path));
  report.left_out_count += run.LeftOutByName.size();
  if (report.left_out_count > 0) {
    report.outcome = BuildOutcome::GeneratedWithWarnings;
    // TRANSLATORS: %1 counts the entries (files and folders).
    report.sentence = Composed(ngettext("The image was built, but mkisofs left %1 entry out of it; the image lacks it.",
                                        "The image was built, but mkisofs left %1 entries out of it; the image lacks "
                                        "them.",
                                        static_cast<unsigned long>(report.left_out_count)),
                               report.left_out_count);
    report.tool_lines = ListAndMore(report.left_out, kLeftOutShown, report.left_out_count, "\n") + "\n";
  }
  return report;
}
