// SPDX-License-Identifier: GPL-2.0-or-later
// What Windows will show: the names of an image's Joliet tree, read back after a
// build, and the long names that xorrisofs numbered without a word.
#pragma once

#include <string>
#include <vector>

#include "buildoutcome.h"
#include "mkisofscommand.h"

// The names in one folder of the Joliet tree of the image at image, in UTF-8 and
// without the version (";1"); folder: the Joliet names of the folders leading to it
// from the top, none for the top. False when the image has no Joliet tree, the
// folder is not there or the image can't be read.
bool ReadJolietFolder(const std::string& image, const std::vector<std::string>& folder,
                      std::vector<std::string>* names);

// xorrisofs gives long names that agree at the start one Joliet name each by putting
// a number in place of their last letters, and says nothing. After a build of choice
// that made an image at image: looks in the image at the folders that hold long names
// (paths below choice.folder, "" for the top, as the walk noted them) and makes the
// build one with warnings that names the files and what Windows shows instead. Costs
// nothing without long names; says nothing when the image can't be read.
void TellJolietRenames(const BuildOptions& choice, const std::vector<std::string>& long_name_folders,
                       const std::string& image, BuildReport* report);
