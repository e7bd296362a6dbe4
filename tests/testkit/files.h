// SPDX-License-Identifier: GPL-2.0-or-later
// Real files for tests that need no display: temporary folders, small trees, and
// shell commands whose output is read back.
#pragma once

#include <functional>
#include <string>

namespace testkit {

// A temporary folder, removed with everything in it at the end of its life.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Small file helpers for building trees.
void WriteFile(const std::string& path, const std::string& content);
std::string ReadFile(const std::string& path);
void MakeDirs(const std::string& path);
bool Exists(const std::string& path);

// A tmpfs of the given size ("2m") mounted on path (made if missing) for the life of
// the object, to fill a drive on cue; mounted() is false where mounting is refused.
class SmallTmpfs {
 public:
  SmallTmpfs(const std::string& path, const char* size);
  ~SmallTmpfs();
  SmallTmpfs(const SmallTmpfs&) = delete;
  SmallTmpfs& operator=(const SmallTmpfs&) = delete;
  bool mounted() const { return mounted_; }

 private:
  std::string path_;
  bool mounted_ = false;
};

// A disk on cue: image attached to a free loop device, and a block device node of its
// own at node (outside /dev, so that a fault that replaces the node harms no device the
// system uses). available() is false, with why(), where loop devices can't be had.
class LoopDisk {
 public:
  LoopDisk(const std::string& image, const std::string& node);
  ~LoopDisk();
  LoopDisk(const LoopDisk&) = delete;
  LoopDisk& operator=(const LoopDisk&) = delete;
  bool available() const { return !device_.empty(); }
  const std::string& why() const { return why_; }
  // What the disk holds now, read through the loop device.
  std::string Contents() const;

 private:
  std::string device_;
  std::string why_;
};

// Runs a shell command and returns its standard output; *status gets its wait status.
std::string Capture(const std::string& command, int* status = nullptr);

// What cloud-init makes of an image, with its own code (installed for the tests, and
// switched off): the image's files extracted as a mount shows them (Rock Ridge names),
// read by the NoCloud reader (the user-data it takes) or the ConfigDrive reader (the
// instance id it takes); or the reader's error, as "Class: message".
std::string CloudInitNoCloudUserData(const std::string& iso);
std::string CloudInitConfigDriveId(const std::string& iso);

// Looks at done() every few milliseconds until it holds or the deadline passes, for
// tests without a main loop; returns done().
bool WaitUntil(const std::function<bool()>& done, int timeout_ms = 30000);

// The image tool the tests build with. PELLION_TEST_MKISOFS=xorrisofs puts xorrisofs
// first on the search path under the name mkisofs, as RHEL has it, for the whole test
// program; otherwise mkisofs is the system's (Debian's genisoimage).
bool WithXorrisofs();
// The real tool as a program to exec: a stand-in that runs the real tool (as another
// user, say) runs this.
std::string RealMkisofs();

}  // namespace testkit
