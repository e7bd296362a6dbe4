// SPDX-License-Identifier: GPL-2.0-or-later
#include "isobuild.h"

#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <utility>

#include "charsets.h"
#include "childprocess.h"
#include "outputplace.h"
#include "paths.h"
#include "purposechecks.h"

namespace {
// Reads are this small so that the progress follows mkisofs line by line.
constexpr size_t kChunkSize = 64;
// The longest the loop goes without looking for an abort request that came
// without a wake-up.
constexpr int kAbortCheckMs = 500;
// How much of the child's output is kept for the short failure message.
constexpr size_t kTailBytes = 2048;
constexpr size_t kHeadBytes = 1024;
// How many lines of each end a failure message shows.
constexpr int kHeadLines = 4;
constexpr int kTailLines = 8;
// The longest line kept whole: a tool that prints megabytes without a line end would
// otherwise fill memory and stall the window that lays the line out.
constexpr size_t kLineCap = 16 * 1024;
// A list of left-out entries longer than this is counted, not kept.
constexpr size_t kLeftOutKept = 100000;
// How many of them a message shows.
constexpr size_t kLeftOutShown = 10;

// How an entry that Pellion left out itself is listed, after its path.
const char* const kLeftOutByName = " can't be read - left out";

std::string Entries(size_t count) { return std::to_string(count) + (count == 1 ? " entry" : " entries"); }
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

// ---- the output of a run ----

bool AnnouncesLeftOutEntry(const std::string& line) {
  // genisoimage goes on and exits 0 after each of these; the words are its own and
  // are not translated. A folder that can't be searched gives its "." and ".." too,
  // which are no entries of the image.
  static const char* const kAnnouncements[] = {
      " is not readable - ignoring",   // a file that can't be read
      "Unable to open directory ",     // a folder that can't be read
      "- ignoring and continuing.",    // a file that can't be examined, an unknown kind of file
      " ignored - continuing.",        // a link or a folder too deep, where links aren't kept
      "Ignoring file ",
  };
  for (const char* announcement : kAnnouncements)
    if (line.find(announcement) != std::string::npos) return true;
  const char* const inaccessible = "Non-existent or inaccessible: ";
  if (line.find(inaccessible) == std::string::npos) return false;
  const auto ends_with = [&](const char* end) {
    const size_t n = std::strlen(end);
    return line.size() >= n && line.compare(line.size() - n, n, end) == 0;
  };
  return !ends_with("/.") && !ends_with("/..");
}

bool AnnouncesSpoiltImage(const std::string& line) {
  // "xorriso : NOTE : -local_charset: Cannot assume as local character set: 'MuleLao-1'"
  return line.find("Cannot assume as local character set") != std::string::npos;
}

ToolLog::ToolLog(size_t cap) : cap_(cap) {}

void ToolLog::Add(const char* data, size_t size) {
  bytes_ += size;
  if (head_.size() < kHeadBytes) head_.append(data, std::min(size, kHeadBytes - head_.size()));
  tail_.append(data, size);
  if (tail_.size() > kTailBytes) tail_.erase(0, tail_.size() - kTailBytes);
  // The last lines only: count line ends from the back; one at the very end closes
  // the last line and does not start another.
  int lines = 0;
  size_t pos = tail_.size();
  if (pos > 0 && tail_[pos - 1] == '\n') --pos;
  while (pos > 0) {
    const size_t nl = tail_.rfind('\n', pos - 1);
    if (nl == std::string::npos) break;
    if (++lines == kTailLines) {
      tail_.erase(0, nl + 1);
      break;
    }
    pos = nl;
  }

  size_t start = 0;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] != '\n') continue;
    AppendToLine(data + start, i - start);
    if (line_dropped_ > 0) partial_ += "[... " + std::to_string(line_dropped_) + " bytes of this line left out ...]";
    partial_ += '\n';
    AddLine(partial_);
    partial_.clear();
    line_dropped_ = 0;
    start = i + 1;
  }
  AppendToLine(data + start, size - start);
}

void ToolLog::AppendToLine(const char* data, size_t size) {
  const size_t room = partial_.size() < kLineCap ? kLineCap - partial_.size() : 0;
  partial_.append(data, std::min(size, room));
  line_dropped_ += size - std::min(size, room);
}

void ToolLog::AddLine(const std::string& line) {
  const bool progress = line.find("% done") != std::string::npos;
  const bool over_cap = dropped_ > 0 || !recent_.empty() || kept_.size() + line.size() > cap_;
  std::string& into = over_cap ? recent_ : kept_;
  // Progress lines fold into the last one: a long build says thousands of them.
  if (progress && last_was_progress_ && into.size() >= last_progress_size_)
    into.resize(into.size() - last_progress_size_);
  into += line;
  last_was_progress_ = progress;
  last_progress_size_ = line.size();
  if (over_cap && recent_.size() > cap_ / 4) {
    const size_t cut = recent_.find('\n', recent_.size() - cap_ / 4);
    if (cut != std::string::npos && cut + 1 < recent_.size()) {
      dropped_ += cut + 1;
      recent_.erase(0, cut + 1);
    }
  }

  std::string text = line;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  if (AnnouncesSpoiltImage(text) && spoilt_.size() < kTailLines) spoilt_.push_back(text);
  if (AnnouncesLeftOutEntry(text)) {
    ++left_out_count_;
    if (left_out_.size() < kLeftOutKept) left_out_.push_back(text);
  }
}

std::string ToolLog::Whole() const {
  std::string whole = kept_;
  if (dropped_ > 0) whole += "[... " + std::to_string(dropped_) + " bytes of output left out here ...]\n";
  whole += recent_;
  whole += partial_;
  if (line_dropped_ > 0) whole += "[... " + std::to_string(line_dropped_) + " bytes of this line left out ...]";
  return whole;
}

// ---- the run ----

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

// ---- the outcome ----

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

namespace {
// One sentence telling why a run that was not aborted did not make the image, or ""
// when it did.
std::string FailureReason(const MkisofsRun& run) {
  if (!run.Started) return run.Failure;
  const int status = run.WaitStatus;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return std::string();
  if (WIFEXITED(status)) return "mkisofs failed with exit status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return std::string("mkisofs was ended by signal ") + strsignal(WTERMSIG(status));
  return "mkisofs ended in an unknown way";
}

std::string FirstLines(const std::vector<std::string>& lines, size_t count, size_t total) {
  std::string text;
  for (size_t i = 0; i < lines.size() && i < count; ++i) text += lines[i] + "\n";
  if (total > count) text += "... and " + std::to_string(total - count) + " more\n";
  return text;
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
  if (failure.empty() && !run.Log.Spoilt().empty()) {
    report.outcome = BuildOutcome::Failed;
    report.sentence = "mkisofs can't read names in the chosen charset; the image would have wrong names.";
    for (const std::string& line : run.Log.Spoilt()) report.tool_lines += line + "\n";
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
  for (const std::string& path : run.LeftOutByName) report.left_out.push_back(path + kLeftOutByName);
  report.left_out_count += run.LeftOutByName.size();
  if (report.left_out_count > 0) {
    report.outcome = BuildOutcome::GeneratedWithWarnings;
    report.sentence = "The image was built, but mkisofs left " + Entries(report.left_out_count) +
                      " out of it; the image lacks " + (report.left_out_count == 1 ? "it." : "them.");
    report.tool_lines = FirstLines(report.left_out, kLeftOutShown, report.left_out_count);
  }
  return report;
}

bool MadeImage(BuildOutcome outcome) {
  return outcome == BuildOutcome::Generated || outcome == BuildOutcome::GeneratedWithWarnings;
}

const char* OutcomeText(BuildOutcome outcome) {
  switch (outcome) {
    case BuildOutcome::Generated: return "ISO Generated";
    case BuildOutcome::GeneratedWithWarnings: return "ISO Generated with warnings";
    case BuildOutcome::Failed: return "ISO Failed";
    case BuildOutcome::Aborted: return "ISO Aborted";
  }
  return "";
}

int ExitStatus(BuildOutcome outcome) {
  switch (outcome) {
    case BuildOutcome::Generated: return 0;
    case BuildOutcome::Failed: return 1;
    case BuildOutcome::Aborted: return 2;
    case BuildOutcome::GeneratedWithWarnings: return 3;
  }
  return 1;
}

int ProgramExitStatus(BuildOutcome outcome, int signal_number) {
  return signal_number != 0 ? 128 + signal_number : ExitStatus(outcome);
}

BuildReport RefusedJob(const std::string& refusal) {
  BuildReport report;
  report.outcome = BuildOutcome::Failed;
  report.sentence = refusal;
  return report;
}

std::string JobReport(const BuildReport& report, const std::string& image_path) {
  // A path that ends with a slash has no name part: it is named whole.
  const std::string name = BaseName(image_path).empty() ? image_path : BaseName(image_path);
  const std::string image = "Pellion: \xE2\x80\x9C" + name + "\xE2\x80\x9D";
  switch (report.outcome) {
    case BuildOutcome::Generated: return std::string();
    case BuildOutcome::Aborted: return image + " aborted.\n";
    case BuildOutcome::Failed: return image + " failed: " + report.sentence + "\n" + report.tool_lines;
    case BuildOutcome::GeneratedWithWarnings: {
      // Nobody reads a box here: the whole list goes out.
      std::string text = image + ": " + report.sentence + "\n";
      for (const std::string& line : report.left_out) text += line + "\n";
      if (report.left_out_count > report.left_out.size())
        text += "... and " + std::to_string(report.left_out_count - report.left_out.size()) + " more\n";
      return text;
    }
  }
  return std::string();
}
