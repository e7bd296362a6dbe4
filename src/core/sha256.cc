// SPDX-License-Identifier: GPL-2.0-or-later
#include "sha256.h"

#include <dlfcn.h>
#include <openssl/evp.h>
#include <openssl/opensslv.h>

#include <stdexcept>

namespace {

#define PELLION_TEXT(x) #x
#define PELLION_TEXT_OF(x) PELLION_TEXT(x)
// The library the headers above belong to, as the system names it.
const char* const kCryptoLibrary = "libcrypto.so." PELLION_TEXT_OF(OPENSSL_SHLIB_VERSION);

// libcrypto is opened at the first sum rather than linked: linked, it was loaded and
// relocated at every start, 1.4 MB of the program's memory before its window showed.
struct Crypto {
  decltype(&EVP_MD_CTX_new) md_ctx_new = nullptr;
  decltype(&EVP_MD_CTX_free) md_ctx_free = nullptr;
  decltype(&EVP_sha256) sha256 = nullptr;
  decltype(&EVP_DigestInit_ex) digest_init = nullptr;
  decltype(&EVP_DigestUpdate) digest_update = nullptr;
  decltype(&EVP_DigestFinal_ex) digest_final = nullptr;
  std::string error;  // why it can't be used; "" when it can
};

template <typename Function>
void Find(void* library, const char* name, Function* function, std::string* error) {
  *function = reinterpret_cast<Function>(dlsym(library, name));
  if (!*function && error->empty()) *error = std::string(kCryptoLibrary) + " lacks " + name;
}

const Crypto& OpenCrypto() {
  static const Crypto crypto = [] {
    Crypto c;
    // Never closed: the program sums again later.
    void* library = dlopen(kCryptoLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
      const char* reason = dlerror();
      c.error = reason ? reason : kCryptoLibrary;
      return c;
    }
    Find(library, "EVP_MD_CTX_new", &c.md_ctx_new, &c.error);
    Find(library, "EVP_MD_CTX_free", &c.md_ctx_free, &c.error);
    Find(library, "EVP_sha256", &c.sha256, &c.error);
    Find(library, "EVP_DigestInit_ex", &c.digest_init, &c.error);
    Find(library, "EVP_DigestUpdate", &c.digest_update, &c.error);
    Find(library, "EVP_DigestFinal_ex", &c.digest_final, &c.error);
    return c;
  }();
  return crypto;
}

}  // namespace

struct Sha256::State {
  const Crypto& crypto = OpenCrypto();
  EVP_MD_CTX* context = nullptr;
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
  const Crypto& crypto = state_->crypto;
  if (!crypto.error.empty()) throw std::runtime_error("SHA-256 is not available: " + crypto.error);
  state_->context = crypto.md_ctx_new();
  if (!state_->context || crypto.digest_init(state_->context, crypto.sha256(), nullptr) != 1) {
    crypto.md_ctx_free(state_->context);
    throw std::runtime_error("SHA-256 is not available from libcrypto");
  }
}

Sha256::~Sha256() { state_->crypto.md_ctx_free(state_->context); }

void Sha256::Add(const void* bytes, size_t size) {
  if (size > 0) state_->crypto.digest_update(state_->context, bytes, size);
}

std::string Sha256::HexDigest() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  state_->crypto.digest_final(state_->context, digest, &length);
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * length);
  for (unsigned int i = 0; i < length; ++i) {
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 0x0f];
  }
  return hex;
}
