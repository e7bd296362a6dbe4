// SPDX-License-Identifier: GPL-2.0-or-later
// main() of the window test programs: a display of their own, a fresh HOME, the
// toolkit, then the tests.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <cstdlib>
#include <string>

#include "gtk_test_kit.h"
#include "guicall.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testkit::XvfbGuard xvfb;
  // A screen resolution as a desktop sets it (Xft.dpi), read by the toolkit at start.
  if (const char* dpi = std::getenv("PELLION_TEST_DPI"))
    testkit::Capture("echo 'Xft.dpi: " + std::to_string(std::atoi(dpi)) + "' | xrdb -merge");
  setenv("NO_AT_BRIDGE", "1", 0);
  setenv("LANG", "C.UTF-8", 1);
  setenv("LC_ALL", "C.UTF-8", 1);
  // GTK keeps chooser state and recently used files in HOME.
  char home[] = "/tmp/pellion-home.XXXXXX";
  setenv("HOME", mkdtemp(home), 1);
  g_mkdir_with_parents((std::string(home) + "/.local/share").c_str(), 0700);
  // The desktop's programs and their defaults in that HOME, as the tests make them,
  // not the user's; and a program started with a HOME of its own finds its own there.
  unsetenv("XDG_DATA_HOME");
  unsetenv("XDG_CONFIG_HOME");
  Gtk::Main kit(argc, argv);
  SetGuiThread();
  g_main_context_acquire(nullptr);  // own the default context, as the running program does
  testkit::InstallStrayDialogGuard();
  const int rc = RUN_ALL_TESTS();
  testkit::Capture("rm -rf '" + std::string(home) + "'");
  return rc;
}
