// SPDX-License-Identifier: GPL-2.0-or-later
#include "folderwalk.h"

#include <dirent.h>
#include <fcntl.h>
#include <glib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// Reads name as Joliet does, calling take(bytes, units) with each character's bytes and
// UTF-16 units until it returns false. A name that is UTF-8 throughout (as GLib and
// iconv take it: no overlong forms, surrogates or code points beyond U+10FFFF) is read
// by characters, four bytes making a surrogate pair; any other name is read as one
// character per byte, wherever its bad bytes stand.
template <typename Take>
void ReadJolietChars(const char* name, size_t bytes, Take take) {
  const bool utf8 = g_utf8_validate(name, static_cast<gssize>(bytes), nullptr);
  for (size_t i = 0; i < bytes;) {
    const size_t length = utf8 ? static_cast<size_t>(g_utf8_skip[static_cast<unsigned char>(name[i])]) : 1;
    if (!take(length, length == 4 ? size_t{2} : size_t{1})) return;
    i += length;
  }
}

bool HasCharBeyondBmp(const char* name, size_t bytes) {
  bool beyond = false;
  ReadJolietChars(name, bytes, [&](size_t, size_t units) {
    beyond = units == 2;
    return !beyond;
  });
  return beyond;
}

using Clock = std::chrono::steady_clock;

// Folders opened and waiting for a walker. More wait with no descriptor and are opened
// again by their path when taken, so that a wide or deep tree is counted to its end
// and the window keeps descriptors for its own work.
constexpr int kHeldFolders = 64;
// How often the caller's thread asks whether to stop: an Abort is felt within this.
constexpr auto kStopPoll = std::chrono::milliseconds(2);
// How much a walker stands back for the thread that started the walk and for the rest
// of the machine (the window's thread waits on nobody, and on a busy machine a walker
// that takes a whole time slice would make it wait). Niceness is per thread on Linux.
constexpr int kWalkerNiceness = 10;
// Counts a walker keeps to itself before it adds them to the running counts.
constexpr int kEntriesBetweenFlushes = 256;

struct FolderId {
  dev_t dev;
  ino_t ino;
};

// One folder and the folders above it, up to the walk's folder: what a link back up is
// checked against, and the names that open the folder again.
struct Lineage {
  std::shared_ptr<const Lineage> parent;  // null for the walk's folder
  FolderId id;
  std::string name;  // in the parent
};

// The notes whose order is the order of a walk that reads the tree depth first, as one
// walker did: the paths kept of each kind and the first of the largest files.
struct KeptPaths {
  std::string largest_path;
  int64_t largest_size = 0;
  std::vector<std::string> unopened_folder_paths;
  std::vector<std::string> unreadable_file_paths;
  std::vector<std::string> long_name_paths;
  std::vector<std::string> long_name_folders;
  std::vector<std::pair<std::string, std::string>> joliet_clash_paths;
  std::vector<std::string> outside_bmp_paths;
  std::vector<std::string> top_folders;
};

template <typename T>
void KeepFirstFew(std::vector<T>& kept, const T& item, size_t few = FolderNotes::kFirstFew) {
  if (kept.size() < few) kept.push_back(item);
}

// A folder that holds long names is kept once for each run of them.
void KeepLongNameFolder(std::vector<std::string>& folders, const std::string& below) {
  if (folders.empty() || folders.back() != below) KeepFirstFew(folders, below, FolderNotes::kUnreadableKept);
}

// Adds what was kept later in the walk's order to what was kept before it, as if both had
// been kept in one pass: the same bounds, the same first of equals. Into is KeptPaths or,
// at the end, FolderNotes, whose fields of these names are alike.
template <typename Into>
void AppendKept(Into& into, const KeptPaths& later) {
  if (later.largest_size > into.largest_size) {
    into.largest_size = later.largest_size;
    into.largest_path = later.largest_path;
  }
  const auto append = [](auto& to, const auto& from, size_t few) {
    for (const auto& item : from) KeepFirstFew(to, item, few);
  };
  append(into.unopened_folder_paths, later.unopened_folder_paths, FolderNotes::kUnreadableKept);
  append(into.unreadable_file_paths, later.unreadable_file_paths, FolderNotes::kUnreadableKept);
  append(into.long_name_paths, later.long_name_paths, FolderNotes::kFirstFew);
  for (const auto& below : later.long_name_folders) KeepLongNameFolder(into.long_name_folders, below);
  append(into.joliet_clash_paths, later.joliet_clash_paths, FolderNotes::kFirstFew);
  append(into.outside_bmp_paths, later.outside_bmp_paths, FolderNotes::kFirstFew);
  append(into.top_folders, later.top_folders, FolderNotes::kFirstFew);
}

void AddSums(FolderNotes& into, const FolderNotes& from) {
  into.big_files += from.big_files;
  into.unopened_folders += from.unopened_folders;
  into.unreadable_files += from.unreadable_files;
  into.long_names += from.long_names;
  into.joliet_clashes += from.joliet_clashes;
  into.outside_bmp_names += from.outside_bmp_names;
  into.image_entries += from.image_entries;
  into.image_name_bytes += from.image_name_bytes;
  into.image_folders += from.image_folders;
  into.image_data_sectors += from.image_data_sectors;
  into.image_link_bytes += from.image_link_bytes;
}

// What one folder's listing kept, in its order, and where each sub-folder it entered
// stands in it: parts[0], children[0], parts[1], children[1], ... Once the folder and
// everything below it is read, the whole is put together in that order and the parts
// are given back, so that memory follows the folders being read, not the tree.
struct FolderOutcome {
  explicit FolderOutcome(FolderOutcome* above) : parent(above) {}
  FolderOutcome* parent;
  std::atomic<size_t> unread{1};  // its own listing and each sub-folder's outcome
  std::vector<std::unique_ptr<KeptPaths>> parts;  // null where nothing was kept
  std::vector<std::unique_ptr<FolderOutcome>> children;
  std::unique_ptr<KeptPaths> whole;  // once unread is 0; null if nothing was kept

  // Called once for its own listing and once for each child; the last call puts the
  // whole together and tells the parent, and so on up (without recursion: a tree may
  // be deeper than a thread's stack).
  static void Read(FolderOutcome* outcome) {
    for (; outcome && outcome->unread.fetch_sub(1, std::memory_order_acq_rel) == 1; outcome = outcome->parent) {
      for (size_t i = 0; i < outcome->parts.size(); ++i) {
        outcome->Take(outcome->parts[i]);
        if (i < outcome->children.size()) outcome->Take(outcome->children[i]->whole);
      }
      outcome->parts.clear();
      outcome->children.clear();
    }
  }

 private:
  void Take(std::unique_ptr<KeptPaths>& kept) {
    if (!kept) return;
    if (!whole)
      whole = std::move(kept);
    else
      AppendKept(*whole, *kept);
  }
};

struct PendingFolder {
  std::shared_ptr<const Lineage> lineage;
  std::string path;  // ending with "/"
  int fd = -1;       // -1: opened again by its path when taken
  bool hidden = false;  // in a hidden folder: noted, not counted
  bool linked = false;  // reached through a link: counted, not noted
  FolderOutcome* outcome = nullptr;
};

bool IsHiddenName(const char* name) { return name[0] == '.' && name[1] != '\0' && name[1] != '.'; }
bool IsDotOrDotDot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

bool IsFolder(int fd, const FolderId& id) {
  struct stat st;
  return fd >= 0 && fstat(fd, &st) == 0 && st.st_dev == id.dev && st.st_ino == id.ino;
}

// What the walkers of one walk share. The caller may leave on a stop while a walker
// still waits on the disk; the walkers hold this, never the caller's objects.
struct SharedWalk {
  SharedWalk(const std::string& folder, bool notes, const WalkHooks& hooks)
      : root(folder), noting(notes), reading(hooks.reading), root_outcome(nullptr) {
    if (noting) {
      euid = geteuid();
      egid = getegid();
      groups.resize(std::max(getgroups(0, nullptr), 0));
      groups.resize(std::max(getgroups(static_cast<int>(groups.size()), groups.data()), 0));
    }
  }
  ~SharedWalk() {
    for (const auto& folder : pending)
      if (folder.fd >= 0) close(folder.fd);
    if (root_fd >= 0) close(root_fd);
  }

  const std::string root;  // ending with "/"
  const bool noting;
  const std::function<void(const std::string&)> reading;
  uid_t euid = 0;
  gid_t egid = 0;
  std::vector<gid_t> groups;
  int root_fd = -1;  // held to the end, to open again what waited without a descriptor
  FolderOutcome root_outcome;

  std::atomic<bool> stop{false};
  std::atomic<int> held{0};  // descriptors of waiting folders
  std::atomic<int64_t> files{0}, folders{0}, size{0};

  std::mutex lock;
  std::condition_variable work;  // a folder to read, the end of the work or a stop
  std::condition_variable ended;  // the last walker has ended
  std::vector<PendingFolder> pending;  // read last in, first out: the walk stays near depth first
  size_t busy = 0;   // walkers reading a folder
  size_t walkers = 0;  // walkers not ended
  FolderNotes sums;  // the walkers' sums, added as each ends
  std::vector<std::string> purpose_names, boot_names;  // at the top

  void Push(PendingFolder folder) {
    {
      std::lock_guard<std::mutex> hold(lock);
      pending.push_back(std::move(folder));
    }
    work.notify_one();
  }
  void Stop() {
    {
      std::lock_guard<std::mutex> hold(lock);
      stop = true;
    }
    work.notify_all();
  }
};

class Walker {
 public:
  explicit Walker(std::shared_ptr<SharedWalk> walk) : walk_(std::move(walk)) {}

  void Run() {
    StandBack();
    SharedWalk& walk = *walk_;
    for (;;) {
      PendingFolder folder;
      {
        std::unique_lock<std::mutex> hold(walk.lock);
        walk.work.wait(hold, [&] { return walk.stop || !walk.pending.empty() || walk.busy == 0; });
        if (walk.stop || walk.pending.empty()) break;
        folder = std::move(walk.pending.back());
        walk.pending.pop_back();
        ++walk.busy;
      }
      Read(folder);
      Flush();
      bool last = false;
      {
        std::lock_guard<std::mutex> hold(walk.lock);
        last = --walk.busy == 0 && walk.pending.empty();
      }
      if (last) walk.work.notify_all();
    }
    std::lock_guard<std::mutex> hold(walk.lock);
    AddSums(walk.sums, sums_);
    if (--walk.walkers == 0) walk.ended.notify_all();
  }

 private:
  static void StandBack() {
    const auto thread = static_cast<id_t>(syscall(SYS_gettid));
    errno = 0;
    const int niceness = getpriority(PRIO_PROCESS, thread);
    if (errno == 0) setpriority(PRIO_PROCESS, thread, std::min(niceness + kWalkerNiceness, 19));
  }

  bool Stopping() const { return walk_->stop.load(std::memory_order_relaxed); }

  void Flush() {
    walk_->files.fetch_add(unflushed_.files, std::memory_order_relaxed);
    walk_->folders.fetch_add(unflushed_.folders, std::memory_order_relaxed);
    walk_->size.fetch_add(unflushed_.size, std::memory_order_relaxed);
    unflushed_ = FolderCounts();
  }

  void Read(PendingFolder& folder) {
    int fd = folder.fd;
    if (fd >= 0)
      walk_->held.fetch_sub(1, std::memory_order_relaxed);
    else if (!Stopping())
      fd = OpenAgain(folder);
    if (fd < 0 || Stopping()) {  // gone meanwhile: nothing inside, as the build will find it
      if (fd >= 0) close(fd);
      FolderOutcome::Read(folder.outcome);
      return;
    }
    if (walk_->reading) walk_->reading(folder.path);
    DIR* listing = fdopendir(fd);
    if (!listing) {
      close(fd);
      FolderOutcome::Read(folder.outcome);
      return;
    }
    folder_ = &folder;
    refusal_noted_ = false;
    joliet_heads_.clear();
    folder.outcome->parts.emplace_back();
    int entries = 0;
    while (const dirent* entry = readdir(listing)) {
      if (Stopping()) break;
      Look(dirfd(listing), entry->d_name, entry->d_type);
      if (++entries % kEntriesBetweenFlushes == 0) Flush();
    }
    closedir(listing);
    if (!Stopping()) FolderOutcome::Read(folder.outcome);
  }

  // A folder that waited without a descriptor, through the path it was found by: the
  // links on the way are followed again, and it must still be the folder found.
  int OpenAgain(const PendingFolder& folder) const {
    const int root_fd = walk_->root_fd;
    const std::string below = folder.path.substr(walk_->root.size(), folder.path.size() - walk_->root.size() - 1);
    int fd = -1;
    if (below.size() < PATH_MAX) {
      fd = openat(root_fd, below.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } else {  // too long for the system in one piece: name by name
      std::vector<const std::string*> names;
      for (const Lineage* at = folder.lineage.get(); at->parent; at = at->parent.get()) names.push_back(&at->name);
      fd = root_fd;
      for (auto name = names.rbegin(); name != names.rend() && fd >= 0; ++name) {
        const int next = openat(fd, (*name)->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd != root_fd) close(fd);
        fd = next;
      }
    }
    if (IsFolder(fd, folder.lineage->id)) return fd;
    if (fd >= 0) close(fd);
    return -1;
  }

  bool IsOnPath(const struct stat& st) const {
    for (const Lineage* at = folder_->lineage.get(); at; at = at->parent.get())
      if (at->id.dev == st.st_dev && at->id.ino == st.st_ino) return true;
    return false;
  }

  bool AtTop() const { return !folder_->lineage->parent; }

  // Where the listing keeps what it notes now: after the last sub-folder it entered.
  KeptPaths& Kept() {
    auto& part = folder_->outcome->parts.back();
    if (!part) part = std::make_unique<KeptPaths>();
    return *part;
  }

  void Look(int fd, const char* name, unsigned char type) {
    if (IsDotOrDotDot(name)) return;
    const bool counted = !folder_->hidden && !IsHiddenName(name);
    const bool noting = walk_->noting && !folder_->linked;
    if (!counted && !noting) return;
    if (noting) {
      NoteName(name);
      ++sums_.image_entries;
      sums_.image_name_bytes += static_cast<int64_t>(std::strlen(name));
      // mkisofs records a link, dangling or not, with its target.
      if (type == DT_LNK || type == DT_UNKNOWN) NoteLinkTarget(fd, name);
    }
    // Only the top tells the purpose; its files are read once the walk is done.
    if (noting && AtTop() && IsPurposeName(name)) walk_->purpose_names.emplace_back(name);
    if (noting && AtTop() && MayBeginBootPath(name)) walk_->boot_names.emplace_back(name);
    struct stat st;
    // Follows links; a dangling or looping link, or one we may not examine, fails here.
    if (fstatat(fd, name, &st, 0) != 0) {
      // A folder that may be listed but not searched; a link whose target we may not
      // reach is no matter: mkisofs takes the link.
      if (noting && errno == EACCES && !refusal_noted_ && fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 &&
          errno == EACCES) {
        refusal_noted_ = true;
        NoteUnopened(folder_->path, EACCES);
      }
      return;
    }
    const bool link = noting && IsLink(fd, name, type);
    if (S_ISDIR(st.st_mode)) {
      if (counted) ++unflushed_.folders;
      if (noting && !link) ++sums_.image_folders;
      if (noting && counted && !link && AtTop()) KeepFirstFew(Kept().top_folders, std::string(name));
      // mkisofs records a hidden link as a link: nothing behind it is counted or noted.
      if (!counted && link) return;
      // A link back to a folder of the current path counts as one folder, and what
      // lies in it is not counted a second time.
      if (IsOnPath(st)) return;
      int sub = openat(fd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (sub < 0) {
        if (noting && !link) NoteUnopened(folder_->path + name, errno);
        return;  // one folder, nothing inside
      }
      if (walk_->held.fetch_add(1, std::memory_order_relaxed) >= kHeldFolders) {
        walk_->held.fetch_sub(1, std::memory_order_relaxed);
        close(sub);
        sub = -1;
      }
      Enter(sub, st, name, !counted, folder_->linked || link);
    } else if (S_ISREG(st.st_mode)) {
      if (counted) {
        ++unflushed_.files;
        unflushed_.size += st.st_size;
      }
      if (noting && !link) {
        NoteFile(fd, name, st);
        sums_.image_data_sectors += (st.st_size + 2047) / 2048;
      }
    }
    // Sockets, pipes and devices are no part of an image.
  }

  // Hands the sub-folder to the next free walker; what it keeps takes its place here.
  void Enter(int fd, const struct stat& st, const char* name, bool hidden, bool linked) {
    FolderOutcome& outcome = *folder_->outcome;
    outcome.children.push_back(std::make_unique<FolderOutcome>(&outcome));
    outcome.unread.fetch_add(1, std::memory_order_relaxed);
    outcome.parts.emplace_back();
    PendingFolder sub;
    sub.lineage = std::make_shared<const Lineage>(Lineage{folder_->lineage, {st.st_dev, st.st_ino}, name});
    sub.path = folder_->path + name + "/";
    sub.fd = fd;
    sub.hidden = hidden;
    sub.linked = linked;
    sub.outcome = outcome.children.back().get();
    walk_->Push(std::move(sub));
  }

  // The listing's type spares a second look on the file systems that give it.
  static bool IsLink(int fd, const char* name, unsigned char type) {
    if (type != DT_UNKNOWN) return type == DT_LNK;
    struct stat st;
    return fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
  }

  // Where the listing gives no type, a file that is no link answers EINVAL.
  void NoteLinkTarget(int fd, const char* name) {
    char target[PATH_MAX];
    const ssize_t bytes = readlinkat(fd, name, target, sizeof target);
    if (bytes > 0) sums_.image_link_bytes += LinkContinuationBytes(target, static_cast<size_t>(bytes), std::strlen(name));
  }

  void NoteName(const char* name) {
    const std::string& path = folder_->path;
    const size_t bytes = std::strlen(name);
    if (HasCharBeyondBmp(name, bytes)) {
      ++sums_.outside_bmp_names;
      KeepFirstFew(Kept().outside_bmp_paths, path + name);
    }
    constexpr size_t limit = FolderNotes::kJolietNameLimit;
    if (bytes < limit) return;
    const size_t units = JolietLength(name, bytes);
    if (units < limit) return;
    if (units > limit) {
      ++sums_.long_names;
      KeepFirstFew(Kept().long_name_paths, path + name);
      KeepLongNameFolder(Kept().long_name_folders, path.substr(walk_->root.size()));
    }
    std::string head(name, JolietHeadBytes(name, bytes, limit));
    for (const auto& seen : joliet_heads_) {
      if (seen.first != head) continue;
      KeepFirstFew(Kept().joliet_clash_paths, std::make_pair(path + std::min<std::string>(seen.second, name),
                                                             path + std::max<std::string>(seen.second, name)));
      ++sums_.joliet_clashes;
      return;
    }
    joliet_heads_.emplace_back(std::move(head), name);
  }

  void NoteFile(int fd, const char* name, const struct stat& st) {
    if (st.st_size >= FolderNotes::kBigFileSize) {
      ++sums_.big_files;
      KeptPaths& kept = Kept();
      if (st.st_size > kept.largest_size) {
        kept.largest_size = st.st_size;
        kept.largest_path = folder_->path + name;
      }
    }
    // The mode bits answer at no cost; what they deny, root's rights or an access
    // list may still grant.
    if (!MayRead(st) && faccessat(fd, name, R_OK, AT_EACCESS) != 0) {
      ++sums_.unreadable_files;
      KeepFirstFew(Kept().unreadable_file_paths, folder_->path + name, FolderNotes::kUnreadableKept);
    }
  }

  bool MayRead(const struct stat& st) const {
    const SharedWalk& walk = *walk_;
    mode_t bit = S_IROTH;
    if (st.st_uid == walk.euid)
      bit = S_IRUSR;
    else if (st.st_gid == walk.egid || std::find(walk.groups.begin(), walk.groups.end(), st.st_gid) != walk.groups.end())
      bit = S_IRGRP;
    return (st.st_mode & bit) != 0;
  }

  // A folder that vanished or was replaced meanwhile won't be met by the build either.
  void NoteUnopened(const std::string& path, int error) {
    if (error == ENOENT || error == ENOTDIR) return;
    ++sums_.unopened_folders;
    const bool slash = path.size() > 1 && path.back() == '/';
    KeepFirstFew(Kept().unopened_folder_paths, slash ? path.substr(0, path.size() - 1) : path,
                 FolderNotes::kUnreadableKept);
  }

  std::shared_ptr<SharedWalk> walk_;
  PendingFolder* folder_ = nullptr;  // being read
  bool refusal_noted_ = false;
  // The heads (first FolderNotes::kJolietNameLimit UTF-16 units) of the folder's names
  // of at least that length seen so far: the names Joliet may give to two entries.
  std::vector<std::pair<std::string, std::string>> joliet_heads_;  // (head, name)
  FolderCounts unflushed_;
  FolderNotes sums_;
};

void NoteUnopenedFolder(const std::string& folder, int error, FolderNotes* notes) {
  if (!notes || error == ENOENT || error == ENOTDIR) return;
  ++notes->unopened_folders;
  const bool slash = folder.size() > 1 && folder.back() == '/';
  KeepFirstFew(notes->unopened_folder_paths, slash ? folder.substr(0, folder.size() - 1) : folder,
               FolderNotes::kUnreadableKept);
}


}  // namespace

void WalkFolder(const std::string& folder, FolderCounts& counts, FolderNotes* notes, const WalkHooks& hooks) {
  const auto stopped = [&] { return hooks.stopped && hooks.stopped(); };
  if (stopped()) return;
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    NoteUnopenedFolder(folder, errno, notes);
    return;
  }
  struct stat st;
  if (fstat(fd, &st) != 0) {
    close(fd);
    return;
  }
  auto walk = std::make_shared<SharedWalk>(folder, notes != nullptr, hooks);
  walk->root_fd = fd;
  const int root_copy = dup(fd);
  if (root_copy < 0) return;
  PendingFolder top;
  top.lineage = std::make_shared<const Lineage>(Lineage{nullptr, {st.st_dev, st.st_ino}, std::string()});
  top.path = folder;
  top.fd = root_copy;
  top.outcome = &walk->root_outcome;
  walk->held = 1;
  walk->pending.push_back(std::move(top));
  const size_t walkers = std::max<size_t>(hooks.walkers, 1);
  walk->walkers = walkers;
  std::vector<std::thread> threads;
  for (size_t i = 0; i < walkers; ++i) threads.emplace_back([walk] { Walker(walk).Run(); });

  // This thread only watches: it hears a stop and tells the counts so far, whatever the
  // disk makes the walkers wait for.
  auto last_progress = Clock::now();
  bool ended = false;
  while (!ended) {
    {
      std::unique_lock<std::mutex> hold(walk->lock);
      ended = walk->ended.wait_for(hold, kStopPoll, [&] { return walk->walkers == 0; });
    }
    if (!ended && stopped()) {
      walk->Stop();
      // A walker held up by the disk ends when the disk answers, on its own.
      for (auto& thread : threads) thread.detach();
      counts.files += walk->files;
      counts.folders += walk->folders;
      counts.size += walk->size;
      return;
    }
    if (!ended && hooks.progress && Clock::now() - last_progress >= hooks.progress_interval) {
      FolderCounts so_far{counts.files + walk->files, counts.folders + walk->folders, counts.size + walk->size};
      hooks.progress(so_far);
      last_progress = Clock::now();
    }
  }
  for (auto& thread : threads) thread.join();
  counts.files += walk->files;
  counts.folders += walk->folders;
  counts.size += walk->size;
  if (!notes) return;
  AddSums(*notes, walk->sums);
  if (walk->root_outcome.whole) AppendKept(*notes, *walk->root_outcome.whole);
  if (!walk->purpose_names.empty()) notes->purpose = ReadPurpose(folder, walk->purpose_names);
  // A few paths looked up below the names seen at the top, not a second walk nor a
  // second reading of the top: the count's speed stays what it was.
  if (!stopped()) notes->boot = FindBootSetup(folder, walk->boot_names);
}

size_t JolietLength(const char* name, size_t bytes) {
  size_t total = 0;
  ReadJolietChars(name, bytes, [&](size_t, size_t units) {
    total += units;
    return true;
  });
  return total;
}

int64_t RockRidgeLinkBytes(const char* target, size_t bytes) {
  constexpr int64_t kPartHeader = 2;    // flags and length
  constexpr int64_t kPartMax = 255;     // a longer part goes on in the next record
  constexpr int64_t kFieldHeader = 5;   // "SL", length, version, flags
  constexpr int64_t kFieldRoom = 255 - kFieldHeader;
  int64_t records = 0;
  for (size_t start = 0; start <= bytes;) {
    const char* end = static_cast<const char*>(std::memchr(target + start, '/', bytes - start));
    const size_t stop = end ? static_cast<size_t>(end - target) : bytes;
    const int64_t text = static_cast<int64_t>(stop - start);
    const bool dots = (text == 1 && target[start] == '.') || (text == 2 && target[start] == '.' && target[start + 1] == '.');
    records += dots || text == 0 ? kPartHeader : text + kPartHeader * ((text + kPartMax - 1) / kPartMax);
    start = stop + 1;
  }
  return records + kFieldHeader * ((records + kFieldRoom - 1) / kFieldRoom);
}

int64_t LinkContinuationBytes(const char* target, size_t bytes, size_t name_bytes) {
  constexpr int64_t kSector = 2048;
  // The name (NM) and the attributes (PX) go along; measured against xorrisofs 1.5.4
  // and genisoimage 1.1.11.
  constexpr int64_t kMovedFields = 5 + 44;
  const int64_t area = RockRidgeLinkBytes(target, bytes) + kMovedFields + static_cast<int64_t>(name_bytes);
  if (area > kSector) return (area + kSector - 1) / kSector * kSector;
  return kSector / (kSector / area);
}

size_t JolietHeadBytes(const char* name, size_t bytes, size_t units) {
  size_t head = 0, taken = 0;
  ReadJolietChars(name, bytes, [&](size_t char_bytes, size_t char_units) {
    if (taken + char_units > units) return false;
    taken += char_units;
    head += char_bytes;
    return true;
  });
  return head;
}

std::string XorrisofsJolietName(const std::string& name, bool folder) {
  constexpr size_t limit = FolderNotes::kJolietNameLimit;
  const auto head = [](const std::string& text, size_t units) {
    return text.substr(0, JolietHeadBytes(text.data(), text.size(), units));
  };
  const size_t units = JolietLength(name.data(), name.size());
  const size_t dot = name.rfind('.');
  if (folder || dot == std::string::npos || dot + 1 == name.size()) return units <= limit ? name : head(name, limit);
  if (units <= limit + 1) return name;  // the dot is not counted
  const std::string stem = name.substr(0, dot);
  const std::string extension = name.substr(dot + 1);
  const size_t stem_units = JolietLength(stem.data(), stem.size());
  const size_t extension_units = JolietLength(extension.data(), extension.size());
  const size_t kept_extension = extension_units <= 3 ? extension_units : stem_units < limit - 3 ? limit - stem_units : 3;
  return head(stem, limit - kept_extension) + "." + head(extension, kept_extension);
}
