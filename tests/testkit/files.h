// SPDX-License-Identifier: GPL-2.0-or-later
// Real files for tests that need no display: temporary folders, small trees, and
// shell commands whose output is read back.
#pragma once

#include <sys/types.h>

#include <cstdint>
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
// The folders most window tests start from: dir/src holding one small file (a.txt),
// and an empty dir/out for the image.
void MakeSmallSource(const std::string& dir);
bool Exists(const std::string& path);
// A Unix socket bound at path, its descriptor closed: an entry of the tree that is no file.
void MakeSocket(const std::string& path);
// A folder at dir of sparse files, none above 2 GB, of bytes in all: a large folder
// that costs no disk.
void MakeSparseFolder(const std::string& dir, int64_t bytes);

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

// The search path (PATH) as it is now, put back when the object goes, whatever the
// test set in between.
class KeptSearchPath {
 public:
  KeptSearchPath();
  ~KeptSearchPath();
  KeptSearchPath(const KeptSearchPath&) = delete;
  KeptSearchPath& operator=(const KeptSearchPath&) = delete;
  const std::string& Value() const { return value_; }

 private:
  std::string value_;
};

// A shell script at path: "#!/bin/sh", then body. Mode 0644 makes one that may not be run.
void WriteScript(const std::string& path, const std::string& body, mode_t mode = 0755);

// A stand-in for a program, mkisofs unless named otherwise: a shell script in a folder
// of its own that the search path finds before the real program, for what the real one
// can't be made to do on cue. The search path as it was comes back when it goes (one
// stand-in inside another's life, as locals are).
class StandInTool {
 public:
  enum Place {
    FirstOnPath,  // the folder goes before the search path
    AloneOnPath,  // the folder is all the search path holds: the script names its own commands by full path
    OffPath,      // the search path stays: for a child given SearchPath() in an environment of its own
  };
  // The folder on the search path, without a script yet.
  explicit StandInTool(Place place = FirstOnPath, const std::string& name = "mkisofs");
  explicit StandInTool(const std::string& body, Place place = FirstOnPath, const std::string& name = "mkisofs");
  StandInTool(const StandInTool&) = delete;
  StandInTool& operator=(const StandInTool&) = delete;

  // Writes the script anew: the next start runs body.
  void Write(const std::string& body, mode_t mode = 0755);
  const std::string& Folder() const { return dir_.path(); }
  std::string Path() const { return dir_ / name_; }
  // The folder, then the search path as it was: for a child's own environment.
  std::string SearchPath() const { return Folder() + ":" + kept_.Value(); }
  // The search path as it was before the stand-in came.
  const std::string& PathBefore() const { return kept_.Value(); }

 private:
  KeptSearchPath kept_;
  TempDir dir_;
  std::string name_;
};

// Lines that stand-in mkisofs scripts begin with.
// Asked its version, it answers as the real tool does: Pellion takes it for that kind.
std::string VersionAsTheRealTool();
// Asked its version, it says nothing and ends at once: a tool of no known kind.
extern const char* const kVersionUnsaid;
// Builds an image of the folder the arguments end with, into the output they name,
// saying nothing: for a stand-in that tells what it likes but ends as a successful
// build does, with an image that holds the folder (the build reads it back). By
// xorrisofs, which takes any name, whatever the arguments were made for.
std::string ImageOfTheFolder();
// Adds line to file at every run but the question for the version.
std::string NoteEachRun(const std::string& file, const std::string& line = "ran");

// A stand-in for the desktop's file manager: a program that writes the count of its
// arguments and each of them, a line each, made the default for folders
// (inode/directory) in the user's data and configuration folders as GLib knows them,
// which must not be the user's own: a test program of the window has a HOME of its own,
// one without a display sets XDG_DATA_HOME and XDG_CONFIG_HOME first.
class StandInFileManager {
 public:
  StandInFileManager();
  ~StandInFileManager();
  StandInFileManager(const StandInFileManager&) = delete;
  StandInFileManager& operator=(const StandInFileManager&) = delete;

  // What the last start was given ("1\nfile:///out\n"); "" when nothing was started
  // since the last Forget().
  std::string Received() const;
  void Forget();
  // The program gone (false) or back (true): the desktop has no file manager then.
  void SetInstalled(bool installed);

 private:
  TempDir dir_;
  std::string desktop_file_;
  std::string mimeapps_;
};

// The image tool the tests build with. PELLION_TEST_MKISOFS=xorrisofs puts xorrisofs
// first on the search path under the name mkisofs, as RHEL has it, for the whole test
// program; otherwise mkisofs is the system's (Debian's genisoimage).
bool WithXorrisofs();
// The real tool as a program to exec: a stand-in that runs the real tool (as another
// user, say) runs this.
std::string RealMkisofs();

}  // namespace testkit
