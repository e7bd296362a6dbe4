// SPDX-License-Identifier: GPL-2.0-or-later
#include "toollog.h"

#include <algorithm>
#include <cstring>

#include "displaytext.h"
#include "folderwalk.h"
#include "progresstext.h"

#include <glibmm/i18n.h>

namespace {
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

bool IsProgressLine(const std::string& line) { return line.find(kDoneMarker) != std::string::npos; }

// Whether a line announces that the image will not be what was asked for although
// the tool goes on: xorrisofs takes a charset it doesn't know with a note and
// converts the names from another one.
bool AnnouncesWrongNames(const std::string& line) {
  // "xorriso : NOTE : -local_charset: Cannot assume as local character set: 'MuleLao-1'"
  return line.find("Cannot assume as local character set") != std::string::npos;
}
}  // namespace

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
    // TRANSLATORS: put into the tool's output where Pellion kept only part of a long line.
    if (line_dropped_ > 0) partial_ += Composed(_("[... %1 bytes of this line left out ...]"), line_dropped_);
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
  const bool progress = IsProgressLine(line);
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
  if (AnnouncesWrongNames(text) && wrong_names_.size() < kTailLines) wrong_names_.push_back(text);
  if (AnnouncesLeftOutEntry(text)) {
    ++left_out_count_;
    if (left_out_.size() < kLeftOutKept) left_out_.push_back(text);
  }
}

std::string ToolLog::Whole() const {
  std::string whole = kept_;
  // TRANSLATORS: put into the tool's output where Pellion kept only its start and end.
  if (dropped_ > 0) whole += Composed(_("[... %1 bytes of output left out here ...]"), dropped_) + "\n";
  whole += recent_;
  whole += partial_;
  if (line_dropped_ > 0) whole += Composed(_("[... %1 bytes of this line left out ...]"), line_dropped_);
  return whole;
}

namespace {
// The lines of text worth showing: no progress lines, no empty lines.
std::vector<std::string> MessageLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    if (line.find_first_not_of(" \t\r") != std::string::npos && !IsProgressLine(line)) lines.push_back(line);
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

std::string JolietClashSentence(const std::string& log) {
  // genisoimage: Error: t/aaa…2.txt and t/aaa…1.txt have the same Joliet name
  // Joliet tree sort failed. The -joliet-long switch may help you.
  const char* const kEnd = " have the same Joliet name";
  const char* const kStart = "Error: ";
  const size_t end = log.find(kEnd);
  if (end == std::string::npos) return std::string();
  const size_t line_start = log.rfind('\n', end) == std::string::npos ? 0 : log.rfind('\n', end) + 1;
  const size_t start = log.find(kStart, line_start);
  if (start == std::string::npos || start > end) return std::string();
  const std::string both = log.substr(start + std::strlen(kStart), end - start - std::strlen(kStart));
  // A path may hold " and " itself: the split is where both sides lie in one folder.
  for (size_t at = both.find(" and "); at != std::string::npos; at = both.find(" and ", at + 1)) {
    const std::string first = both.substr(0, at);
    const std::string second = both.substr(at + 5);
    if (first.substr(0, first.rfind('/') + 1) == second.substr(0, second.rfind('/') + 1))
      // TRANSLATORS: %1 is the most characters a Joliet name holds (64), %2 and %3 are paths in quotes.
      return Composed(_("Joliet keeps only the first %1 characters of a name, and these two agree in them: %2 and %3. "
                        "Rename one of them."),
                      FolderNotes::kJolietNameLimit, Quoted(first), Quoted(second));
  }
  return std::string();
}

std::string WithoutJolietLongAdvice(const std::string& log) {
  std::string kept;
  size_t start = 0;
  while (start < log.size()) {
    size_t end = log.find('\n', start);
    end = end == std::string::npos ? log.size() : end + 1;
    const std::string line = log.substr(start, end - start);
    if (line.find("-joliet-long switch may help") == std::string::npos) kept += line;
    start = end;
  }
  return kept;
}
