// SPDX-License-Identifier: GPL-2.0-or-later
// The shell script that runs a list of jobs, one Pellion per line.
#pragma once

#include <string>
#include <vector>

#include "jobrecord.h"

// text between double quotes, with a backslash before every  "  \  $  and  `  in it.
std::string ShellDoubleQuote(const std::string& text);

// One line of the script, without its line feed:
//   "<exe_dir>Pellion" "input" "output" "label"<folders> files size "charset"
// exe_dir ends with "/". The folders cell brings its own leading blank.
std::string ScriptLine(const std::string& exe_dir, const JobRecord& job);

// Appends one line per job, each ending in "\n", to the file at path, on a line of its
// own. A missing file is created with the bits 0755 less the umask; an existing file
// gets execute permission wherever it has read permission (a failure of that step is
// ignored). Throws FileError (settingsfile.h) when the file cannot be opened, written
// or closed.
void WriteScript(const std::string& path, const std::string& exe_dir,
                 const std::vector<JobRecord>& jobs);

// Runs the script as system() would: /bin/sh -c with the quoted path, waiting for it
// with interrupt and quit ignored, as a shell ignores them while a child runs.
void RunScript(const std::string& path);
