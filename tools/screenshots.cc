// SPDX-License-Identifier: GPL-2.0-or-later
// Takes the screenshots of docs/ from the real window under a private Xvfb, at 96 dpi
// and, as a desktop set to larger text has it, at 144 dpi, in the language of LANG
// (with PELLION_LOCALEDIR set to a build folder's "locale"):
//   screenshots <output folder>
#include <gtkmm.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bootfixture.h"
#include "displaytext.h"
#include "gtk_test_kit.h"
#include "ThreadProcess.h"
#include "guicall.h"
#include "settingsvalues.h"
#include "outcomebox.h"
#include "progressshow.h"
#include "translation.h"
#include "unitcharsetinfo.h"
#include "unitmain.h"

#include <glibmm/i18n.h>

using namespace testkit;

namespace {
std::string out_dir;
std::string suffix;  // of the file names: "" at 96 dpi, "-144dpi" at 144

// A rectangle of the screen and a margin of 5 pixels around it.
void ShotArea(const std::string& name, int x, int y, int width, int height) {
  Drain();
  Gdk::Display::get_default()->sync();
  RunUntil([] { return false; }, 300);
  const std::string geometry = std::to_string(width + 10) + "x" + std::to_string(height + 10) + "+" +
                               std::to_string(x - 5) + "+" + std::to_string(y - 5);
  const std::string file = out_dir + "/" + name + suffix + ".png";
  Capture("import -window root -crop " + geometry + " +repage '" + file + "'");
  std::printf("%s\n", file.c_str());
}

// The window and a margin around it.
void Shot(const std::string& name, Gtk::Window& window) {
  // A layout that has just changed is on screen once the X window has grown to it.
  RunUntil([&] {
    const Gtk::Requisition wanted = window.size_request();
    return window.get_window()->get_width() >= wanted.width && window.get_window()->get_height() >= wanted.height;
  });
  int x = 0, y = 0;
  window.get_window()->get_origin(x, y);
  ShotArea(name, x, y, window.get_window()->get_width(), window.get_window()->get_height());
}

void Choose(TFormPellion& form, const std::string& folder, const std::string& out_folder, const std::string& name) {
  DropOn(form, "file://" + folder + "\r\n");
  DialogScript s;
  s.SaveAs(out_folder, name).Arm();
  form.BitBtnSelectOutput.clicked();
}
}  // namespace

// Each resolution needs an X server and a toolkit of its own: the toolkit reads the
// resolution once, at start.
int ShotsAtEachResolution(char* self) {
  for (const char* dpi : {"96", "144"}) {
    const pid_t pid = fork();
    if (pid == 0) {
      execl("/proc/self/exe", self, out_dir.c_str(), dpi, static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: screenshots <output folder>\n");
    return 2;
  }
  out_dir = argv[1];
  if (argc < 3) return ShotsAtEachResolution(argv[0]);
  // In the language of LANG, from the catalogues PELLION_LOCALEDIR names.
  StartTranslations();
  const int dpi = std::atoi(argv[2]);
  if (dpi != 96) suffix = "-" + std::to_string(dpi) + "dpi";
  XvfbGuard xvfb("1600x1200x24");
  Capture("echo 'Xft.dpi: " + std::to_string(dpi) + "' | xrdb -merge");
  setenv("NO_AT_BRIDGE", "1", 0);
  TempDir home, work;
  setenv("HOME", home.path().c_str(), 1);
  MakeDirs(home / ".local/share");
  int one = 1;
  Gtk::Main kit(one, argv);
  SetGuiThread();
  g_main_context_acquire(nullptr);

  // A stand-in mkisofs that stops short of half way, so the build can be seen running;
  // its two progress lines give the rate: a quarter of a percent in half a second.
  MakeDirs(work / "bin");
  WriteFile(work / "bin/mkisofs",
            "#!/bin/sh\necho ' 41.75% done, estimate finish Thu Dec 17 12:00:00 2026'\nsleep 0.5\n"
            "echo ' 42.00% done, estimate finish Thu Dec 17 12:00:00 2026'\nexec sleep 60\n");
  chmod((work / "bin/mkisofs").c_str(), 0755);
  MakeDirs(work / "images");
  WriteFile(SettingsFilePath(), "[Settings]\nEnableJobs=0\nCloseWhenDone=0\nCharsetIndex=54\n");

  TFormPellion form({});
  TFormCharsetsInfo info;
  ShowAndWaitMapped(form);
  Choose(form, "/usr/share/doc", work / "images", "documentation.iso");
  form.EditISOLabel.set_text("Documentation");
  Shot("compact", form);

  // The meter for folders that fit a CD, a DVD and a BD-R DL, of sparse files.
  const std::pair<const char*, int64_t> meters[] = {
      {"meter-cd", 600000000LL}, {"meter-dvd", 3000000000LL}, {"meter-bd", 30000000000LL}};
  for (const auto& [name, bytes] : meters) {
    MakeSparseFolder(work / name, bytes);
    Choose(form, work / name, work / "images", std::string(name) + ".iso");
    Shot(name, form);
  }

  // A folder with a boot setup: the boot group beside the counts.
  MakeBootFixture(work / "rescue");
  WriteFile(work / "rescue/README", "A rescue disc\n");
  Choose(form, work / "rescue", work / "images", "rescue.iso");
  form.EditISOLabel.set_text("Rescue");
  Shot("boot", form);
  // Built with the real tool: the outcome tells how the image boots.
  form.BitBtnGenerateISOorBatch.clicked();
  Shot("boot-built", form);
  // Booting like the image the folder came from, one of a long name.
  const std::string like = work / "images/rescue-2026.12-live-amd64-with-firmware-and-the-installer-of-the-rescue-team.iso";
  Capture("xorrisofs -quiet -o '" + like + "' -b isolinux/isolinux.bin -c isolinux/boot.cat -no-emul-boot '" +
          work / "rescue" + "'");
  DialogScript open;
  open.OpenFile(like).Arm();
  form.ButtonBootLike.clicked();
  Shot("boot-like", form);
  // The same with a problem to mend: the loader misses the module it loads.
  unlink((work / "rescue/isolinux/ldlinux.c32").c_str());
  Choose(form, work / "rescue", work / "images", "rescue.iso");
  form.EditISOLabel.set_text("Rescue");
  Shot("boot-problem", form);
  form.CheckBoxEnableJobs.set_active(true);
  Shot("boot-jobs", form);
  form.CheckBoxEnableJobs.set_active(false);

  // A question before the build, about a file too large for ISO 9660.
  form.SourceNotes.big_files = 1;
  form.SourceNotes.largest_path = "/usr/share/doc/films/holiday-2026.mkv";
  form.SourceNotes.largest_size = 4831838208;
  DialogScript question;
  question.Step("question.png", [](Gtk::Dialog& d, std::string&) {
    int x, y;
    d.get_window()->get_origin(x, y);
    ShotArea("question", x, y, d.get_width(), d.get_height());
    return int(Gtk::RESPONSE_CANCEL);
  }).Arm();
  form.BitBtnGenerateISOorBatch.clicked();
  form.SourceNotes = FolderNotes();

  const std::string search_path = std::getenv("PATH");
  setenv("PATH", (work / "bin:" + search_path).c_str(), 1);
  bool building_shot = false;
  Glib::signal_timeout().connect(
      [&] {
        if (form.ProgressBar.get_text().empty()) return true;
        if (!building_shot) Shot("building", form);
        building_shot = true;
        // The second line has come and the text has caught up: the time left shows.
        if (form.ProgressBar.get_text().find("\u2014") == std::string::npos) return true;
        Shot("progress", form);
        form.BitBtnGenerateISOorBatch.clicked();  // abort
        return false;
      },
      10);
  if (suffix.empty()) form.BitBtnGenerateISOorBatch.clicked();

  // A real failure, for the outcome box with its Details open: the real genisoimage
  // with a charset it does not know.
  int status = 0;
  const std::string log = Capture("/usr/bin/genisoimage -J -joliet-long -jcharset MuleLao-1 -l -r -V Documentation -o '" +
                                      (work / "images/documentation.iso") + "' /usr/share/doc 2>&1",
                                  &status);
  DialogScript details;
  details
      .Step("expand Details and take the picture",
            [](Gtk::Dialog& d, std::string&) -> int {
              std::vector<Gtk::Widget*> todo = {&d};
              while (!todo.empty()) {
                Gtk::Widget* w = todo.back();
                todo.pop_back();
                if (auto* e = dynamic_cast<Gtk::Expander*>(w)) e->set_expanded(true);
                if (auto* c = dynamic_cast<Gtk::Container*>(w))
                  for (Gtk::Widget* child : c->get_children()) todo.push_back(child);
              }
              // Let the box take its new size.
              RunUntil([] { return false; }, 300);
              RunUntil([&] {
                const Gtk::Requisition wanted = d.size_request();
                return d.get_window()->get_width() >= wanted.width && d.get_window()->get_height() >= wanted.height;
              });
              int x = 0, y = 0;
              d.get_window()->get_origin(x, y);
              ShotArea("details", x, y, d.get_window()->get_width(), d.get_window()->get_height());
              return Gtk::RESPONSE_OK;
            })
      .Arm(20000);
  ShowOutcomeBox(form, Gtk::MESSAGE_ERROR,
                 Composed(_("mkisofs failed with exit status %1"), WEXITSTATUS(status)) + ".",
                 ToolMessages(log, log, log.size()), log);

  // A plain build with the real tool: the row under the settings tells what it made.
  setenv("PATH", search_path.c_str(), 1);
  Choose(form, "/usr/share/icons", work / "images", "Icons.iso");
  form.EditISOLabel.set_text("Icons");
  form.BitBtnGenerateISOorBatch.clicked();
  Shot("built", form);

  form.CheckBoxEnableJobs.set_active(true);
  Shot("built-jobs", form);
  const char* const folders[] = {"/usr/share/doc", "/usr/share/icons", "/usr/share/themes"};
  const char* const labels[] = {"Documentation", "Icons", "Themes"};
  for (int i = 0; i < 3; ++i) {
    Choose(form, folders[i], work / "images", std::string(labels[i]) + ".iso");
    form.EditISOLabel.set_text(labels[i]);
    form.BitBtnAddJob.clicked();
  }
  Shot("jobs", form);

  form.BitBtnCharsetInfo.clicked();
  RunUntil([&] { return info.get_mapped(); });
  Shot("charsets", form);
  unlink(SettingsFilePath().c_str());
  return 0;
}
