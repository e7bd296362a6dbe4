// SPDX-License-Identifier: GPL-2.0-or-later
#include "labelviews.h"

#include <glib.h>

#include "buildchecks.h"

namespace {
// Windows shows no more of a Joliet volume label.
constexpr long kWindowsLabelChars = 16;
}  // namespace

std::string LabelViews(const std::string& label, bool joliet) {
  std::string views = std::to_string(kLabelByteLimit) + " bytes at most: " + std::to_string(label.size()) + " used";
  if (!g_utf8_validate(label.data(), static_cast<gssize>(label.size()), nullptr)) return views;
  std::string windows = label;
  if (joliet && g_utf8_strlen(label.c_str(), -1) > kWindowsLabelChars)
    windows.resize(static_cast<size_t>(g_utf8_offset_to_pointer(label.c_str(), kWindowsLabelChars) - label.c_str()));
  views += "\nWindows shows: " + windows;
  // udisks names the mount folder after the label, with "/" made "_", and after the
  // image's date when there is no label.
  std::string folder = label;
  for (char& c : folder)
    if (c == '/') c = '_';
  views += "\nLinux desktops mount it at: /media/" + std::string(g_get_user_name()) + "/" +
           (folder.empty() ? std::string("<the date and time of the build>") : folder);
  return views;
}
