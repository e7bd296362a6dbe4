// SPDX-License-Identifier: GPL-2.0-or-later
#include "outputplace.h"

#include <sys/stat.h>

#include "discimage.h"
#include "paths.h"

const char* const kOutputInsideSourceText = "Output ISO file must not be included in the selected folder";

namespace {

// The texts compared: the output's folder begins with folder, slash-terminated.
bool TextInside(const std::string& output, const std::string& folder) {
  std::string holder = output.find('/') == std::string::npos ? std::string() : DirName(output);
  std::string source = folder;
  if (holder.empty() || holder.back() != '/') holder += '/';
  if (source.empty() || source.back() != '/') source += '/';
  return holder.compare(0, source.size(), source) == 0;
}

// The nearest folder at or above path that exists, every link resolved; "" when
// none can be resolved.
std::string ExistingPhysicalAncestor(std::string path) {
  for (int depth = 0; depth < 4096; ++depth) {
    const std::string physical = RealPath(path);
    if (!physical.empty()) return physical;
    const std::string up = DirName(path);
    if (up == path) return std::string();
    path = up;
  }
  return std::string();
}

}  // namespace

bool OutputInsideFolder(const std::string& output, const std::string& folder) {
  // The system would see only the part before a NUL.
  if (output.find('\0') != std::string::npos || folder.find('\0') != std::string::npos)
    return TextInside(output, folder);
  struct stat source;
  if (folder.empty() || stat(folder.c_str(), &source) != 0 || !S_ISDIR(source.st_mode)) {
    const std::string physical = RealPath(folder);
    return TextInside(output, folder) || (!physical.empty() && TextInside(output, physical));
  }
  const std::string target = FinalTarget(output);
  const std::string holder = target.find('/') == std::string::npos ? "." : DirName(target);
  std::string up = ExistingPhysicalAncestor(holder);
  if (up.empty()) return TextInside(output, folder);
  while (true) {
    struct stat st;
    if (stat(up.c_str(), &st) == 0 && st.st_dev == source.st_dev && st.st_ino == source.st_ino) return true;
    if (up == "/") return false;
    up = DirName(up);
  }
}

std::string OutputRefusal(const std::string& output, const std::string& folder) {
  if (output == "-")
    return "An output named \u201C-\u201D would send the image to mkisofs's own output, not to a file. "
           "Name an image file.";
  if (OutputInsideFolder(output, folder)) return kOutputInsideSourceText;
  return std::string();
}

bool OutputHoldsOtherFile(const std::string& output) {
  struct stat st;
  return stat(output.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && !IsDiscImage(output);
}
