// SPDX-License-Identifier: GPL-2.0-or-later
// Pellion: makes an ISO 9660 image of one folder with mkisofs.
#include <fontconfig/fontconfig.h>
#include <gtkmm.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "desktopnotice.h"
#include "guicall.h"
#include "jobmode.h"
#include "processend.h"
#include "translation.h"
#include "unitcharsetinfo.h"
#include "unitmain.h"
#include "usage.h"

int main(int argc, char* argv[]) {
  OpenClosedStandardDescriptors();
  // Without PATH, GLib's search for a program ends in the current folder, where no
  // shell looks: a "mkisofs" lying there must not be what builds.
  setenv("PATH", "/usr/local/bin:/usr/bin:/bin", 0);
  // Before --help and before the job without a display, which both speak already.
  StartTranslations();
  if (const auto info = CommandLineInfo(std::vector<std::string>(argv + 1, argv + argc))) {
    std::fputs(info->c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  SetGuiThread();
  // The parameters are Pellion's own (the seven values of a job): none of them may
  // reach the toolkit's option parser, where a label such as "--display" would act.
  const std::vector<std::string> args(argv + 1, argv + argc);
  int toolkit_argc = 1;
  // A job from a script may run where there is no display (cron, ssh): it then
  // builds without a window. The toolkit's own start would end the program there.
  std::vector<std::string> job;
  if (JobParameters(args, &job)) {
    char** toolkit_argv = argv;
    if (!gtk_init_check(&toolkit_argc, &toolkit_argv)) return EndAsExitStatusSays(RunJobWithoutDisplay(job));
  }
  // Pango reads the font configuration (fontconfig's files and caches) when the first
  // text is measured, and the window waits for it there. Read on another processor
  // while the toolkit starts, it is ready by then.
  std::thread([] { FcInit(); }).detach();
  Gtk::Main kit(toolkit_argc, argv);
  int exit_code = 0;
  {
    TFormPellion form(args);
    TFormCharsetsInfo charsets_info;
    form.CatchEndSignals();
    Gtk::Main::run(form);
    exit_code = form.ExitCode();
  }
  // A job's window is gone as it ends; what it told the desktop must not go with it.
  FinishNotices();
  return EndAsExitStatusSays(exit_code);
}
