// SPDX-License-Identifier: GPL-2.0-or-later
#include "outputswap.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "outputplace.h"
#include "displaytext.h"
#include "paths.h"
#include "settingsfile.h"

#include <glibmm/i18n.h>

namespace {
// what: a translated sentence, %1 the path, %2 the system's reason.
std::string Reason(const std::string& what, const std::string& path) {
  return Composed(what.c_str(), path, std::strerror(errno));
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

namespace {
// What mkstemp() puts in place of the template's six X.
bool IsTemplateTail(const std::string& tail) {
  if (tail.size() != 6) return false;
  for (const char c : tail)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  return true;
}
}  // namespace

std::vector<Leftover> LeftoversBeside(const std::string& output, time_t before) {
  std::vector<Leftover> found;
  const std::string hidden = HiddenTemplateBeside(FinalTarget(output));
  const std::string folder = DirName(hidden);
  const std::string prefix = BaseName(hidden).substr(0, BaseName(hidden).size() - 6);
  DIR* dir = opendir(folder.c_str());
  if (!dir) return found;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.compare(0, prefix.size(), prefix) != 0 || !IsTemplateTail(name.substr(prefix.size()))) continue;
    const std::string path = JoinPath(folder, name);
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat st;
    // A lock that can't be had belongs to a build that runs now.
    const bool left = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_mtime <= before &&
                      flock(fd, LOCK_SH | LOCK_NB) == 0;
    close(fd);
    if (left) found.push_back({path, static_cast<int64_t>(st.st_size)});
  }
  closedir(dir);
  return found;
}

std::string RemoveLeftovers(const std::vector<std::string>& paths) {
  std::string failures;
  for (const std::string& path : paths)
    if (unlink(path.c_str()) != 0 && errno != ENOENT) failures += Reason(_("Can't remove \u201C%1\u201D: %2"), path) + "\n";
  return failures;
}

OutputSwap::OutputSwap(const std::string& output, bool in_place)
    : output_(output), target_(FinalTarget(output)), write_path_(target_), in_place_(in_place) {
  existed_ = stat(target_.c_str(), &before_) == 0;
}

OutputSwap::~OutputSwap() {
  if (open_ && !in_place_) unlink(write_path_.c_str());
  if (lock_fd_ >= 0) close(lock_fd_);
}

bool OutputSwap::Open(std::string* error) {
  // Chosen as a file, it may be a disk's node by now: renamed over, the node would be
  // lost and the disk never written.
  *error = NotAFileRefusal(output_);
  if (!error->empty()) return false;
  if (in_place_) {
    open_ = true;
    return true;
  }
  std::string name = HiddenTemplateBeside(target_);
  std::vector<char> buffer(name.begin(), name.end());
  buffer.push_back('\0');
  const int fd = mkostemp(buffer.data(), O_CLOEXEC);
  if (fd < 0) {
    *error = Reason(_("Can't create a file beside \u201C%1\u201D: %2"), target_) + ".";
    return false;
  }
  // The image keeps what the old one had; a new one gets what a new file gets.
  if (existed_ && S_ISREG(before_.st_mode)) {
    (void)!fchown(fd, before_.st_uid, before_.st_gid);
    fchmod(fd, before_.st_mode & 0777);
  } else {
    fchmod(fd, NewFileMode());
  }
  // Held until the build is over: a build of the same output that starts meanwhile
  // must not take this file for one that a killed build left.
  flock(fd, LOCK_EX);
  lock_fd_ = fd;
  write_path_.assign(buffer.data());
  open_ = true;
  return true;
}

std::string OutputSwap::PutImageInPlace(bool built) {
  if (!open_) return std::string();
  open_ = false;
  struct ReleaseLock {
    int& fd;
    ~ReleaseLock() {
      if (fd >= 0) close(fd);
      fd = -1;
    }
  } release{lock_fd_};
  if (in_place_) {
    if (!built) RemoveHalfImageInPlace();
    return std::string();
  }
  if (!built) {
    unlink(write_path_.c_str());
    return std::string();
  }
  if (rename(write_path_.c_str(), target_.c_str()) != 0) {
    const std::string reason = Reason(_("The image could not take the place of \u201C%1\u201D: %2"), target_);
    unlink(write_path_.c_str());
    return reason;
  }
  return std::string();
}

void OutputSwap::Finish(BuildReport* report) {
  const std::string hidden = write_path_;
  const std::string failure = PutImageInPlace(MadeImage(report->outcome));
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
