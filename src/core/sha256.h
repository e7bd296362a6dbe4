// SPDX-License-Identifier: GPL-2.0-or-later
// SHA-256 of an image as it is read, through OpenSSL's libcrypto, which uses the CPU's
// SHA instructions where there are some (about 0.9 GB/s here, where GLib's checksum
// reaches 110 to 140 MB/s).
#pragma once

#include <cstddef>
#include <memory>
#include <string>

class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void Add(const void* bytes, size_t size);
  // The digest in lower-case hex, as sha256sum writes it; ends the sum.
  std::string HexDigest();

 private:
  struct State;
  std::unique_ptr<State> state_;
};
