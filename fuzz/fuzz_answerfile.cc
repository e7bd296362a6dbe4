// SPDX-License-Identifier: GPL-2.0-or-later
// Windows setup's answer file, in whatever encoding it declares.
#include <cstddef>
#include <cstdint>
#include <string>

#include "seedfiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  JudgeAnswerFile("autounattend.xml", std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
