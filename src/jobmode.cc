// SPDX-License-Identifier: GPL-2.0-or-later
#include "jobmode.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <iostream>

#include <glibmm/miscutils.h>
#include <glib/gstdio.h>

#include "batchscript.h"
#include "charsets.h"
#include "isobuild.h"
#include "settingsfile.h"
#include "unitmain.h"

namespace {

const char* const kSection = "Settings";

// The charset list's item that a job names, trailing blank included; "" for none, as
// the list in the window then shows no text.
std::string CharsetItem(const std::string& name) {
  const int index = charsets::IndexOfItem(name);
  return index < 0 ? std::string() : charsets::kItems[index];
}

// The five values of the settings file, as the window loads them.
struct JobSettings {
  bool hide_mkisofs = true;
  bool enable_jobs = true;
  bool close_when_done = true;
  // Without a choice of the user's, the charset of the user's locale, as in the window.
  int charset_index = charsets::LocaleIndex();
};

JobSettings ReadSettings(const std::string& path) {
  JobSettings settings;
  try {
    const IniFile ini(path);
    settings.hide_mkisofs = ini.ReadBool(kSection, "Hidemkisofs", true);
    settings.enable_jobs = ini.ReadBool(kSection, "EnableJobs", true);
    settings.close_when_done = ini.ReadBool(kSection, "CloseWhenDone", true);
    // An index outside the list leaves the list where it was designed to start.
    const int index = ini.ReadInteger(kSection, "CharsetIndex", settings.charset_index);
    if (index >= -1 && index < charsets::kCount) settings.charset_index = index;
  } catch (const std::exception& e) {
    std::cerr << "Pellion: " << e.what() << "; the job runs with the settings it could read\n";
    // As the window starts when it has read nothing.
    settings = JobSettings();
    settings.enable_jobs = false;
    settings.close_when_done = false;
  }
  return settings;
}

// What the end of a job writes: its own Use Joliet, everything else as it was loaded.
void WriteSettings(const std::string& path, const JobSettings& settings, bool use_joliet) {
  try {
    // The configuration folder may be new.
    const std::string folder = Glib::path_get_dirname(path);
    g_mkdir_with_parents(folder.c_str(), 0700);
    IniFile ini(path);
    ini.WriteBool(kSection, "Hidemkisofs", settings.hide_mkisofs);
    ini.WriteBool(kSection, "EnableJobs", settings.enable_jobs);
    ini.WriteBool(kSection, "CloseWhenDone", settings.close_when_done);
    ini.WriteBool(kSection, "UseJoliet", use_joliet);
    ini.WriteInteger(kSection, "CharsetIndex", settings.charset_index);
    ini.UpdateFile();
  } catch (const std::exception& e) {
    std::cerr << "Pellion: " << e.what() << "; the settings were not saved\n";
  }
}

// Set by the signal handler, which does nothing else but wake the build.
volatile sig_atomic_t g_signal_number = 0;
const AbortWake* g_wake = nullptr;

void OnEndSignal(int signal_number) {
  if (g_signal_number == 0) g_signal_number = signal_number;
  const int saved = errno;
  if (g_wake) g_wake->Request();
  errno = saved;
}

std::string BaseName(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool JobParameters(const std::vector<std::string>& args, std::vector<std::string>* params) {
  if (args.size() < 7) return false;
  for (int i = 0; i < 7; ++i)
    if (args[i].empty() || args[i] == kJobPlaceholders[i]) return false;
  params->assign(args.begin(), args.begin() + 7);
  return true;
}

int RunJobWithoutDisplay(const std::vector<std::string>& params) {
  // The charset of a first start follows the locale, as in the window.
  setlocale(LC_ALL, "");
  MkisofsRun run;
  g_wake = &run.Wake();
  struct sigaction action = {};
  action.sa_handler = OnEndSignal;
  sigemptyset(&action.sa_mask);
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal_number, &action, nullptr);

  const std::string settings_path = TFormPellion::SettingsPath();
  const JobSettings settings = ReadSettings(settings_path);

  MkisofsChoice choice;
  choice.folder = params[0];
  choice.output = params[1];
  choice.label = params[2];
  choice.joliet = params[6] != "None";
  choice.charset = choice.joliet ? CharsetItem(params[6]) : std::string();

  BuildReport report;
  const JobVerdict verdict = CheckJob(choice);
  std::cerr << verdict.warnings;
  if (!verdict.refusal.empty()) {
    report.outcome = BuildOutcome::Failed;
    report.sentence = verdict.refusal;
  } else {
    const OutputGuard output(choice.output);
    // The line is redrawn in place, for a person watching; a log gets none of it.
    const bool terminal = isatty(STDERR_FILENO) == 1;
    const std::string name = BaseName(choice.output);
    int shown = -1;
    const auto progress = [&](int percent) {
      if (!terminal || percent == shown) return;
      shown = percent;
      std::fprintf(stderr, "\rBuilding %s: %d %%", name.c_str(), percent);
      std::fflush(stderr);
    };
    progress(0);
    run.Run(BuildCommandText(choice), [] { return g_signal_number != 0; }, progress);
    if (terminal) std::fputs("\n", stderr);
    report = JudgeRun(run);
    output.Settle(report.outcome);
  }
  std::cerr << JobReport(report);

  WriteSettings(settings_path, settings, choice.joliet);
  g_wake = nullptr;
  return g_signal_number != 0 ? 128 + g_signal_number : ExitStatus(report.outcome);
}
