// SPDX-License-Identifier: GPL-2.0-or-later
// Reading what mkisofs says while it builds: its log kept within bounds, the entries
// it announces it leaves out, and the lines that tell a failure's reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What the tool said during one run: everything, with its progress lines folded into
// the last one, the middle left out beyond a cap and each line cut at a cap of its
// own, and the lines with which it announced an entry it left out of the image.
class ToolLog {
 public:
  explicit ToolLog(size_t cap = 4 << 20);
  void Add(const char* data, size_t size);

  std::string Whole() const;
  const std::string& Head() const { return head_; }
  const std::string& Tail() const { return tail_; }
  uint64_t Bytes() const { return bytes_; }
  // The tool's own lines, in order; LeftOutCount() counts them all, also those past
  // the length of the list.
  const std::vector<std::string>& LeftOut() const { return left_out_; }
  size_t LeftOutCount() const { return left_out_count_; }
  // The lines with which the tool said that the image is not what was asked for,
  // though it went on and ended well.
  const std::vector<std::string>& WrongNames() const { return wrong_names_; }

 private:
  void AddLine(const std::string& line);
  void AppendToLine(const char* data, size_t size);

  size_t cap_;
  std::string kept_;     // the whole output up to the cap
  std::string recent_;   // past the cap: its last lines
  uint64_t dropped_ = 0; // bytes left out between kept_ and recent_
  bool last_was_progress_ = false;
  size_t last_progress_size_ = 0;
  std::string partial_;  // a line not yet ended, up to a cap
  uint64_t line_dropped_ = 0;  // bytes of it past the cap
  std::string head_, tail_;
  uint64_t bytes_ = 0;
  std::vector<std::string> left_out_;
  size_t left_out_count_ = 0;
  std::vector<std::string> wrong_names_;
};

// Whether a line of genisoimage announces a file or folder it leaves out of the image
// while it goes on.
bool AnnouncesLeftOutEntry(const std::string& line);

// What a run of the tool said, for a failure message: its first and last lines
// without the progress lines, joined by "..." where output was left out between them.
std::string ToolMessages(const std::string& head, const std::string& tail, uint64_t total_bytes);

// What the tool said when Joliet made two names one: Pellion's own sentence naming
// both paths, or "" when log holds no such failure.
std::string JolietClashSentence(const std::string& log);
// log without the tool's advice about -joliet-long, which Pellion already passes.
std::string WithoutJolietLongAdvice(const std::string& log);
