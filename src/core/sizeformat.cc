// SPDX-License-Identifier: GPL-2.0-or-later
#include "sizeformat.h"

#include <glib.h>
#include <libintl.h>

#include <cstdio>
#include <cstdlib>

#include "displaytext.h"

#include <glibmm/i18n.h>

std::string FormatCount(int64_t n) { return std::to_string(n); }

std::string FormatSize(int64_t bytes) {
  if (bytes < 1000000000000000LL) return std::to_string(bytes);
  // The point whatever the locale: the figure goes into the job list and the script.
  char buf[G_ASCII_DTOSTR_BUF_SIZE];
  g_ascii_formatd(buf, sizeof buf, "%.14E", static_cast<double>(bytes));  // d.ddddddddddddddE+NN
  std::string s(buf);
  const auto e = s.find('E');
  std::string mantissa = s.substr(0, e);
  const int exponent = std::atoi(s.c_str() + e + 1);
  while (mantissa.back() == '0') mantissa.pop_back();
  if (mantissa.back() == '.') mantissa.pop_back();
  return mantissa + "E" + std::to_string(exponent);
}

std::string ByteCount(int64_t bytes) {
  char digits[32];
  std::snprintf(digits, sizeof digits, "%'lld", static_cast<long long>(bytes));
  // TRANSLATORS: %1 is a number, its digits grouped as the locale groups them.
  return Composed(ngettext("%1 byte", "%1 bytes", static_cast<unsigned long>(bytes)), digits);
}

namespace {
std::string ScaledSize(int64_t bytes, double base, const char* const (&units)[6]) {
  if (static_cast<double>(bytes) < base) return ByteCount(bytes);
  double value = static_cast<double>(bytes) / base;
  size_t unit = 0;
  // Rounding to one decimal must not give "1000.0 MB".
  while (value >= base - 0.05 && unit + 1 < 6) {
    value /= base;
    ++unit;
  }
  char number[32];
  std::snprintf(number, sizeof number, "%.1f", value);
  return Composed(_(units[unit]), number);
}
}  // namespace

std::string ReadableSize(int64_t bytes) {
  // TRANSLATORS: %1 is a number with one decimal. "kB" is 1000 bytes, "MB" a million.
  static const char* const units[6] = {N_("%1 kB"), N_("%1 MB"), N_("%1 GB"), N_("%1 TB"), N_("%1 PB"), N_("%1 EB")};
  return ScaledSize(bytes, 1000.0, units);
}

std::string BinarySize(int64_t bytes) {
  // TRANSLATORS: %1 is a number with one decimal. "KiB" is 1024 bytes, "MiB" 1024 KiB.
  static const char* const units[6] = {N_("%1 KiB"), N_("%1 MiB"), N_("%1 GiB"), N_("%1 TiB"), N_("%1 PiB"),
                                       N_("%1 EiB")};
  return ScaledSize(bytes, 1024.0, units);
}
