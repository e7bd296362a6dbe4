// SPDX-License-Identifier: GPL-2.0-or-later
#include "buildoutcome.h"

#include "displaytext.h"
#include "paths.h"

#include <glibmm/i18n.h>

bool MadeImage(BuildOutcome outcome) {
  return outcome == BuildOutcome::Generated || outcome == BuildOutcome::GeneratedWithWarnings;
}

const char* OutcomeText(BuildOutcome outcome) {
  switch (outcome) {
    case BuildOutcome::Generated: return _("ISO Generated");
    case BuildOutcome::GeneratedWithWarnings: return _("ISO Generated with warnings");
    case BuildOutcome::Failed: return _("ISO Failed");
    case BuildOutcome::Aborted: return _("ISO Aborted");
  }
  return "";
}

std::string StatusText(const BuildReport& report) {
  const std::string outcome = OutcomeText(report.outcome);
  // TRANSLATORS: %1 is "ISO Generated", %2 how the image boots.
  return MadeImage(report.outcome) && !report.boots.empty()
             ? Composed(_("%1: %2"), outcome, report.boots)
             : outcome;
}

int ExitStatus(BuildOutcome outcome) {
  switch (outcome) {
    case BuildOutcome::Generated: return 0;
    case BuildOutcome::Failed: return 1;
    case BuildOutcome::Aborted: return 2;
    case BuildOutcome::GeneratedWithWarnings: return 3;
  }
  return 1;
}

int ProgramExitStatus(BuildOutcome outcome, int signal_number) {
  return signal_number != 0 ? 128 + signal_number : ExitStatus(outcome);
}

BuildReport RefusedJob(const std::string& refusal) {
  BuildReport report;
  report.outcome = BuildOutcome::Failed;
  report.sentence = refusal;
  return report;
}

std::string JobReport(const BuildReport& report, const std::string& image_path) {
  // A path that ends with a slash has no name part: it is named whole.
  const std::string name = BaseName(image_path).empty() ? image_path : BaseName(image_path);
  const std::string image = Quoted(name);
  const std::string said = "Pellion: ";
  switch (report.outcome) {
    case BuildOutcome::Generated:
      // TRANSLATORS: %1 is the image's name in quotes, %2 how it boots.
      return report.boots.empty() ? std::string()
                                  : said + Composed(_("%1 %2."), image, report.boots) + "\n";
    // TRANSLATORS: %1 is the image's name in quotes.
    case BuildOutcome::Aborted: return said + Composed(_("%1 aborted."), image) + "\n";
    case BuildOutcome::Failed:
      // TRANSLATORS: %1 is the image's name in quotes, %2 the reason.
      return said + Composed(_("%1 failed: %2"), image, report.sentence) + "\n" + report.tool_lines;
    case BuildOutcome::GeneratedWithWarnings: {
      // Nobody reads a box here: the whole list goes out.
      const std::string list = ListAndMore(report.left_out, report.left_out.size(), report.left_out_count, "\n");
      // TRANSLATORS: %1 is the image's name in quotes, %2 what was left out of it.
      return said + Composed(_("%1: %2"), image, report.sentence) + "\n" +
             (list.empty() ? "" : list + "\n");
    }
  }
  return std::string();
}
