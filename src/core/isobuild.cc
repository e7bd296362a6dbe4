// SPDX-License-Identifier: GPL-2.0-or-later
#include "isobuild.h"

#include <cstdlib>

#include "paths.h"

namespace {
// The folder as the system finds it, every link along the path resolved; the path as
// given when it can't be resolved, so that mkisofs names what is wrong with it.
std::string PhysicalFolder(const std::string& folder) {
  const std::string physical = RealPath(folder);
  return physical.empty() ? folder : physical;
}
}  // namespace

std::string BuildCommandText(const MkisofsChoice& choice) {
  MkisofsChoice physical = choice;
  physical.folder = PhysicalFolder(choice.folder);
  // The tool matches the paths it reads, which begin with the physical folder.
  std::string given = choice.folder;
  if (!given.empty() && given.back() != '/') given += '/';
  for (std::string& path : physical.left_out)
    if (path.compare(0, given.size(), given) == 0) path = physical.folder + "/" + path.substr(given.size());
  return CommandText(choice.program, MkisofsArguments(physical));
}

void FitToTool(const IsoTool& tool, const FolderNotes& notes, bool leave_out_unreadable, MkisofsChoice* choice) {
  // What the search chose, by its path: started by name, the first file of that name
  // along the search path would run, also one that may not be run.
  choice->program = tool.path;
  choice->kind = tool.kind;
  choice->big_files = notes.big_files > 0;
  const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
  choice->creation_date = epoch != nullptr && tool.takes_creation_date ? epoch : "";
  choice->left_out.clear();
  if (leave_out_unreadable) {
    choice->left_out = notes.unopened_folder_paths;
    choice->left_out.insert(choice->left_out.end(), notes.unreadable_file_paths.begin(),
                            notes.unreadable_file_paths.end());
  }
}

std::string ToolNotes(const IsoTool& tool, const MkisofsChoice& choice, const FolderNotes& notes) {
  std::string text = "Program: " + tool.path + (tool.version.empty() ? "" : " (" + tool.version + ")") + "\n";
  if (choice.big_files && WritesBigFilesWhole(tool.kind)) {
    const bool one = notes.big_files == 1;
    text += (one ? std::string("1 file is") : std::to_string(notes.big_files) + " files are") +
            " 4 GiB or larger; " + IsoToolName(tool) + " writes " + (one ? "it" : "them") +
            " whole in ISO 9660 level 3 (-iso-level 3), where Linux, 7-Zip and Windows read " +
            (one ? "it at its" : "them at their") + " full size.\n";
  }
  if (std::getenv("SOURCE_DATE_EPOCH") != nullptr && !HonoursSourceDateEpoch(tool.kind) && !tool.takes_creation_date)
    text += "SOURCE_DATE_EPOCH is set, but " + IsoToolName(tool) +
            " can't take a date of its own: this image carries the time of the build and differs from one built "
            "later. xorrisofs builds the same bytes each time.\n";
  return text;
}

std::vector<std::string> LeftOutByName(const MkisofsChoice& choice) {
  return StopsAtUnreadableEntries(choice.kind) ? choice.left_out : std::vector<std::string>();
}

