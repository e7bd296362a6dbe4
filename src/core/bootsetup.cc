// SPDX-License-Identifier: GPL-2.0-or-later
#include "bootsetup.h"

#include <dirent.h>
#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <unordered_map>

#include "childprocess.h"
#include "displaytext.h"

#include <glibmm/i18n.h>

namespace {

struct KnownBiosFile {
  const char* path;
  BiosLoader loader;
};

// In the order they are preferred where a folder holds several.
constexpr KnownBiosFile kBiosFiles[] = {
    {"isolinux/isolinux.bin", BiosLoader::Isolinux},
    {"boot/isolinux/isolinux.bin", BiosLoader::Isolinux},
    {"syslinux/isolinux.bin", BiosLoader::Isolinux},
    {"boot/grub/i386-pc/eltorito.img", BiosLoader::Grub},
    {"boot/etfsboot.com", BiosLoader::WindowsSetup},
};
constexpr const char* kEfiImages[] = {
    "boot/grub/efi.img", "images/efiboot.img", "EFI/BOOT/efiboot.img", "efi.img", "efi/microsoft/boot/efisys.bin",
};
constexpr const char* kOldCatalogs[] = {"isolinux/boot.cat", "boot.catalog", "boot/grub/boot.cat"};

// The MBR templates a stick boots by BIOS from, one for each loader that has one.
constexpr const char* kIsolinuxMbr = "/usr/lib/ISOLINUX/isohdpfx.bin";
constexpr const char* kGrubMbr = "/usr/lib/grub/i386-pc/boot_hybrid.img";

// The longest name of a part of the paths looked up ("boot-99.catalog" at most).
constexpr size_t kLongestKnownName = 16;

// Looks up paths below one folder the way an image's readers match names: without
// regard to case. The exact spelling is tried first, which is all a usual folder needs;
// only a miss lists the folder above, once for all the paths that pass through it.
class NoCaseLookup {
 public:
  // Only names of at most longest_name bytes can match: the known paths' are short.
  explicit NoCaseLookup(const std::string& folder, size_t longest_name = kLongestKnownName)
      : folder_(folder), longest_name_(longest_name) {}
  // The names at the top are known already, as far as they matter.
  NoCaseLookup(const std::string& folder, const std::vector<std::string>& top_names)
      : folder_(folder), longest_name_(kLongestKnownName) {
    Names& names = listings_[""];
    for (const std::string& name : top_names) names.emplace(Folded(name), name);
  }

  // Whether any entry of the folder is at path, whatever its case.
  bool Taken(const std::string& path) {
    struct stat st;
    if (lstat((folder_ + path).c_str(), &st) == 0) return true;
    const size_t slash = path.rfind('/');
    const std::string above = slash == std::string::npos ? "" : path.substr(0, slash);
    const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    std::string below;
    if (!above.empty()) {
      below = File(above, false);
      if (below.empty()) return false;
      below += '/';
    }
    return Listing(below).count(Folded(name)) > 0;
  }

  // path as the folder spells it, "" when there is none; a regular file, never a link
  // (mkisofs records a link as a link, which boots nothing).
  std::string File(const std::string& path) { return File(path, true); }

 private:
  std::string File(const std::string& path, bool file) {
    if (Is(path, file)) return path;
    std::string found;
    size_t start = 0;
    for (;;) {
      const size_t slash = path.find('/', start);
      const bool last = slash == std::string::npos;
      const std::string name = path.substr(start, last ? std::string::npos : slash - start);
      const std::string spelled = Entry(found, name, last && file);
      if (spelled.empty()) return "";
      found += spelled;
      if (last) return found;
      found += '/';
      start = slash + 1;
    }
  }

  // The entry of the folder below folder_ (spelled as it is, "" or ending with "/")
  // whose name matches name: a regular file when file, else a folder.
  std::string Entry(const std::string& below, const std::string& name, bool file) {
    if (Is(below + name, file)) return name;
    const auto spellings = Listing(below).equal_range(Folded(name));
    std::string found;
    // Of two names that differ in case alone, the same one is taken each time.
    for (auto it = spellings.first; it != spellings.second; ++it)
      if ((found.empty() || it->second < found) && Is(below + it->second, file)) found = it->second;
    return found;
  }

  bool Is(const std::string& path, bool file) const {
    struct stat st;
    return lstat((folder_ + path).c_str(), &st) == 0 && (file ? S_ISREG(st.st_mode) : S_ISDIR(st.st_mode));
  }

  static std::string Folded(std::string name) {
    for (char& c : name) c = g_ascii_tolower(c);
    return name;
  }

  // The names of a folder by their folded spelling. Only names that may match are
  // kept: a folder of many thousand entries costs one reading, no more.
  using Names = std::unordered_multimap<std::string, std::string>;
  const Names& Listing(const std::string& below) {
    auto found = listings_.find(below);
    if (found != listings_.end()) return found->second;
    Names& names = listings_[below];
    if (DIR* listing = opendir((folder_ + below).c_str())) {
      while (const dirent* entry = readdir(listing))
        if (std::strlen(entry->d_name) <= longest_name_) names.emplace(Folded(entry->d_name), entry->d_name);
      closedir(listing);
    }
    return names;
  }

  std::string folder_;
  size_t longest_name_;
  std::map<std::string, Names> listings_;
};

// The first bytes of a file, at most size: a boot file is known by its start, and an
// image of gigabytes is never read further.
std::string FileStart(const std::string& path, size_t size) {
  std::string bytes(size, '\0');
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  size_t got = 0;
  while (got < size) {
    const ssize_t n = read(fd, &bytes[got], size - got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  close(fd);
  bytes.resize(got);
  return bytes;
}

bool Holds(const std::string& bytes, const char* text) { return bytes.find(text) != std::string::npos; }

unsigned Le16(const std::string& bytes, size_t at) {
  return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 1])) << 8;
}
uint32_t Le32(const std::string& bytes, size_t at) {
  return Le16(bytes, at) | static_cast<uint32_t>(Le16(bytes, at + 2)) << 16;
}
bool PowerOfTwo(unsigned value) { return value != 0 && (value & (value - 1)) == 0; }

// A FAT file system starts with a boot sector that ends in 55 AA and whose BIOS
// parameter block holds sizes no FAT can do without.
bool IsFatFileSystem(const std::string& start) {
  if (start.size() < 512) return false;
  if (static_cast<unsigned char>(start[510]) != 0x55 || static_cast<unsigned char>(start[511]) != 0xAA) return false;
  const unsigned sector = Le16(start, 11);
  const unsigned cluster = static_cast<unsigned char>(start[13]);
  const unsigned reserved = Le16(start, 14);
  const unsigned fats = static_cast<unsigned char>(start[16]);
  const uint32_t sectors = Le16(start, 19) != 0 ? Le16(start, 19) : Le32(start, 32);
  return sector >= 512 && sector <= 4096 && PowerOfTwo(sector) && PowerOfTwo(cluster) && reserved >= 1 &&
         fats >= 1 && sectors > reserved;
}

// Every isolinux.bin prints its name and version ("ISOLINUX 6.04 20200816") from its
// first sectors. From 5.00 on it loads the rest of itself from ldlinux.c32.
constexpr size_t kIsolinuxStart = 4096;
bool IsIsolinux(const std::string& start) { return Holds(start, "ISOLINUX"); }
bool NeedsLdlinux(const std::string& start) {
  const size_t at = start.find("ISOLINUX ");
  if (at == std::string::npos) return true;
  const int major = std::atoi(start.c_str() + at + std::strlen("ISOLINUX "));
  return major == 0 || major >= 5;
}

// GRUB's eltorito.img begins with its cdboot.img, whose messages are these.
constexpr size_t kCdbootSize = 2048;
bool IsGrubEltorito(const std::string& start) {
  return start.size() == kCdbootSize && Holds(start, "no boot info") && Holds(start, "cdrom read fails");
}

// Windows' etfsboot.com is machine code of 8 sectors; a text or an empty file under
// its name is certainly not it.
constexpr size_t kSector = 512;
bool LooksLikeBootCode(const std::string& start) {
  return start.size() == kSector && start.find('\0') != std::string::npos;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

void CheckBiosFile(const std::string& folder, NoCaseLookup& lookup, BootSetup& setup) {
  const std::string path = folder + setup.bios_file;
  switch (setup.bios_loader) {
    case BiosLoader::Isolinux: {
      const std::string start = FileStart(path, kIsolinuxStart);
      if (!IsIsolinux(start)) {
        // TRANSLATORS: %1 is a path inside the folder.
        setup.problems.push_back(Composed(_("%1 is not an isolinux boot loader: put the isolinux.bin of the isolinux "
                                            "package in its place."),
                                          setup.bios_file));
      } else if (NeedsLdlinux(start) && lookup.File(FolderOf(setup.bios_file) + "ldlinux.c32").empty()) {
        // TRANSLATORS: %1 is a path inside the folder.
        setup.problems.push_back(Composed(_("ldlinux.c32 is missing beside %1: copy it there from the syslinux "
                                            "package of the same version."),
                                          setup.bios_file));
      }
      break;
    }
    case BiosLoader::Grub:
      if (!IsGrubEltorito(FileStart(path, kCdbootSize)))
        // TRANSLATORS: %1 is a path inside the folder.
        setup.problems.push_back(Composed(_("%1 is not GRUB's El Torito boot image: make it again with grub-mkimage "
                                            "-O i386-pc-eltorito."),
                                          setup.bios_file));
      break;
    case BiosLoader::WindowsSetup:
      if (!LooksLikeBootCode(FileStart(path, kSector)))
        // TRANSLATORS: %1 is a path inside the folder.
        setup.problems.push_back(Composed(_("%1 is not the boot sector of a Windows setup: copy etfsboot.com from the "
                                            "setup disc again."),
                                          setup.bios_file));
      break;
    case BiosLoader::None:
      break;
  }
}

}  // namespace

namespace {

// The first parts of the known paths of boot files, EFI images and old catalogs.
constexpr const char* kTopNames[] = {"isolinux", "boot", "syslinux", "images", "efi", "efi.img", "boot.catalog"};

BootSetup FindBootSetup(const std::string& folder, NoCaseLookup& lookup) {
  BootSetup setup;
  for (const KnownBiosFile& known : kBiosFiles) {
    setup.bios_file = lookup.File(known.path);
    if (setup.bios_file.empty()) continue;
    setup.bios_loader = known.loader;
    break;
  }
  for (const char* path : kEfiImages) {
    setup.efi_image = lookup.File(path);
    if (!setup.efi_image.empty()) break;
  }
  if (!setup.Found()) return setup;
  for (const char* path : kOldCatalogs) {
    setup.old_catalog = lookup.File(path);
    if (!setup.old_catalog.empty()) break;
  }
  CheckBiosFile(folder, lookup, setup);
  if (setup.Uefi() && !IsFatFileSystem(FileStart(folder + setup.efi_image, kSector)))
    // TRANSLATORS: %1 is a path inside the folder.
    setup.problems.push_back(Composed(_("%1 is no FAT file system, so no computer can boot by UEFI from it: put the "
                                        "EFI system image of the folder's original in its place."),
                                      setup.efi_image));
  return setup;
}

}  // namespace

BootSetup FindBootSetup(const std::string& folder) {
  NoCaseLookup lookup(folder);
  return FindBootSetup(folder, lookup);
}

BootSetup FindBootSetup(const std::string& folder, const std::vector<std::string>& top_names) {
  if (top_names.empty()) return BootSetup();
  NoCaseLookup lookup(folder, top_names);
  return FindBootSetup(folder, lookup);
}

std::string FolderSpelling(const std::string& folder, const std::string& path) {
  // An image's paths may begin with "/" or hold "." parts: the folder's spelling has none.
  std::string below;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(start, end - start);
    if (!part.empty() && part != ".") below += (below.empty() ? "" : "/") + part;
    start = end + 1;
  }
  if (below.empty()) return "";
  NoCaseLookup lookup(folder, std::numeric_limits<size_t>::max());
  return lookup.File(below);
}

bool MayBeginBootPath(const char* name) {
  // Asked of every name at the top: most are told apart by their first letter.
  const char first = g_ascii_tolower(name[0]);
  if (first != 'i' && first != 'b' && first != 's' && first != 'e') return false;
  for (const char* top : kTopNames)
    if (g_ascii_strcasecmp(name, top) == 0) return true;
  return false;
}

std::string BootsByText(const BootSetup& setup) {
  if (setup.Bios() && setup.Uefi()) return _("Boots by BIOS and UEFI");
  if (setup.Bios()) return _("Boots by BIOS");
  if (setup.Uefi()) return _("Boots by UEFI");
  return "";
}

bool CanBootFromStick(const BootSetup& setup, IsoToolKind kind) {
  if (!setup.Found()) return false;
  const auto exists = [](const char* path) { return access(path, R_OK) == 0; };
  if (kind == IsoToolKind::Xorrisofs) {
    // UEFI alone needs no template: the EFI image goes into a partition of its own.
    switch (setup.bios_loader) {
      case BiosLoader::None: return true;
      case BiosLoader::Isolinux: return exists(kIsolinuxMbr);
      case BiosLoader::Grub: return exists(kGrubMbr);
      case BiosLoader::WindowsSetup: return false;  // no MBR template starts it
    }
    return false;
  }
  // genisoimage and cdrtools write no MBR: isohybrid adds one afterwards, and it knows
  // isolinux alone.
  return setup.bios_loader == BiosLoader::Isolinux && !FindProgram("isohybrid").empty();
}

const char* BootMbrTemplate(BiosLoader loader) {
  switch (loader) {
    case BiosLoader::Isolinux: return kIsolinuxMbr;
    case BiosLoader::Grub: return kGrubMbr;
    default: return "";
  }
}

std::string NewCatalogPath(const std::string& folder, const BootSetup& setup) {
  if (!setup.old_catalog.empty()) return setup.old_catalog;
  NoCaseLookup lookup(folder);
  // Where the images a folder is taken from keep it: isolinux's beside it, the others' at the top.
  std::vector<std::string> paths = {"boot.catalog"};
  if (setup.bios_loader == BiosLoader::Isolinux) paths.insert(paths.begin(), FolderOf(setup.bios_file) + "boot.cat");
  for (const std::string& path : paths)
    if (!lookup.Taken(path)) return path;
  for (int n = 1;; ++n) {
    const std::string path = "boot-" + std::to_string(n) + ".catalog";
    if (!lookup.Taken(path)) return path;
  }
}
