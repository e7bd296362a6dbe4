// SPDX-License-Identifier: GPL-2.0-or-later
#include "discimage.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

bool IsDiscImage(const std::string& path) {
  // A 32768-byte system area, then the descriptor's one type byte, then "CD001".
  constexpr off_t kIdentifierOffset = 32769;
  // O_NONBLOCK keeps a FIFO from blocking the open.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  char identifier[5];
  // A short or failed read, as from a smaller file or a folder, gives false.
  const bool found = pread(fd, identifier, sizeof identifier, kIdentifierOffset) == sizeof identifier &&
                     std::memcmp(identifier, "CD001", sizeof identifier) == 0;
  close(fd);
  return found;
}
