// SPDX-License-Identifier: GPL-2.0-or-later
#include "settingsfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "displaytext.h"
#include "paths.h"

#include <glibmm/i18n.h>

namespace {

// Blanks and control characters, the characters a hand-edited file may carry at
// the ends of a line (tabs, a "\r" left by a Windows editor).
bool IsBlankOrControl(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u <= 0x20 || u == 0x7f;
}

std::string Trim(const std::string& s) {
  size_t begin = 0;
  size_t end = s.size();
  while (begin < end && IsBlankOrControl(s[begin])) ++begin;
  while (end > begin && IsBlankOrControl(s[end - 1])) --end;
  return s.substr(begin, end - begin);
}

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// An optional sign and decimal digits, nothing else, within the range of int.
bool ParseInt(const std::string& text, int* result) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  if (i == text.size()) return false;
  long long magnitude = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    magnitude = magnitude * 10 + (text[i] - '0');
    if (magnitude > static_cast<long long>(INT_MAX) + 1) return false;
  }
  const long long value = negative ? -magnitude : magnitude;
  if (value > INT_MAX || value < INT_MIN) return false;
  *result = static_cast<int>(value);
  return true;
}

// Settings take a few hundred bytes; a file larger than this is no settings file (a
// link to /dev/zero would otherwise be read until memory runs out).
constexpr size_t kSettingsReadCap = 64 * 1024;
// Some editors begin a UTF-8 file with it.
const char* const kByteOrderMark = "\xEF\xBB\xBF";

std::string ReadWholeFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::string();
    throw FileError(FileErrorText("open", path, errno));
  }
  std::string content;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      close(fd);
      throw FileError(FileErrorText("open", path, error));
    }
    content.append(buffer, static_cast<size_t>(n));
    if (content.size() > kSettingsReadCap) {
      close(fd);
      // TRANSLATORS: %1 is a path, %2 a number.
      throw FileError(Composed(_("Cannot open file \"%1\": it is larger than %2 KiB, which no settings file is"), path,
                               kSettingsReadCap / 1024));
    }
  }
  close(fd);
  if (content.compare(0, 3, kByteOrderMark) == 0) content.erase(0, 3);
  return content;
}



[[noreturn]] void ThrowWriteError(const std::string& path, int error) {
  throw FileError(FileErrorText("write", path, error));
}

}  // namespace

mode_t NewFileMode() {
  // umask() can only be read by setting it; files are made from the GUI thread, or
  // by a job's one thread, while no other thread creates files.
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

std::string FileErrorText(const std::string& what, const std::string& path, int errno_value) {
  // TRANSLATORS: %1 is a path, %2 the system's reason.
  return Composed(what == "open" ? _("Cannot open file \"%1\": %2") : _("Cannot write file \"%1\": %2"), path,
                  std::strerror(errno_value));
}

IniFile::IniFile(std::string path) : path_(std::move(path)) {
  const std::string content = ReadWholeFile(path_);
  size_t start = 0;
  while (start < content.size()) {
    size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    const std::string line = Trim(content.substr(start, end - start));
    start = end + 1;
    if (line.empty()) continue;  // empty lines are laid out anew by Text()

    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      Section section;
      section.name = Trim(line.substr(1, line.size() - 2));
      section.has_header = true;
      sections_.push_back(section);
      continue;
    }
    // Lines before the first header belong to no section; they are kept as they are.
    if (sections_.empty()) sections_.push_back(Section());
    Line entry;
    entry.text = line;
    const size_t equals = line.find('=');
    if (line.front() != ';' && equals != std::string::npos) {
      entry.key = Trim(line.substr(0, equals));
      entry.value = Trim(line.substr(equals + 1));
      if (!entry.key.empty()) entry.text = entry.key + "=" + entry.value;
    }
    sections_.back().lines.push_back(entry);
  }
}

IniFile::Section* IniFile::FindSection(const std::string& name) {
  for (Section& section : sections_)
    if (section.has_header && SameName(section.name, name)) return &section;
  return nullptr;
}

const IniFile::Section* IniFile::FindSection(const std::string& name) const {
  for (const Section& section : sections_)
    if (section.has_header && SameName(section.name, name)) return &section;
  return nullptr;
}

const IniFile::Line* IniFile::FindEntry(const std::string& section, const std::string& key) const {
  const Section* found = FindSection(section);
  if (found == nullptr) return nullptr;
  for (const Line& line : found->lines)
    if (!line.key.empty() && SameName(line.key, key)) return &line;
  return nullptr;
}

bool IniFile::ReadBool(const std::string& section, const std::string& key, bool def) const {
  const Line* entry = FindEntry(section, key);
  if (entry == nullptr || entry->value.empty()) return def;
  return entry->value[0] == '1';
}

int IniFile::ReadInteger(const std::string& section, const std::string& key, int def) const {
  const Line* entry = FindEntry(section, key);
  int value = 0;
  if (entry == nullptr || !ParseInt(entry->value, &value)) return def;
  return value;
}

std::string IniFile::ReadString(const std::string& section, const std::string& key,
                                const std::string& def) const {
  const Line* entry = FindEntry(section, key);
  return entry == nullptr ? def : entry->value;
}

void IniFile::WriteString(const std::string& section, const std::string& key,
                          const std::string& value) {
  Section* found = FindSection(section);
  if (found == nullptr) {
    Section added;
    added.name = section;
    added.has_header = true;
    sections_.push_back(added);
    found = &sections_.back();
  }
  for (Line& line : found->lines) {
    if (!line.key.empty() && SameName(line.key, key)) {
      line.value = value;
      line.text = line.key + "=" + value;
      return;
    }
  }
  found->lines.push_back(Line{key + "=" + value, key, value});
}

void IniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

void IniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
  WriteString(section, key, std::to_string(value));
}

std::string IniFile::Text() const {
  std::string text;
  for (const Section& section : sections_) {
    if (!section.has_header && section.lines.empty()) continue;
    if (!text.empty()) text += "\n";
    if (section.has_header) text += "[" + section.name + "]\n";
    for (const Line& line : section.lines) text += line.text + "\n";
  }
  return text;
}

void IniFile::UpdateFile() const {
  // A settings file reached through a symbolic link is rewritten at the link's
  // target, so that the link itself survives the rename.
  const std::string target = FinalTarget(path_);
  // Refuse a file the system would not let us write, before anything is replaced:
  // the rename below only needs the folder to be writable. open() rather than
  // access(), because open() judges by the effective rights of this process.
  mode_t mode = NewFileMode();
  struct stat old_file {};
  bool have_old_file = false;
  const int probe = open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (probe >= 0) {
    have_old_file = fstat(probe, &old_file) == 0;
    close(probe);
    if (have_old_file) mode = old_file.st_mode & 07777;
  } else if (errno != ENOENT) {
    ThrowWriteError(path_, errno);
  }

  std::string temp_path = HiddenTemplateBeside(target);
  const int fd = mkostemp(&temp_path[0], O_CLOEXEC);
  if (fd < 0) ThrowWriteError(path_, errno);

  const std::string content = Text();
  bool ok = fchmod(fd, mode) == 0;
  // Root rewriting a user's file keeps it the user's; anyone else cannot chown and
  // has created the file as its owner anyway.
  if (ok && have_old_file && fchown(fd, old_file.st_uid, old_file.st_gid) != 0 && errno != EPERM)
    ok = false;
  ok = ok && WriteAll(fd, content) && fsync(fd) == 0;
  int error = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && rename(temp_path.c_str(), target.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    unlink(temp_path.c_str());
    ThrowWriteError(path_, error);
  }
}
