// SPDX-License-Identifier: GPL-2.0-or-later
// The checks that a folder's purpose asks for: the label its readers look for, the
// files they parse and the options they need. A wrong seed fails silently inside the
// guest, so these speak before the build.
#pragma once

#include <string>
#include <vector>

#include "buildchecks.h"

// The label that cloud-init looks for on a NoCloud seed, and on a config drive.
extern const char* const kSeedLabel;
extern const char* const kConfigDriveLabel;

// Fills facts->near_misses when facts->label asks for a seed that folder (the source
// folder, counted into facts->notes) is not; a few names looked up, nothing walked.
void NoteSeedNearMisses(const std::string& folder, BuildFacts* facts);

// The checks of facts.notes.purpose, in the order they are put to the user; they
// follow the other checks, and the checks of the names follow them.
std::vector<BuildCheck> PurposeChecks(const BuildFacts& facts);
// Replaces the question about UDF for a seed: UDF would hide it from cloud-init.
// Empty when the folder is no seed or UDF is not what big files would bring.
std::vector<BuildCheck> SeedHugeFilesChecks(const BuildFacts& facts);
