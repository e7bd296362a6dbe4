// SPDX-License-Identifier: GPL-2.0-or-later
// Tests run as root, and root reads and writes files whatever their permission bits
// say. To see how the program meets a file or folder it may not open, a test takes
// away the two capabilities that let root pass over permission bits.
#pragma once

#include <linux/capability.h>

// Removes CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH from the effective capability set
// of the calling thread for the lifetime of the object, and raises them again at the
// end. Capabilities belong to a thread on Linux: only calls made from the thread that
// created the object are refused. For a process without those capabilities (not
// root), nothing changes, as the permission bits already apply.
class DropFileAccessRights {
 public:
  DropFileAccessRights();
  ~DropFileAccessRights();
  DropFileAccessRights(const DropFileAccessRights&) = delete;
  DropFileAccessRights& operator=(const DropFileAccessRights&) = delete;

 private:
  bool dropped_ = false;
  __user_cap_data_struct saved_[_LINUX_CAPABILITY_U32S_3] = {};
};
