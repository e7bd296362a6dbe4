// SPDX-License-Identifier: GPL-2.0-or-later
#include "buildpolicy.h"

#include "displaytext.h"

#include "charsets.h"
#include "outputplace.h"
#include "paths.h"

#include <glibmm/i18n.h>

namespace {

constexpr bool kAddRefused = true;
constexpr bool kLeavesOut = true;
constexpr bool kInPlace = true;

// One row per CheckId, in its order.
const CheckPolicy kPolicies[] = {
    {CheckId::LabelTooLong, JobAction::Refuse, kAddRefused, false, false},
    // A script line can't answer the question whether to add UDF.
    {CheckId::HugeFiles, JobAction::Refuse, kAddRefused, false, false},
    {CheckId::SeedHugeFiles, JobAction::Refuse, kAddRefused, false, false},
    // A job builds past them as "Build anyway" does, and lists them after the build.
    {CheckId::Unreadable, JobAction::GoOn, false, kLeavesOut, false},
    {CheckId::LongJolietNames, JobAction::Warn, false, false, false},
    {CheckId::LowFreeSpace, JobAction::Refuse, false, false, false},
    {CheckId::RoomOnlyInPlace, JobAction::ReplaceInPlace, false, false, kInPlace},
    {CheckId::FolderTakesNoNewFile, JobAction::ReplaceInPlace, false, false, kInPlace},
    // Nobody can be asked, and a script may build this output twice at once: a job
    // names them and leaves them.
    {CheckId::Leftovers, JobAction::Warn, false, false, false},
    // A job never builds like an image; these rows keep the table whole.
    {CheckId::BootLikeUnreadable, JobAction::Refuse, kAddRefused, false, false},
    {CheckId::BootLikeMissingFiles, JobAction::Refuse, kAddRefused, false, false},
    {CheckId::SeedMissing, JobAction::Refuse, kAddRefused, false, false},
    {CheckId::SeedOneFolderDown, JobAction::Refuse, kAddRefused, false, false},
    {CheckId::PurposeLabel, JobAction::Refuse, kAddRefused, false, false},
    {CheckId::PurposeContent, JobAction::Refuse, kAddRefused, false, false},
    {CheckId::PurposeNotes, JobAction::Warn, false, false, false},
    {CheckId::PurposeJoliet, JobAction::Refuse, kAddRefused, false, false},
    {CheckId::JolietClash, JobAction::Refuse, kAddRefused, false, false},
    {CheckId::BeyondBmpNames, JobAction::Warn, false, false, false},
    // A job builds a setup it finds bootable, and can't be asked to build it without.
    {CheckId::BootProblems, JobAction::Refuse, kAddRefused, false, false},
    // A job leaves a file it can't be asked about, as it leaves an output that is no image.
    {CheckId::ChecksumFileTaken, JobAction::Refuse, kAddRefused, false, false},
};

std::string WholeMessage(const BuildCheck& check) {
  return check.details.empty() ? check.text : check.text + "\n" + check.details;
}

std::string JobText(const BuildCheck& check) { return check.job_text.empty() ? WholeMessage(check) : check.job_text; }

}  // namespace

const CheckPolicy& PolicyOf(CheckId id) {
  for (const CheckPolicy& row : kPolicies)
    if (row.id == id) return row;
  // Bug: a CheckId without its row.
  return kPolicies[0];
}

void TakeAnswer(const BuildCheck& check, BuildAnswers* answers) {
  const CheckPolicy& policy = PolicyOf(check.id);
  if (!check.argument.empty()) answers->leading.push_back(check.argument);
  if (policy.leaves_out_unreadable) answers->leave_out_unreadable = true;
  if (policy.replaces_in_place) answers->replace_in_place = true;
}

std::string RefusalBeforeWalk(const IsoTool& tool, const BuildOptions& choice, const std::string& charset_name) {
  if (!tool.Found()) return _(kNoIsoToolMessage);
  if (choice.joliet && charsets::IndexOfItem(charset_name) < 0)
    // TRANSLATORS: %1 is the charset a job names.
    return Composed(_("Unknown charset \xE2\x80\x9C%1\xE2\x80\x9D."), charset_name);
  const std::string refusal = OutputRefusal(choice.output, choice.folder);
  if (refusal == _(kOutputInsideSourceText))
    // TRANSLATORS: %1 is "Output ISO file must not be included in the selected folder".
    return Composed(_("%1: each build would put the last image into the new one. Name an output outside it."), refusal);
  if (!refusal.empty()) return refusal;
  if (OutputHoldsOtherFile(choice.output))
    // TRANSLATORS: %1 is a file's name.
    return Composed(_("\xE2\x80\x9C%1\xE2\x80\x9D exists and is not a disc image; the job leaves it as it is. Name an "
                      "output that is new or an image."),
                    BaseName(choice.output));
  return std::string();
}

JobVerdict JudgeJobChecks(const BuildFacts& facts) {
  JobVerdict verdict;
  for (const BuildCheck& check : FailedChecks(facts)) {
    switch (PolicyOf(check.id).job) {
      case JobAction::Refuse:
        verdict.refusal = JobText(check);
        return verdict;
      case JobAction::ReplaceInPlace:
        verdict.replace_in_place = true;
        verdict.warnings += JobText(check) + "\n";
        break;
      case JobAction::Warn:
        verdict.warnings += JobText(check) + "\n";
        break;
      case JobAction::GoOn:
        break;
    }
  }
  return verdict;
}

std::string AddCheckRefusal(const BuildFacts& facts) {
  for (const BuildCheck& check : FailedChecks(facts))
    if (PolicyOf(check.id).add_refused) return check.add_text.empty() ? WholeMessage(check) : check.add_text;
  return std::string();
}

std::string AddRefusal(const JobRecord& job, const BuildFacts& facts) {
  // The source or the output may have changed under their names since they were chosen.
  std::string refusal = OutputRefusal(job.output, job.input);
  // The script line builds the setup bootable, whatever the window's choice.
  BuildFacts job_facts = facts;
  job_facts.bootable = facts.notes.boot.Found();
  if (refusal.empty()) refusal = AddCheckRefusal(job_facts);
  if (refusal.empty()) refusal = JobRefusal(job);
  return refusal;
}
