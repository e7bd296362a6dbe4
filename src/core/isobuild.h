// SPDX-License-Identifier: GPL-2.0-or-later
// The mkisofs command of one build, fitted to the tool that will run it, and the
// lines the build's log begins with.
#pragma once

#include <string>
#include <vector>

#include "folderwalk.h"
#include "isotool.h"
#include "mkisofscommand.h"

// The command text of a build. mkisofs gets the physical folder, every link along its
// path resolved: handed a link, it would record the link and not the folder behind
// it. Everything the user sees keeps the path as the user gave it.
std::string BuildCommandText(const MkisofsChoice& choice);

// Fits choice to the tool that builds: its program (the path where it was found) and kind, level 3 when the folder
// holds big files and the tool writes them whole, the build date where genisoimage
// takes one, and, when leave_out_unreadable, the entries of notes that can't be read.
void FitToTool(const IsoTool& tool, const FolderNotes& notes, bool leave_out_unreadable, MkisofsChoice* choice);

// The lines the log of a build begins with: which program ran, and what Pellion did
// for it that no question asked (big files, the build date).
std::string ToolNotes(const IsoTool& tool, const MkisofsChoice& choice, const FolderNotes& notes);

// The entries that Pellion itself leaves out, for a tool that would stop at them:
// the build names them as left out once it has succeeded.
std::vector<std::string> LeftOutByName(const MkisofsChoice& choice);
