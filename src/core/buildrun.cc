// SPDX-License-Identifier: GPL-2.0-or-later
#include "buildrun.h"

#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "bootlike.h"
#include "buildpolicy.h"
#include "displaytext.h"
#include "imagesize.h"
#include "jolietnames.h"
#include "outputswap.h"
#include "paths.h"
#include "purposechecks.h"

#include <glibmm/i18n.h>

namespace {

// Boot like...: the image's setup as the front end read it, or read now; what it
// names that the folder lacks.
void NoteBootLike(const BuildOptions& choice, IsoToolKind kind, BuildFacts* facts) {
  if (!WantsBootLike(choice.boot)) return;
  facts->boot_like_image = choice.boot.like_image;
  IsoTool tool;
  tool.kind = kind;
  facts->boot_like_error = BootLikeUnavailable(tool);
  if (!facts->boot_like_error.empty()) return;
  const BootLikeSetup setup = ReadBootLikeUnlessRead(choice.boot.like_image, choice.boot_like);
  facts->boot_like_error = setup.error;
  std::string folder = choice.folder;
  if (folder.empty() || folder.back() != '/') folder += "/";
  if (setup.Read()) facts->missing_boot_files = MissingBootFiles(setup, folder);
}

// The lines the log of a build begins with: which program ran, and what Pellion did
// for it that no question asked (big files, the build date).
std::string ToolNotes(const IsoTool& tool, const BuildOptions& choice, const FolderNotes& notes) {
  // TRANSLATORS: %1 is the path of the tool that builds the image.
  std::string text = Composed(_("Program: %1"), tool.path) + (tool.version.empty() ? "" : " (" + tool.version + ")") + "\n";
  if (choice.big_files && WritesBigFilesWhole(tool.kind)) {
    // TRANSLATORS: %1 counts the files, %2 names the tool.
    text += Composed(ngettext("%1 file is 4 GiB or larger; %2 writes it whole in ISO 9660 level 3 (-iso-level 3), "
                              "where Linux, 7-Zip and Windows read it at its full size.",
                              "%1 files are 4 GiB or larger; %2 writes them whole in ISO 9660 level 3 (-iso-level 3), "
                              "where Linux, 7-Zip and Windows read them at their full size.",
                              static_cast<unsigned long>(notes.big_files)),
                     notes.big_files, IsoToolName(tool)) +
            "\n";
  }
  if (std::getenv("SOURCE_DATE_EPOCH") != nullptr && !HonoursSourceDateEpoch(tool.kind) && !tool.takes_creation_date)
    // TRANSLATORS: %1 names the tool.
    text += Composed(_("SOURCE_DATE_EPOCH is set, but %1 can't take a date of its own: this image carries the time of "
                       "the build and differs from one built later. xorrisofs builds the same bytes each time."),
                     IsoToolName(tool)) +
            "\n";
  return text;
}

// The log's lines on how the image is made to boot.
std::string BootNotes(const BootPlan& plan, const std::string& image) {
  if (plan.arguments.empty()) return std::string();
  std::string text = CommandText(_("Boot options:"), plan.arguments) + "\n";
  if (plan.isohybrid) text += CommandText(_("Then, for a USB stick:"), IsohybridCommand(plan, image)) + "\n";
  return text;
}

// The image's SHA-256 into the report; a stop aborts the build, a failed read fails it.
void HashHiddenImage(const std::string& image, const ImageReadHooks& hooks, BuildReport* report) {
  std::string error;
  switch (HashImage(image, hooks, &report->sha256, &error)) {
    case ReadEnd::Done:
      return;
    case ReadEnd::Stopped:
      report->outcome = BuildOutcome::Aborted;
      report->sentence.clear();
      return;
    case ReadEnd::Failed:
      report->outcome = BuildOutcome::Failed;
      report->sentence = error;
      return;
  }
}

// The image is whole without its checksum file: a file that can't be written is a warning.
void WriteChecksumFile(const std::string& image, BuildReport* report) {
  const std::string failure = WriteChecksumBeside(image, report->sha256);
  if (failure.empty()) return;
  report->outcome = BuildOutcome::GeneratedWithWarnings;
  if (!report->sentence.empty()) report->sentence += "\n";
  report->sentence += _("The image was made, but its checksum was not saved.") + std::string(" ") + failure + ".";
}

}  // namespace

BuildFacts GatherBuildFacts(const BuildOptions& choice, IsoToolKind kind, const FolderNotes* counted,
                            const WalkHooks& hooks) {
  BuildFacts facts;
  facts.label = choice.label;
  facts.joliet = choice.joliet;
  // Boot like... builds the image's setup in place of the folder's.
  facts.bootable = choice.boot.bootable && choice.boot.like_image.empty();
  if (counted) {
    facts.notes = *counted;
  } else {
    FolderCounts counts;
    const std::string& folder = choice.folder;
    WalkFolder(folder.empty() || folder.back() != '/' ? folder + "/" : folder, counts, &facts.notes, hooks);
  }
  facts.image_size = EstimatedImageSize(facts.notes, facts.joliet);
  TellOutputPlace(choice.output, &facts);
  const std::string checksum_file = ChecksumFilePath(FinalTarget(choice.output));
  if (choice.checksum && HoldsOtherThanChecksum(checksum_file)) facts.other_checksum_file = BaseName(checksum_file);
  NoteSeedNearMisses(choice.folder, &facts);
  NoteBootLike(choice, kind, &facts);
  // Built like an image, the folder is built by xorrisofs (ToolForBootLike).
  if (!facts.boot_like_image.empty() && facts.boot_like_error.empty()) kind = IsoToolKind::Xorrisofs;
  FitChecksToTool(kind, &facts);
  facts.stopped = hooks.stopped;
  return facts;
}

BuildRun::BuildRun(const IsoTool& tool, const BuildOptions& choice)
    : tool_(ToolForBootLike(tool, choice.boot)), choice_(choice) {}

BuildRun::~BuildRun() = default;

void BuildRun::TakeAnswers(const BuildAnswers& answers, const FolderNotes& notes) {
  choice_.leading = answers.leading;
  choice_.boot_setup = notes.boot;
  verdict_.replace_in_place = answers.replace_in_place;
  verdict_.long_name_folders = notes.long_name_folders;
  FitToTool(tool_, notes, answers.leave_out_unreadable, &choice_);
  tool_notes_ = ToolNotes(tool_, choice_, notes);
  PrepareBootLike();
}

void BuildRun::PrepareBootLike() {
  if (!WantsBootLike(choice_.boot)) return;
  BootLikeSetup& setup = choice_.boot_like;
  setup = ReadBootLikeUnlessRead(choice_.boot.like_image, setup);
  std::string folder = choice_.folder;
  if (folder.empty() || folder.back() != '/') folder += "/";
  if (setup.error.empty() && !MissingBootFiles(setup, folder).empty())
    // TRANSLATORS: %1 is an image's name in quotes.
    setup.error = Composed(_("The boot setup of %1 names files that the folder lacks."), Quoted(BaseName(setup.image)));
  if (setup.error.empty()) {
    setup.arguments = BootLikeArguments(setup, folder);
    // The log says where the boot options come from, and what they are.
    // TRANSLATORS: %1 is an image's path in quotes; the boot options follow.
    tool_notes_ += Composed(_("Boots like %1, whose boot setup xorriso read:"), Quoted(setup.image)) +
                   CommandText("", setup.arguments) + "\n";
  }
  if (verdict_.refusal.empty()) verdict_.refusal = setup.error;
}

void BuildRun::JudgeUnattended(const std::string& charset_name, const WalkHooks& hooks) {
  verdict_ = JobVerdict();
  verdict_.refusal = RefusalBeforeWalk(tool_, choice_, charset_name);
  if (!verdict_.refusal.empty()) return;
  BuildFacts facts = GatherBuildFacts(choice_, tool_.kind, nullptr, hooks);
  choice_.boot_setup = facts.notes.boot;
  choice_.boot = BootChoice();
  choice_.boot.bootable = facts.notes.boot.Found();
  choice_.boot.usb = true;  // where it can be done; the outcome says why not where it can't
  facts.bootable = choice_.boot.bootable;
  verdict_ = JudgeJobChecks(facts);
  verdict_.long_name_folders = facts.notes.long_name_folders;
  if (!verdict_.warnings.empty()) verdict_.warnings = "Pellion: " + verdict_.warnings;
  // A job builds past unreadable entries as "Build anyway" does in the window.
  FitToTool(tool_, facts.notes, true, &choice_);
  tool_notes_ = ToolNotes(tool_, choice_, facts.notes);
  PrepareBootLike();
  // The notes beyond the program's name are news to whoever reads the job's report.
  const size_t first_end = tool_notes_.find('\n');
  for (size_t start = first_end == std::string::npos ? tool_notes_.size() : first_end + 1;
       start < tool_notes_.size();) {
    size_t end = tool_notes_.find('\n', start);
    end = end == std::string::npos ? tool_notes_.size() : end + 1;
    verdict_.warnings += "Pellion: " + tool_notes_.substr(start, end - start);
    start = end;
  }
}

bool BuildRun::Start(bool stopped) {
  if (stopped) {
    without_run_.outcome = BuildOutcome::Aborted;
    return false;
  }
  // The image's setup is read from it again while the tool runs, by its place in the file.
  const std::string boot_like_changed =
      WantsBootLike(choice_.boot) && verdict_.refusal.empty() ? BootLikeImageChanged(choice_.boot_like) : "";
  if (!verdict_.refusal.empty() || !boot_like_changed.empty()) {
    without_run_ = RefusedJob(verdict_.refusal.empty() ? boot_like_changed : verdict_.refusal);
    return false;
  }
  output_ = std::make_unique<OutputSwap>(choice_.output, verdict_.replace_in_place);
  std::string cannot_write;
  if (!output_->Open(&cannot_write)) {
    without_run_ = RefusedJob(cannot_write);
    return false;
  }
  BuildOptions written = choice_;
  written.output = output_->WritePath();
  boot_ = PlanBoot(choice_);
  if (boot_.private_boot_file) {
    std::string cannot_copy;
    if (!boot_file_copy_.Make(JoinPath(choice_.folder, choice_.boot_setup.bios_file), &cannot_copy)) {
      without_run_ = RefusedJob(cannot_copy);
      output_.reset();
      return false;
    }
    written.boot_file_copy = boot_file_copy_.Path();
  }
  tool_notes_ += BootNotes(boot_, choice_.output);
  command_ = MkisofsCommand(written);
  // The fine clock: a file written just before may carry a fine time stamp.
  clock_gettime(CLOCK_REALTIME, &started_);
  return true;
}

void BuildRun::VerifyImage(const ImageReadHooks& hooks, BuildReport* report) const {
  ImageExpectations expected;
  expected.image = output_->WritePath();
  expected.folder = choice_.folder;
  expected.left_out = choice_.left_out;
  expected.left_out.insert(expected.left_out.end(), boot_.left_out.begin(), boot_.left_out.end());
  expected.tool_left_out = report->left_out;
  // The tool writes its boot information table into the image's copy of the boot file.
  if (std::find(command_.begin(), command_.end(), "-boot-info-table") != command_.end()) {
    const auto boot_file = std::find(command_.begin(), command_.end(), "-b");
    if (boot_file != command_.end() && boot_file + 1 != command_.end()) expected.patched_boot_file = *(boot_file + 1);
  }
  expected.joliet = choice_.joliet;
  expected.udf_holds_big_files = std::find(choice_.leading.begin(), choice_.leading.end(), kLimitedSizeArgument) !=
                                 choice_.leading.end();
  expected.build_start = started_;
  std::unique_ptr<Sha256> sum(choice_.checksum ? new Sha256 : nullptr);
  const ImageCheck check = CheckImage(expected, hooks, sum.get());
  TellImageCheck(check, report);
  // A check that ends with the image kept has read all of it.
  report->verified = MadeImage(report->outcome);
  if (sum && MadeImage(report->outcome)) report->sha256 = sum->HexDigest();
}

void BuildRun::Equip(MkisofsRun* run) const {
  run->Preface = tool_notes_;
  // The entries that Pellion itself leaves out, for a tool that would stop at them:
  // the report names them as left out once the build has succeeded.
  if (StopsAtUnreadableEntries(choice_.kind)) run->LeftOutByName = choice_.left_out;
}

BuildReport BuildRun::Finish(const MkisofsRun* run, const ImageReadHooks& hooks) {
  BuildReport report = run ? JudgeRun(*run) : without_run_;
  // An image that changed while the tool read it may have given it half of each.
  if (WantsBootLike(choice_.boot) && MadeImage(report.outcome)) {
    const std::string changed = BootLikeImageChanged(choice_.boot_like);
    if (!changed.empty()) {
      report.outcome = BuildOutcome::Failed;
      report.sentence = changed;
    }
  }
  if (!output_) return report;
  // On the hidden image, so that a failure leaves the old output as it was.
  if (boot_.isohybrid && MadeImage(report.outcome)) {
    const std::string failure = RunIsohybrid(boot_, output_->WritePath());
    if (!failure.empty()) {
      report.outcome = BuildOutcome::Failed;
      report.sentence = failure;
    }
  }
  if (choice_.verify && MadeImage(report.outcome)) VerifyImage(hooks, &report);
  // Checksum: the image read for its sum unless verifying read it already; the file
  // beside it once the image is in its place.
  if (choice_.checksum && MadeImage(report.outcome) && report.sha256.empty())
    HashHiddenImage(output_->WritePath(), hooks, &report);
  output_->Finish(&report);
  if (choice_.checksum && MadeImage(report.outcome)) WriteChecksumFile(output_->Target(), &report);
  TellJolietRenames(choice_, verdict_.long_name_folders, output_->Target(), &report);
  if (MadeImage(report.outcome)) report.boots = boot_.how;
  // The size of the image as it lies at the output, unless its reading already told.
  struct stat image;
  if (MadeImage(report.outcome) && report.image_size == 0 && stat(output_->Target().c_str(), &image) == 0)
    report.image_size = image.st_size;
  return report;
}
