// SPDX-License-Identifier: GPL-2.0-or-later
// The choices of the main window that survive a restart, as the settings file
// holds them. The window and the job without a display read and write them alike.
#pragma once

#include <string>

struct SettingsValues {
  bool hide_mkisofs = true;
  bool enable_jobs = true;
  bool close_when_done = true;
  bool use_joliet = true;
  int charset_index = -1;  // an item of the charset list; -1 for none
  // After the build: the image read back against the folder, its SHA-256 beside it.
  bool verify = true;
  bool checksum = true;
};

// "PellionSettings.ini" next to the program, as long as it can be kept there (a copy
// in a folder of the user's own). An installed program lives in a folder its users
// may not write: then the file goes to the user's configuration folder.
std::string SettingsFilePath();

// Reads the file; a missing file or key gives the defaults above. Where the file
// names no CharsetIndex that the list holds, the index is default_charset. Throws
// FileError when the file exists but can't be read.
SettingsValues ReadSettingsValues(const std::string& path, int default_charset);

// Writes the values into the file and keeps everything else in it. Creates the
// folder that holds the file when it is missing (a configuration folder may be new).
// Throws FileError.
void WriteSettingsValues(const std::string& path, const SettingsValues& values);
