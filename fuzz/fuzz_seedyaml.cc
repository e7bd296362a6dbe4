// SPDX-License-Identifier: GPL-2.0-or-later
// A seed's YAML files, each read as its reader reads it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "seedfiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  UserDataFault("#cloud-config\n" + text);
  UserDataFault(text);
  MetaDataFault(text);
  NetworkConfigFault(text);
  YamlTopKeys(text);
  return 0;
}
