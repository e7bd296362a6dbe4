// SPDX-License-Identifier: GPL-2.0-or-later
#include "bootlike.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <glibmm/spawn.h>

#include "childprocess.h"
#include "displaytext.h"
#include "paths.h"

#include <glibmm/i18n.h>

namespace {

const char* const kXorriso = "xorriso";
const char* const kXorrisofs = "xorrisofs";

// The options of a boot setup, as xorrisofs' manual lists them under "El Torito
// Bootable ISO images" and "System Area, MBR, GPT, APM, other boot blocks". Whatever
// else xorriso prints (the label, the dates) is the user's to choose, and is left out.
struct BootOption {
  const char* name;
  // The argument that names a file in the image (a boot file the folder must hold),
  // counted from 1; 0 for none.
  int image_file;
  // The argument that names a file on the disk: only the image itself may be read, so
  // it must be an --interval of it. 0 for none.
  int disk_file;
};

const BootOption kBootOptions[] = {
    {"-b", 1, 0},
    {"-eltorito-boot", 1, 0},
    {"-eltorito-alt-boot", 0, 0},
    {"-e", 1, 0},
    {"--efi-boot", 1, 0},
    {"-eltorito-platform", 0, 0},
    {"-boot-load-size", 0, 0},
    {"-hard-disk-boot", 0, 0},
    {"-no-emul-boot", 0, 0},
    {"-eltorito-id", 0, 0},
    {"-eltorito-selcrit", 0, 0},
    {"-boot-info-table", 0, 0},
    {"--grub2-boot-info", 0, 0},
    // The catalog is made by the tool, in place of any old one at that path.
    {"-c", 0, 0},
    {"-eltorito-catalog", 0, 0},
    {"--boot-catalog-hide", 0, 0},
    {"-G", 0, 1},
    {"-generic-boot", 0, 1},
    {"--embedded-boot", 0, 1},
    {"--grub2-mbr", 0, 1},
    {"-isohybrid-mbr", 0, 1},
    {"-isohybrid-gpt-basdat", 0, 0},
    {"-isohybrid-gpt-hfsplus", 0, 0},
    {"-isohybrid-apm-hfsplus", 0, 0},
    {"-part_like_isohybrid", 0, 0},
    {"-iso_mbr_part_type", 0, 0},
    {"--protective-msdos-label", 0, 0},
    {"--mbr-force-bootable", 0, 0},
    {"-partition_offset", 0, 0},
    {"-partition_hd_cyl", 0, 0},
    {"-partition_sec_hd", 0, 0},
    {"-partition_cyl_align", 0, 0},
    {"-append_partition", 0, 3},
    {"-appended_part_as_gpt", 0, 0},
    {"-appended_part_as_apm", 0, 0},
    {"-efi-boot-part", 0, 1},
    {"--gpt_disk_guid", 0, 0},
    {"-chrp-boot-part", 0, 0},
    {"-chrp-boot", 0, 0},
    {"-prep-boot-part", 0, 1},
    {"-mips-boot", 1, 0},
    {"-mipsel-boot", 1, 0},
    {"-B", 0, 1},
    {"-sparc-boot", 0, 1},
    {"-sparc-label", 0, 0},
    {"--grub2-sparc-core", 1, 0},
    {"-hppa-cmdline", 0, 0},
    {"-hppa-bootloader", 1, 0},
    {"-hppa-kernel-32", 1, 0},
    {"-hppa-kernel-64", 1, 0},
    {"-hppa-ramdisk", 1, 0},
    {"-hppa-hdrversion", 0, 0},
    {"-alpha-boot", 1, 0},
};

const BootOption* FindBootOption(const std::string& name) {
  for (const BootOption& option : kBootOptions)
    if (name == option.name) return &option;
  return nullptr;
}

bool StartsWith(const std::string& text, const char* start) { return text.compare(0, strlen(start), start) == 0; }

// What xorriso prints to rebuild a part that it reads out of the old image:
// "--interval:local_fs:0s-15s:zero_mbrpt,zero_gpt:'/isos/old.iso'" (the quotes already
// taken away here): the kind, the range and the flags, then the file to its end.
const char* const kIntervalPrefix = "--interval:";
const char* const kLocalFsPrefix = "--interval:local_fs:";
// "--interval:appended_partition_2_start_129s_size_2880d:all::": a partition of the
// image being built, not a file.
const char* const kAppendedPartitionPrefix = "--interval:appended_partition_";

bool ReadsOnlyImage(const std::string& interval, const std::string& image) {
  if (StartsWith(interval, kAppendedPartitionPrefix)) return true;
  if (!StartsWith(interval, kLocalFsPrefix)) return false;
  // The range and the flags hold no colon: the file begins after the second colon.
  size_t colon = interval.find(':', strlen(kLocalFsPrefix));
  if (colon != std::string::npos) colon = interval.find(':', colon + 1);
  return colon != std::string::npos && interval.compare(colon + 1, std::string::npos, image) == 0;
}

// Whether the words of one printed line rebuild a boot setup and read no file beyond
// image; the boot files it names in the image go into *files.
bool KeepBootLine(const std::vector<std::string>& line, const std::string& image, std::vector<std::string>* files) {
  const BootOption* option = FindBootOption(line[0]);
  if (option == nullptr) return false;
  for (size_t i = 1; i < line.size(); ++i) {
    const bool interval = StartsWith(line[i], kIntervalPrefix);
    if (interval && !ReadsOnlyImage(line[i], image)) return false;
    if (static_cast<int>(i) == option->disk_file && !interval) return false;
  }
  const size_t file = static_cast<size_t>(option->image_file);
  if (file > 0 && file < line.size() && !StartsWith(line[file], kIntervalPrefix)) files->push_back(line[file]);
  return true;
}

// What xorriso prints, as a shell reads it: lines of words, a newline inside quotes
// being part of its word. xorriso quotes a path in apostrophes, an apostrophe in it as
// '"'"'; it writes other bytes as they are, newlines too. False when a quote is left
// open.
bool ShellLines(const std::string& text, std::vector<std::vector<std::string>>* lines) {
  std::vector<std::string> line;
  std::string word;
  bool in_word = false;
  auto end_word = [&] {
    if (in_word) line.push_back(word);
    word.clear();
    in_word = false;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\'') {
      const size_t close = text.find('\'', i + 1);
      if (close == std::string::npos) return false;
      word.append(text, i + 1, close - i - 1);
      in_word = true;
      i = close;
    } else if (c == '"') {
      in_word = true;
      for (++i;; ++i) {
        if (i >= text.size()) return false;
        if (text[i] == '"') break;
        if (text[i] == '\\' && i + 1 < text.size() && strchr("$`\"\\\n", text[i + 1]) != nullptr) ++i;
        word += text[i];
      }
    } else if (c == '\\' && i + 1 < text.size()) {
      if (text[++i] != '\n') {
        word += text[i];
        in_word = true;
      }
    } else if (c == ' ' || c == '\t') {
      end_word();
    } else if (c == '\n') {
      end_word();
      if (!line.empty()) lines->push_back(line);
      line.clear();
    } else {
      word += c;
      in_word = true;
    }
  }
  end_word();
  if (!line.empty()) lines->push_back(line);
  return true;
}

// xorriso's own reasons from what it wrote to standard error: the text of its
// "xorriso : SORRY : ..." and "libburn : FAILURE : ..." lines, worse than a note.
std::string XorrisoReasons(const std::string& messages) {
  static const char* const kSeverities[] = {" : WARNING : ", " : SORRY : ", " : FAILURE : ", " : FATAL : ",
                                            " : MISHAP : ", " : ABORT : "};
  std::string reasons;
  size_t start = 0;
  while (start < messages.size()) {
    size_t end = messages.find('\n', start);
    if (end == std::string::npos) end = messages.size();
    const std::string line = messages.substr(start, end - start);
    start = end + 1;
    for (const char* severity : kSeverities) {
      const size_t at = line.find(severity);
      // "libisoburn: WARNING : ..." has no blank before its first colon.
      const size_t tight = at == std::string::npos ? line.find(severity + 1) : std::string::npos;
      if (at == std::string::npos && tight == std::string::npos) continue;
      const size_t text = at != std::string::npos ? at + strlen(severity) : tight + strlen(severity) - 1;
      if (!reasons.empty()) reasons += " ";
      reasons += line.substr(text);
      break;
    }
  }
  return reasons;
}

BootImageStamp StampOf(const struct stat& st) {
  BootImageStamp stamp;
  stamp.device = static_cast<uint64_t>(st.st_dev);
  stamp.inode = static_cast<uint64_t>(st.st_ino);
  stamp.size = static_cast<int64_t>(st.st_size);
  stamp.mtime_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return stamp;
}

// Why image can't be read as a file, with the system's reason; "" when it can.
std::string UnreadableReason(const std::string& image, BootImageStamp* stamp) {
  struct stat st;
  // TRANSLATORS: %1 is an image's name in quotes, %2 the system's reason.
  if (stat(image.c_str(), &st) != 0) return Composed(_("%1 can't be read: %2."), Quoted(BaseName(image)), strerror(errno));
  // TRANSLATORS: %1 is a file's name in quotes.
  if (!S_ISREG(st.st_mode)) return Composed(_("%1 is no image file."), Quoted(BaseName(image)));
  const int fd = open(image.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Composed(_("%1 can't be read: %2."), Quoted(BaseName(image)), strerror(errno));
  close(fd);
  *stamp = StampOf(st);
  return std::string();
}

}  // namespace

std::string BootLikeUnavailable(const IsoTool& tool) {
  const bool reads = !FindProgram(kXorriso).empty();
  // The image's setup is made of xorrisofs' options: another tool builds it with xorrisofs.
  const bool builds = tool.kind == IsoToolKind::Xorrisofs || !FindProgram(kXorrisofs).empty();
  if (reads && builds) return std::string();
  // TRANSLATORS: "Boot like…" is the caption of the button in the main window.
  return _("Boot like\xE2\x80\xA6 reads the image's boot setup with xorriso, which is not installed. Install the "
           "package xorriso.");
}

IsoTool ToolForBootLike(const IsoTool& tool, const BootChoice& boot) {
  if (!boot.bootable || boot.like_image.empty() || tool.kind == IsoToolKind::Xorrisofs) return tool;
  const std::string path = FindProgram(kXorrisofs);
  if (path.empty()) return tool;
  IsoTool xorrisofs;
  xorrisofs.program = kXorrisofs;
  xorrisofs.path = path;
  xorrisofs.kind = IsoToolKind::Xorrisofs;
  return xorrisofs;
}

BootLikeSetup ParseBootLike(const std::string& printed, const std::string& image) {
  BootLikeSetup setup;
  setup.image = image;
  std::vector<std::vector<std::string>> lines;
  if (!ShellLines(printed, &lines)) {
    // TRANSLATORS: %1 is an image's name in quotes.
    setup.error = Composed(_("xorriso's report on %1 can't be read: a quote is left open."), Quoted(BaseName(image)));
    return setup;
  }
  for (const std::vector<std::string>& line : lines) {
    if (line[0] == "-V" && line.size() == 2) setup.label = line[1];
    if (KeepBootLine(line, image, &setup.files)) setup.arguments.insert(setup.arguments.end(), line.begin(), line.end());
  }
  return setup;
}

BootLikeSetup ReadBootLike(const std::string& image) {
  BootLikeSetup setup;
  std::string path = RealPath(image);
  if (path.empty()) path = image;
  setup.image = path;
  setup.error = UnreadableReason(path, &setup.stamp);
  if (!setup.error.empty()) return setup;
  const std::string xorriso = FindProgram(kXorriso);
  if (xorriso.empty()) {
    setup.error = BootLikeUnavailable(IsoTool());
    return setup;
  }
  // "stdio:" takes the path as a file, whatever it begins with: xorriso would take
  // "/dev/sr0" as a drive. -no_rc: no startup file of the user's adds commands.
  const std::vector<std::string> argv = {xorriso, "-no_rc", "-indev", "stdio:" + path, "-report_el_torito",
                                         "as_mkisofs"};
  std::string printed, messages;
  int status = 0;
  try {
    Glib::spawn_sync("", argv, Glib::SpawnFlags(0), Glib::SlotSpawnChildSetup(), &printed, &messages, &status);
  } catch (const Glib::Error& e) {
    // TRANSLATORS: %1 is the system's reason.
    setup.error = Composed(_("xorriso could not be started: %1."), e.what());
    return setup;
  }
  const std::string name = Quoted(BaseName(path));
  std::string reasons = XorrisoReasons(messages);
  // What xorriso would do next is no reason.
  const size_t blank = reasons.find(" Creating blank image.");
  if (blank != std::string::npos) reasons.erase(blank, strlen(" Creating blank image."));
  if (!reasons.empty() && reasons.back() != '.') reasons += ".";
  // xorriso ends well also with a file that holds no image ("No ISO 9660 image at LBA
  // 0. Creating blank image."), and with a SORRY it tolerated, having printed only part
  // of the setup ("Cannot enable EL Torito boot image #2 because it is not a data file
  // in the ISO filesystem"): a setup with a part missing would not boot either.
  const bool exited = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (!exited || messages.find("No ISO 9660 image") != std::string::npos) {
    // TRANSLATORS: %1 is an image's name in quotes, %2 xorriso's reasons, or the next text.
    setup.error = Composed(_("xorriso can't read the boot setup of %1: %2"), name,
                           // TRANSLATORS: %1 is a number.
                           reasons.empty() ? Composed(_("it ended with status %1."), status) : reasons);
    return setup;
  }
  BootLikeSetup parsed = ParseBootLike(printed, path);
  parsed.stamp = setup.stamp;
  if (parsed.error.empty() && parsed.arguments.empty())
    // TRANSLATORS: %1 is an image's name in quotes.
    parsed.error = Composed(_("%1 does not boot: xorriso finds no boot setup in it."), name);
  // The image may have changed while xorriso read it.
  if (parsed.error.empty()) parsed.error = BootLikeImageChanged(parsed);
  return parsed;
}

BootLikeSetup ReadBootLikeUnlessRead(const std::string& image, const BootLikeSetup& read) {
  if (read.Read() && read.image == RealPath(image)) return read;
  return ReadBootLike(image);
}

std::string BootLikeImageChanged(const BootLikeSetup& setup) {
  struct stat st;
  const std::string name = Quoted(BaseName(setup.image));
  if (stat(setup.image.c_str(), &st) != 0)
    // TRANSLATORS: %1 is an image's name in quotes, %2 the system's reason.
    return Composed(_("%1 is gone (%2); its boot setup is read from it during the build. Put it back, or choose it "
                      "again with Boot like\xE2\x80\xA6."),
                    name, strerror(errno));
  if (!(StampOf(st) == setup.stamp))
    // TRANSLATORS: %1 is an image's name in quotes.
    return Composed(_("%1 has changed since its boot setup was read; the build reads parts of it as they were. Choose "
                      "it again with Boot like\xE2\x80\xA6."),
                    name);
  return std::string();
}

std::vector<std::string> MissingBootFiles(const BootLikeSetup& setup, const std::string& folder) {
  std::vector<std::string> missing;
  for (const std::string& file : setup.files)
    if (FolderSpelling(folder, file).empty()) missing.push_back(file);
  return missing;
}

std::vector<std::string> BootLikeArguments(const BootLikeSetup& setup, const std::string& folder) {
  std::vector<std::string> arguments = setup.arguments;
  for (std::string& argument : arguments) {
    for (const std::string& file : setup.files) {
      if (argument != file) continue;
      const std::string spelled = FolderSpelling(folder, file);
      if (!spelled.empty()) argument = "/" + spelled;
      break;
    }
  }
  return arguments;
}
