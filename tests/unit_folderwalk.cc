// SPDX-License-Identifier: GPL-2.0-or-later
// The walk behind the folder count, without a window: trees deeper than the
// open-file limit, and the notes on what the build will meet, on real folders.
// Unreadable entries are seen as an unprivileged user (DropFileAccessRights).
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

#include "folderwalk.h"
#include "files.h"
#include "privileges.h"
#include "stall.h"

using namespace testkit;

namespace {

struct Walked {
  FolderCounts counts;
  FolderNotes notes;
};

Walked Walk(const std::string& folder, const WalkHooks& hooks = {}) {
  Walked w;
  WalkFolder(folder + "/", w.counts, &w.notes, hooks);
  return w;
}

// A chain of depth folders "d" below root, each holding one file of 1 byte: made by
// relative steps, as its path is longer than any path the system accepts.
void MakeChain(const std::string& root, int depth) {
  int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  for (int i = 0; i < depth; ++i) {
    ASSERT_EQ(mkdirat(fd, "d", 0755), 0);
    const int next = openat(fd, "d", O_RDONLY | O_DIRECTORY);
    close(fd);
    ASSERT_GE(next, 0);
    fd = next;
    const int file = openat(fd, "f", O_CREAT | O_WRONLY, 0644);
    ASSERT_EQ(write(file, "x", 1), 1);
    close(file);
  }
  close(fd);
}

// Lowers the soft limit of open files for its lifetime.
class FileLimit {
 public:
  explicit FileLimit(rlim_t soft) {
    getrlimit(RLIMIT_NOFILE, &saved_);
    rlimit lowered = saved_;
    lowered.rlim_cur = soft;
    setrlimit(RLIMIT_NOFILE, &lowered);
  }
  ~FileLimit() { setrlimit(RLIMIT_NOFILE, &saved_); }

 private:
  rlimit saved_;
};

void MakeSparse(const std::string& path, int64_t size) {
  const int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, size), 0);
  close(fd);
}

}  // namespace

TEST(FolderWalk, CountsEveryLevelOfATreeDeeperThanTheOpenFileLimit) {
  TempDir root;
  MakeChain(root.path(), 1500);
  FileLimit limit(1024);
  const Walked w = Walk(root.path());
  EXPECT_EQ(w.counts.folders, 1500);
  EXPECT_EQ(w.counts.files, 1500);
  EXPECT_EQ(w.counts.size, 1500);
  EXPECT_EQ(w.notes.unopened_folders, 0);
  // The walk gave its descriptors back.
  const int fd = open("/dev/null", O_RDONLY);
  EXPECT_LT(fd, 64);
  close(fd);
}

TEST(FolderWalk, DeepFoldersReachedThroughALinkAreCountedWhole) {
  // Deep below the bound of held listings, a link leads into another deep chain: on
  // the way back, the folder above the link is not the link target's "..".
  TempDir root;
  MakeDirs(root / "a");
  MakeDirs(root / "b");
  MakeChain(root / "a", 100);
  MakeChain(root / "b", 100);
  std::string deep_a = root / "a", deep_b = root / "b";
  for (int i = 0; i < 80; ++i) deep_a += "/d";
  for (int i = 0; i < 90; ++i) deep_b += "/d";
  ASSERT_EQ(symlink(deep_b.c_str(), (deep_a + "/jump").c_str()), 0);
  WriteFile(deep_a + "/zz-after", "12345");  // listed after the link or before: counted either way
  const Walked w = Walk(root.path());
  // a: 1 + 100 folders, 100 files; b: 1 + 100 folders, 100 files; the link: 1 folder
  // holding b's last 10 levels (10 folders, 11 files with the one in its top).
  EXPECT_EQ(w.counts.folders, 101 + 101 + 1 + 10);
  EXPECT_EQ(w.counts.files, 100 + 100 + 1 + 11);
  EXPECT_EQ(w.counts.size, 100 + 100 + 5 + 11);
}

namespace {

bool WaitFor(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace

TEST(FolderWalk, CountsGoOnBesideAStalledFolderAndAStopEndsTheWalkAtOnce) {
  TempDir root;
  for (int d = 0; d < 20; ++d) {
    MakeDirs(root / ("d" + std::to_string(d)));
    for (int f = 0; f < 50; ++f) WriteFile(root / ("d" + std::to_string(d) + "/f" + std::to_string(f)), "x");
  }
  auto stall = Stall::In("/d7/");
  std::vector<FolderCounts> reports;
  WalkHooks hooks;
  hooks.reading = stall->Hook();
  hooks.progress_interval = std::chrono::steady_clock::duration::zero();
  hooks.progress = [&](const FolderCounts& so_far) { reports.push_back(so_far); };
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Stops once the other walkers have counted all the rest, the stalled one waiting.
  hooks.stopped = [&] {
    return (stall->Waiting() && !reports.empty() && reports.back().files == 19 * 50) ||
           std::chrono::steady_clock::now() > give_up;
  };
  const Walked w = Walk(root.path(), hooks);
  EXPECT_FALSE(stall->Left());  // the walk did not wait for it
  EXPECT_EQ(w.counts.folders, 20);
  EXPECT_EQ(w.counts.files, 19 * 50);
  for (size_t i = 1; i < reports.size(); ++i) EXPECT_GE(reports[i].files, reports[i - 1].files);
  stall->Release();
  EXPECT_TRUE(WaitFor([&] { return stall->Left(); }));
}

TEST(FolderWalk, FoldersRemovedWhileWaitingHoldNothing) {
  // More folders than wait with a descriptor: some are opened again by their path.
  TempDir root;
  for (int d = 0; d < 100; ++d) {
    MakeDirs(root / ("d" + std::to_string(d) + "/inner"));
    WriteFile(root / ("d" + std::to_string(d) + "/f"), "12");
  }
  std::string first;
  WalkHooks hooks;
  hooks.walkers = 1;  // nothing else is read before the first sub-folder
  hooks.reading = [&](const std::string& folder) {
    if (folder == root.path() + "/" || !first.empty()) return;
    first = folder;
    for (int d = 0; d < 100; ++d) {
      const std::string other = root / ("d" + std::to_string(d)) + "/";
      if (other == folder) continue;
      std::remove((other + "f").c_str());
      rmdir((other + "inner").c_str());
      rmdir(other.c_str());
    }
  };
  const Walked w = Walk(root.path(), hooks);
  EXPECT_EQ(w.counts.folders, 100 + 1);  // each found, and the one read holds "inner"
  EXPECT_EQ(w.counts.files, 1);
  EXPECT_EQ(w.notes.unopened_folders, 0);
}

TEST(FolderWalk, NotesWhatTheBuildWillMeet) {
  TempDir outside;
  MakeSparse(outside / "elsewhere.img", 5LL << 30);
  MakeDirs(outside / "far");
  WriteFile(outside / "far/" + std::string(120, 'q'), "");
  TempDir root;
  const std::string r = root.path();
  MakeSparse(r + "/video.mkv", 6LL << 30);
  MakeSparse(r + "/exactly4g.bin", 4LL << 30);
  MakeSparse(r + "/limit.bin", 4294967295);        // genisoimage's first size too large
  MakeSparse(r + "/below.bin", 4294967294);        // the largest it takes
  MakeSparse(r + "/.hidden-big", 7LL << 30);  // hidden: not counted, but in the image
  symlink((outside / "elsewhere.img").c_str(), (r + "/link.img").c_str());  // recorded as a link
  symlink((outside / "far").c_str(), (r + "/far-link").c_str());
  const std::string n103(103, 'a'), n104 = std::string(100, 'b') + ".txt";
  WriteFile(r + "/" + n103, "");
  WriteFile(r + "/" + n104, "");
  WriteFile(r + "/" + std::string(101, 'c') + "\xc3\xa9\xc3\xa9", "");       // 103 characters in 105 bytes
  WriteFile(r + "/" + std::string(100, 'e') + "\xf0\x9f\x98\x80\xf0\x9f\x98\x80", "");  // 104 UTF-16 units
  WriteFile(r + "/" + std::string(103, 'l') + "\xe9", "");                   // Latin-1: 104 bytes
  MakeDirs(r + "/" + std::string(110, 'D'));
  const Walked w = Walk(r);

  EXPECT_EQ(w.counts.files, 4 + 1 + 5 + 1);  // links are followed: to a file and into a folder
  EXPECT_EQ(w.notes.big_files, 4);
  EXPECT_EQ(w.notes.largest_path, r + "/.hidden-big");
  EXPECT_EQ(w.notes.largest_size, 7LL << 30);
  EXPECT_EQ(w.notes.long_names, 4);
  std::vector<std::string> expected_long = {r + "/" + n104, r + "/" + std::string(100, 'e') + "\xf0\x9f\x98\x80\xf0\x9f\x98\x80",
                                            r + "/" + std::string(103, 'l') + "\xe9", r + "/" + std::string(110, 'D')};
  std::vector<std::string> long_paths = w.notes.long_name_paths;
  std::sort(long_paths.begin(), long_paths.end());
  std::sort(expected_long.begin(), expected_long.end());
  EXPECT_EQ(long_paths, expected_long);
  EXPECT_EQ(w.notes.unreadable_files, 0);
  EXPECT_EQ(w.notes.unopened_folders, 0);
}

TEST(FolderWalk, KeepsTheFirstFewPathsAndCountsAll) {
  TempDir root;
  for (int i = 0; i < 25; ++i) WriteFile(root / (std::to_string(i) + std::string(110, 'x')), "");
  const Walked w = Walk(root.path());
  EXPECT_EQ(w.notes.long_names, 25);
  EXPECT_EQ(w.notes.long_name_paths.size(), FolderNotes::kFirstFew);
}

TEST(FolderWalk, NotesWhatAUserMayNotRead) {
  TempDir root;
  const std::string r = root.path();
  MakeDirs(r + "/closed/inside");
  WriteFile(r + "/closed/secret", "s");
  MakeDirs(r + "/listable-only");  // names can be read, the entries not examined
  WriteFile(r + "/listable-only/one", "1");
  WriteFile(r + "/listable-only/two", "2");
  WriteFile(r + "/private.txt", "p");
  WriteFile(r + "/.private-hidden", "p");
  WriteFile(r + "/open.txt", "o");
  MakeDirs(r + "/.hidden-dir");
  WriteFile(r + "/.hidden-dir/locked", "l");
  symlink((r + "/private.txt").c_str(), (r + "/link-to-private").c_str());  // the link is what goes in
  symlink((r + "/closed/secret").c_str(), (r + "/link-into-closed").c_str());  // its target out of reach
  chmod((r + "/closed").c_str(), 0);
  chmod((r + "/listable-only").c_str(), 0444);
  chmod((r + "/private.txt").c_str(), 0);
  chmod((r + "/.private-hidden").c_str(), 0);
  chmod((r + "/.hidden-dir/locked").c_str(), 0200);
  Walked w;
  {
    DropFileAccessRights as_a_user;
    w = Walk(r);
  }
  EXPECT_EQ(w.counts.folders, 2);
  EXPECT_EQ(w.notes.unopened_folders, 2);
  std::vector<std::string> folders = w.notes.unopened_folder_paths;
  std::sort(folders.begin(), folders.end());
  EXPECT_EQ(folders, (std::vector<std::string>{r + "/closed", r + "/listable-only"}));
  EXPECT_EQ(w.notes.unreadable_files, 3);
  std::vector<std::string> files = w.notes.unreadable_file_paths;
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{r + "/.hidden-dir/locked", r + "/.private-hidden", r + "/private.txt"}));

  // Root reads everything.
  const Walked as_root = Walk(r);
  EXPECT_EQ(as_root.notes.unreadable_files + as_root.notes.unopened_folders, 0);
}

TEST(FolderWalk, AFolderThatCanNotBeOpenedIsNoted) {
  TempDir root;
  MakeDirs(root / "locked");
  chmod((root / "locked").c_str(), 0);
  Walked w;
  {
    DropFileAccessRights as_a_user;
    w = Walk(root / "locked");
  }
  EXPECT_EQ(w.counts.folders + w.counts.files, 0);
  EXPECT_EQ(w.notes.unopened_folder_paths, (std::vector<std::string>{root / "locked"}));
  // A folder that is not there is nothing the build will meet.
  EXPECT_EQ(Walk(root / "gone").notes.unopened_folders, 0);
}

TEST(FolderWalk, JolietLengthCountsUtf16Units) {
  struct Case {
    const char* name;
    size_t units;
  };
  const Case cases[] = {
      {"abc", 3},
      {"caf\xc3\xa9", 4},               // é: one unit
      {"\xe4\xb8\xad", 1},              // 中
      {"a\xf0\x9f\x98\x80", 3},         // 😀: a surrogate pair
      {"caf\xe9", 4},                   // Latin-1: one per byte
      {"\xc3", 1},                      // cut short
  };
  for (const auto& c : cases) EXPECT_EQ(JolietLength(c.name, std::strlen(c.name)), c.units) << c.name;
}

// A name that is not UTF-8 throughout is read as one character per byte, by the
// length and by the cut alike: otherwise the cut of a long name falls elsewhere than
// the length says, and two names that clash are missed (or two that don't, reported).
struct BadBytes {
  const char* what;
  std::string name;
};

void PrintTo(const BadBytes& row, std::ostream* out) { *out << row.what; }

class NotUtf8 : public testing::TestWithParam<BadBytes> {};

TEST_P(NotUtf8, CountsOneUnitPerByteInTheLengthAndTheCut) {
  const std::string& name = GetParam().name;
  EXPECT_EQ(JolietLength(name.data(), name.size()), name.size());
  EXPECT_EQ(JolietHeadBytes(name.data(), name.size(), FolderNotes::kJolietNameLimit), FolderNotes::kJolietNameLimit);
  EXPECT_EQ(JolietHeadBytes(name.data(), name.size(), name.size()), name.size());

  // The walk reads it so too: two such names alike in their first 103 bytes clash,
  // and a name read byte by byte holds no character beyond the BMP.
  TempDir root;
  std::string other = name;
  other[150] = static_cast<char>(other[150] ^ 1);
  WriteFile(root / name, "");
  WriteFile(root / other, "");
  const Walked w = Walk(root.path());
  EXPECT_EQ(w.notes.long_names, 2);
  EXPECT_EQ(w.notes.joliet_clashes, 1);
  EXPECT_EQ(w.notes.outside_bmp_names, 0);
}

const std::string kSixtyEmoji = [] {
  std::string text;
  for (int i = 0; i < 60; ++i) text += "\xf0\x9f\x98\x80";
  return text;
}();

INSTANTIATE_TEST_SUITE_P(
    FolderWalk, NotUtf8,
    testing::Values(BadBytes{"byte_ff", "\xff" + kSixtyEmoji}, BadBytes{"byte_fe", kSixtyEmoji + "\xfe"},
                    BadBytes{"lone_continuation", "\x80" + kSixtyEmoji},
                    BadBytes{"overlong_slash", "\xc0\xaf" + kSixtyEmoji},
                    BadBytes{"overlong_three_bytes", "\xe0\x80\xaf" + kSixtyEmoji},
                    BadBytes{"surrogate", "\xed\xa0\x80" + kSixtyEmoji},
                    BadBytes{"beyond_10ffff", "\xf4\x90\x80\x80" + kSixtyEmoji},
                    BadBytes{"lead_f5", "\xf5\x80\x80\x80" + kSixtyEmoji},
                    BadBytes{"cut_at_the_end", kSixtyEmoji + "\xf0\x9f\x98"}),
    [](const testing::TestParamInfo<BadBytes>& row) { return std::string(row.param.what); });

TEST(FolderWalk, TheCutOfAUtf8NameTakesWholeCharacters) {
  EXPECT_EQ(JolietLength(kSixtyEmoji.data(), kSixtyEmoji.size()), 120u);
  // 51 emoji make 102 units: a 52nd would cross the limit of 103.
  EXPECT_EQ(JolietHeadBytes(kSixtyEmoji.data(), kSixtyEmoji.size(), FolderNotes::kJolietNameLimit), 204u);
  const std::string mixed = "a" + kSixtyEmoji;
  EXPECT_EQ(JolietHeadBytes(mixed.data(), mixed.size(), FolderNotes::kJolietNameLimit), 205u);
}

// ---- several walkers against one ----

namespace {

void ExpectSameWalk(const Walked& one, const Walked& many) {
  EXPECT_EQ(many.counts.files, one.counts.files);
  EXPECT_EQ(many.counts.folders, one.counts.folders);
  EXPECT_EQ(many.counts.size, one.counts.size);
  const FolderNotes &a = one.notes, &b = many.notes;
  EXPECT_EQ(b.big_files, a.big_files);
  EXPECT_EQ(b.largest_path, a.largest_path);
  EXPECT_EQ(b.largest_size, a.largest_size);
  EXPECT_EQ(b.unopened_folders, a.unopened_folders);
  EXPECT_EQ(b.unopened_folder_paths, a.unopened_folder_paths);
  EXPECT_EQ(b.unreadable_files, a.unreadable_files);
  EXPECT_EQ(b.unreadable_file_paths, a.unreadable_file_paths);
  EXPECT_EQ(b.long_names, a.long_names);
  EXPECT_EQ(b.long_name_paths, a.long_name_paths);
  EXPECT_EQ(b.long_name_folders, a.long_name_folders);
  EXPECT_EQ(b.joliet_clashes, a.joliet_clashes);
  EXPECT_EQ(b.joliet_clash_paths, a.joliet_clash_paths);
  EXPECT_EQ(b.outside_bmp_names, a.outside_bmp_names);
  EXPECT_EQ(b.outside_bmp_paths, a.outside_bmp_paths);
  EXPECT_EQ(b.top_folders, a.top_folders);
  EXPECT_EQ(b.image_entries, a.image_entries);
  EXPECT_EQ(b.image_name_bytes, a.image_name_bytes);
  EXPECT_EQ(b.image_folders, a.image_folders);
  EXPECT_EQ(b.image_data_sectors, a.image_data_sectors);
  EXPECT_EQ(b.image_link_bytes, a.image_link_bytes);
}

Walked WalkWith(const std::string& folder, size_t walkers) {
  WalkHooks hooks;
  hooks.walkers = walkers;
  return Walk(folder, hooks);
}

void Link(const std::string& target, const std::string& at) { ASSERT_EQ(symlink(target.c_str(), at.c_str()), 0); }

// Folders each holding what the notes keep a few of (long names, a Joliet clash, a
// name beyond the BMP, a big file): the few kept are the first met, in walk order.
void MakeNoteworthyFolders(const std::string& r, int count) {
  for (int d = 0; d < count; ++d) {
    const std::string folder = r + "/n" + std::to_string(d);
    MakeDirs(folder + "/deeper");
    WriteFile(folder + "/" + std::string(104, 'a') + "1", "");
    WriteFile(folder + "/" + std::string(104, 'a') + "2", "");
    WriteFile(folder + "/deeper/" + std::string(110, 'b'), "");
    WriteFile(folder + "/emoji\xf0\x9f\x98\x80", "");
    MakeSparse(folder + "/big.img", FolderNotes::kBigFileSize + d % 3);  // equals: the first is kept
  }
}

struct Fixture {
  const char* what;
  void (*build)(const std::string& root, const std::string& outside);
  bool as_a_user;  // unreadable entries are seen so
};

void PrintTo(const Fixture& row, std::ostream* out) { *out << row.what; }

const Fixture kFixtures[] = {
    {"links",
     [](const std::string& r, const std::string& o) {
       WriteFile(o + "/file", "12345");
       MakeDirs(o + "/far/below");
       WriteFile(o + "/far/below/" + std::string(120, 'q'), "1");
       MakeDirs(r + "/a");
       WriteFile(r + "/a/plain", "abc");
       Link(o + "/file", r + "/to-file");
       Link(r + "/to-file", r + "/a/to-link");
       Link(o + "/far", r + "/far-1");  // one folder reached twice: counted twice
       Link(o + "/far", r + "/a/far-2");
       Link(o + "/nothing", r + "/dangling");
       Link(std::string(300, 'x'), r + "/a/long-target");
     },
     false},
    {"loops",
     [](const std::string& r, const std::string&) {
       MakeDirs(r + "/x/y/z");
       WriteFile(r + "/x/y/z/f", "1");
       Link(r, r + "/x/to-top");
       Link(r + "/x", r + "/x/y/z/to-x");
       Link("..", r + "/x/y/up");
       Link(r + "/cycle-2", r + "/cycle-1");
       Link(r + "/cycle-1", r + "/cycle-2");
       Link("self", r + "/self");
       Link(r + "/x/y", r + "/sideways");  // not on the path: counted whole again
     },
     false},
    {"unreadable, seen as a user",
     [](const std::string& r, const std::string&) {
       for (int d = 0; d < 12; ++d) {
         const std::string folder = r + "/u" + std::to_string(d);
         MakeDirs(folder + "/closed/inside");
         MakeDirs(folder + "/listable-only");
         WriteFile(folder + "/listable-only/one", "1");
         WriteFile(folder + "/private", "p");
         WriteFile(folder + "/open", "o");
         Link(folder + "/closed/inside", folder + "/into-closed");
         chmod((folder + "/closed").c_str(), 0);
         chmod((folder + "/listable-only").c_str(), 0444);
         chmod((folder + "/private").c_str(), 0);
       }
     },
     true},
    {"hidden entries",
     [](const std::string& r, const std::string&) {
       MakeDirs(r + "/.git/objects");
       WriteFile(r + "/.git/objects/" + std::string(110, 'h'), "12");
       WriteFile(r + "/.hidden", "12345");
       WriteFile(r + "/..notes", "1234567");
       WriteFile(r + "/...", "1");
       MakeDirs(r + "/shown/.inner");
       WriteFile(r + "/shown/.inner/f", "1");
       WriteFile(r + "/shown/f", "1");
       Link(r + "/shown", r + "/.hidden-link");
     },
     false},
    {"special files",
     [](const std::string& r, const std::string&) {
       MakeDirs(r + "/dev");
       ASSERT_EQ(mkfifo((r + "/dev/fifo").c_str(), 0644), 0);
       MakeSocket(r + "/dev/socket");
       struct stat null_device;
       ASSERT_EQ(stat("/dev/null", &null_device), 0);
       ASSERT_EQ(mknod((r + "/dev/null").c_str(), S_IFCHR | 0666, null_device.st_rdev), 0);
       Link(r + "/dev/fifo", r + "/to-fifo");
       WriteFile(r + "/dev/file", "12");
     },
     false},
    {"wide, with notes kept a few at a time",
     [](const std::string& r, const std::string&) { MakeNoteworthyFolders(r, 90); },
     false},
    {"deep",
     [](const std::string& r, const std::string&) {
       MakeChain(r, 300);
       MakeNoteworthyFolders(r + "/d/d/d", 3);
     },
     false},
};

class ManyWalkers : public testing::TestWithParam<Fixture> {};

}  // namespace

TEST_P(ManyWalkers, CountAndNoteAsOneWalkerDoes) {
  TempDir root, outside;
  GetParam().build(root.path(), outside.path());
  std::unique_ptr<DropFileAccessRights> as_a_user;
  if (GetParam().as_a_user) as_a_user = std::make_unique<DropFileAccessRights>();
  const Walked one = WalkWith(root.path(), 1);
  EXPECT_GT(one.counts.folders + one.counts.files, 0);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    ExpectSameWalk(one, WalkWith(root.path(), 16));
  }
  as_a_user.reset();
  // The folders the test closed are opened again to be removed.
  if (GetParam().as_a_user)
    for (int d = 0; d < 12; ++d) chmod((root / ("u" + std::to_string(d) + "/closed")).c_str(), 0755);
}

INSTANTIATE_TEST_SUITE_P(FolderWalk, ManyWalkers, testing::ValuesIn(kFixtures),
                         [](const testing::TestParamInfo<Fixture>& row) {
                           std::string name;
                           for (const char* c = row.param.what; *c && *c != ','; ++c)
                             name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           return name;
                         });

namespace {

// The paths of the entries named "u" in the order a depth-first reading meets them,
// each folder's entries in the order the system lists them.
void DepthFirst(const std::string& folder, std::vector<std::string>& found) {
  DIR* listing = opendir(folder.c_str());
  ASSERT_NE(listing, nullptr);
  while (const dirent* entry = readdir(listing)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (name == "u") found.push_back(folder + "/u");
    if (entry->d_type == DT_DIR) DepthFirst(folder + "/" + name, found);
  }
  closedir(listing);
}

}  // namespace

TEST(FolderWalk, PathsAreKeptInTheOrderOfADepthFirstReading) {
  TempDir root;
  // Wider than the folders that wait with a descriptor, three levels deep.
  for (int a = 0; a < 70; ++a)
    for (int b = 0; b < 3; ++b) MakeDirs(root / ("a" + std::to_string(a) + "/b" + std::to_string(b) + "/c"));
  std::vector<std::string> folders;
  for (int a = 0; a < 70; ++a) {
    folders.push_back(root / ("a" + std::to_string(a)));
    for (int b = 0; b < 3; ++b) {
      folders.push_back(root / ("a" + std::to_string(a) + "/b" + std::to_string(b)));
      folders.push_back(root / ("a" + std::to_string(a) + "/b" + std::to_string(b) + "/c"));
    }
  }
  for (const auto& folder : folders) {
    WriteFile(folder + "/u", "");
    chmod((folder + "/u").c_str(), 0);
  }
  std::vector<std::string> expected;
  DepthFirst(root.path(), expected);
  ASSERT_EQ(expected.size(), folders.size());
  DropFileAccessRights as_a_user;
  for (size_t walkers : {size_t{1}, size_t{16}}) {
    SCOPED_TRACE(walkers);
    EXPECT_EQ(WalkWith(root.path(), walkers).notes.unreadable_file_paths, expected);
  }
}
