// SPDX-License-Identifier: GPL-2.0-or-later
#include "imageverify.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <libisofs/libisofs.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

#include "displaytext.h"
#include "folderwalk.h"
#include "paths.h"

#include <glibmm/i18n.h>

namespace {

constexpr int64_t kBlock = 2048;
constexpr size_t kReadSize = 1 << 20;
// Only this many difference sentences are kept; difference_count still counts every one.
constexpr size_t kDifferencesKept = 10;

// The image's blocks summed on a thread of their own while the reader compares them:
// the hash costs about as much as the comparison, and side by side neither waits for
// the other. Blocks are summed in the order they were read; a buffer is read into
// again only once its block is summed.
class BlockSummer {
 public:
  // The worker thread starts before the body allocates the buffers. Run touches a buffer only
  // after Filled has advanced read_, and that can only follow a Free call made after construction.
  explicit BlockSummer(Sha256* sum) : sum_(sum), worker_([this] { Run(); }) {
    for (auto& buffer : buffers_) buffer.reset(new char[kReadSize]);
  }
  // Run returns only once read_ equals summed_, so every block handed to Filled is hashed before
  // the join, even when the reader stopped early.
  ~BlockSummer() {
    {
      std::lock_guard<std::mutex> hold(lock_);
      closed_ = true;
    }
    changed_.notify_all();
    worker_.join();
  }
  BlockSummer(const BlockSummer&) = delete;
  BlockSummer& operator=(const BlockSummer&) = delete;

  // A buffer of kReadSize free to be read into.
  char* Free() {
    std::unique_lock<std::mutex> hold(lock_);
    // At most kBuffers blocks wait unsummed. With read_ 6 and summed_ 2, buffer 2 still holds
    // block 2 being hashed, so Free waits until summed_ reaches 3. Each Free must be followed by
    // Filled before the next Free, or the same buffer comes back.
    changed_.wait(hold, [this] { return read_ - summed_ < kBuffers; });
    return buffers_[read_ % kBuffers].get();
  }
  // The buffer Free gave holds size bytes of the image, the next ones.
  void Filled(size_t size) {
    {
      std::lock_guard<std::mutex> hold(lock_);
      // The size is stored under the same lock that publishes read_, so Run never sees a count
      // without its size.
      sizes_[read_ % kBuffers] = size;
      ++read_;
    }
    changed_.notify_all();
  }

 private:
  static constexpr uint64_t kBuffers = 4;

  void Run() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
      changed_.wait(hold, [this] { return closed_ || read_ > summed_; });
      // Being woken with nothing pending can only mean closed_. A close with blocks still pending
      // keeps the loop summing them.
      if (read_ == summed_) return;
      const char* block = buffers_[summed_ % kBuffers].get();
      const size_t size = sizes_[summed_ % kBuffers];
      // Hashing runs unlocked so the reader can fill other buffers meanwhile; Free will not hand
      // out this buffer until summed_ has passed it.
      hold.unlock();
      sum_->Add(block, size);
      hold.lock();
      ++summed_;
      // This wakes a reader waiting in Free for a buffer.
      changed_.notify_all();
    }
  }

  Sha256* sum_;
  std::unique_ptr<char[]> buffers_[kBuffers];
  size_t sizes_[kBuffers] = {};
  std::mutex lock_;  // guards read_, summed_, closed_ and sizes_
  std::condition_variable changed_;
  uint64_t read_ = 0;
  uint64_t summed_ = 0;
  bool closed_ = false;
  std::thread worker_;  // last: it starts once the rest is ready
};

// sections lists where a file's data lies in the image, as 2048-byte block numbers with byte
// sizes; it stays empty when libisofs reports none.
struct ImageEntry {
  enum IsoNodeType type = LIBISO_DIR;
  int64_t size = 0;
  std::string target;
  std::vector<iso_file_section> sections;
};

// A tree of the image by path below its top ("a/b.txt"), as one of its trees shows it.
using ImageTree = std::map<std::string, ImageEntry>;

// The walk is depth-first and keys nest with "/" ("a", "a/b.txt"). A folder whose children can't
// be listed contributes nothing, so its folder entries later read as missing. The sections array
// libisofs returns is copied, then freed with free.
void ListImageDir(IsoDir* dir, const std::string& prefix, ImageTree* tree) {
  IsoDirIter* iter = nullptr;
  if (iso_dir_get_children(dir, &iter) < 0) return;
  IsoNode* node = nullptr;
  while (iso_dir_iter_next(iter, &node) == 1) {
    const std::string path = prefix + iso_node_get_name(node);
    ImageEntry entry;
    entry.type = iso_node_get_type(node);
    if (entry.type == LIBISO_FILE) {
      IsoFile* file = reinterpret_cast<IsoFile*>(node);
      entry.size = static_cast<int64_t>(iso_file_get_size(file));
      int count = 0;
      iso_file_section* sections = nullptr;
      if (iso_file_get_old_image_sections(file, &count, &sections, 0) == 1 && count > 0) {
        entry.sections.assign(sections, sections + count);
        std::free(sections);
      }
    } else if (entry.type == LIBISO_SYMLINK) {
      entry.target = iso_symlink_get_dest(reinterpret_cast<IsoSymlink*>(node));
    }
    (*tree)[path] = entry;
    if (entry.type == LIBISO_DIR) ListImageDir(reinterpret_cast<IsoDir*>(node), path + "/", tree);
  }
  iso_dir_iter_free(iter);
}

// One of the image's trees: Rock Ridge's, or Joliet's. "" when it was read, else why not.
std::string ReadImageTree(const std::string& image, bool joliet, ImageTree* tree) {
  static std::once_flag started;
  // call_once runs iso_init and the message setup once per process, even when several threads
  // check images.
  std::call_once(started, [] {
    iso_init();
    // Its complaints reach the user through the outcome, not on standard error.
    char never[] = "NEVER";
    char none[] = "";
    iso_set_msgs_severities(never, never, none);
  });
  IsoDataSource* source = nullptr;
  int result = iso_data_source_new_from_file(image.c_str(), &source);
  if (result < 0) return iso_error_to_msg(result);
  IsoReadOpts* opts = nullptr;
  iso_read_opts_new(&opts, 0);
  // With joliet set, Rock Ridge is off and Joliet is read and preferred; without it, only Rock
  // Ridge is read. ISO 9660:1999 and MD5 checking are off either way.
  iso_read_opts_set_no_rockridge(opts, joliet ? 1 : 0);
  iso_read_opts_set_no_joliet(opts, joliet ? 0 : 1);
  iso_read_opts_set_preferjoliet(opts, joliet ? 1 : 0);
  iso_read_opts_set_no_iso1999(opts, 1);
  iso_read_opts_set_no_md5(opts, 1);
  IsoImage* read = nullptr;
  iso_image_new("verify", &read);
  result = iso_image_import(read, source, opts, nullptr);
  // The tree holds its own strings and vectors, so the image can be released right after the
  // listing.
  if (result >= 0) ListImageDir(iso_image_get_root(read), "", tree);
  iso_image_unref(read);
  iso_read_opts_free(opts);
  iso_data_source_unref(source);
  return result < 0 ? std::string(iso_error_to_msg(result)) : std::string();
}

// Equal times are not later, so a file stamped exactly at the build's start counts as unchanged.
bool Later(const timespec& a, const timespec& b) {
  return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec > b.tv_nsec);
}

// A stretch of a file's data in the image, and where it comes from in the folder.
struct Piece {
  int64_t image_offset;
  int64_t length;
  size_t file;  // index in Comparison::files
  // Where in the folder file this stretch of image bytes begins.
  int64_t file_offset;
};

struct FolderFile {
  std::string path;  // below the folder
  // Opened only when its first stretch is compared, and closed once pieces_left drops to zero or
  // at the end of Run.
  int fd = -1;
  int pieces_left = 0;
  bool judged = false;  // a difference or change was noted: no more of it is read
};

// Run reads the image's trees, walks the folder comparing kinds, sizes and link targets while
// queuing each file's data stretches as pieces, then reads the image once front to back, comparing
// pieces and feeding the optional hash. The ImageExpectations and hooks are held by reference and
// must outlive the object.
class Comparison {
 public:
  Comparison(const ImageExpectations& expected, const ImageReadHooks& hooks, Sha256* image_sum, ImageCheck* check)
      : expected_(expected), hooks_(hooks), image_sum_(image_sum), check_(check) {}

  void Run() {
    check_->unreadable = ReadImageTree(expected_.image, false, &rock_);
    // The Joliet tree is read only when Rock Ridge's was. It is kept only as file paths and pairs
    // of first block and size, enough to find a file whose Joliet name differs.
    if (check_->unreadable.empty() && expected_.joliet) {
      ImageTree joliet;
      check_->unreadable = ReadImageTree(expected_.image, true, &joliet);
      for (const auto& [path, entry] : joliet) {
        if (entry.type != LIBISO_FILE) continue;
        joliet_paths_.insert(path);
        if (!entry.sections.empty()) joliet_data_.insert({entry.sections.front().block, entry.size});
      }
    }
    if (!check_->unreadable.empty()) {
      // TRANSLATORS: %1 is the reason.
      check_->unreadable = Composed(_("The image can't be read back: %1"), check_->unreadable);
      return;
    }
    // Slashes at either end are trimmed so entries match keys such as "a/b".
    for (const std::string& path : expected_.left_out) excused_.insert(Trimmed(path));
    CompareFolder("");
    // After a stop, no image data is read and no folder file has been opened yet.
    if (check_->stopped) return;
    CompareData();
    // This closes the files whose last piece was never reached because the read stopped or failed.
    for (FolderFile& file : files_)
      if (file.fd >= 0) close(file.fd);
  }

 private:
  static std::string Trimmed(std::string path) {
    while (!path.empty() && path.back() == '/') path.pop_back();
    while (!path.empty() && path.front() == '/') path.erase(0, 1);
    return path;
  }

  bool Excused(const std::string& path) const {
    if (excused_.count(path) > 0) return true;
    // The tool's lines name the entry by its whole path, followed by words.
    const std::string full = JoinPath(expected_.folder, path);
    for (const std::string& line : expected_.tool_left_out) {
      const size_t at = line.find(full);
      if (at != std::string::npos && (at + full.size() == line.size() || line[at + full.size()] == ' ' ||
                                      line[at + full.size()] == ':' || line[at + full.size()] == '\''))
        return true;
    }
    return false;
  }

  void Differs(const std::string& path, const std::string& what) {
    ++check_->difference_count;
    if (check_->differences.size() < kDifferencesKept) check_->differences.push_back(Quoted(path) + ": " + what);
  }

  // A modification time strictly after the build's start means the folder changed under the build;
  // this is reported as a change, not a difference.
  bool ChangedSinceStart(const struct stat& st) const { return Later(st.st_mtim, expected_.build_start); }

  // Joliet has names of its own for long or unusual names; a plain short name is its own.
  static bool PlainName(const std::string& path) {
    // Each path part must have at most 64 characters, all ASCII letters, digits, "-", "_", "." or
    // space: "docs/read me.txt" is plain, while any byte outside ASCII makes a name not plain.
    size_t part = 0;
    for (const char c : path) {
      if (c == '/') {
        part = 0;
        continue;
      }
      if (++part > 64) return false;
      const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                         c == '_' || c == '.' || c == ' ';
      if (!plain) return false;
    }
    return true;
  }

  void CompareFolder(const std::string& below) {
    // The stop hook is checked once per folder.
    if (hooks_.stopped && hooks_.stopped()) {
      check_->stopped = true;
      return;
    }
    const std::string dir_path = below.empty() ? expected_.folder : JoinPath(expected_.folder, below);
    DIR* dir = opendir(dir_path.c_str());
    if (!dir) return;  // unreadable folders are the tool's and the count's to tell
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    // Sorting gives the differences a stable order from run to run.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      const std::string path = below.empty() ? name : below + "/" + name;
      struct stat st;
      // lstat compares links as links rather than following them; an entry that vanished since
      // readdir is skipped.
      if (lstat(JoinPath(expected_.folder, path).c_str(), &st) != 0) continue;
      // Devices, pipes and sockets are skipped.
      if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) continue;
      if (Excused(path)) continue;
      const auto found = rock_.find(path);
      if (found == rock_.end()) {
        // A regular file missing from the image but modified after the start counts as created
        // during the build. A missing folder or link is always a difference.
        if (S_ISREG(st.st_mode) && ChangedSinceStart(st))
          check_->changed.push_back(path);
        else
          Differs(path, _("not in the image"));
        continue;
      }
      const ImageEntry& image = found->second;
      // The build's own boot catalog takes the place of the folder's old one.
      if (image.type == LIBISO_BOOT) continue;
      if (S_ISDIR(st.st_mode)) {
        if (image.type != LIBISO_DIR)
          Differs(path, _("a folder, not one in the image"));
        else
          CompareFolder(path);
        // A stop seen deeper down ends every level up the chain.
        if (check_->stopped) return;
      } else if (S_ISLNK(st.st_mode)) {
        std::string target(static_cast<size_t>(st.st_size) + 1, '\0');
        const ssize_t length = readlink(JoinPath(expected_.folder, path).c_str(), &target[0], target.size());
        // readlink writes no terminator and returns the length, and resizing drops the spare byte.
        // On failure the target is "" and differs from any non-empty target in the image.
        target.resize(length < 0 ? 0 : static_cast<size_t>(length));
        if (image.type != LIBISO_SYMLINK)
          Differs(path, _("a link, not one in the image"));
        else if (image.target != target)
          // TRANSLATORS: %1 and %2 are the targets of a link, in quotes.
          Differs(path, Composed(_("a link to %1, in the image to %2"), Quoted(target), Quoted(image.target)));
      } else {
        CompareFile(path, st, image);
      }
    }
  }

  void CompareFile(const std::string& path, const struct stat& st, const ImageEntry& image) {
    if (image.type != LIBISO_FILE) {
      Differs(path, _("a file, not one in the image"));
      return;
    }
    // It is counted even when it later turns out to differ, or to be empty or the boot file and so
    // not read.
    ++check_->files_compared;
    if (expected_.joliet) {
      // A file with no data block is judged by name alone: a non-plain name passes, since Joliet
      // may rename it, and a plain one must exist at the same path. A file with data must also
      // match a Joliet file's first block and size: "a.txt" of 10 bytes at block 300 needs a
      // Joliet file at block 300 with size 10, and at path "a.txt".
      const bool in_joliet = image.sections.empty() || image.size == 0
                                 ? !PlainName(path) || joliet_paths_.count(path) > 0
                                 : joliet_data_.count({image.sections.front().block, image.size}) > 0 &&
                                       (!PlainName(path) || joliet_paths_.count(path) > 0);
      if (!in_joliet) Differs(path, _("not in the Joliet tree"));
    }
    int64_t compared = st.st_size;
    // A size mismatch is a change when the file was modified after the start. It is accepted as a
    // big file held whole only in UDF when that is expected and the image's copy is shorter; then
    // only the image's bytes are compared. Otherwise it is a difference.
    if (image.size != st.st_size) {
      if (ChangedSinceStart(st)) {
        check_->changed.push_back(path);
        return;
      }
      if (expected_.udf_holds_big_files && st.st_size >= FolderNotes::kBigFileSize && image.size < st.st_size) {
        check_->big_in_udf.push_back(path);
        compared = image.size;
      } else {
        // TRANSLATORS: %1 and %2 are sizes in bytes, in the folder and in the image.
        Differs(path, Composed(_("%1 bytes, in the image %2"), st.st_size, image.size));
        return;
      }
    }
    // Empty files and the patched boot file have no bytes compared.
    if (path == Trimmed(expected_.patched_boot_file) || compared == 0) return;
    FolderFile file;
    file.path = path;
    int64_t offset = 0;
    // The compared bytes are spread over the sections in order. With compared 5000 and sections of
    // 4096 bytes at block 100 and 2048 at block 300, the pieces are at image offset 204800 (4096
    // bytes, file offset 0) and 614400 (904 bytes, file offset 4096).
    for (const iso_file_section& section : image.sections) {
      const int64_t length = std::min<int64_t>(section.size, compared - offset);
      if (length <= 0) break;
      pieces_.push_back({static_cast<int64_t>(section.block) * kBlock, length, files_.size(), offset});
      offset += length;
      ++file.pieces_left;
    }
    if (offset < compared) {
      Differs(path, _("its data is not all in the image"));
      return;
    }
    files_.push_back(file);
  }

  // The image from its start to its end, and each file's data beside its place in it.
  void CompareData() {
    // Sorted pieces let the reader start each one exactly when the sequential read reaches it,
    // with next only moving forward.
    const int fd = open(expected_.image.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) {
      check_->unreadable = Composed(_("The image can't be read back: %1"), std::strerror(errno));
      if (fd >= 0) close(fd);
      return;
    }
    posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    check_->image_size = st.st_size;
    std::sort(pieces_.begin(), pieces_.end(),
              [](const Piece& a, const Piece& b) { return a.image_offset < b.image_offset; });
    // With a hash requested, blocks are read into the summer's rotating buffers; otherwise one
    // buffer is reused. data is scratch space for the folder file's bytes.
    std::unique_ptr<char[]> own_block(image_sum_ ? nullptr : new char[kReadSize]);
    std::unique_ptr<char[]> data(new char[kReadSize]);
    std::unique_ptr<BlockSummer> summer(image_sum_ ? new BlockSummer(image_sum_) : nullptr);
    size_t next = 0;
    std::vector<size_t> active;
    int shown = -1;
    // The loop runs only for a non-empty image, so the percentage below never divides by zero. A
    // read of zero before st_size bytes means the image is shorter than fstat said.
    for (int64_t at = 0; at < st.st_size;) {
      if (hooks_.stopped && hooks_.stopped()) {
        check_->stopped = true;
        break;
      }
      char* const block = summer ? summer->Free() : own_block.get();
      const ssize_t got = read(fd, block, kReadSize);
      if (got <= 0) {
        check_->unreadable =
            Composed(_("The image can't be read back: %1"), got < 0 ? std::strerror(errno) : _("it ended early"));
        break;
      }
      const int64_t end = at + got;
      // Handing the block over before comparing lets hashing and comparing run side by side; both
      // only read it.
      if (summer) summer->Filled(static_cast<size_t>(got));
      while (next < pieces_.size() && pieces_[next].image_offset < end) active.push_back(next++);
      for (size_t& index : active) {
        const Piece& piece = pieces_[index];
        // The overlap of piece and chunk: a piece at 204800 of 4096 bytes in the chunk from 0 to
        // 1048576 compares block + 204800 against file offset 0. A piece crossing chunks is
        // compared one part per chunk.
        const int64_t from = std::max(piece.image_offset, at);
        const int64_t to = std::min(piece.image_offset + piece.length, end);
        if (to > from) CompareStretch(piece, piece.file_offset + (from - piece.image_offset), block + (from - at),
                                      static_cast<size_t>(to - from), data.get());
        // The piece ends in this chunk, so it is retired; the file's descriptor closes after its
        // last piece. Indexes are marked SIZE_MAX and erased after the loop, since erasing inside
        // the range-for would invalidate it.
        if (piece.image_offset + piece.length <= end) {
          FolderFile& file = files_[piece.file];
          if (--file.pieces_left == 0 && file.fd >= 0) {
            close(file.fd);
            file.fd = -1;
          }
          index = SIZE_MAX;
        }
      }
      active.erase(std::remove(active.begin(), active.end(), SIZE_MAX), active.end());
      at = end;
      const int percent = static_cast<int>(at * 100 / st.st_size);
      if (hooks_.progress && percent != shown) hooks_.progress(shown = percent);
    }
    close(fd);
  }

  void CompareStretch(const Piece& piece, int64_t offset, const char* image, size_t size, char* data) {
    FolderFile& file = files_[piece.file];
    // Once a file is judged, its later stretches are neither read nor compared.
    if (file.judged) return;
    if (file.fd < 0) {
      file.fd = open(JoinPath(expected_.folder, file.path).c_str(), O_RDONLY | O_CLOEXEC);
      if (file.fd < 0) {
        // TRANSLATORS: follows a path; %1 is the system's reason.
        Judge(&file, Composed(_("can't be read: %1"), std::strerror(errno)));
        return;
      }
    }
    size_t done = 0;
    while (done < size) {
      // pread reads at an absolute offset, so stretches need no seeking. The loop covers short
      // reads, and a zero or failed read ends it, which counts as a mismatch.
      const ssize_t got = pread(file.fd, data + done, size - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
      if (got <= 0) break;
      done += static_cast<size_t>(got);
    }
    if (done != size || std::memcmp(image, data, size) != 0) Judge(&file, _("its bytes differ from the image's"));
  }

  // A file whose data differs: changed during the build, or the image is wrong.
  void Judge(FolderFile* file, const std::string& what) {
    // fstat on the open descriptor decides between changed and differing. When open failed, the
    // descriptor is -1, so it is always a difference.
    file->judged = true;
    struct stat st;
    if (file->fd >= 0 && fstat(file->fd, &st) == 0 && ChangedSinceStart(st))
      check_->changed.push_back(file->path);
    else
      Differs(file->path, what);
  }

  const ImageExpectations& expected_;
  const ImageReadHooks& hooks_;
  Sha256* image_sum_;
  ImageCheck* check_;
  ImageTree rock_;
  // The paths of the Joliet tree's files.
  std::set<std::string> joliet_paths_;
  // The first block and size of each Joliet file that has data.
  std::set<std::pair<uint32_t, int64_t>> joliet_data_;
  std::set<std::string> excused_;
  std::vector<FolderFile> files_;
  std::vector<Piece> pieces_;
};

}  // namespace

// image_sum may be null, and then nothing is hashed. Otherwise it receives only the bytes
// CompareData read, so it holds the whole image only when the check neither stopped nor failed
// while reading.
ImageCheck CheckImage(const ImageExpectations& expected, const ImageReadHooks& hooks, Sha256* image_sum) {
  ImageCheck check;
  Comparison(expected, hooks, image_sum, &check).Run();
  return check;
}

void TellImageCheck(const ImageCheck& check, BuildReport* report) {
  // A stop sets Aborted and nothing else.
  if (check.stopped) {
    report->outcome = BuildOutcome::Aborted;
    return;
  }
  report->image_size = check.image_size;
  if (!check.unreadable.empty()) {
    report->outcome = BuildOutcome::Failed;
    report->sentence = check.unreadable;
    return;
  }
  report->files_verified = check.files_compared;
  // TRANSLATORS: %1 counts the files.
  std::string log = Composed(ngettext("Verified: %1 file compared with the folder.",
                                      "Verified: %1 files compared with the folder.",
                                      static_cast<unsigned long>(check.files_compared)),
                             check.files_compared) +
                    "\n";
  for (const std::string& path : check.big_in_udf)
    // TRANSLATORS: %1 is a path in quotes.
    log += Composed(_("%1 is whole only in the UDF tree; what the ISO 9660 tree holds of it was compared."),
                    Quoted(path)) +
           "\n";
  // Differences take precedence: when there are any, changed files go unreported and the outcome
  // is Failed.
  if (check.difference_count > 0) {
    report->outcome = BuildOutcome::Failed;
    // TRANSLATORS: %1 counts the entries, %2 is the first difference ("“a.txt”: not in the image").
    report->sentence = Composed(ngettext("The image read back differs from the folder in %1 entry, so it was not kept: %2.",
                                         "The image read back differs from the folder in %1 entries, so it was not "
                                         "kept: %2.",
                                         static_cast<unsigned long>(check.difference_count)),
                                check.difference_count, check.differences.front());
    std::string lines;
    for (const std::string& line : check.differences) lines += line + "\n";
    // With 13 differences and 10 kept, ListAndMore adds a line for the 3 not listed.
    if (check.difference_count > check.differences.size())
      lines += ListAndMore({}, 0, check.difference_count - check.differences.size(), "") + "\n";
    // The difference lines are placed ahead of the tool's own lines.
    report->tool_lines = lines + report->tool_lines;
    log += lines;
  } else if (!check.changed.empty()) {
    report->outcome = BuildOutcome::GeneratedWithWarnings;
    std::string names;
    // Up to kDifferencesKept names are joined with ", ", and the rest are summed up by
    // ListAndMore.
    for (size_t i = 0; i < check.changed.size() && i < kDifferencesKept; ++i)
      names += (i > 0 ? ", " : "") + Quoted(check.changed[i]);
    if (check.changed.size() > kDifferencesKept)
      names += " " + ListAndMore({}, 0, check.changed.size() - kDifferencesKept, "");
    // TRANSLATORS: %1 is a list of names in quotes.
    const std::string sentence =
        Composed(_("Changed in the folder during the build, so the image holds them as they were: %1."), names);
    // The sentence is appended to any sentence the build already set, rather than replacing it.
    report->sentence = report->sentence.empty() ? sentence : report->sentence + " " + sentence;
    log += sentence + "\n";
  }
  report->whole_log += log;
}
