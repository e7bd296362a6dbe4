// SPDX-License-Identifier: GPL-2.0-or-later
#include "resulttext.h"

#include "discfit.h"
#include "displaytext.h"
#include "sizeformat.h"

namespace {
std::string JoinLines(std::initializer_list<const std::string*> lines) {
  std::string text;
  for (const std::string* line : lines) {
    if (line->empty()) continue;
    if (!text.empty()) text += "\n";
    text += *line;
  }
  return text;
}
}  // namespace

std::string ResultText::Lines() const { return JoinLines({&image, &size, &verified, &checksum}); }
std::string ResultText::Facts() const { return JoinLines({&size, &verified, &checksum}); }
std::string ResultText::Proof() const { return JoinLines({&verified, &checksum}); }

ResultText DescribeResult(const BuildReport& report, const std::string& image_path, const std::string& folder) {
  ResultText text;
  text.image = "Made " + Quoted(image_path) + " from " + Quoted(folder) + ".";
  // The readable size for the eye, and the bytes for the user who compares it with a
  // copy or with what a burner reports.
  const int64_t bytes = report.image_size;
  text.size = BinarySize(bytes) + (bytes >= 1024 ? " (" + FormatCount(bytes) + " bytes)" : "") + ": " +
              FitOnMedia(bytes).fits + ".";
  if (report.verified)
    text.verified = FormatCount(report.files_verified) + (report.files_verified == 1 ? " file" : " files") +
                    " compared with the folder.";
  else
    text.verified = "Not compared with the folder: Verify was off.";
  if (!report.sha256.empty()) text.checksum = "SHA-256: " + report.sha256;
  return text;
}
