// SPDX-License-Identifier: GPL-2.0-or-later
// The program that writes the image: which one runs, and which of the three known
// kinds it is. The kind is told by what the program says of its version, never by its
// name: on some systems a program called genisoimage or mkisofs is xorrisofs.
#pragma once

#include <string>

enum class IsoToolKind {
  Genisoimage,  // cdrkit; also whatever says nothing we know
  Xorrisofs,    // libisoburn's mkisofs emulation
  Cdrtools,     // Schily's mkisofs
};

struct IsoTool {
  std::string program;  // as it is started: a command name or a path; "" when none was found
  std::string path;     // where it was found
  IsoToolKind kind = IsoToolKind::Genisoimage;
  std::string version;  // "xorriso 1.5.4", "genisoimage 1.1.11"; "" when it said none
  // Only genisoimage cares: whether it takes -creation-date (asked only when
  // SOURCE_DATE_EPOCH is set).
  bool takes_creation_date = false;
  bool Found() const { return !program.empty(); }
};

// What the user is told when there is no program to run (untranslated: show it through _()).
extern const char* const kNoIsoToolMessage;
// The environment variable that names the program (a command name or a path).
extern const char* const kIsoToolVariable;

// The program to run: override when it is set and not empty, else the first of
// mkisofs, genisoimage and xorrisofs that FindProgram (childprocess.h) finds. "" when
// there is none; *path gets where it is.
std::string FindIsoProgram(const char* override_value, std::string* path);

// The kind and the version that a program's answer to -version tells.
IsoToolKind KindOfVersionText(const std::string& text);
std::string VersionOfText(const std::string& text, IsoToolKind kind);

// The tool of this run, asked at the first call; asked again only when
// PELLION_MKISOFS or PATH has changed since (which a running program does not do,
// but a test does). Safe to call from any thread.
IsoTool CurrentIsoTool();

// Whether the tool writes a file of 4 GiB or more whole in ISO 9660 level 3, so that
// no UDF is needed and nothing needs asking: xorrisofs and cdrtools do, genisoimage
// cuts such a file short unless UDF is added.
bool WritesBigFilesWhole(IsoToolKind kind);
// Whether the tool stops at the first entry it can't read instead of leaving it out
// and going on: such entries must be excluded by name for a build to succeed.
bool StopsAtUnreadableEntries(IsoToolKind kind);
// Whether the tool honours SOURCE_DATE_EPOCH by itself.
bool HonoursSourceDateEpoch(IsoToolKind kind);

// "xorriso 1.5.4" for the version line; the program as found when it said no version.
std::string IsoToolName(const IsoTool& tool);
