// SPDX-License-Identifier: GPL-2.0-or-later
#include "privileges.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

// The raw system calls act on the calling thread alone, which is what a test wants;
// libcap is not needed for two bits.
void GetCapabilities(__user_cap_data_struct* data) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  if (syscall(SYS_capget, &header, data) != 0)
    throw std::runtime_error(std::string("capget: ") + std::strerror(errno));
}

void SetCapabilities(const __user_cap_data_struct* data) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  if (syscall(SYS_capset, &header, data) != 0)
    throw std::runtime_error(std::string("capset: ") + std::strerror(errno));
}

constexpr __u32 kFileAccessBits = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

}  // namespace

DropFileAccessRights::DropFileAccessRights() {
  GetCapabilities(saved_);
  // Both capabilities have numbers below 32, so they live in the first word.
  if ((saved_[0].effective & kFileAccessBits) == 0) return;
  __user_cap_data_struct reduced[_LINUX_CAPABILITY_U32S_3];
  std::memcpy(reduced, saved_, sizeof reduced);
  reduced[0].effective &= ~kFileAccessBits;
  SetCapabilities(reduced);
  dropped_ = true;
}

DropFileAccessRights::~DropFileAccessRights() {
  // They stay in the permitted set, so raising them again cannot fail.
  if (dropped_) SetCapabilities(saved_);
}
