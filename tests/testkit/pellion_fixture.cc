// SPDX-License-Identifier: GPL-2.0-or-later
#include "pellion_fixture.h"

#include <unistd.h>

namespace testkit {

// Each test starts with the pointer parked in the screen's corner, away from every window the test
// opens.
void PellionTest::SetUp() { ParkPointer(); }

void PellionTest::TearDown() {
  // The charsets window is destroyed first, the reverse of Open's creation order; Drain then
  // handles what the destruction left pending, so none of it reaches the next test.
  info_.reset();
  form_.reset();
  Drain();
}

void PellionTest::Open(const std::optional<std::string>& settings, const std::vector<std::string>& args) {
  // Only nullopt removes the file; an empty string writes an empty settings file.
  if (settings)
    WriteFile(SettingsPath(), *settings);
  else
    unlink(SettingsPath().c_str());
  form_ = std::make_unique<TFormPellion>(args);
  info_ = std::make_unique<TFormCharsetsInfo>();
  ASSERT_TRUE(ShowAndWaitMapped(*form_));
  Drain();
}

std::string PellionTest::CloseAndReadSettings() {
  info_.reset();
  form_.reset();
  Drain();
  return ReadFile(SettingsPath());
}

void PellionTest::Choose(const std::string& folder, const std::string& output) {
  DialogScript s;
  // Both choosers are scripted before either click, in the order the clicks open them; an output
  // of "/tmp/x/out.iso" is typed as the name "out.iso" inside the folder "/tmp/x".
  s.ChooseFolder(folder).SaveAs(Glib::path_get_dirname(output), Glib::path_get_basename(output)).Arm();
  ASSERT_TRUE(UserClick(form_->BitBtnSelectFolder));
  ASSERT_TRUE(UserClick(form_->BitBtnSelectOutput));
  ASSERT_TRUE(s.Finished() && s.Errors().empty()) << s.Report();
}

void PellionTest::ClickAnswering(Gtk::Button& button, DialogScript& script, int timeout_ms) {
  script.Arm(timeout_ms);
  ASSERT_TRUE(UserClick(button));
  EXPECT_TRUE(script.Finished() && script.Errors().empty()) << script.Report();
}

// Reads the realized GdkWindow, so it holds only after Open has shown the window.
int PellionTest::ClientHeight() { return form_->get_window()->get_height(); }
int PellionTest::ClientWidth() { return form_->get_window()->get_width(); }

bool PellionTest::WaitForSize(int width, int height, int timeout_ms) {
  return RunUntil([&] { return ClientWidth() == width && ClientHeight() == height; }, timeout_ms);
}

}  // namespace testkit
