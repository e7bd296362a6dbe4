// SPDX-License-Identifier: GPL-2.0-or-later
#include "settingsvalues.h"

#include <fcntl.h>
#include <glib/gstdio.h>
#include <glibmm/miscutils.h>
#include <unistd.h>

#include "charsets.h"
#include "paths.h"
#include "settingsfile.h"

namespace {
const char* const kSection = "Settings";
const char* const kSettingsFileName = "PellionSettings.ini";
}  // namespace

std::string SettingsFilePath() {
  const std::string dir = ExecutableDir();
  const std::string beside = dir + kSettingsFileName;
  const auto writable = [](const std::string& path) {
    // AT_EACCESS makes the check use the process's effective user and group IDs, the ones an
    // actual open would use, rather than the real ones.
    return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
  };
  // When dir is empty, beside is the bare file name, so it resolves against the current directory.
  // Otherwise a writable folder or an already writable file keeps the settings next to the
  // program.
  if (dir.empty() || writable(dir) || writable(beside)) return beside;
  return Glib::build_filename(Glib::get_user_config_dir(), "pellion", kSettingsFileName);
}

SettingsValues ReadSettingsValues(const std::string& path, int default_charset) {
  const IniFile ini(path);
  SettingsValues values;
  values.hide_mkisofs = ini.ReadBool(kSection, "Hidemkisofs", true);
  values.enable_jobs = ini.ReadBool(kSection, "EnableJobs", true);
  values.close_when_done = ini.ReadBool(kSection, "CloseWhenDone", true);
  values.use_joliet = ini.ReadBool(kSection, "UseJoliet", true);
  // An index outside the list is ignored, as the list ignores it.
  const int index = ini.ReadInteger(kSection, "CharsetIndex", default_charset);
  // Only -1 through kCount - 1 pass; for example, with kCount 5, a stored 5 or -2 gives
  // default_charset.
  values.charset_index = index >= -1 && index < charsets::kCount ? index : default_charset;
  values.verify = ini.ReadBool(kSection, "Verify", true);
  values.checksum = ini.ReadBool(kSection, "Checksum", true);
  return values;
}

void WriteSettingsValues(const std::string& path, const SettingsValues& values) {
  // Mode 0700 keeps any folders created here private to the user.
  g_mkdir_with_parents(DirName(path).c_str(), 0700);
  // Reading the existing file first means the writes below replace only these keys and keep every
  // other line.
  IniFile ini(path);
  ini.WriteBool(kSection, "Hidemkisofs", values.hide_mkisofs);
  ini.WriteBool(kSection, "EnableJobs", values.enable_jobs);
  ini.WriteBool(kSection, "CloseWhenDone", values.close_when_done);
  ini.WriteBool(kSection, "UseJoliet", values.use_joliet);
  ini.WriteInteger(kSection, "CharsetIndex", values.charset_index);
  ini.WriteBool(kSection, "Verify", values.verify);
  ini.WriteBool(kSection, "Checksum", values.checksum);
  // Nothing reaches the disk before this call.
  ini.UpdateFile();
}
