// SPDX-License-Identifier: GPL-2.0-or-later
// The settings file: read, its values taken, changed and written back.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "settingsfile.h"
#include "settingsvalues.h"

// Each input becomes the whole settings file; FileError is the only exception caught, so any other
// escapes to the fuzzer.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Named by process id so parallel fuzzing processes never share a file; every run overwrites it.
  static const std::string path = "/tmp/pellion-fuzz-" + std::to_string(getpid()) + ".ini";
  const std::string text(reinterpret_cast<const char*>(data), size);
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return 0;
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
  try {
    const SettingsValues values = ReadSettingsValues(path, 0);
    IniFile ini(path);
    ini.ReadInteger("Options", "CharsetIndex", -1);
    // The input's own bytes also become a value and a section name, so writing meets odd names and
    // not only odd file contents.
    ini.WriteString("Options", "Key", text.substr(0, 16));
    ini.WriteBool(text.substr(0, 8), "UseJoliet", values.use_joliet);
    ini.Text();
    // Writing the values back and reading them again tests the round trip.
    WriteSettingsValues(path, values);
    ReadSettingsValues(path, 0);
  } catch (const FileError&) {
  }
  return 0;
}
