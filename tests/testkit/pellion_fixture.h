// SPDX-License-Identifier: GPL-2.0-or-later
// A fixture that opens Pellion's real main window (and its charsets window) in this
// process, with a settings file of the test's choosing next to the test program.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gtk_test_kit.h"
#include "unitcharsetinfo.h"
#include "paths.h"
#include "settingsvalues.h"
#include "unitmain.h"

namespace testkit {

class PellionTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes the settings file (or removes it when settings is empty), then creates the
  // windows and shows the main one. Modal boxes that creation opens must be scripted
  // before the call.
  void Open(const std::optional<std::string>& settings = std::nullopt,
            const std::vector<std::string>& args = {});
  // Destroys the windows, which writes the settings file; returns its content.
  std::string CloseAndReadSettings();

  // The height and width of the main window as the X server has it.
  int ClientHeight();
  int ClientWidth();
  // Waits until the X window has that size.
  bool WaitForSize(int width, int height, int timeout_ms = 3000);

  // Picks the source folder and the output file through the real choosers, as a user does.
  void Choose(const std::string& folder, const std::string& output);
  // Clicks button while script answers the boxes it opens; returns when the click's
  // handler has returned (after the build, when one runs).
  void ClickAnswering(Gtk::Button& button, DialogScript& script, int timeout_ms = 10000);

  std::string Status(int panel) { return form_->StatusBar.Text(panel); }

  static std::string SettingsPath() { return SettingsFilePath(); }

  std::unique_ptr<TFormPellion> form_;
  std::unique_ptr<TFormCharsetsInfo> info_;
};

}  // namespace testkit
