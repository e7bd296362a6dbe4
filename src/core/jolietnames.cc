// SPDX-License-Identifier: GPL-2.0-or-later
#include "jolietnames.h"

#include <dirent.h>
#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>

#include "displaytext.h"
#include "folderwalk.h"

#include <glibmm/i18n.h>

namespace {
constexpr uint64_t kSector = 2048;
// Far beyond any folder a build writes; a damaged image must not make us read gigabytes.
constexpr uint32_t kFolderBytesCap = 64u << 20;

uint32_t Le32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

class ImageFile {
 public:
  explicit ImageFile(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~ImageFile() {
    if (fd_ >= 0) close(fd_);
  }
  ImageFile(const ImageFile&) = delete;
  ImageFile& operator=(const ImageFile&) = delete;
  bool Read(uint64_t offset, size_t size, std::vector<unsigned char>* data) const {
    data->resize(size);
    size_t done = 0;
    while (done < size) {
      const ssize_t n = pread(fd_, data->data() + done, size - done, static_cast<off_t>(offset + done));
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }

 private:
  int fd_;
};

struct Record {
  std::string name;
  bool folder = false;
  uint32_t extent = 0;
  uint32_t size = 0;
};

// UCS-2 (or UTF-16) big-endian to UTF-8, without the version after ";".
std::string NameOfRecord(const unsigned char* p, size_t bytes) {
  std::vector<gunichar2> units;
  for (size_t i = 0; i + 1 < bytes; i += 2) units.push_back(static_cast<gunichar2>((p[i] << 8) | p[i + 1]));
  gchar* text = g_utf16_to_utf8(units.data(), static_cast<glong>(units.size()), nullptr, nullptr, nullptr);
  std::string name = text ? text : "";
  g_free(text);
  const size_t version = name.rfind(';');
  if (version != std::string::npos) name.erase(version);
  return name;
}

// The records of the folder whose data begin at extent, "." and ".." left out.
bool ReadFolder(const ImageFile& image, uint32_t extent, uint32_t size, std::vector<Record>* records) {
  if (size > kFolderBytesCap) return false;
  std::vector<unsigned char> data;
  if (!image.Read(extent * kSector, size, &data)) return false;
  for (size_t at = 0; at < data.size();) {
    const unsigned char length = data[at];
    // A record never crosses a sector: the rest of this one is padding.
    if (length == 0) {
      at = (at / kSector + 1) * kSector;
      continue;
    }
    if (length < 34 || at + length > data.size()) return false;
    const unsigned char* p = data.data() + at;
    const size_t name_bytes = p[32];
    if (33 + name_bytes > length) return false;
    const bool self_or_parent = name_bytes == 1 && (p[33] == 0 || p[33] == 1);
    // A file in several extents has one record for each, all of one name.
    const bool continued = !records->empty() && records->back().name == NameOfRecord(p + 33, name_bytes);
    if (!self_or_parent && !continued)
      records->push_back({NameOfRecord(p + 33, name_bytes), (p[25] & 0x02) != 0, Le32(p + 2), Le32(p + 10)});
    at += length;
  }
  return true;
}

// The root record of the Joliet volume descriptor: type 2 with one of the escape
// sequences of UCS-2 level 1, 2 or 3.
bool JolietRoot(const ImageFile& image, Record* root) {
  std::vector<unsigned char> sector;
  for (uint64_t at = 16; at < 16 + 64; ++at) {
    if (!image.Read(at * kSector, kSector, &sector)) return false;
    if (std::memcmp(sector.data() + 1, "CD001", 5) != 0 || sector[0] == 255) return false;
    const unsigned char* escape = sector.data() + 88;
    if (sector[0] == 2 && escape[0] == '%' && escape[1] == '/' &&
        (escape[2] == '@' || escape[2] == 'C' || escape[2] == 'E')) {
      root->folder = true;
      root->extent = Le32(sector.data() + 156 + 2);
      root->size = Le32(sector.data() + 156 + 10);
      return true;
    }
  }
  return false;
}

// The name xorrisofs writes in Joliet for a name of the folder, in UTF-8: it takes
// the name in the chosen charset and writes "_" for the characters Joliet forbids.
std::string ExpectedName(const std::string& utf8_name, bool folder) {
  std::string name = XorrisofsJolietName(utf8_name, folder);
  for (char& c : name)
    if (std::strchr("*/:;?\\", c) != nullptr) c = '_';
  return name;
}

// name, read in charset, as UTF-8; "" when it can't be read so.
std::string InUtf8(const std::string& name, const std::string& charset) {
  gchar* text = g_convert(name.data(), static_cast<gssize>(name.size()), "UTF-8", charset.c_str(), nullptr,
                          nullptr, nullptr);
  std::string utf8 = text ? text : "";
  g_free(text);
  return utf8;
}

struct SourceName {
  std::string bytes;
  std::string utf8;
  bool folder = false;
};

// The entries of folder, hidden ones too, as mkisofs takes them: a link as a link.
bool SourceNames(const std::string& folder, const std::string& charset, std::vector<SourceName>* names) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return false;
  bool readable = true;
  for (const dirent* entry; (entry = readdir(dir)) != nullptr;) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    struct stat st;
    const bool folder_entry = fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
    SourceName name{entry->d_name, InUtf8(entry->d_name, charset), folder_entry};
    if (name.utf8.empty()) readable = false;
    names->push_back(std::move(name));
  }
  closedir(dir);
  return readable;
}

std::string QuotedList(const std::vector<std::string>& texts) {
  std::vector<std::string> quoted;
  for (size_t i = 0; i < texts.size() && i < FolderNotes::kFirstFew; ++i) quoted.push_back(Quoted(texts[i]));
  return ListAndMore(quoted, quoted.size(), texts.size(), ", ");
}

std::string Trimmed(const std::string& text) {
  const size_t end = text.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}
}  // namespace

bool ReadJolietFolder(const std::string& image_path, const std::vector<std::string>& folder,
                      std::vector<std::string>* names) {
  const ImageFile image(image_path);
  Record at;
  if (!JolietRoot(image, &at)) return false;
  for (const std::string& part : folder) {
    std::vector<Record> records;
    if (!ReadFolder(image, at.extent, at.size, &records)) return false;
    const auto found =
        std::find_if(records.begin(), records.end(), [&](const Record& r) { return r.folder && r.name == part; });
    if (found == records.end()) return false;
    at = *found;
  }
  std::vector<Record> records;
  if (!ReadFolder(image, at.extent, at.size, &records)) return false;
  for (Record& record : records) names->push_back(std::move(record.name));
  return true;
}

void TellJolietRenames(const BuildOptions& choice, const std::vector<std::string>& long_name_folders,
                       const std::string& image, BuildReport* report) {
  if (long_name_folders.empty() || !choice.joliet || choice.kind != IsoToolKind::Xorrisofs ||
      !MadeImage(report->outcome))
    return;
  const std::string charset = Trimmed(choice.charset).empty() ? "UTF-8" : Trimmed(choice.charset);
  std::vector<std::string> renamed, shown;
  for (const std::string& folder : std::set<std::string>(long_name_folders.begin(), long_name_folders.end())) {
    std::vector<std::string> joliet_path;
    bool readable = true;
    for (size_t start = 0; start < folder.size();) {
      const size_t end = folder.find('/', start);
      const std::string part = InUtf8(folder.substr(start, end - start), charset);
      readable = readable && !part.empty();
      joliet_path.push_back(ExpectedName(part, true));
      start = end == std::string::npos ? folder.size() : end + 1;
    }
    std::vector<SourceName> sources;
    std::vector<std::string> written;
    const bool ends_with_slash = !choice.folder.empty() && choice.folder.back() == '/';
    const std::string source_folder = choice.folder + (ends_with_slash ? "" : "/") + folder;
    // A name we can't read as the tool did could pass for a renamed one: say nothing.
    if (!readable || !SourceNames(source_folder, charset, &sources) ||
        !ReadJolietFolder(image, joliet_path, &written))
      continue;
    std::set<std::string> expected;
    for (const SourceName& source : sources) expected.insert(ExpectedName(source.utf8, source.folder));
    const std::set<std::string> in_image(written.begin(), written.end());
    for (const std::string& name : written)
      if (expected.count(name) == 0) shown.push_back(name);
    // Only a long name is numbered; a short one that is missing was left out.
    for (const SourceName& source : sources)
      if (JolietLength(source.utf8.data(), source.utf8.size()) > FolderNotes::kJolietNameLimit &&
          in_image.count(ExpectedName(source.utf8, source.folder)) == 0) renamed.push_back(folder + source.bytes);
  }
  if (shown.empty()) return;
  std::sort(renamed.begin(), renamed.end());
  std::sort(shown.begin(), shown.end());
  if (report->outcome == BuildOutcome::Generated) {
    report->outcome = BuildOutcome::GeneratedWithWarnings;
    // TRANSLATORS: %1 and %2 are lists of names in quotes.
    report->sentence = Composed(_("The image was built, but xorrisofs numbered long names that agree at the start: "
                                  "Windows shows %1 in place of %2."),
                                QuotedList(shown), QuotedList(renamed));
  } else {
    // TRANSLATORS: %1 and %2 are lists of names in quotes.
    report->sentence += " " + Composed(_("Also, xorrisofs numbered long names that agree at the start: Windows shows "
                                         "%1 in place of %2."),
                                       QuotedList(shown), QuotedList(renamed));
  }
}
