// SPDX-License-Identifier: GPL-2.0-or-later
#include "buildchecks.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cstdio>

#include "bootchoice.h"
#include "displaytext.h"
#include "outputswap.h"
#include "paths.h"
#include "purposechecks.h"
#include "sizeformat.h"

#include <libintl.h>

#include <glibmm/i18n.h>

const char* const kLimitedSizeArgument = "-allow-limited-size";

namespace {

// How many paths a box lists before it says how many more there are.
constexpr size_t kListedPaths = 5;

unsigned long PluralOf(int64_t n) { return static_cast<unsigned long>(n); }


// One path a line, and a last line for those not listed.
std::string PathList(const std::vector<std::string>& paths, int64_t total) {
  return ListAndMore(paths, kListedPaths, static_cast<size_t>(total), "\n");
}

BuildCheck LabelCheck(const BuildFacts& facts) {
  // TRANSLATORS: %1 is the label's length in bytes, %2 the most an ISO 9660 label holds (32).
  BuildCheck check{CheckId::LabelTooLong, CheckKind::Refuse,
                   Composed(_("The volume label is %1 bytes long; an ISO 9660 label holds at most %2."),
                            facts.label.size(), kLabelByteLimit),
                   _("Letters outside ASCII take two or more bytes each."), ""};
  check.job_text = check.add_text = check.text;
  return check;
}

// Names the files too large for ISO 9660: the one, or how many and the largest; its
// size in the unit of the limit, which is a power of two.
std::string HugeFilesSentence(const FolderNotes& notes) {
  // TRANSLATORS: %1 is a file's path in quotes, %2 its size.
  const std::string largest = Composed(notes.largest_size > kIsoFileSizeLimit
                                           ? _("%1 (%2, over the limit of 4 GiB \u2212 1 byte)")
                                           : _("%1 (%2, at the limit of 4 GiB \u2212 1 byte)"),
                                       Quoted(notes.largest_path), BinarySize(notes.largest_size));
  // TRANSLATORS: %1 is a file's path and size.
  if (notes.big_files == 1) return Composed(_("The file %1 is too large for ISO 9660."), largest);
  // TRANSLATORS: %1 counts the files (two or more), %2 is the largest one's path and size.
  return Composed(ngettext("%1 file is too large for ISO 9660; the largest is %2.",
                           "%1 files are too large for ISO 9660; the largest is %2.", PluralOf(notes.big_files)),
                  notes.big_files, largest);
}

BuildCheck HugeFilesCheck(const BuildFacts& facts) {
  const unsigned long n = PluralOf(facts.notes.big_files);
  BuildCheck check{CheckId::HugeFiles, CheckKind::AskYesCancel,
                   ngettext("Add UDF so that this file keeps its full size?",
                            "Add UDF so that these files keep their full size?", n),
                   HugeFilesSentence(facts.notes) + "\n" +
                       ngettext("Systems that read only the ISO 9660 or Joliet names will show it with a reduced size.",
                                "Systems that read only the ISO 9660 or Joliet names will show them with a reduced "
                                "size.",
                                n),
                   kLimitedSizeArgument};
  check.job_text = HugeFilesSentence(facts.notes) + " " +
                   ngettext("A job can't be asked whether to add UDF for it; build this folder from the window.",
                            "A job can't be asked whether to add UDF for them; build this folder from the window.", n);
  check.add_text = HugeFilesSentence(facts.notes) + " " +
                   _("A script line can't answer the question whether to add UDF for them, so this job is not added;"
                     " build this folder with Enable jobs off.");
  return check;
}

// The first few of both kinds, folders first: a folder left out takes all it holds.
std::vector<std::string> UnreadablePaths(const FolderNotes& n) {
  std::vector<std::string> paths = n.unopened_folder_paths;
  paths.insert(paths.end(), n.unreadable_file_paths.begin(), n.unreadable_file_paths.end());
  if (paths.size() > FolderNotes::kFirstFew) paths.resize(FolderNotes::kFirstFew);
  return paths;
}

BuildCheck UnreadableCheck(const BuildFacts& facts) {
  const FolderNotes& n = facts.notes;
  const std::string files = Composed(ngettext("%1 file", "%1 files", PluralOf(n.unreadable_files)), n.unreadable_files);
  const std::string folders =
      Composed(ngettext("%1 folder", "%1 folders", PluralOf(n.unopened_folders)), n.unopened_folders);
  std::string what;
  // TRANSLATORS: %1 is "2 files", %2 "1 folder".
  if (n.unreadable_files > 0 && n.unopened_folders > 0) what = Composed(_("%1 and %2"), files, folders);
  else what = n.unreadable_files > 0 ? files : folders;
  return {CheckId::Unreadable, CheckKind::AskBuildAnyway,
          // TRANSLATORS: %1 is "2 files", "1 folder" or "2 files and 1 folder"; the form
          // is chosen by how many files and folders there are together.
          Composed(ngettext("%1 can't be read and will be left out of the image:",
                            "%1 can't be read and will be left out of the image:",
                            PluralOf(n.unreadable_files + n.unopened_folders)),
                   what),
          PathList(UnreadablePaths(n), n.unreadable_files + n.unopened_folders), ""};
}

BuildCheck LongNamesCheck(const BuildFacts& facts) {
  const FolderNotes& n = facts.notes;
  // TRANSLATORS: %1 counts the names, %2 is the most characters a Joliet name holds (64).
  const std::string text = Composed(ngettext("%1 name is longer than the %2 characters that Joliet holds; Windows will "
                                             "see it cut:",
                                             "%1 names are longer than the %2 characters that Joliet holds; Windows "
                                             "will see them cut:",
                                             PluralOf(n.long_names)),
                                    n.long_names, kJolietNameLimit);
  // What Windows shows of the first one, as the tool writes it.
  const std::string path = n.long_name_paths.empty() ? std::string() : n.long_name_paths.front();
  const std::string first = BaseName(path);
  std::string shown = first.substr(0, JolietHeadBytes(first.data(), first.size(), FolderNotes::kJolietNameLimit));
  std::string how = _("%1, without what follows, the extension too.");
  if (facts.long_names_keep_extension) {
    struct stat st;
    const bool folder = stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    shown = XorrisofsJolietName(first, folder);
    const size_t dot = folder ? std::string::npos : first.rfind('.');
    const std::string extension = dot == std::string::npos ? "" : first.substr(dot);
    const std::string kept = shown.substr(std::min(shown.size(), shown.rfind('.')));
    if (extension.size() > 1 && kept == extension)
      how = _("%1: xorrisofs keeps the extension and cuts the name before it.");
    else if (extension.size() > 1 && kept.size() > 1 && extension.compare(0, kept.size(), kept) == 0)
      how = _("%1: xorrisofs keeps the start of the extension and cuts the name before it.");
    else
      how = _("%1, without what follows.");
  }
  return {CheckId::LongJolietNames, CheckKind::AskBuildAnyway, text,
          PathList(n.long_name_paths, n.long_names) + "\n" +
              // TRANSLATORS: %1 is the name as Windows shows it, in quotes. The sentence goes on
              // with one of the texts that begin with "%1, without what follows" or "%1: xorrisofs".
              Composed(how.c_str(), Composed(ngettext("Windows shows it as %1", "Windows shows the first as %1",
                                                      PluralOf(n.long_names)),
                                             Quoted(shown))),
          ""};
}

BuildCheck FreeSpaceCheck(const BuildFacts& facts) {
  return {CheckId::LowFreeSpace, CheckKind::AskBuildAnyway,
          // TRANSLATORS: %1 and %2 are sizes.
          Composed(_("The image needs about %1; the drive that holds it has %2 free."), ReadableSize(facts.image_size),
                   ReadableSize(facts.free_space)),
          "", ""};
}

BuildCheck RoomOnlyInPlaceCheck(const BuildFacts& facts) {
  BuildCheck check{CheckId::RoomOnlyInPlace, CheckKind::AskReplaceInPlace,
                   // TRANSLATORS: %1 and %2 are sizes, %3 the image's name in quotes.
                   Composed(_("The image needs about %1; the drive that holds it has %2 free, enough only if the old "
                              "%3 goes first."),
                            ReadableSize(facts.image_size), ReadableSize(facts.free_space), Quoted(facts.output_name)),
                   // TRANSLATORS: "Replace in place" is the caption of the box's button.
                   _("Replace in place writes over the old image: if the build fails or is aborted, the old image is "
                     "lost."),
                   ""};
  // TRANSLATORS: %1 is the image's name in quotes.
  check.job_text = Composed(_("The drive has room for the new image only once the old one is gone: the job replaces "
                              "%1 in place, and a failed build loses the old image."),
                            Quoted(facts.output_name));
  return check;
}

BuildCheck FolderTakesNoNewFileCheck(const BuildFacts& facts) {
  BuildCheck check{CheckId::FolderTakesNoNewFile, CheckKind::AskReplaceInPlace,
                   // TRANSLATORS: %1 is the image's name in quotes, %2 the system's reason.
                   Composed(_("No new file can be made in the folder of %1 (%2), so the image can only be written "
                              "over the old one."),
                            Quoted(facts.output_name), facts.in_place_only),
                   _("Replace in place writes over the old image: if the build fails or is aborted, the old image is "
                     "lost."),
                   ""};
  // TRANSLATORS: %1 is the image's name in quotes, %2 the system's reason.
  check.job_text = Composed(_("No new file can be made in the folder of %1 (%2): the job replaces it in place, and a "
                              "failed build loses the old image."),
                            Quoted(facts.output_name), facts.in_place_only);
  return check;
}

// What a killed build left: the next build is the first to notice it, and it may hold
// gigabytes.
std::string LeftoversSentence(const BuildFacts& facts) {
  // TRANSLATORS: %1 counts the builds, %2 is a size, %3 the image's name in quotes.
  return Composed(ngettext("A build that was cut short left a hidden file of %2 beside %3:",
                           "%1 builds that were cut short left hidden files of %2 beside %3:",
                           static_cast<unsigned long>(facts.leftovers.size())),
                  facts.leftovers.size(), ReadableSize(facts.leftover_bytes), Quoted(facts.output_name));
}

BuildCheck LeftoversCheck(const BuildFacts& facts) {
  const unsigned long n = static_cast<unsigned long>(facts.leftovers.size());
  BuildCheck check{CheckId::Leftovers, CheckKind::AskChange, LeftoversSentence(facts),
                   PathList(facts.leftovers, static_cast<int64_t>(facts.leftovers.size())) + "\n" +
                       ngettext("It is half an image that nothing uses. Remove it?",
                                "They are half images that nothing uses. Remove them?", n),
                   ""};
  // TRANSLATORS: a button's caption; keep it short.
  check.change_caption = _("Remove");
  // TRANSLATORS: a button's caption; keep it short.
  check.keep_caption = ngettext("Keep it", "Keep them", n);
  check.change = SettingChange::RemoveLeftovers;
  check.leftovers = facts.leftovers;
  check.job_text = LeftoversSentence(facts) + "\n" +
                   PathList(facts.leftovers, static_cast<int64_t>(facts.leftovers.size())) +
                   "\n" +
                   ngettext("A job leaves it; remove it, or build once from the window, which asks.",
                            "A job leaves them; remove them, or build once from the window, which asks.", n);
  return check;
}

// Boot like...: a build that would not boot as the image does, or not be made at all.
std::vector<BuildCheck> BootLikeChecks(const BuildFacts& facts) {
  std::vector<BuildCheck> checks;
  if (facts.boot_like_image.empty()) return checks;
  // TRANSLATORS: "Boot like…" is the caption of the button in the main window.
  const std::string what_to_do = _("Choose another image with Boot like\u2026, or build without it.");
  if (!facts.boot_like_error.empty()) {
    checks.push_back({CheckId::BootLikeUnreadable, CheckKind::Refuse, facts.boot_like_error, what_to_do, ""});
  } else if (!facts.missing_boot_files.empty()) {
    const unsigned long n = static_cast<unsigned long>(facts.missing_boot_files.size());
    checks.push_back({CheckId::BootLikeMissingFiles, CheckKind::Refuse,
                      // TRANSLATORS: %1 is an image's name in quotes.
                      Composed(ngettext("The boot setup of %1 names a file that the folder lacks:",
                                        "The boot setup of %1 names files that the folder lacks:", n),
                               Quoted(BaseName(facts.boot_like_image))),
                      PathList(facts.missing_boot_files, static_cast<int64_t>(facts.missing_boot_files.size())) +
                          "\n" +
                          ngettext("Copy it from the image into the folder.",
                                   "Copy them from the image into the folder.", n) +
                          " " + what_to_do,
                      ""});
  }
  return checks;
}

// Names that Joliet would break: two made one, characters it can't hold.
std::string ClashList(const FolderNotes& notes) {
  std::vector<std::string> pairs;
  for (const auto& pair : notes.joliet_clash_paths) pairs.push_back(pair.first + "\n" + pair.second);
  return ListAndMore(pairs, pairs.size(), static_cast<size_t>(notes.joliet_clashes), "\n\n");
}

std::vector<BuildCheck> NameChecks(const BuildFacts& facts) {
  const FolderNotes& n = facts.notes;
  std::vector<BuildCheck> checks;
  if (!facts.joliet) return checks;
  if (facts.joliet_clash_fails && n.joliet_clashes > 0) {
    // TRANSLATORS: %1 counts the pairs of names, %2 is the most characters a Joliet name holds (64).
    checks.push_back({CheckId::JolietClash, CheckKind::Refuse,
                      Composed(ngettext("Two names of one folder agree in their first %2 characters, all that Joliet "
                                        "keeps; the build would fail. Rename one of them:",
                                        "%1 pairs of names agree in their first %2 characters, all that Joliet keeps; "
                                        "the build would fail. Rename one of each:",
                                        PluralOf(n.joliet_clashes)),
                               n.joliet_clashes, FolderNotes::kJolietNameLimit),
                      ClashList(n), ""});
  }
  if (n.outside_bmp_names > 0) {
    const std::string list = ListAndMore(n.outside_bmp_paths, n.outside_bmp_paths.size(),
                                         static_cast<size_t>(n.outside_bmp_names), "\n");
    checks.push_back(
        {CheckId::BeyondBmpNames, CheckKind::AskBuildAnyway,
         // TRANSLATORS: %1 counts the names.
         Composed(ngettext("%1 name holds a character that Joliet can't hold, such as an emoji:",
                           "%1 names hold characters that Joliet can't hold, such as an emoji:",
                           PluralOf(n.outside_bmp_names)),
                  n.outside_bmp_names),
         list + "\n\n" +
             _("genisoimage ends the Joliet name before that character, and fails when another name of the "
               "folder begins the same way; xorrisofs puts \u201c_\u201d in its place."),
         ""});
  }
  return checks;
}

// A setup that can't boot as it is: the image may still be built, without boot.
BuildCheck BootProblemsCheck(const BuildFacts& facts) {
  const std::string list = BootProblemsText(facts.notes.boot);
  BuildCheck check{CheckId::BootProblems, CheckKind::AskChange,
                   _("The folder's boot setup can't boot as it is:"),
                   list, ""};
  // TRANSLATORS: a button's caption.
  check.change_caption = _("Build without boot");
  check.change = SettingChange::BootOff;
  check.job_text = _("The folder's boot setup can't boot, and a job builds it bootable:") + std::string("\n") + list +
                   "\n" + _("Mend it, or build without boot from the window.");
  check.add_text =
      _("The folder's boot setup can't boot, and a job builds it bootable, so this job is not added:") +
      std::string("\n") + list;
  return check;
}
}  // namespace

void FitChecksToTool(IsoToolKind kind, BuildFacts* facts) {
  facts->big_files_become_udf = !WritesBigFilesWhole(kind);
  // xorrisofs gives such names distinct Joliet names of its own ("…0", "…1") and goes on.
  facts->joliet_clash_fails = kind != IsoToolKind::Xorrisofs;
  facts->long_names_keep_extension = kind == IsoToolKind::Xorrisofs;
}

// Asked as for an output that is no image: the file would be lost to the build.
BuildCheck ChecksumFileCheck(const BuildFacts& facts) {
  const std::string name = Quoted(facts.other_checksum_file);
  BuildCheck check{CheckId::ChecksumFileTaken, CheckKind::AskYesCancel,
                   // TRANSLATORS: %1 is a file's name in quotes.
                   Composed(_("%1 exists and is not a checksum file. Replace it?"), name),
                   _("The image's SHA-256 is saved under this name; Yes replaces the file with it."), ""};
  // TRANSLATORS: %1 is a file's name in quotes; "Checksum" is the caption of a setting.
  check.job_text = Composed(_("%1 exists and is not a checksum file; the job leaves it as it is. Name another output, "
                              "or turn Checksum off."),
                            name);
  check.add_text = check.job_text;
  return check;
}

std::vector<BuildCheck> FailedChecks(const BuildFacts& facts) {
  std::vector<BuildCheck> failed;
  const FolderNotes& n = facts.notes;
  if (facts.label.size() > kLabelByteLimit) failed.push_back(LabelCheck(facts));
  // A seed can't take UDF: no question then, only the reason.
  const std::vector<BuildCheck> seed_huge_files = SeedHugeFilesChecks(facts);
  if (n.big_files > 0 && facts.big_files_become_udf && seed_huge_files.empty()) failed.push_back(HugeFilesCheck(facts));
  failed.insert(failed.end(), seed_huge_files.begin(), seed_huge_files.end());
  if (n.unreadable_files + n.unopened_folders > 0) failed.push_back(UnreadableCheck(facts));
  if (facts.joliet && n.long_names > 0) failed.push_back(LongNamesCheck(facts));
  // Before the free space: removing them may be what makes room.
  if (!facts.leftovers.empty()) failed.push_back(LeftoversCheck(facts));
  const bool only_in_place = !facts.in_place_only.empty();
  if (only_in_place) failed.push_back(FolderTakesNoNewFileCheck(facts));
  // In place the old image's room counts; a build that goes in place anyway is not asked twice.
  if (facts.free_space_known && facts.free_space + (only_in_place ? facts.old_image_room : 0) < facts.image_size) {
    if (!only_in_place && facts.free_space + facts.old_image_room >= facts.image_size)
      failed.push_back(RoomOnlyInPlaceCheck(facts));
    else
      failed.push_back(FreeSpaceCheck(facts));
  }
  for (BuildCheck& check : BootLikeChecks(facts)) failed.push_back(std::move(check));
  for (BuildCheck& check : PurposeChecks(facts)) failed.push_back(std::move(check));
  for (BuildCheck& check : NameChecks(facts)) failed.push_back(std::move(check));
  if (facts.bootable && !n.boot.problems.empty()) failed.push_back(BootProblemsCheck(facts));
  if (!facts.other_checksum_file.empty()) failed.push_back(ChecksumFileCheck(facts));
  // Nothing is asked about a build that will be refused anyway.
  std::stable_partition(failed.begin(), failed.end(), [](const BuildCheck& c) { return c.kind == CheckKind::Refuse; });
  return failed;
}

void TellOutputPlace(const std::string& output, BuildFacts* facts) {
  facts->free_space_known = !output.empty() && FreeSpaceFor(output, &facts->free_space, &facts->old_image_room);
  facts->output_name = BaseName(output);
  facts->in_place_only = output.empty() ? std::string() : InPlaceOnlyReason(output);
  facts->leftovers.clear();
  facts->leftover_bytes = 0;
  if (output.empty()) return;
  for (const Leftover& leftover : LeftoversBeside(output, time(nullptr))) {
    facts->leftovers.push_back(leftover.path);
    facts->leftover_bytes += leftover.size;
  }
}

bool FreeSpaceFor(const std::string& output, int64_t* free_bytes, int64_t* old_image_room) {
  const std::string target = FinalTarget(output);
  struct statvfs fs;
  if (statvfs(DirName(target).c_str(), &fs) != 0) return false;
  *free_bytes = static_cast<int64_t>(fs.f_bavail) * static_cast<int64_t>(fs.f_frsize);
  // A hard link keeps the old image's blocks whatever happens to this name.
  struct stat st;
  const bool sole_name = stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1;
  *old_image_room = sole_name ? static_cast<int64_t>(st.st_blocks) * 512 : 0;
  return true;
}
