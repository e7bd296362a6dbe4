// SPDX-License-Identifier: GPL-2.0-or-later
// The mkisofs command of one build: its argument list and its one-line text form.
#pragma once

#include <string>
#include <vector>

#include "bootlike.h"
#include "bootsetup.h"
#include "folderwalk.h"
#include "isotool.h"

// What the window holds when a build starts. Strings are bytes, taken as they are.
struct BuildOptions {
  bool joliet = true;
  std::string charset;  // the charset item, trailing blank included
  std::string label;
  std::string output;
  std::string folder;
  // Put before all others; only what the user agreed to before the build, such as
  // UDF for files too large for ISO 9660.
  std::vector<std::string> leading;

  // The tool that builds, and what it needs to know beyond the window's choices.
  std::string program = "mkisofs";
  IsoToolKind kind = IsoToolKind::Genisoimage;
  bool big_files = false;  // the folder holds a file of 4 GiB or more
  // Entries the user agreed to leave out, as paths below folder; only a tool that
  // stops at them is told.
  std::vector<std::string> left_out;
  // SOURCE_DATE_EPOCH for a genisoimage that takes -creation-date; "" for none.
  std::string creation_date;
  // Boot like...: the setup read from boot.like_image, when it was read.
  BootLikeSetup boot_like;

  // After the build: read the image back and compare it with the folder; write its
  // SHA-256 beside it (NAME.iso.sha256). The settings "Verify" and "Checksum".
  bool verify = true;
  bool checksum = true;

  // How the image boots, as the user chose, and the setup the count found.
  BootChoice boot;
  BootSetup boot_setup;
  // genisoimage and cdrtools: the private copy of the BIOS boot file that they write
  // into in its place (BootFileCopy); without it they are given no boot arguments.
  std::string boot_file_copy;
};

// The arguments after the program name. For genisoimage: "-J" "-joliet-long"
// "-jcharset" charset (with Joliet only), then "-l" "-r" "-V" label "-o" output
// folder. xorrisofs and cdrtools take "-input-charset" for "-jcharset" and get
// "-iso-level" "3" first when the folder holds big files; xorrisofs gets "-m" and a
// pattern that matches only that path for each left-out entry. The boot arguments
// (PlanBoot) come before "-o"; where genisoimage writes into the boot file, the folder
// goes as the graft point "/=folder" followed by the boot file's private copy in its
// place. A folder that begins with "-" is written "./-..." so that mkisofs takes it as
// a path.
std::vector<std::string> MkisofsArguments(const BuildOptions& choice);

// Fits choice to the tool that builds: its program (the path where it was found) and
// kind, level 3 when the folder holds big files and the tool writes them whole, the
// build date where genisoimage takes one, and, when leave_out_unreadable, the entries
// of notes that can't be read.
void FitToTool(const IsoTool& tool, const FolderNotes& notes, bool leave_out_unreadable, BuildOptions* choice);

// What a build starts: the program, then MkisofsArguments(). mkisofs gets the physical
// folder, every link along its path resolved: handed a link, it would record the link
// and not the folder behind it. Everything the user sees keeps the path as given.
std::vector<std::string> MkisofsCommand(const BuildOptions& choice);

// The command in one line of text, where it is shown to a person: program, then for
// every argument one blank and the argument in double quotes.
// A double quote or a backslash inside an argument is written with a backslash before it.
std::string CommandText(const std::string& program, const std::vector<std::string>& args);

// Splits a command text into words (the first is the program): blanks, tabs, line feeds
// and carriage returns separate words outside quoted stretches; a double quote or an
// apostrophe opens a stretch that only the same character closes; inside a stretch opened
// by a double quote, a backslash makes the following double quote or backslash an
// ordinary character. When a word's first and last characters are the same quote
// character, both are removed. SplitCommandText(CommandText(p, a)) gives p and a back.
std::vector<std::string> SplitCommandText(const std::string& text);
