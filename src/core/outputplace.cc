// SPDX-License-Identifier: GPL-2.0-or-later
#include "outputplace.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include "discimage.h"
#include "displaytext.h"
#include "paths.h"

#include <glibmm/i18n.h>

const char* const kOutputInsideSourceText = N_("Output ISO file must not be included in the selected folder");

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

// A mount point as /proc/self/mountinfo writes it: blank, tab, line end and backslash
// as three octal digits after a backslash.
std::string Unescaped(const std::string& field) {
  std::string text;
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size() && field.find_first_not_of("01234567", i + 1) >= i + 4) {
      text += static_cast<char>(std::stoi(field.substr(i + 1, 3), nullptr, 8));
      i += 3;
    } else {
      text += field[i];
    }
  }
  return text;
}

// The mount points below physical_folder: what is mounted there is part of the source
// for mkisofs, which walks into it, wherever else that file system shows up.
std::vector<std::string> MountPointsBelow(const std::string& physical_folder) {
  std::vector<std::string> points;
  const std::string prefix = physical_folder == "/" ? "/" : physical_folder + "/";
  std::ifstream mounts("/proc/self/mountinfo");
  std::string line;
  while (std::getline(mounts, line)) {
    std::istringstream fields(line);
    std::string id, parent, numbers, root, point;
    if (!(fields >> id >> parent >> numbers >> root >> point)) continue;
    point = Unescaped(point);
    if (point.size() > prefix.size() && point.compare(0, prefix.size(), prefix) == 0) points.push_back(point);
  }
  return points;
}

using Identity = std::pair<dev_t, ino_t>;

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
  // The source, and every folder mounted below it: a folder bound there shows the
  // output's folder inside the source, though no path from the output leads to it.
  std::vector<Identity> inside = {{source.st_dev, source.st_ino}};
  const std::string physical = RealPath(folder);
  for (const std::string& point : MountPointsBelow(physical.empty() ? folder : physical)) {
    struct stat st;
    if (stat(point.c_str(), &st) == 0) inside.emplace_back(st.st_dev, st.st_ino);
  }
  while (true) {
    struct stat st;
    if (stat(up.c_str(), &st) == 0)
      for (const Identity& folder_identity : inside)
        if (st.st_dev == folder_identity.first && st.st_ino == folder_identity.second) return true;
    if (up == "/") return false;
    up = DirName(up);
  }
}

std::string OutputRefusal(const std::string& output, const std::string& folder) {
  if (output == "-")
    return _("An output named \u201C-\u201D would send the image to mkisofs's own output, not to a file. "
             "Name an image file.");
  if (!output.empty() && output.back() == '/')
    // TRANSLATORS: %1 is a path in quotes.
    return Composed(_("%1 ends with a slash, which names a folder. Name the image file without it."), Quoted(output));
  const std::string not_a_file = NotAFileRefusal(output);
  if (!not_a_file.empty()) return not_a_file;
  if (OutputInsideFolder(output, folder)) return _(kOutputInsideSourceText);
  return std::string();
}

std::string NotAFileRefusal(const std::string& output) {
  struct stat st;
  if (stat(output.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return std::string();
  // TRANSLATORS: %1 is a path in quotes.
  if (S_ISDIR(st.st_mode)) return Composed(_("%1 is a folder. Name an image file."), Quoted(output));
  if (S_ISBLK(st.st_mode))
    // TRANSLATORS: %1 is a path in quotes; "Restore Disk Image" is the name of the menu
    // item in GNOME Disks, as your language's GNOME Disks calls it.
    return Composed(_("%1 is a disk, not a file, and Pellion makes image files. Build the image into a file, "
                      "then put it on the disk or USB stick with a disk writer (GNOME Disks' "
                      "\u201CRestore Disk Image\u201D, or dd)."),
                    Quoted(output));
  // TRANSLATORS: %1 is a path in quotes.
  return Composed(_("%1 is not a regular file, and Pellion makes image files. Name a new file or an image."),
                  Quoted(output));
}

bool OutputHoldsOtherFile(const std::string& output) {
  struct stat st;
  return stat(output.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && !IsDiscImage(output);
}
