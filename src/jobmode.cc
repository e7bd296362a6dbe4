// SPDX-License-Identifier: GPL-2.0-or-later
#include "jobmode.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <iostream>

#include "batchscript.h"
#include "charsets.h"
#include "displaytext.h"
#include "buildrun.h"
#include "mkisofsrun.h"
#include "isotool.h"
#include "progresstext.h"
#include "settingsvalues.h"
#include "terminaltext.h"
#include "paths.h"

#include <glibmm/i18n.h>

namespace {


// The charset list's item that a job names, trailing blank included; "" for none, as
// the list in the window then shows no text.
std::string CharsetItem(const std::string& name) {
  const int index = charsets::IndexOfItem(name);
  return index < 0 ? std::string() : charsets::kItems[index];
}

SettingsValues ReadSettings(const std::string& path) {
  try {
    return ReadSettingsValues(path, charsets::LocaleIndex());
  } catch (const std::exception& e) {
    std::cerr << ForStandardError("Pellion: " + Composed(_("%1; the job runs with the settings it could read"), e.what()) +
                                  "\n");
    // As the window starts when it has read nothing.
    SettingsValues designed;
    designed.enable_jobs = false;
    designed.close_when_done = false;
    designed.charset_index = charsets::LocaleIndex();
    return designed;
  }
}

// What the end of a job writes: its own Use Joliet, everything else as it was loaded.
void WriteSettings(const std::string& path, SettingsValues settings, bool use_joliet) {
  settings.use_joliet = use_joliet;
  try {
    WriteSettingsValues(path, settings);
  } catch (const std::exception& e) {
    std::cerr << ForStandardError("Pellion: " + Composed(_("%1; the settings were not saved"), e.what()) +
                                  "\n");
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

  const std::string settings_path = SettingsFilePath();
  const SettingsValues settings = ReadSettings(settings_path);

  BuildOptions choice;
  choice.folder = params[0];
  choice.output = params[1];
  choice.label = params[2];
  choice.joliet = params[6] != "None";
  choice.charset = choice.joliet ? CharsetItem(params[6]) : std::string();
  choice.verify = settings.verify;
  choice.checksum = settings.checksum;

  const IsoTool tool = CurrentIsoTool();
  BuildRun build(tool, choice);
  WalkHooks stop_at_signal;
  stop_at_signal.stopped = [] { return g_signal_number != 0; };
  build.JudgeUnattended(params[6], stop_at_signal);
  // A signal during the walk ends the job before mkisofs runs; the verdict is of a part.
  const bool stopped = g_signal_number != 0;
  if (!stopped) std::cerr << ForStandardError(build.Warnings());
  BuildReport report;
  if (build.Start(stopped)) {
    // The line is redrawn in place, for a person watching; a log gets none of it.
    const bool terminal = isatty(STDERR_FILENO) == 1;
    const std::string name = BaseName(choice.output);
    int shown = -1;
    // TRANSLATORS: the start of the line that shows a job's progress in a terminal.
    std::string doing = _("Building");
    const auto progress = [&](int percent) {
      if (!terminal || percent == shown) return;
      shown = percent;
      std::fputs(("\r" + ProgressLine(name, percent, TerminalColumns(STDERR_FILENO), doing)).c_str(), stderr);
      std::fflush(stderr);
    };
    progress(0);
    build.Equip(&run);
    run.Run(build.Command(), [] { return g_signal_number != 0; }, [&](const std::string& chunk) {
      const int percent = ProgressPercent(chunk);
      if (percent >= 0) progress(percent);
    });
    // The image is read back (and for its sum) as it was built: the same line, and
    // stopped the same way; a signal that came before, once the tool had finished,
    // keeps the image.
    const bool signalled_before_read = g_signal_number != 0;
    ImageReadHooks reading;
    reading.stopped = [signalled_before_read] { return !signalled_before_read && g_signal_number != 0; };
    if (choice.verify) {
      reading.progress = [&](int percent) {
        // A line of its own: the building line stays as it ended.
        if (doing != _("Verifying") && terminal) std::fputs("\n", stderr);
        if (doing != _("Verifying")) shown = -1;
        // TRANSLATORS: the start of the line that shows a job's image read back in a terminal.
        doing = _("Verifying");
        progress(percent);
      };
    }
    report = build.Finish(&run, reading);
    if (terminal) std::fputs("\n", stderr);
  } else {
    report = build.Finish(nullptr);
  }
  std::cerr << ForStandardError(JobReport(report, choice.output));

  // Without a tool nothing is built and nothing written, the settings neither.
  if (tool.Found()) WriteSettings(settings_path, settings, choice.joliet);
  g_wake = nullptr;
  return ProgramExitStatus(report.outcome, g_signal_number);
}
