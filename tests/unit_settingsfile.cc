// SPDX-License-Identifier: GPL-2.0-or-later
// The settings file on real files in a fresh temporary folder per test. Reading is
// checked as a table of file contents and the values they give; rewriting by the
// exact text that lands on the disk. The refused-file cases take away root's power
// to pass over permission bits, so that the system itself refuses the file.
#include "settingsfile.h"
#include "settingsvalues.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "privileges.h"

namespace fs = std::filesystem;

namespace {

// Each test gets its own empty folder, made in SetUp and removed in TearDown. path_ names the
// settings file inside it, and SetUp does not create that file, so a test that writes nothing
// starts with a missing file.
class SettingsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X's in place, so the pattern has to be a writable array rather than
    // a literal; afterwards it holds the new folder's name.
    char pattern[] = "/tmp/pellion-settings-XXXXXX";
    // ASSERT here ends the test before any path is used when no folder could be made.
    ASSERT_NE(mkdtemp(pattern), nullptr) << std::strerror(errno);
    folder_ = pattern;
    path_ = folder_ + "/PellionSettings.ini";
  }
  // remove_all also takes away links, the real/ subfolder and anything a failed test left behind;
  // it needs the folder to be writable again.
  void TearDown() override { fs::remove_all(folder_); }

  // Binary mode writes the content byte for byte, so carriage returns and a byte order mark reach
  // the file unchanged; the temporary stream closes at the end of the statement.
  static void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
  }
  // Reads the file back as raw bytes, so the rewrite checks compare the exact text on the disk.
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
  }
  // Used to prove that a rewrite leaves no second file beside the settings file; the checks expect
  // exactly one name, so the iteration order does not matter.
  std::vector<std::string> FolderEntries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_))
      names.push_back(entry.path().filename().string());
    return names;
  }
  // The 07777 mask keeps the permission bits together with setuid, setgid and sticky, and drops
  // the file type bits. It uses EXPECT because ASSERT cannot stand in a function that returns a
  // value.
  static mode_t ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << std::strerror(errno);
    return st.st_mode & 07777;
  }

  std::string folder_;
  std::string path_;
};

// One file content, one key read in one way, and the value it must give.
struct ReadCase {
  // Becomes the last part of the test's name, so it may hold only letters, digits and underscores.
  const char* name;
  const char* content;
  const char* section;
  const char* key;
  // Chooses whether ReadBool or ReadInteger is called.
  enum Kind { kBool, kInteger } kind;
  // Passed to the read as the default; for a bool, any value other than 0 means true.
  int def;
  int expected;
};

const ReadCase kReadCases[] = {
    {"BoolOne", "[Settings]\nEnableJobs=1\n", "Settings", "EnableJobs", ReadCase::kBool, 0, 1},
    {"BoolTen", "[Settings]\nEnableJobs=10\n", "Settings", "EnableJobs", ReadCase::kBool, 0, 1},
    {"BoolZero", "[Settings]\nEnableJobs=0\n", "Settings", "EnableJobs", ReadCase::kBool, 1, 0},
    {"BoolTrueWordIsOff", "[Settings]\nEnableJobs=true\n", "Settings", "EnableJobs",
     ReadCase::kBool, 1, 0},
    {"BoolYesIsOff", "[Settings]\nEnableJobs=yes\n", "Settings", "EnableJobs", ReadCase::kBool,
     1, 0},
    {"BoolTwoIsOff", "[Settings]\nEnableJobs=2\n", "Settings", "EnableJobs", ReadCase::kBool, 1,
     0},
    {"BoolEmptyGivesDefault", "[Settings]\nEnableJobs=\n", "Settings", "EnableJobs",
     ReadCase::kBool, 1, 1},
    {"BoolBlankValueGivesDefault", "[Settings]\nEnableJobs=  \t\n", "Settings", "EnableJobs",
     ReadCase::kBool, 1, 1},
    {"BoolMissingKeyGivesDefault", "[Settings]\nUseJoliet=0\n", "Settings", "EnableJobs",
     ReadCase::kBool, 1, 1},
    {"BoolMissingSectionGivesDefault", "[Other]\nEnableJobs=0\n", "Settings", "EnableJobs",
     ReadCase::kBool, 1, 1},
    {"BoolEntryOfOtherSectionNotSeen", "[Other]\nEnableJobs=0\n[Settings]\nUseJoliet=0\n",
     "Settings", "EnableJobs", ReadCase::kBool, 1, 1},
    {"LowerCaseKey", "[Settings]\nhidemkisofs=0\n", "Settings", "Hidemkisofs", ReadCase::kBool,
     1, 0},
    {"OtherCaseSection", "[SETTINGS]\nHidemkisofs=0\n", "Settings", "Hidemkisofs",
     ReadCase::kBool, 1, 0},
    {"BlanksAndCarriageReturnTrimmed", "  [ Settings ]  \r\n\t EnableJobs \t=\t 1 \r\n",
     "Settings", "EnableJobs", ReadCase::kBool, 0, 1},
    {"SplitAtFirstEquals", "[Settings]\nCharsetIndex=1=2\n", "Settings", "CharsetIndex",
     ReadCase::kInteger, 7, 7},
    {"CommentIsNoEntry", "[Settings]\n;EnableJobs=0\n", "Settings", "EnableJobs",
     ReadCase::kBool, 1, 1},
    {"EntryBeforeHeaderBelongsToNoSection", "EnableJobs=0\n[Settings]\n", "Settings",
     "EnableJobs", ReadCase::kBool, 1, 1},
    {"FirstOfTwoEntriesWins", "[Settings]\nCharsetIndex=3\nCharsetIndex=4\n", "Settings",
     "CharsetIndex", ReadCase::kInteger, 0, 3},
    {"IntegerPlain", "[Settings]\nCharsetIndex=54\n", "Settings", "CharsetIndex",
     ReadCase::kInteger, 0, 54},
    {"IntegerNegative", "[Settings]\nCharsetIndex=-1\n", "Settings", "CharsetIndex",
     ReadCase::kInteger, 0, -1},
    {"IntegerPlusSign", "[Settings]\nCharsetIndex=+5\n", "Settings", "CharsetIndex",
     ReadCase::kInteger, 0, 5},
    {"IntegerOutOfListRangeStillRead", "[Settings]\nCharsetIndex=99\n", "Settings",
     "CharsetIndex", ReadCase::kInteger, 0, 99},
    {"IntegerWordGivesDefault", "[Settings]\nCharsetIndex=abc\n", "Settings", "CharsetIndex",
     ReadCase::kInteger, 0, 0},
    {"IntegerTrailingGarbageGivesDefault", "[Settings]\nCharsetIndex=12x\n", "Settings",
     "CharsetIndex", ReadCase::kInteger, 0, 0},
    {"IntegerSignAloneGivesDefault", "[Settings]\nCharsetIndex=-\n", "Settings",
     "CharsetIndex", ReadCase::kInteger, 8, 8},
    {"IntegerEmptyGivesDefault", "[Settings]\nCharsetIndex=\n", "Settings", "CharsetIndex",
     ReadCase::kInteger, 8, 8},
    {"IntegerMaximum", "[Settings]\nCharsetIndex=2147483647\n", "Settings", "CharsetIndex",
     ReadCase::kInteger, 0, 2147483647},
    {"IntegerMinimum", "[Settings]\nCharsetIndex=-2147483648\n", "Settings", "CharsetIndex",
     ReadCase::kInteger, 0, -2147483647 - 1},
    {"IntegerAboveRangeGivesDefault", "[Settings]\nCharsetIndex=2147483648\n", "Settings",
     "CharsetIndex", ReadCase::kInteger, 0, 0},
    {"IntegerFarAboveRangeGivesDefault", "[Settings]\nCharsetIndex=99999999999999999999999\n",
     "Settings", "CharsetIndex", ReadCase::kInteger, 0, 0},
};

// Joins the fixture with the parameter, so each table row gets its own fresh folder and file.
class SettingsReadTest : public SettingsFileTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(SettingsReadTest, GivesExpectedValue) {
  const ReadCase& c = GetParam();
  WriteFile(path_, c.content);
  // The file is read here, when the object is built; the later tests rely on this when the
  // constructor throws.
  const IniFile ini(path_);
  if (c.kind == ReadCase::kBool)
    EXPECT_EQ(ini.ReadBool(c.section, c.key, c.def != 0), c.expected != 0) << c.content;
  else
    EXPECT_EQ(ini.ReadInteger(c.section, c.key, c.def), c.expected) << c.content;
}

// The name generator puts the row's name in the test's name, so a failure shows up as, for
// example, Cases/SettingsReadTest.GivesExpectedValue/BoolTen.
INSTANTIATE_TEST_SUITE_P(Cases, SettingsReadTest, ::testing::ValuesIn(kReadCases),
                         [](const ::testing::TestParamInfo<ReadCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

// With no file, the reads give their defaults. The writes are kept in memory and reach the disk
// only through UpdateFile, in the order they were made, under one new section with no blank line
// in front of it.
TEST_F(SettingsFileTest, MissingFileReadsAsEmptyAndIsCreatedWithSixLines) {
  IniFile ini(path_);
  EXPECT_TRUE(ini.ReadBool("Settings", "Hidemkisofs", true));
  EXPECT_EQ(ini.ReadInteger("Settings", "CharsetIndex", 0), 0);
  ini.WriteBool("Settings", "Hidemkisofs", true);
  ini.WriteBool("Settings", "EnableJobs", false);
  ini.WriteBool("Settings", "CloseWhenDone", true);
  ini.WriteBool("Settings", "UseJoliet", true);
  ini.WriteInteger("Settings", "CharsetIndex", 54);
  ini.UpdateFile();
  EXPECT_EQ(ReadFile(path_),
            "[Settings]\nHidemkisofs=1\nEnableJobs=0\nCloseWhenDone=1\nUseJoliet=1\n"
            "CharsetIndex=54\n");
}

// Lines before the first header are kept. Each run of blank lines becomes a single blank line
// before the next header, and blank lines inside a section are dropped. Entries lose the blanks
// around "=", and a line without "=" stays. An existing key keeps its place and the file's
// spelling ("hidemkisofs" under "[settings]"). A new key goes to the end of its section, and a new
// section goes to the end of the file after one blank line.
TEST_F(SettingsFileTest, RewriteKeepsEverythingElseAndLaysOutSections) {
  WriteFile(path_,
            "; written by hand\n"
            "stray line before any section\n"
            "orphan=1\n"
            "\n\n"
            "[Other]\n"
            "  Colour = blue  \n"
            "\n"
            "line without equals\n"
            "[settings]\n"
            "\n"
            "hidemkisofs = 0\n"
            "; keep me\n"
            "CharsetIndex=3\n"
            "\n\n\n"
            "[Last]\n"
            "x=y\n");
  IniFile ini(path_);
  ini.WriteBool("Settings", "Hidemkisofs", true);
  ini.WriteBool("Settings", "EnableJobs", false);
  ini.WriteInteger("Settings", "CharsetIndex", -1);
  ini.WriteString("New", "Key", "value");
  ini.UpdateFile();
  EXPECT_EQ(ReadFile(path_),
            "; written by hand\n"
            "stray line before any section\n"
            "orphan=1\n"
            "\n"
            "[Other]\n"
            "Colour=blue\n"
            "line without equals\n"
            "\n"
            "[settings]\n"
            "hidemkisofs=1\n"
            "; keep me\n"
            "CharsetIndex=-1\n"
            "EnableJobs=0\n"
            "\n"
            "[Last]\n"
            "x=y\n"
            "\n"
            "[New]\n"
            "Key=value\n");
  // The rewritten file reads back to the values just written.
  const IniFile again(path_);
  EXPECT_TRUE(again.ReadBool("Settings", "Hidemkisofs", false));
  EXPECT_EQ(again.ReadInteger("Settings", "CharsetIndex", 0), -1);
  // Lower-case names still find "[Other]" and "Colour" with its trimmed value.
  EXPECT_EQ(again.ReadString("other", "colour", ""), "blue");
}

// The rewrite keeps 0640 on the file, and the single folder entry shows that no temporary file is
// left beside it.
TEST_F(SettingsFileTest, RewriteKeepsPermissionBitsAndLeavesNoTemporaryFile) {
  WriteFile(path_, "[Settings]\nEnableJobs=1\n");
  ASSERT_EQ(chmod(path_.c_str(), 0640), 0);
  IniFile ini(path_);
  ini.WriteBool("Settings", "EnableJobs", false);
  ini.UpdateFile();
  EXPECT_EQ(ModeOf(path_), 0640u);
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"PellionSettings.ini"});
}

TEST_F(SettingsFileTest, NewFileGetsModeFromUmask) {
  // The umask is process-wide. With 027, a file created from the usual 0666 comes out as 0666 &
  // ~027 = 0640. The old mask is restored before the check so that later tests are not affected.
  const mode_t old_mask = umask(027);
  IniFile ini(path_);
  ini.WriteBool("Settings", "EnableJobs", true);
  ini.UpdateFile();
  umask(old_mask);
  EXPECT_EQ(ModeOf(path_), 0640u);
}

// In every case the links stay links and the text lands in real/PellionSettings.ini. A relative
// target is resolved from the link's own folder: path_ points to real/second, which points to
// PellionSettings.ini inside real/.
TEST_F(SettingsFileTest, SymbolicLinkSurvivesAndItsTargetIsWritten) {
  struct Case {
    const char* what;
    const char* existing;  // content of the target before, or nullptr: the link dangles
    std::vector<std::pair<std::string, std::string>> links;  // link -> what it points to
    const char* written;
  };
  const std::string real = folder_ + "/real/PellionSettings.ini";
  const Case cases[] = {
      {"a link to a file", "[Settings]\nEnableJobs=1\n", {{path_, "real/PellionSettings.ini"}},
       "[Settings]\nEnableJobs=0\n"},
      {"a dangling relative link", nullptr, {{path_, "real/PellionSettings.ini"}}, "[Settings]\nEnableJobs=0\n"},
      {"a dangling absolute link", nullptr, {{path_, real}}, "[Settings]\nEnableJobs=0\n"},
      {"a chain of links that ends nowhere", nullptr,
       {{path_, "real/second"}, {folder_ + "/real/second", "PellionSettings.ini"}}, "[Settings]\nEnableJobs=0\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case rebuilds real/ and the links from nothing, so the previous case's file cannot make
    // a dangling link resolve.
    fs::remove_all(folder_ + "/real");
    fs::remove(path_);
    fs::create_directory(folder_ + "/real");
    if (c.existing) WriteFile(real, c.existing);
    for (const auto& link : c.links) fs::create_symlink(link.second, link.first);
    IniFile ini(path_);
    ini.WriteBool("Settings", "EnableJobs", false);
    ini.UpdateFile();
    for (const auto& link : c.links) EXPECT_TRUE(fs::is_symlink(link.first)) << link.first;
    // The same text is expected for every case: an existing EnableJobs=1 becomes 0, and a missing
    // target is created with just that entry.
    EXPECT_EQ(ReadFile(real), c.written);
  }
}

TEST_F(SettingsFileTest, UnreadableFileGivesFileErrorWithSystemReason) {
  WriteFile(path_, "[Settings]\nEnableJobs=0\n");
  // A mode of 0200 allows writing but not reading. Without no_override, a run as root would read
  // the file anyway.
  ASSERT_EQ(chmod(path_.c_str(), 0200), 0);
  DropFileAccessRights no_override;
  try {
    IniFile ini(path_);
    FAIL() << "an unreadable file was read";
  } catch (const FileError& error) {
    EXPECT_EQ(std::string(error.what()), FileErrorText("open", path_, EACCES));
    // Pins the system's reason inside the message, beyond the format that FileErrorText builds.
    EXPECT_NE(std::string(error.what()).find("Permission denied"), std::string::npos);
  }
}

TEST_F(SettingsFileTest, AFileLargerThanSettingsAreIsUnreadableWithTheReason) {
  // A link to /dev/zero gives content without end, which the reader has to refuse by size rather
  // than by reading until the end of the file.
  symlink("/dev/zero", path_.c_str());
  try {
    IniFile ini(path_);
    FAIL() << "/dev/zero was read as settings";
  } catch (const FileError& error) {
    EXPECT_EQ(std::string(error.what()),
              "Cannot open file \"" + path_ + "\": it is larger than 64 KiB, which no settings file is");
  }
  // unlink removes the link, not /dev/zero.
  unlink(path_.c_str());
  // The 24 bytes of header and entry plus 65536 '#' make 65560 bytes, just over 64 KiB, so a
  // regular file of that size is refused too.
  WriteFile(path_, "[Settings]\nEnableJobs=0\n" + std::string(64 * 1024, '#'));
  EXPECT_THROW(IniFile ini(path_), FileError);
}

TEST_F(SettingsFileTest, AByteOrderMarkIsSkippedAndNoSecondSectionAppended) {
  // If the mark were not skipped, the first line would not be the header, the five keys would not
  // be found, and the write would add a second [Settings] section.
  WriteFile(path_, "\xEF\xBB\xBF[Settings]\nEnableJobs=0\nCloseWhenDone=0\nUseJoliet=0\nCharsetIndex=3\nHidemkisofs=0\n");
  SettingsValues values = ReadSettingsValues(path_, 7);
  EXPECT_FALSE(values.enable_jobs);
  EXPECT_FALSE(values.close_when_done);
  EXPECT_FALSE(values.use_joliet);
  EXPECT_FALSE(values.hide_mkisofs);
  EXPECT_EQ(values.charset_index, 3);
  // A file of the five keys only: the checks after the build are on, and their keys follow.
  EXPECT_TRUE(values.verify);
  EXPECT_TRUE(values.checksum);
  values.use_joliet = true;
  WriteSettingsValues(path_, values);
  // The rewritten text has no byte order mark. Verify and Checksum follow the five keys, in that
  // order.
  EXPECT_EQ(ReadFile(path_), "[Settings]\nEnableJobs=0\nCloseWhenDone=0\nUseJoliet=1\nCharsetIndex=3\nHidemkisofs=0\n"
                             "Verify=1\nChecksum=1\n");
}

TEST_F(SettingsFileTest, VerifyAndChecksumAreReadAndWrittenApart) {
  // The first pass starts with no file and the second reads the file the first wrote. The pairs
  // are opposite, so if the two keys were swapped one pass would fail.
  for (const auto& [verify, checksum] : {std::pair{false, true}, std::pair{true, false}}) {
    SettingsValues values = ReadSettingsValues(path_, 7);
    values.verify = verify;
    values.checksum = checksum;
    WriteSettingsValues(path_, values);
    const SettingsValues read = ReadSettingsValues(path_, 7);
    EXPECT_EQ(read.verify, verify);
    EXPECT_EQ(read.checksum, checksum);
  }
}

// A folder at the file's path is refused when the object is built, as a FileError.
TEST_F(SettingsFileTest, FolderInPlaceOfFileGivesFileError) {
  fs::create_directory(path_);
  EXPECT_THROW(IniFile ini(path_), FileError);
}

TEST_F(SettingsFileTest, UnwritableFileGivesFileErrorAndStaysIntact) {
  const std::string original = "[Settings]\nEnableJobs=1\n";
  WriteFile(path_, original);
  // Reading a 0444 file still works, so the object is built before the rights are dropped.
  ASSERT_EQ(chmod(path_.c_str(), 0444), 0);
  IniFile ini(path_);
  ini.WriteBool("Settings", "EnableJobs", false);
  {
    DropFileAccessRights no_override;
    try {
      ini.UpdateFile();
      // ADD_FAILURE, unlike FAIL, lets the checks after the block still run.
      ADD_FAILURE() << "a read-only file was replaced";
    } catch (const FileError& error) {
      EXPECT_EQ(std::string(error.what()),
                "Cannot write file \"" + path_ + "\": " + std::strerror(EACCES));
    }
  }
  // The failed write leaves the text, the 0444 mode and the folder's single entry as they were.
  EXPECT_EQ(ReadFile(path_), original);
  EXPECT_EQ(ModeOf(path_), 0444u);
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"PellionSettings.ini"});
}

// The file itself may be written, but no temporary file can be made beside it.
TEST_F(SettingsFileTest, UnwritableFolderGivesFileErrorAndFileStaysIntact) {
  const std::string original = "[Settings]\nEnableJobs=1\n";
  WriteFile(path_, original);
  // 0555 lets the file be rewritten in place but allows no new entry in the folder.
  ASSERT_EQ(chmod(folder_.c_str(), 0555), 0);
  IniFile ini(path_);
  ini.WriteBool("Settings", "EnableJobs", false);
  {
    DropFileAccessRights no_override;
    EXPECT_THROW(ini.UpdateFile(), FileError);
  }
  // The folder has to be writable again before TearDown's remove_all can delete it.
  chmod(folder_.c_str(), 0755);
  EXPECT_EQ(ReadFile(path_), original);
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"PellionSettings.ini"});
}

}  // namespace
