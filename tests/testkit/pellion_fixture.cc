// SPDX-License-Identifier: GPL-2.0-or-later
#include "pellion_fixture.h"

#include <unistd.h>

namespace testkit {

void PellionTest::SetUp() { ParkPointer(); }

void PellionTest::TearDown() {
  info_.reset();
  form_.reset();
  Drain();
}

void PellionTest::Open(const std::optional<std::string>& settings, const std::vector<std::string>& args) {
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

int PellionTest::ClientHeight() { return form_->get_window()->get_height(); }
int PellionTest::ClientWidth() { return form_->get_window()->get_width(); }

bool PellionTest::WaitForSize(int width, int height, int timeout_ms) {
  return RunUntil([&] { return ClientWidth() == width && ClientHeight() == height; }, timeout_ms);
}

}  // namespace testkit
