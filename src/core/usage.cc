// SPDX-License-Identifier: GPL-2.0-or-later
#include "usage.h"

#include "buildconfig.h"
#include "isotool.h"

#include <glibmm/i18n.h>

namespace {

// Paragraph by paragraph, so that a change to one leaves the others translated.
std::string Usage() {
  // TRANSLATORS: the words in capitals name the seven parameters of a job; keep
  // "Pellion", "--help" and "--version" as they are.
  return std::string(_("Usage: Pellion\n"
                       "       Pellion FOLDER OUTPUT LABEL FOLDERS FILES SIZE CHARSET\n"
                       "       Pellion --help | --version\n")) +
         "\n" +
         _("Without parameters Pellion opens its window: choose a folder and an output\n"
           "file, a volume label and the Joliet charset, and build an ISO 9660 image with\n"
           "mkisofs, or collect jobs and write them to a shell script.\n") +
         "\n" +
         // TRANSLATORS: FOLDER, OUTPUT, LABEL, FOLDERS, FILES, SIZE and CHARSET are the
         // parameters named in the usage lines above; "None" is typed as it stands.
         _("With seven parameters Pellion builds one image without a click and ends, as\n"
           "every line of a script it writes does: FOLDER is the source folder, OUTPUT the\n"
           "image, LABEL the volume label, FOLDERS, FILES and SIZE the counts shown while\n"
           "it builds, CHARSET the charset of the file names for Joliet, or None for no\n"
           "Joliet names. When no display can be opened, the job runs without a window\n"
           "and reports on standard error.\n") +
         "\n" +
         _("Exit status of a job:\n"
           "  0      the image was built\n"
           "  1      the build failed (the reason is on standard error)\n"
           "  2      the job was aborted\n"
           "  3      the image was built, but entries of the folder were left out\n"
           "  128+n  Pellion was ended by signal n (130 for Ctrl-C)\n") +
         "\n" +
         _("  -h, --help     show this help and exit\n"
           "  -V, --version  show the version and licence and exit\n") +
         "\n" + _("See pellion(1) for the script and the settings file.\n");
}

std::string Licence() {
  return _("License GPL-2.0-or-later: GNU GPL version 2 or later <https://www.gnu.org/licenses/>.\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n");
}

}  // namespace

std::optional<std::string> CommandLineInfo(const std::vector<std::string>& args) {
  // Only a lone word asks: a job's seven parameters may hold any text, "-h" too.
  if (args.size() != 1) return std::nullopt;
  const std::string& word = args[0];
  if (word == "--help" || word == "-h") return Usage();
  if (word == "--version" || word == "-V") {
    const IsoTool tool = CurrentIsoTool();
    return "Pellion " PELLION_VERSION "\nmkisofs: " + (tool.Found() ? IsoToolName(tool) : std::string(_("none found"))) +
           "\n" + Licence();
  }
  return std::nullopt;
}
