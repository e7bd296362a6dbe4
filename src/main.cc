// Pellion: makes an ISO 9660 image of one folder with mkisofs.
#include <gtkmm.h>

#include <string>
#include <vector>

#include "guicall.h"
#include "unitcharsetinfo.h"
#include "unitmain.h"

int main(int argc, char* argv[]) {
  SetGuiThread();
  // The parameters are Pellion's own (the seven values of a job): none of them may
  // reach the toolkit's option parser, where a label such as "--display" would act.
  const std::vector<std::string> args(argv + 1, argv + argc);
  int toolkit_argc = 1;
  Gtk::Main kit(toolkit_argc, argv);
  int exit_code = 0;
  {
    TFormPellion form(args);
    TFormCharsetsInfo charsets_info;
    Gtk::Main::run(form);
    exit_code = form.ExitCode();
  }
  return exit_code;
}
