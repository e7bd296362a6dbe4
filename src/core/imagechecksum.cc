// SPDX-License-Identifier: GPL-2.0-or-later
#include "imagechecksum.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "displaytext.h"
#include "paths.h"
#include "settingsfile.h"
#include "sha256.h"

#include <glibmm/i18n.h>

namespace {

// Large enough that the hash, not the calls, sets the pace; small enough to stay in
// the CPU's cache.
constexpr size_t kReadSize = 1 << 20;
// A checksum file of one image is a line; a file far beyond any list of sums is no
// checksum file of ours.
constexpr off_t kLongestChecksumFile = 1 << 16;

// what: a translated sentence, %1 the path in quotes, %2 the system's reason.
std::string Reason(const std::string& what, const std::string& path) {
  // Reason reads errno when it is called, so each caller calls it straight after the failing
  // system call and before close or anything else that could set errno again.
  return Composed(what.c_str(), Quoted(path), std::strerror(errno));
}

// The size test comes first so the loop never reads past the end: with at 1, a line needs at least
// 65 characters. Upper- and lower-case hex digits both pass.
bool IsHex64(const std::string& text, size_t at) {
  if (text.size() < at + 64) return false;
  for (size_t i = at; i < at + 64; ++i)
    if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
  return true;
}

// "HASH  name", "HASH *name", "\HASH  na\\me" or the tagged "SHA256 (name) = HASH".
bool IsChecksumLine(const std::string& line) {
  // rfind with position 0 only tests the prefix. The last ") = " is taken, so a name that itself
  // holds ") = " still parses, and exactly 64 hex digits must end the line: "SHA256 (a.iso) = "
  // puts equals at 13, so the line must be 13 + 4 + 64 = 81 characters long.
  if (line.rfind("SHA256 (", 0) == 0 || line.rfind("\\SHA256 (", 0) == 0) {
    const size_t equals = line.rfind(") = ");
    return equals != std::string::npos && line.size() == equals + 4 + 64 && IsHex64(line, equals + 4);
  }
  // A leading backslash marks an escaped name and shifts the hash by one. Requiring more than at +
  // 66 characters means at least one name character after the two separators, so a bare hash with
  // "  " is refused.
  const size_t at = !line.empty() && line[0] == '\\' ? 1 : 0;
  return IsHex64(line, at) && line.size() > at + 66 && line[at + 64] == ' ' &&
         (line[at + 65] == ' ' || line[at + 65] == '*');
}

}  // namespace

// The stop hook is checked before every read, so a stop takes effect within one kReadSize chunk.
// *hex is written only on Done and *error only on Failed; on Stopped neither is touched.
ReadEnd HashImage(const std::string& path, const ImageReadHooks& hooks, std::string* hex, std::string* error) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) {
    *error = Reason(_("Can't read the image %1: %2"), path) + ".";
    if (fd >= 0) close(fd);
    return ReadEnd::Failed;
  }
  // This is only a hint to the kernel and its result is ignored; reading is the same without it.
  posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  Sha256 sum;
  std::vector<char> buffer(kReadSize);
  int64_t done = 0;
  // Starting at -1 means the first percentage computed always differs from shown and is always
  // passed to progress.
  int shown = -1;
  ReadEnd end = ReadEnd::Done;
  for (;;) {
    if (hooks.stopped && hooks.stopped()) {
      end = ReadEnd::Stopped;
      break;
    }
    const ssize_t got = read(fd, buffer.data(), buffer.size());
    // The continue goes back through the stop check, so an interrupted read can still end in
    // Stopped.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      *error = Reason(_("Can't read the image %1: %2"), path) + ".";
      end = ReadEnd::Failed;
      break;
    }
    if (got == 0) break;
    sum.Add(buffer.data(), static_cast<size_t>(got));
    done += got;
    // For example, 3 MiB read of a 10 MiB image gives 30. The cap at 100 covers a file that grew
    // after fstat. A file that was empty at fstat but later gave data reports 100.
    const int percent = st.st_size > 0 ? static_cast<int>(std::min<int64_t>(100, done * 100 / st.st_size)) : 100;
    if (hooks.progress && percent != shown) hooks.progress(shown = percent);
  }
  // The descriptor is closed on every way out of the loop; a failure message has already captured
  // errno.
  close(fd);
  if (end == ReadEnd::Done) *hex = sum.HexDigest();
  return end;
}

std::string ChecksumFilePath(const std::string& image) { return image + ".sha256"; }

std::string ChecksumLine(const std::string& hex, const std::string& name) {
  // Names with no backslash, line feed or carriage return are written as they are. Otherwise "a\b"
  // is written as the line "\HASH  a\\b".
  if (name.find_first_of("\\\n\r") == std::string::npos) return hex + "  " + name + "\n";
  std::string escaped;
  for (char c : name) {
    if (c == '\\') escaped += "\\\\";
    else if (c == '\n') escaped += "\\n";
    else if (c == '\r') escaped += "\\r";
    else escaped += c;
  }
  // The leading backslash tells sha256sum that the name is escaped, and IsChecksumLine accepts
  // this form.
  return "\\" + hex + "  " + escaped + "\n";
}

// When nothing exists at path, stat fails and the result is false. A non-regular file, or one over
// 64 KiB, counts as foreign without being read.
bool HoldsOtherThanChecksum(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  if (!S_ISREG(st.st_mode) || st.st_size > kLongestChecksumFile) return true;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // What can't be read can't be told apart from something the user keeps.
  if (fd < 0) return true;
  std::string text(static_cast<size_t>(st.st_size), '\0');
  const ssize_t got = read(fd, text.data(), text.size());
  close(fd);
  // A short read counts as foreign, so the file is kept rather than overwritten.
  if (got != st.st_size) return true;
  // Lines are split on line feeds and a trailing carriage return is dropped, so CRLF files pass.
  // Empty lines, including the one after a final line feed, are skipped, and an empty file never
  // enters the loop.
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && !IsChecksumLine(line)) return true;
    start = end + 1;
  }
  return false;
}

std::string WriteChecksumBeside(const std::string& image, const std::string& hex) {
  const std::string path = ChecksumFilePath(image);
  std::string name = HiddenTemplateBeside(path);
  std::vector<char> hidden(name.begin(), name.end());
  hidden.push_back('\0');
  // mkostemp rewrites the template in place, so hidden then holds the real name that rename and
  // unlink use.
  const int fd = mkostemp(hidden.data(), O_CLOEXEC);
  if (fd < 0) return Reason(_("Can't create a file beside %1: %2"), path);
  struct stat old;
  // An existing regular file keeps its permission bits; otherwise NewFileMode decides them.
  const bool existed = stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  fchmod(fd, existed ? old.st_mode & 0777 : NewFileMode());
  // Only the base name is written, so "sha256sum -c" run in the image's folder finds the image.
  const bool written = WriteAll(fd, ChecksumLine(hex, BaseName(image)));
  std::string failure;
  if (!written) failure = Reason(_("Can't write %1: %2"), path);
  // A write error can first show at close, so close's failure counts too; only the first failure's
  // message is kept.
  if (close(fd) != 0 && failure.empty()) failure = Reason(_("Can't write %1: %2"), path);
  if (failure.empty() && rename(hidden.data(), path.c_str()) != 0) failure = Reason(_("Can't write %1: %2"), path);
  // On any failure the hidden file is removed and the old checksum file, if any, is left
  // untouched. Success returns "".
  if (!failure.empty()) unlink(hidden.data());
  return failure;
}
