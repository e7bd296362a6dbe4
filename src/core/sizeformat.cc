// SPDX-License-Identifier: GPL-2.0-or-later
#include "sizeformat.h"

#include <cstdio>
#include <cstdlib>

std::string FormatCount(int64_t n) { return std::to_string(n); }

std::string FormatSize(int64_t bytes) {
  if (bytes < 1000000000000000LL) return std::to_string(bytes);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.14E", static_cast<double>(bytes));  // d.ddddddddddddddE+NN
  std::string s(buf);
  const auto e = s.find('E');
  std::string mantissa = s.substr(0, e);
  const int exponent = std::atoi(s.c_str() + e + 1);
  while (mantissa.back() == '0') mantissa.pop_back();
  if (mantissa.back() == '.') mantissa.pop_back();
  return mantissa + "E" + std::to_string(exponent);
}

namespace {
std::string ScaledSize(int64_t bytes, double base, const char* const (&units)[6]) {
  if (static_cast<double>(bytes) < base) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
  double value = static_cast<double>(bytes) / base;
  size_t unit = 0;
  // Rounding to one decimal must not give "1000.0 MB".
  while (value >= base - 0.05 && unit + 1 < 6) {
    value /= base;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
  return text;
}
}  // namespace

std::string ReadableSize(int64_t bytes) {
  static const char* const units[6] = {"kB", "MB", "GB", "TB", "PB", "EB"};
  return ScaledSize(bytes, 1000.0, units);
}

std::string BinarySize(int64_t bytes) {
  static const char* const units[6] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
  return ScaledSize(bytes, 1024.0, units);
}
