// SPDX-License-Identifier: GPL-2.0-or-later
// A small INI file: sections in brackets, key=value entries, ";" comments.
// Section and key names match without regard to ASCII letter case; lines, keys
// and values are read with blanks and control characters at both ends removed.
#pragma once

#include <sys/types.h>

#include <stdexcept>
#include <string>
#include <vector>

// A file that could not be read or written; what() carries the system's reason.
class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Builds the message of a FileError for a failed call ("open" or "write") on path,
// from errno_value, in the user's language:
// for example  Cannot write file "/x/PellionSettings.ini": Permission denied
std::string FileErrorText(const std::string& what, const std::string& path, int errno_value);

// The bits a new file gets from the process, as the umask allows: what an open() with
// O_CREAT and 0666 would give.
mode_t NewFileMode();

// Writes all of text to fd, going on after interrupted and short writes; false with
// errno set when the system refuses.
bool WriteAll(int fd, const std::string& text);

class IniFile {
 public:
  // Reads the whole file. A missing file reads as empty; a file that exists but
  // cannot be read throws FileError.
  explicit IniFile(std::string path);

  // Missing key or empty value: def. Otherwise true when the value begins with "1".
  bool ReadBool(const std::string& section, const std::string& key, bool def) const;
  // The whole value as a signed 32-bit decimal integer, else def.
  int ReadInteger(const std::string& section, const std::string& key, int def) const;
  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& def) const;

  // Replaces the value of an existing entry in place (its key keeps its spelling), or
  // appends the entry at the end of its section; a missing section is appended at the
  // end. Changes only the content in memory: UpdateFile() writes it.
  void WriteString(const std::string& section, const std::string& key, const std::string& value);
  void WriteBool(const std::string& section, const std::string& key, bool value);   // "1" / "0"
  void WriteInteger(const std::string& section, const std::string& key, int value);

  // The content as it would be written: every line ends with "\n", one empty line
  // between sections.
  std::string Text() const;

  // Writes Text() to a temporary file in the file's folder and renames it over the
  // file, so a crash or a full disk never leaves a truncated file behind. The old
  // file's permission bits are kept; a file that exists but may not be written is
  // refused as the system would refuse it. Throws FileError.
  void UpdateFile() const;

  const std::string& path() const { return path_; }

 private:
  struct Line {
    std::string text;   // the line as it is written back (trimmed)
    std::string key;    // entry key, empty when the line is no entry
    std::string value;  // entry value
  };
  struct Section {
    std::string name;   // empty for lines before the first section header
    bool has_header = false;
    std::vector<Line> lines;
  };
  Section* FindSection(const std::string& name);
  const Section* FindSection(const std::string& name) const;
  const Line* FindEntry(const std::string& section, const std::string& key) const;

  std::string path_;
  std::vector<Section> sections_;
};
