// SPDX-License-Identifier: GPL-2.0-or-later
#include "labelviews.h"

#include <glib.h>

#include "buildchecks.h"
#include "displaytext.h"

#include <glibmm/i18n.h>

namespace {
// Windows shows no more of a Joliet volume label.
constexpr long kWindowsLabelChars = 16;
}  // namespace

std::string LabelViews(const std::string& label, bool joliet) {
  // TRANSLATORS: %1 is the most bytes a label holds (32), %2 how many the label uses.
  std::string views = Composed(_("%1 bytes at most: %2 used"), kLabelByteLimit, label.size());
  if (!g_utf8_validate(label.data(), static_cast<gssize>(label.size()), nullptr)) return views;
  std::string windows = label;
  if (joliet && g_utf8_strlen(label.c_str(), -1) > kWindowsLabelChars)
    windows.resize(static_cast<size_t>(g_utf8_offset_to_pointer(label.c_str(), kWindowsLabelChars) - label.c_str()));
  // TRANSLATORS: the label as Windows shows it follows.
  views += "\n" + Composed(_("Windows shows: %1"), windows);
  // udisks names the mount folder after the label, with "/" made "_", and after the
  // image's date when there is no label.
  std::string folder = label;
  for (char& c : folder)
    if (c == '/') c = '_';
  // TRANSLATORS: %1 is a folder's path.
  views += "\n" + Composed(_("Linux desktops mount it at: %1"),
                           "/media/" + std::string(g_get_user_name()) + "/" +
                               (folder.empty() ? std::string(_("<the date and time of the build>")) : folder));
  return views;
}
