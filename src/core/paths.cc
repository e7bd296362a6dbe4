// SPDX-License-Identifier: GPL-2.0-or-later
#include "paths.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include <glibmm/miscutils.h>

// Splits and joins paths through GLib, resolves them through realpath() and, where that finds
// nothing, by reading links one hop at a time, and builds the hidden-file template and completed
// names that saving and the output swap use. Existence is judged with lstat(), so a dangling link
// counts as present.
std::string DirName(const std::string& path) { return Glib::path_get_dirname(path); }

std::string BaseName(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string JoinPath(const std::string& folder, const std::string& name) { return Glib::build_filename(folder, name); }

namespace {
// True when something (even a dangling link) has that name.
bool PathExists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}
}  // namespace

std::string RealPath(const std::string& path) {
  char* resolved = realpath(path.c_str(), nullptr);
  if (!resolved) return std::string();
  std::string result(resolved);
  std::free(resolved);
  return result;
}

std::string FinalTarget(const std::string& path) {
  const std::string resolved = RealPath(path);
  if (!resolved.empty()) return resolved;
  // A link whose target does not exist yet leads to where the file is to be created.
  std::string target = path;
  for (int hops = 0; hops < 40; ++hops) {  // the system's own bound on a chain of links
    struct stat st;
    if (lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return target;
    // A link's size is the length of its target; where a file system reports 0, a PATH_MAX buffer
    // is read instead. readlink() writes no terminating NUL, hence the resize to n.
    std::string next(static_cast<size_t>(st.st_size > 0 ? st.st_size : PATH_MAX), '\0');
    const ssize_t n = readlink(target.c_str(), &next[0], next.size());
    if (n < 0) return target;
    next.resize(static_cast<size_t>(n));
    // A relative target counts from the link's own folder: link "/a/l" to "b" gives "/a/b"; a link
    // named "l", with no slash, gives "b".
    if (next.empty() || next[0] != '/') {
      const auto slash = target.rfind('/');
      next = (slash == std::string::npos ? "" : target.substr(0, slash + 1)) + next;
    }
    target = next;
  }
  return target;
}

std::string HiddenTemplateBeside(const std::string& path) {
  const auto slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  // "/a/img.iso" gives "/a/.img.iso.XXXXXX".
  return folder + "." + BaseName(path) + ".XXXXXX";
}

std::string HostOf(const std::string& address) {
  const auto start = address.find("://");
  const auto from = start == std::string::npos ? 0 : start + 3;
  // With no slash after the host, find() gives npos and substr() takes the rest: "a.org" stays
  // "a.org".
  return address.substr(from, address.find('/', from) - from);
}

std::string ExecutableDir() {
  const std::string exe = RealPath("/proc/self/exe");
  if (exe.empty()) return std::string();
  return DirName(exe) == "/" ? "/" : DirName(exe) + "/";
}

std::string WithDefaultExtension(const std::string& path, const char* extension) {
  const std::string name = BaseName(path);
  const auto dot = name.rfind('.');
  // A leading dot marks a hidden name, not an extension: ".disk" becomes ".disk.iso".
  const bool has_extension = dot != std::string::npos && dot != 0;
  if (has_extension || PathExists(path)) return path;
  return path + extension;
}

std::string PhysicalSavePath(const std::string& chosen) {
  // An existing name, even a link, resolves in full; a dangling link falls through and keeps its
  // own name in its resolved folder.
  if (PathExists(chosen)) {
    const std::string resolved = RealPath(chosen);
    if (!resolved.empty()) return resolved;
  }
  const std::string folder = RealPath(DirName(chosen));
  if (folder.empty()) return chosen;
  return JoinPath(folder, BaseName(chosen));
}
