// SPDX-License-Identifier: GPL-2.0-or-later
#include "folderwalk.h"

#include <dirent.h>
#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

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

// Levels that keep their listing open while the walk is below them. Deeper levels
// read their listing at once and give their descriptor back while the walk is below
// them, so that a tree deeper than the open-file limit is counted to its bottom and
// the window keeps descriptors for its own work.
constexpr size_t kHeldLevels = 64;

struct FolderId {
  dev_t dev;
  ino_t ino;
};

struct Level {
  DIR* listing = nullptr;          // open while the folder's entries are looked at
  int fd = -1;                     // a deep level's descriptor, opened again after a sub-folder
  bool read_at_once = false;  // a deep level: its listing is held in names
  std::vector<std::pair<std::string, unsigned char>> names;  // (name, type)
  size_t next = 0;
  FolderId id;
  size_t path_length = 0;  // of the walk's path up to this folder's "/"
  bool hidden = false;     // in a hidden folder: noted, not counted
  bool linked = false;     // reached through a link: counted, not noted
  bool refusal_noted = false;
  // The heads (first FolderNotes::kJolietNameLimit UTF-16 units) of the names of at
  // least that length seen so far: the names Joliet may give to two entries.
  std::vector<std::pair<std::string, std::string>> joliet_heads;  // (head, name)

  int Fd() const { return listing ? dirfd(listing) : fd; }
  void Close() {
    if (listing) closedir(listing);
    if (fd >= 0) close(fd);
    listing = nullptr;
    fd = -1;
  }
};

bool IsHiddenName(const char* name) { return name[0] == '.' && name[1] != '\0' && name[1] != '.'; }
bool IsDotOrDotDot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

void KeepFirstFew(std::vector<std::string>& paths, const std::string& path, size_t few = FolderNotes::kFirstFew) {
  if (paths.size() < few) paths.push_back(path);
}

class Walker {
 public:
  Walker(FolderCounts& counts, FolderNotes* notes, const WalkHooks& hooks)
      : counts_(counts), notes_(notes), hooks_(hooks), last_progress_(Clock::now()) {
    if (notes_) {
      euid_ = geteuid();
      egid_ = getegid();
      groups_.resize(std::max(getgroups(0, nullptr), 0));
      groups_.resize(std::max(getgroups(static_cast<int>(groups_.size()), groups_.data()), 0));
    }
  }
  ~Walker() {
    for (auto& level : levels_) level.Close();
  }

  void Run(const std::string& folder) {
    path_ = folder;
    root_size_ = folder.size();
    if (Stopped()) return;
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat st;
    if (fd < 0) {
      NoteUnopened(folder, errno);
      return;
    }
    if (fstat(fd, &st) != 0) {
      close(fd);
      return;
    }
    Enter(fd, st, nullptr, false, false);
    while (!levels_.empty()) {
      unsigned char type = DT_UNKNOWN;
      const char* name = NextName(&type);
      if (!name) {
        Leave();
        continue;
      }
      ReportProgress();
      Look(name, type);
    }
    if (notes_ && !purpose_names_.empty()) notes_->purpose = ReadPurpose(folder, purpose_names_);
    // A few paths looked up, not a second walk: the count's speed stays what it was.
    if (notes_ && !Stopped()) notes_->boot = FindBootSetup(folder);
  }

 private:
  bool Stopped() const { return hooks_.stopped && hooks_.stopped(); }

  void ReportProgress() {
    if (!hooks_.progress || Clock::now() - last_progress_ < hooks_.progress_interval) return;
    hooks_.progress(counts_);
    last_progress_ = Clock::now();
  }

  // The next name of the innermost level and its type as the listing gives it
  // (DT_UNKNOWN where the file system does not say), or nullptr at its end.
  const char* NextName(unsigned char* type) {
    Level& level = levels_.back();
    if (!level.read_at_once) {
      const dirent* entry = readdir(level.listing);
      if (!entry) return nullptr;
      *type = entry->d_type;
      return entry->d_name;
    }
    if (level.next >= level.names.size()) return nullptr;
    const auto& name = level.names[level.next++];
    *type = name.second;
    return name.first.c_str();
  }

  // Takes the open folder fd as the innermost level; name: its name in the level
  // above, nullptr for the walk's folder.
  void Enter(int fd, const struct stat& st, const char* name, bool hidden, bool linked) {
    Level level;
    level.id = {st.st_dev, st.st_ino};
    level.hidden = hidden;
    level.linked = linked;
    level.listing = fdopendir(fd);
    if (!level.listing) {
      close(fd);
      return;
    }
    if (levels_.size() >= kHeldLevels) {
      level.read_at_once = true;
      while (const dirent* entry = readdir(level.listing)) level.names.emplace_back(entry->d_name, entry->d_type);
    }
    if (name) path_.append(name).push_back('/');
    level.path_length = path_.size();
    levels_.push_back(std::move(level));
  }

  void Leave() {
    Level& done = levels_.back();
    if (levels_.size() >= 2) {
      Level& parent = levels_[levels_.size() - 2];
      if (parent.Fd() < 0) Reopen(levels_.size() - 2, done.Fd());
    }
    done.Close();
    levels_.pop_back();
    path_.resize(levels_.empty() ? 0 : levels_.back().path_length);
  }

  // Opens a deep level again after one of its sub-folders: through the sub-folder's
  // "..", or, where that leads elsewhere (a folder reached through a link, a folder
  // moved meanwhile), name by name from the nearest level that holds its descriptor.
  void Reopen(size_t index, int child_fd) {
    Level& level = levels_[index];
    int fd = child_fd >= 0 ? openat(child_fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    if (!IsFolder(fd, level.id)) {
      if (fd >= 0) close(fd);
      size_t from = index;
      while (from > 0 && levels_[from].Fd() < 0) --from;
      fd = levels_[from].Fd() >= 0 ? dup(levels_[from].Fd()) : -1;
      for (size_t i = from + 1; i <= index && fd >= 0; ++i) {
        const size_t start = levels_[i - 1].path_length;
        const std::string name = path_.substr(start, levels_[i].path_length - start - 1);
        const int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        close(fd);
        fd = next;
      }
      if (!IsFolder(fd, level.id)) {
        if (fd >= 0) close(fd);
        fd = -1;
        level.next = level.names.size();  // gone: the rest of it can't be looked at
      }
    }
    level.fd = fd;
  }

  static bool IsFolder(int fd, const FolderId& id) {
    struct stat st;
    return fd >= 0 && fstat(fd, &st) == 0 && st.st_dev == id.dev && st.st_ino == id.ino;
  }

  bool IsOnPath(const struct stat& st) const {
    for (const auto& level : levels_)
      if (level.id.dev == st.st_dev && level.id.ino == st.st_ino) return true;
    return false;
  }

  void Look(const char* name, unsigned char type) {
    Level& level = levels_.back();
    if (IsDotOrDotDot(name)) return;
    const bool counted = !level.hidden && !IsHiddenName(name);
    const bool noting = notes_ && !level.linked;
    if (!counted && !noting) return;
    const int fd = level.Fd();
    if (fd < 0) return;
    if (noting) {
      NoteName(name, level);
      ++notes_->image_entries;
      notes_->image_name_bytes += static_cast<int64_t>(std::strlen(name));
      // mkisofs records a link, dangling or not, with its target.
      if (type == DT_LNK || type == DT_UNKNOWN) NoteLinkTarget(fd, name);
    }
    // Only the top tells the purpose; its files are read once the walk is done.
    if (noting && levels_.size() == 1 && IsPurposeName(name)) purpose_names_.emplace_back(name);
    struct stat st;
    // Follows links; a dangling or looping link, or one we may not examine, fails here.
    if (fstatat(fd, name, &st, 0) != 0) {
      // A folder that may be listed but not searched; a link whose target we may not
      // reach is no matter: mkisofs takes the link.
      if (noting && errno == EACCES && !level.refusal_noted &&
          fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == EACCES) {
        level.refusal_noted = true;
        NoteUnopened(path_, EACCES);
      }
      return;
    }
    const bool link = noting && IsLink(fd, name, type);
    if (S_ISDIR(st.st_mode)) {
      if (counted) ++counts_.folders;
      if (noting && !link) ++notes_->image_folders;
      if (noting && counted && !link && levels_.size() == 1) KeepFirstFew(notes_->top_folders, name);
      // mkisofs records a hidden link as a link: nothing behind it is counted or noted.
      if (!counted && link) return;
      // A link back to a folder of the current path counts as one folder, and what
      // lies in it is not counted a second time.
      if (IsOnPath(st) || Stopped()) return;
      const int sub = openat(fd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (sub < 0) {
        if (noting && !link) NoteUnopened(path_ + name, errno);
        return;  // one folder, nothing inside
      }
      const bool linked = level.linked || link;
      if (level.read_at_once) level.Close();
      Enter(sub, st, name, !counted, linked);
    } else if (S_ISREG(st.st_mode)) {
      if (counted) {
        ++counts_.files;
        counts_.size += st.st_size;
      }
      if (noting && !link) {
        NoteFile(fd, name, st);
        notes_->image_data_sectors += (st.st_size + 2047) / 2048;
      }
    }
    // Sockets, pipes and devices are no part of an image.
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
    if (bytes > 0) notes_->image_link_bytes += LinkContinuationBytes(target, static_cast<size_t>(bytes), std::strlen(name));
  }

  void NoteName(const char* name, Level& level) {
    const size_t bytes = std::strlen(name);
    if (HasCharBeyondBmp(name, bytes)) {
      ++notes_->outside_bmp_names;
      KeepFirstFew(notes_->outside_bmp_paths, path_ + name);
    }
    constexpr size_t limit = FolderNotes::kJolietNameLimit;
    if (bytes < limit) return;
    const size_t units = JolietLength(name, bytes);
    if (units < limit) return;
    if (units > limit) {
      ++notes_->long_names;
      KeepFirstFew(notes_->long_name_paths, path_ + name);
      const std::string below = path_.substr(root_size_);
      auto& folders = notes_->long_name_folders;
      if (folders.empty() || folders.back() != below) KeepFirstFew(folders, below, FolderNotes::kUnreadableKept);
    }
    std::string head(name, JolietHeadBytes(name, bytes, limit));
    for (const auto& seen : level.joliet_heads) {
      if (seen.first != head) continue;
      if (notes_->joliet_clash_paths.size() < FolderNotes::kFirstFew)
        notes_->joliet_clash_paths.emplace_back(path_ + std::min<std::string>(seen.second, name),
                                                path_ + std::max<std::string>(seen.second, name));
      ++notes_->joliet_clashes;
      return;
    }
    level.joliet_heads.emplace_back(std::move(head), name);
  }

  void NoteFile(int fd, const char* name, const struct stat& st) {
    if (st.st_size >= FolderNotes::kBigFileSize) {
      ++notes_->big_files;
      if (st.st_size > notes_->largest_size) {
        notes_->largest_size = st.st_size;
        notes_->largest_path = path_ + name;
      }
    }
    // The mode bits answer at no cost; what they deny, root's rights or an access
    // list may still grant.
    if (!MayRead(st) && faccessat(fd, name, R_OK, AT_EACCESS) != 0) {
      ++notes_->unreadable_files;
      KeepFirstFew(notes_->unreadable_file_paths, path_ + name, FolderNotes::kUnreadableKept);
    }
  }

  bool MayRead(const struct stat& st) const {
    mode_t bit = S_IROTH;
    if (st.st_uid == euid_)
      bit = S_IRUSR;
    else if (st.st_gid == egid_ || std::find(groups_.begin(), groups_.end(), st.st_gid) != groups_.end())
      bit = S_IRGRP;
    return (st.st_mode & bit) != 0;
  }

  // A folder that vanished or was replaced meanwhile won't be met by the build either.
  void NoteUnopened(const std::string& path, int error) {
    if (!notes_ || error == ENOENT || error == ENOTDIR) return;
    ++notes_->unopened_folders;
    const bool slash = path.size() > 1 && path.back() == '/';
    KeepFirstFew(notes_->unopened_folder_paths, slash ? path.substr(0, path.size() - 1) : path,
                 FolderNotes::kUnreadableKept);
  }

  FolderCounts& counts_;
  FolderNotes* notes_;
  const WalkHooks& hooks_;
  Clock::time_point last_progress_;
  std::vector<Level> levels_;
  std::string path_;  // of the innermost level, ending with "/"
  size_t root_size_ = 0;  // the bytes of path_ that name the folder walked
  std::vector<std::string> purpose_names_;  // at the top
  uid_t euid_ = 0;
  gid_t egid_ = 0;
  std::vector<gid_t> groups_;
};

}  // namespace

void WalkFolder(const std::string& folder, FolderCounts& counts, FolderNotes* notes, const WalkHooks& hooks) {
  Walker(counts, notes, hooks).Run(folder);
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
