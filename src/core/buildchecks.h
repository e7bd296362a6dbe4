// SPDX-License-Identifier: GPL-2.0-or-later
// What can be seen before mkisofs runs that would make a build fail, leave files out
// of the image or change them, and what each front end does about it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "folderwalk.h"
#include "isotool.h"

// genisoimage refuses a file of this size or more unless the image also carries UDF.
constexpr int64_t kIsoFileSizeLimit = FolderNotes::kBigFileSize;
// The longest name that Joliet holds, even with -joliet-long; longer ones are cut.
constexpr int kJolietNameLimit = static_cast<int>(FolderNotes::kJolietNameLimit);
// The longest volume label that mkisofs takes, counted in bytes.
constexpr size_t kLabelByteLimit = 32;
// The argument that lets files of kIsoFileSizeLimit or more in: it adds UDF, whose
// tree keeps their full size.
extern const char* const kLimitedSizeArgument;

// Everything the checks look at, gathered before a build.
struct BuildFacts {
  std::string label;  // as mkisofs gets it
  bool joliet = false;
  FolderNotes notes;
  // The image's bytes as EstimatedImageSize() tells them from the walk: never fewer
  // than mkisofs writes, where the counted bytes of the files are far fewer for many
  // small files.
  int64_t image_size = 0;
  // Looked for by NoteSeedNearMisses only when the label asks for a seed that the folder is not.
  SeedNearMisses near_misses;
  bool free_space_known = false;
  int64_t free_space = 0;  // bytes free now on the drive that will hold the image
  // What writing over the old image in place would give back besides: its blocks,
  // when it has no other name that keeps them.
  int64_t old_image_room = 0;
  std::string output_name;  // the output's file name, for the question
  // Hidden files that builds which were killed left beside the output
  // (LeftoversBeside), and the bytes they take.
  std::vector<std::string> leftovers;
  int64_t leftover_bytes = 0;
  // Why no new file can be made beside the old image that may be written over
  // (InPlaceOnlyReason); "" when one can.
  std::string in_place_only;
  // Boot like...: the image whose setup the build copies ("" for none), why its setup
  // can't be had (no xorriso, an image that can't be read or does not boot), and the
  // boot files it names that the folder lacks.
  std::string boot_like_image;
  std::string boot_like_error;
  std::vector<std::string> missing_boot_files;
  // How the tool at hand meets what the checks look for. genisoimage adds UDF for
  // files of kIsoFileSizeLimit or more, and fails on two names of one folder that
  // Joliet makes one.
  // FitChecksToTool sets them for the tool that will build.
  bool big_files_become_udf = true;
  bool joliet_clash_fails = true;
  // xorrisofs keeps a long name's extension in Joliet (XorrisofsJolietName).
  bool long_names_keep_extension = false;
  // The folder's boot setup (notes.boot) is to be built into the image.
  bool bootable = false;
  // The name of the checksum file that the build would write over, when what is
  // there does not read as a checksum file (HoldsOtherThanChecksum); "" otherwise.
  std::string other_checksum_file;
  // Looked at while the checks read and parse files: true ends them early, and what
  // they found then means nothing. Unset: they run to their end.
  std::function<bool()> stopped;
};

enum class CheckId {
  LabelTooLong,
  HugeFiles,
  SeedHugeFiles,
  Unreadable,
  LongJolietNames,
  LowFreeSpace,
  RoomOnlyInPlace,
  FolderTakesNoNewFile,
  Leftovers,
  BootLikeUnreadable,
  BootLikeMissingFiles,
  SeedMissing,
  SeedOneFolderDown,
  PurposeLabel,
  PurposeContent,
  PurposeNotes,
  PurposeJoliet,
  JolietClash,
  BeyondBmpNames,
  BootProblems,
  ChecksumFileTaken,
};

enum class CheckKind {
  Refuse,          // nothing is built; the user changes something first
  AskYesCancel,    // Yes builds with the check's argument added
  AskBuildAnyway,  // "Build anyway" builds as it is
  AskReplaceInPlace,  // "Replace in place" builds over the old image, as there is room for no other way
  AskChange,       // the change answer sets what the check names; the keep answer, where there is one, builds as it is
};

// What the change answer of an AskChange check sets.
enum class SettingChange { None, Label, JolietOn, RemoveLeftovers, SourceFolder, BootOff };

struct BuildCheck {
  BuildCheck(CheckId id_, CheckKind kind_, std::string text_, std::string details_, std::string argument_ = "")
      : id(id_), kind(kind_), text(std::move(text_)), details(std::move(details_)), argument(std::move(argument_)) {}

  CheckId id;
  CheckKind kind;
  std::string text;     // the sentence or question of the box
  std::string details;  // what it is about: the paths, what an answer means; may be ""
  std::string argument; // what Yes adds to the mkisofs arguments; "" for other kinds
  // AskChange only: the captions of the two answers and what the first one sets; no
  // keep caption where building as it is would build nothing of use.
  std::string change_caption;
  std::string keep_caption;
  SettingChange change = SettingChange::None;
  std::string new_label;   // for SettingChange::Label
  std::vector<std::string> leftovers;  // for SettingChange::RemoveLeftovers
  std::string new_folder;  // for SettingChange::SourceFolder: the folder to count and build instead
  // Where nobody can be asked: what a job (job_text) and Add (add_text) say in place
  // of the question; "" for the text and its details.
  std::string job_text;
  std::string add_text;
};

// Sets what the checks need to know of the tool that will build.
void FitChecksToTool(IsoToolKind kind, BuildFacts* facts);

// The checks that fail, in the order in which they are put to the user.
std::vector<BuildCheck> FailedChecks(const BuildFacts& facts);

// What a job, where nobody can be asked, makes of the checks (JudgeJobChecks).
struct JobVerdict {
  std::string refusal;   // why the job ends before mkisofs runs (exit status 1); "" when it may run
  std::string warnings;  // lines for standard error; the job runs all the same
  bool replace_in_place = false;  // the drive has room only once the old image is gone
  // Where the build may number names: looked at once it is over (TellJolietRenames).
  std::vector<std::string> long_name_folders;
};
// Sets what the checks know of the drive and the folder that will hold output's image.
void TellOutputPlace(const std::string& output, BuildFacts* facts);
// The bytes free to an ordinary user on the file system that will hold output's image
// (links followed to where it lands), and in *old_image_room what the file there now
// takes, when nothing else keeps its blocks: a build beside it needs free_bytes, one
// in place free_bytes + old_image_room. False when the file system can't be asked.
bool FreeSpaceFor(const std::string& output, int64_t* free_bytes, int64_t* old_image_room);

