// SPDX-License-Identifier: GPL-2.0-or-later
#include "outputswap.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "paths.h"

namespace {
// The bits a new file gets from the process: what mkisofs's own create would give.
mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

std::string Reason(const std::string& what, const std::string& path) {
  return what + " \u201C" + path + "\u201D: " + std::strerror(errno);
}
}  // namespace

std::string InPlaceOnlyReason(const std::string& output) {
  const std::string target = FinalTarget(output);
  struct stat st;
  if (stat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::string();
  // Asking the system is the only sure test: permission bits, ACLs, a read-only bind
  // and capabilities all have their say.
  std::string name = HiddenTemplateBeside(target);
  std::vector<char> buffer(name.begin(), name.end());
  buffer.push_back('\0');
  const int fd = mkostemp(buffer.data(), O_CLOEXEC);
  if (fd >= 0) {
    close(fd);
    unlink(buffer.data());
    return std::string();
  }
  const std::string reason = std::strerror(errno);
  const int image = open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
  if (image < 0) return std::string();
  close(image);
  return reason;
}

OutputSwap::OutputSwap(const std::string& output, bool in_place)
    : output_(output), target_(FinalTarget(output)), write_path_(target_), in_place_(in_place) {
  existed_ = stat(target_.c_str(), &before_) == 0;
}

OutputSwap::~OutputSwap() {
  if (open_ && !in_place_) unlink(write_path_.c_str());
}

bool OutputSwap::Open(std::string* error) {
  if (in_place_) {
    open_ = true;
    return true;
  }
  std::string name = HiddenTemplateBeside(target_);
  std::vector<char> buffer(name.begin(), name.end());
  buffer.push_back('\0');
  const int fd = mkostemp(buffer.data(), O_CLOEXEC);
  if (fd < 0) {
    *error = Reason("Can't create a file beside", target_);
    return false;
  }
  // The image keeps what the old one had; a new one gets what a new file gets.
  if (existed_ && S_ISREG(before_.st_mode)) {
    (void)!fchown(fd, before_.st_uid, before_.st_gid);
    fchmod(fd, before_.st_mode & 0777);
  } else {
    fchmod(fd, NewFileMode());
  }
  close(fd);
  write_path_.assign(buffer.data());
  open_ = true;
  return true;
}

std::string OutputSwap::Finish(bool built) {
  if (!open_) return std::string();
  open_ = false;
  if (in_place_) {
    if (!built) RemoveHalfImageInPlace();
    return std::string();
  }
  if (!built) {
    unlink(write_path_.c_str());
    return std::string();
  }
  if (rename(write_path_.c_str(), target_.c_str()) != 0) {
    const std::string reason = Reason("The image could not take the place of", target_);
    unlink(write_path_.c_str());
    return reason;
  }
  return std::string();
}

void OutputSwap::Settle(BuildReport* report) {
  const std::string hidden = write_path_;
  const std::string failure = Finish(MadeImage(report->outcome));
  if (!failure.empty()) {
    report->outcome = BuildOutcome::Failed;
    report->sentence = failure + ".";
  }
  if (hidden == target_) return;
  for (std::string* text : {&report->sentence, &report->tool_lines, &report->whole_log})
    for (size_t at = 0; (at = text->find(hidden, at)) != std::string::npos; at += output_.size())
      text->replace(at, hidden.size(), output_);
}

void OutputSwap::RemoveHalfImageInPlace() {
  struct stat now;
  if (stat(target_.c_str(), &now) != 0 || !S_ISREG(now.st_mode)) return;
  // A file the build did not touch is not ours to remove.
  const bool written = !existed_ || before_.st_dev != now.st_dev || before_.st_ino != now.st_ino ||
                       before_.st_size != now.st_size || before_.st_mtim.tv_sec != now.st_mtim.tv_sec ||
                       before_.st_mtim.tv_nsec != now.st_mtim.tv_nsec;
  if (written) unlink(target_.c_str());
}
