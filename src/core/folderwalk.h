// SPDX-License-Identifier: GPL-2.0-or-later
// The walk behind the folder count: counts what the user sees of a folder and notes,
// on the way, what will make mkisofs fail, leave something out or change a name.
// No widgets: the window and a command-line job walk the same way.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "bootsetup.h"
#include "purpose.h"

// Sub-folders, files and bytes below a folder; hidden entries, sockets, pipes and
// devices are left out, links are followed.
struct FolderCounts {
  int64_t files = 0;
  int64_t folders = 0;
  int64_t size = 0;
};

// What the walk saw that the build will meet. mkisofs records a link as a link, so
// nothing behind a link is noted; it takes hidden entries, so they are noted though
// they are not counted. Paths are the folder's path followed by the entry's, in bytes.
struct FolderNotes {
  static constexpr size_t kFirstFew = 10;             // paths kept of each kind
  // Unreadable paths are all kept, up to this many: a tool that stops at them is
  // told each one to leave out.
  static constexpr size_t kUnreadableKept = 100000;
  // genisoimage refuses a file of this size or more ("File ... is larger than 4GiB-1")
  // unless the image also carries UDF; measured: 4294967294 bytes pass, 4294967295 fail.
  static constexpr int64_t kBigFileSize = 4294967295;
  static constexpr size_t kJolietNameLimit = 103;     // UTF-16 units, with -joliet-long

  int64_t big_files = 0;  // files of kBigFileSize or more
  std::string largest_path;
  int64_t largest_size = 0;  // of the big files; 0 when there are none
  int64_t unopened_folders = 0;  // folders that can't be listed, or whose entries can't be examined
  std::vector<std::string> unopened_folder_paths;
  int64_t unreadable_files = 0;  // files the user may not read
  std::vector<std::string> unreadable_file_paths;
  int64_t long_names = 0;  // names of more than kJolietNameLimit UTF-16 units
  std::vector<std::string> long_name_paths;
  // The folders that hold them, as paths below the folder walked ("" for it, else
  // ending with "/"), up to kUnreadableKept: where xorrisofs may have numbered names.
  std::vector<std::string> long_name_folders;
  // Pairs of names of one folder that agree in their first kJolietNameLimit UTF-16
  // units: genisoimage gives them one Joliet name and fails.
  int64_t joliet_clashes = 0;
  std::vector<std::pair<std::string, std::string>> joliet_clash_paths;
  // Names with a character beyond the Basic Multilingual Plane, which UCS-2 lacks.
  int64_t outside_bmp_names = 0;
  std::vector<std::string> outside_bmp_paths;
  // What the files at the top say the folder is for.
  FolderPurpose purpose;
  // The boot loaders it holds at their known paths.
  BootSetup boot;
  // The first few folders at the top, by name: where a seed one folder too deep is
  // looked for when the label asks for one.
  std::vector<std::string> top_folders;

  // What the image will hold, for its size: every entry mkisofs records (hidden ones
  // included, a link as a link), the bytes of their names, the folders among them,
  // and the 2 KiB sectors the files' data take.
  int64_t image_entries = 0;
  int64_t image_name_bytes = 0;
  int64_t image_folders = 0;
  int64_t image_data_sectors = 0;
  // What the links' targets take beyond their records (LinkContinuationBytes).
  int64_t image_link_bytes = 0;
};

// Folders read at once by default. On a cold cache the walk waits on the disk more
// than on the processor, and several folders asked for at once keep the disk's queue
// full. Measured with bench_scan (100,000 files in 10,000 folders, a virtual disk, two
// processors, seven runs), the time of one walker taken as 1: 2 walkers 0.49-0.81,
// 4 walkers 0.43-0.74, 8 walkers 0.31-0.58 (median 0.50), 16 walkers 0.26-0.58 (median
// 0.50): more than 8 gained nothing sure, and cost threads and descriptors.
constexpr size_t kFolderWalkers = 8;

struct WalkHooks {
  // Asked every few milliseconds on the caller's thread; once true, every walker stops
  // at its next entry and WalkFolder returns at once, leaving the counts and notes
  // incomplete. A walker that waits on a stalled disk meanwhile ends on its own when the
  // disk answers; it touches nothing of the caller's.
  std::function<bool()> stopped;
  // Told the counts so far on the caller's thread, every progress_interval while the
  // walkers read. It only reports: the caller decides what to show and when.
  std::function<void(const FolderCounts&)> progress;
  std::chrono::steady_clock::duration progress_interval = std::chrono::milliseconds(4);
  // Threads reading folders; 1 reads them one at a time.
  size_t walkers = kFolderWalkers;
  // For a test: runs on a walker's thread before it reads a folder's listing (the
  // folder's path, ending with "/"), as a slow or stalled disk would take its time there.
  // A copy is kept by the walkers, which a stop may leave behind: what it uses must
  // outlive them.
  std::function<void(const std::string& folder)> reading;
};

// Walks folder (which ends with "/") and everything below it, adding to counts and,
// when notes is given, to notes. Several walkers read folders at once; the counts and
// the notes, paths and their order included, are those of one walker reading the tree
// depth first. Holds a bounded number of descriptors however deep or wide the tree is,
// and enters no folder twice along one path (links back up).
void WalkFolder(const std::string& folder, FolderCounts& counts, FolderNotes* notes, const WalkHooks& hooks);

// The length of a file name in the UTF-16 units of a Joliet name: characters of a
// UTF-8 name, two for one beyond the Basic Multilingual Plane; a name that is not
// UTF-8 throughout (a bad byte anywhere, an overlong form, a surrogate, a code point
// beyond U+10FFFF) is read as one character per byte.
size_t JolietLength(const char* name, size_t bytes);
// The bytes of the Rock Ridge fields (SL) that hold a link's target: a record of two
// bytes and the text for each part between slashes (the root, "." and ".." have no
// text), a part of more than 255 bytes in several, and five bytes for each field of
// at most 255 bytes.
int64_t RockRidgeLinkBytes(const char* target, size_t bytes);
// What a link of that target and a name of name_bytes takes in the image beyond its
// record: a target that does not fit in the record moves with the fields after it to a
// continuation area, and xorrisofs starts a sector for an area that does not fit in
// what is left of the last one (measured: 300 links of 1,003 bytes take a sector each).
int64_t LinkContinuationBytes(const char* target, size_t bytes, size_t name_bytes);
// The bytes of name's first units UTF-16 units, whole characters only, read as
// JolietLength reads them.
size_t JolietHeadBytes(const char* name, size_t bytes, size_t units);
// The Joliet name that xorrisofs writes for name, measured with xorrisofs 1.5.4: a
// folder and a name without an extension keep their first kJolietNameLimit UTF-16
// units; a file keeps its extension, the first 3 units of it when the name is long,
// and as much of the name before it as makes kJolietNameLimit units without the dot.
// (genisoimage keeps the first kJolietNameLimit units of every name.)
std::string XorrisofsJolietName(const std::string& name, bool folder);
