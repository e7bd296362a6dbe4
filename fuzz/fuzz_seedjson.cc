// SPDX-License-Identifier: GPL-2.0-or-later
// A config drive's meta_data.json.
#include <cstddef>
#include <cstdint>
#include <string>

#include "seedfiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The string takes the input whole, zero bytes included, because it is built from its size and
  // not from a terminator.
  ReadJsonObject("meta_data.json", std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
