// SPDX-License-Identifier: GPL-2.0-or-later
// Stands in for Pellion when a test runs a written script: records the arguments it
// was started with, so the test can compare them with what the script meant to pass.
//
// Appends to the file named by ARGV_PROBE_OUT each argument followed by a NUL byte,
// then the run's end mark "\n--END--\n". No argument can hold a NUL byte, so the
// mark cannot be mistaken for an argument.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  const char* out_path = std::getenv("ARGV_PROBE_OUT");
  if (out_path == nullptr) {
    std::fprintf(stderr, "argv_probe: ARGV_PROBE_OUT is not set\n");
    return 2;
  }
  FILE* out = std::fopen(out_path, "ab");
  if (out == nullptr) {
    std::fprintf(stderr, "argv_probe: %s: %s\n", out_path, std::strerror(errno));
    return 2;
  }
  for (int i = 1; i < argc; ++i) {
    std::fwrite(argv[i], 1, std::strlen(argv[i]), out);
    std::fputc('\0', out);
  }
  std::fputs("\n--END--\n", out);
  return std::fclose(out) == 0 ? 0 : 2;
}
