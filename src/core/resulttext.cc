// SPDX-License-Identifier: GPL-2.0-or-later
#include "resulttext.h"

#include "discfit.h"
#include "displaytext.h"
#include "sizeformat.h"

#include <glibmm/i18n.h>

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
  // TRANSLATORS: %1 is the image's path, %2 the folder it was made from, both quoted.
  text.image = Composed(_("Made %1 from %2."), Quoted(image_path), Quoted(folder));
  // The readable size for the eye, and the bytes for the user who compares it with a
  // copy or with what a burner reports.
  const int64_t bytes = report.image_size;
  const std::string size =
      // TRANSLATORS: %1 is a size in binary units ("151.2 MiB"), %2 the same in bytes ("158,547,968 bytes").
      bytes >= 1024 ? Composed(C_("size and bytes", "%1 (%2)"), BinarySize(bytes), ByteCount(bytes)) : BinarySize(bytes);
  // TRANSLATORS: %1 is the image's size, %2 the medium it fits ("21 % of a CD 700 MB").
  text.size = Composed(C_("size and medium", "%1: %2."), size, FitOnMedia(bytes).fits);
  if (report.verified)
    text.verified = Composed(ngettext("%1 file compared with the folder.", "%1 files compared with the folder.",
                                      static_cast<unsigned long>(report.files_verified)),
                             report.files_verified);
  else
    text.verified = _("Not compared with the folder: Verify was off.");
  // TRANSLATORS: %1 is the image's SHA-256 in hexadecimal digits.
  if (!report.sha256.empty()) text.checksum = Composed(_("SHA-256: %1"), report.sha256);
  return text;
}
