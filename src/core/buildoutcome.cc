// SPDX-License-Identifier: GPL-2.0-or-later
#include "buildoutcome.h"

#include "displaytext.h"
#include "paths.h"

bool MadeImage(BuildOutcome outcome) {
  return outcome == BuildOutcome::Generated || outcome == BuildOutcome::GeneratedWithWarnings;
}

const char* OutcomeText(BuildOutcome outcome) {
  switch (outcome) {
    case BuildOutcome::Generated: return "ISO Generated";
    case BuildOutcome::GeneratedWithWarnings: return "ISO Generated with warnings";
    case BuildOutcome::Failed: return "ISO Failed";
    case BuildOutcome::Aborted: return "ISO Aborted";
  }
  return "";
}

std::string StatusText(const BuildReport& report) {
  const std::string outcome = OutcomeText(report.outcome);
  return MadeImage(report.outcome) && !report.boots.empty() ? outcome + ": " + report.boots : outcome;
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
  const std::string image = "Pellion: " + Quoted(name);
  switch (report.outcome) {
    case BuildOutcome::Generated: return report.boots.empty() ? std::string() : image + " " + report.boots + ".\n";
    case BuildOutcome::Aborted: return image + " aborted.\n";
    case BuildOutcome::Failed: return image + " failed: " + report.sentence + "\n" + report.tool_lines;
    case BuildOutcome::GeneratedWithWarnings: {
      // Nobody reads a box here: the whole list goes out.
      const std::string list = ListAndMore(report.left_out, report.left_out.size(), report.left_out_count, "\n");
      return image + ": " + report.sentence + "\n" + (list.empty() ? "" : list + "\n");
    }
  }
  return std::string();
}
