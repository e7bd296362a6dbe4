// SPDX-License-Identifier: GPL-2.0-or-later
// The checks before a build, as tables of facts and what the user is told; the
// limits they rest on measured against the real genisoimage; the free space read
// from a real small tmpfs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "buildchecks.h"
#include "buildpolicy.h"
#include "files.h"

using namespace testkit;

namespace {

// Tests the pre-build checks from three sides. FailedChecks turns a BuildFacts into an ordered
// list of checks, each with a kind, text, details and argument. JudgeJobChecks, AddCheckRefusal
// and TakeAnswer apply one shared policy to those checks for a command-line job, for Add and for
// the window. FreeSpaceFor reads the free space and the room an old image would give back. Each
// builder starts from Quiet, facts that fail no check, and changes only the fields for one
// problem, so a row raises just that check. Further tests run genisoimage, xorrisofs and xorriso,
// and mount a small tmpfs, to tie the limits and texts to real behaviour.
std::string Times(const std::string& piece, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += piece;
  return s;
}

// Every check passes here: a 9-byte label, Joliet on, and 1000 bytes of image against 1000000
// known free bytes.
BuildFacts Quiet() {
  BuildFacts facts;
  facts.label = "ISO Label";
  facts.joliet = true;
  facts.image_size = 1000;
  facts.free_space_known = true;
  facts.free_space = 1000000;
  return facts;
}

// The count alone sets how many huge files there are. 4831838208 is 4.5 × 1073741824, which the
// texts print as 4.5 GiB; the same largest path and size are used whether count is 1 or 3.
BuildFacts WithHugeFiles(int64_t count) {
  BuildFacts facts = Quiet();
  facts.notes.big_files = count;
  facts.notes.largest_path = "/data/films/big.mkv";
  facts.notes.largest_size = 4831838208;  // 4.5 GiB
  return facts;
}

// genisoimage refuses a file of 4294967295 bytes (4 GiB - 1) and takes one byte less.
BuildFacts AtTheLimit() {
  // The expected text prints this size as 4.0 GiB and says "at the limit" instead of "over the
  // limit".
  BuildFacts facts = WithHugeFiles(1);
  facts.notes.largest_size = 4294967295;
  return facts;
}

// Counts and listed paths are independent. The expected details list at most five paths and end
// with "and N more", where N is files plus folders minus listed paths: 12 + 1 − 3 = 10.
BuildFacts WithUnreadable(int64_t files, int64_t folders, std::vector<std::string> paths) {
  BuildFacts facts = Quiet();
  facts.notes.unreadable_files = files;
  facts.notes.unopened_folders = folders;
  facts.notes.unopened_folder_paths = paths;
  return facts;
}

BuildFacts WithLongNames(bool joliet, int64_t count, std::vector<std::string> paths) {
  // With joliet false, no long-name check is expected at all, whatever the count.
  BuildFacts facts = Quiet();
  facts.joliet = joliet;
  facts.notes.long_names = count;
  facts.notes.long_name_paths = paths;
  return facts;
}

BuildFacts WithSpace(bool known, int64_t counted, int64_t free) {
  // When known is false the free space is not compared, so the 0 in the "space unknown" row raises
  // nothing.
  BuildFacts facts = Quiet();
  facts.image_size = counted;
  facts.free_space_known = known;
  facts.free_space = free;
  return facts;
}

// Room for the image only once the old one, of old_image_room bytes, is gone.
BuildFacts WithRoomInPlace(int64_t counted, int64_t free, int64_t old_image_room) {
  // The room counts only for replacing in place. With 4.6 GB needed and 2.1 GB free, a room of 2.5
  // GB reaches exactly 4.6 GB and asks to replace in place; a room of 2.4 GB gives 4.5 GB and
  // falls back to the plain low-space question.
  BuildFacts facts = WithSpace(true, counted, free);
  facts.old_image_room = old_image_room;
  facts.output_name = "disc.iso";
  return facts;
}

// An old image in a folder that takes no new file, with room for the image or not.
BuildFacts InPlaceOnly(int64_t counted, int64_t free, int64_t old_image_room) {
  BuildFacts facts = WithRoomInPlace(counted, free, old_image_room);
  // in_place_only holds the reason a new file could not be made, and the expected texts show it in
  // parentheses.
  facts.in_place_only = "Permission denied";
  return facts;
}

BuildFacts WithLeftovers(std::vector<std::string> paths, int64_t bytes) {
  BuildFacts facts = Quiet();
  // output_name is the name the leftover texts say the hidden files lie beside.
  facts.output_name = "disc.iso";
  facts.leftovers = paths;
  facts.leftover_bytes = bytes;
  return facts;
}

BuildFacts WithLabel(const std::string& label) {
  BuildFacts facts = Quiet();
  facts.label = label;
  return facts;
}

}  // namespace

TEST(BuildChecks, EachCheckWithItsKindAndWords) {
  // kinds lists every check expected in order, empty for none. Only the first check's text and
  // details are compared.
  struct Case {
    const char* what;
    BuildFacts facts;
    // The one check expected, or none when kind is empty.
    std::vector<CheckKind> kinds;
    std::string text;
    std::string details;  // "" when not looked at
  };
  // Only three paths for rows whose counts are higher, so the details must end with "and N more".
  const std::vector<std::string> paths = {"/d/a", "/d/b", "/d/c"};
  // Labels are measured in bytes, not letters: 17 two-byte letters make 34 bytes and are refused,
  // while 16 make 32 and fit. File sizes use GiB (1024³) while the space texts use GB (10⁹), so
  // 4600000000 prints as 4.6 GB. Free space exactly equal to the need passes.
  const Case cases[] = {
      {"nothing wrong", Quiet(), {}, "", ""},
      {"label of 35 bytes", WithLabel(Times("L", 35)), {CheckKind::Refuse},
       "The volume label is 35 bytes long; an ISO 9660 label holds at most 32.", ""},
      {"17 letters of two bytes", WithLabel(Times("\xC3\xA9", 17)), {CheckKind::Refuse},
       "The volume label is 34 bytes long; an ISO 9660 label holds at most 32.", ""},
      {"32 bytes fit", WithLabel(Times("\xC3\xA9", 16)), {}, "", ""},
      {"an empty label fits", WithLabel(""), {}, "", ""},
      {"one huge file", WithHugeFiles(1), {CheckKind::AskYesCancel},
       "Add UDF so that this file keeps its full size?",
       "The file \u201c/data/films/big.mkv\u201d (4.5 GiB, over the limit of 4 GiB \u2212 1 byte) is too large for ISO 9660.\n"
       "Systems that read only the ISO 9660 or Joliet names will show it with a reduced size."},
      {"one file of just the size the limit lets no more through", AtTheLimit(), {CheckKind::AskYesCancel},
       "Add UDF so that this file keeps its full size?",
       "The file \u201c/data/films/big.mkv\u201d (4.0 GiB, at the limit of 4 GiB \u2212 1 byte) is too large for "
       "ISO 9660.\n"
       "Systems that read only the ISO 9660 or Joliet names will show it with a reduced size."},
      {"three huge files", WithHugeFiles(3), {CheckKind::AskYesCancel},
       "Add UDF so that these files keep their full size?",
       "3 files are too large for ISO 9660; the largest is \u201c/data/films/big.mkv\u201d (4.5 GiB, over the limit of 4 GiB \u2212 1 byte).\n"
       "Systems that read only the ISO 9660 or Joliet names will show them with a reduced size."},
      {"files and a folder unreadable", WithUnreadable(12, 1, paths), {CheckKind::AskBuildAnyway},
       "12 files and 1 folder can't be read and will be left out of the image:",
       "/d/a\n/d/b\n/d/c\nand 10 more"},
      {"one folder unreadable", WithUnreadable(0, 1, {"/d/x"}), {CheckKind::AskBuildAnyway},
       "1 folder can't be read and will be left out of the image:", "/d/x"},
      {"files only, more paths than are listed",
       WithUnreadable(7, 0, {"1", "2", "3", "4", "5", "6", "7"}), {CheckKind::AskBuildAnyway},
       "7 files can't be read and will be left out of the image:", "1\n2\n3\n4\n5\nand 2 more"},
      {"long names with Joliet", WithLongNames(true, 3, paths), {CheckKind::AskBuildAnyway},
       "3 names are longer than the 103 characters that Joliet holds; Windows will see them cut:",
       "/d/a\n/d/b\n/d/c\nWindows shows the first as \u201ca\u201d, without what follows, the extension too."},
      {"one long name", WithLongNames(true, 1, {"/d/a"}), {CheckKind::AskBuildAnyway},
       "1 name is longer than the 103 characters that Joliet holds; Windows will see it cut:",
       "/d/a\nWindows shows it as \u201ca\u201d, without what follows, the extension too."},
      {"long names without Joliet", WithLongNames(false, 3, paths), {}, "", ""},
      {"too little space", WithSpace(true, 4600000000, 2100000000), {CheckKind::AskBuildAnyway},
       "The image needs about 4.6 GB; the drive that holds it has 2.1 GB free.", ""},
      {"just enough space", WithSpace(true, 4600000000, 4600000000), {}, "", ""},
      {"space unknown", WithSpace(false, 4600000000, 0), {}, "", ""},
      {"room only in place", WithRoomInPlace(4600000000, 2100000000, 2500000000), {CheckKind::AskReplaceInPlace},
       "The image needs about 4.6 GB; the drive that holds it has 2.1 GB free, enough only if the old "
       "\u201cdisc.iso\u201d goes first.",
       "Replace in place writes over the old image: if the build fails or is aborted, the old image is lost."},
      {"not even in place", WithRoomInPlace(4600000000, 2100000000, 2400000000), {CheckKind::AskBuildAnyway},
       "The image needs about 4.6 GB; the drive that holds it has 2.1 GB free.", ""},
      {"a leftover", WithLeftovers({"/o/.disc.iso.a1B2c3"}, 1100000000), {CheckKind::AskChange},
       "A build that was cut short left a hidden file of 1.1 GB beside \u201cdisc.iso\u201d:",
       "/o/.disc.iso.a1B2c3\nIt is half an image that nothing uses. Remove it?"},
      {"two leftovers", WithLeftovers({"/o/.disc.iso.a1B2c3", "/o/.disc.iso.d4E5f6"}, 2200000000),
       {CheckKind::AskChange}, "2 builds that were cut short left hidden files of 2.2 GB beside \u201cdisc.iso\u201d:",
       "/o/.disc.iso.a1B2c3\n/o/.disc.iso.d4E5f6\nThey are half images that nothing uses. Remove them?"},
      // Asked once, also when the room is there only in place.
      {"a folder that takes no new file", InPlaceOnly(1000, 1000000, 0), {CheckKind::AskReplaceInPlace},
       "No new file can be made in the folder of \u201cdisc.iso\u201d (Permission denied), so the image can only "
       "be written over the old one.",
       "Replace in place writes over the old image: if the build fails or is aborted, the old image is lost."},
      {"a folder that takes no new file, room only in place", InPlaceOnly(4600000000, 2100000000, 2500000000),
       {CheckKind::AskReplaceInPlace}, "No new file can be made in the folder of \u201cdisc.iso\u201d", ""},
      {"a folder that takes no new file, no room even in place", InPlaceOnly(4600000000, 2100000000, 2400000000),
       {CheckKind::AskReplaceInPlace, CheckKind::AskBuildAnyway},
       "No new file can be made in the folder of \u201cdisc.iso\u201d", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto checks = FailedChecks(c.facts);
    // The size is checked before any index is read; a row with no expected check must also produce
    // none.
    ASSERT_EQ(checks.size(), c.kinds.size());
    if (checks.empty()) continue;
    EXPECT_EQ(checks[0].kind, c.kinds[0]);
    // The text is compared as a prefix, so rows can pin only the start of longer messages, as the
    // in-place-only rows do.
    EXPECT_EQ(checks[0].text.substr(0, c.text.size()), c.text);
    // Checks after the first are compared by kind only.
    for (size_t i = 1; i < checks.size() && i < c.kinds.size(); ++i) EXPECT_EQ(checks[i].kind, c.kinds[i]);
    // An empty details field means the details are not checked, not that they must be empty.
    if (!c.details.empty()) {
      EXPECT_EQ(checks[0].details, c.details);
    }
    // Only the AskYesCancel check carries -allow-limited-size; every other kind must carry an
    // empty argument.
    EXPECT_EQ(checks[0].argument, c.kinds[0] == CheckKind::AskYesCancel ? "-allow-limited-size" : "");
  }
}

TEST(BuildChecks, AllAtOnceComeInTheirOrder) {
  // Every check is made to fail at once: 5000 bytes needed against 10 free, a 40-byte label, and
  // one of each note. Joliet stays on from Quiet, so long names count too. The ids must come out
  // in this fixed order, whatever order the facts were set in.
  BuildFacts facts = WithSpace(true, 5000, 10);
  facts.label = Times("x", 40);
  facts.notes.big_files = 1;
  facts.notes.unreadable_files = 1;
  facts.notes.long_names = 1;
  std::vector<CheckId> ids;
  for (const auto& check : FailedChecks(facts)) ids.push_back(check.id);
  EXPECT_EQ(ids, (std::vector<CheckId>{CheckId::LabelTooLong, CheckId::HugeFiles, CheckId::Unreadable,
                                       CheckId::LongJolietNames, CheckId::LowFreeSpace}));
}

// The one policy, row by row: what building past the checks adds in the window, what
// a job refuses or says, what Add refuses.
TEST(BuildPolicy, TheWindowAJobAndAddEachMeetTheChecksTheirWay) {
  // One set of facts and how each of the three callers must react to it.
  struct Case {
    const char* what;
    BuildFacts facts;
    std::string job_refusal;  // command-line job: "" when it runs
    std::string job_warning;  // part of what it says on standard error
    std::string add_refusal;  // Add in jobs mode: part of the message, "" when added
    std::string window;       // what the window's answers add to the build
  };
  // A too long label is refused everywhere. A huge file is refused by a job and by Add, since
  // neither can answer Yes, but gains -allow-limited-size in the window. Low space refuses a job
  // but not Add. Unreadable entries, long names, leftovers and in-place rooms let a job run, some
  // with a warning.
  const Case cases[] = {
      {"nothing wrong", Quiet(), "", "", "", ""},
      {"label too long", WithLabel(Times("\xC3\xA9", 17)),
       "The volume label is 34 bytes long; an ISO 9660 label holds at most 32.", "",
       "The volume label is 34 bytes long; an ISO 9660 label holds at most 32.", ""},
      {"huge file", WithHugeFiles(1),
       "The file \u201c/data/films/big.mkv\u201d (4.5 GiB, over the limit of 4 GiB \u2212 1 byte) is too large for ISO 9660. A job can't be asked "
       "whether to add UDF for it; build this folder from the window.",
       "", "A script line can't answer the question whether to add UDF", "-allow-limited-size"},
      {"unreadable entries: told after the build", WithUnreadable(2, 0, {"/d/a", "/d/b"}), "", "", "",
       "leave out"},
      {"long names: a warning", WithLongNames(true, 1, {"/d/long"}), "",
       "1 name is longer than the 103 characters that Joliet holds; Windows will see it cut:\n/d/long\n"
       "Windows shows it as \u201clong\u201d, without what follows, the extension too.\n",
       "", ""},
      {"too little space", WithSpace(true, 4600000000, 2100000000),
       "The image needs about 4.6 GB; the drive that holds it has 2.1 GB free.", "", "", ""},
      {"room only in place: the job replaces in place and says so",
       WithRoomInPlace(4600000000, 2100000000, 2500000000), "",
       "The drive has room for the new image only once the old one is gone: the job replaces \u201cdisc.iso\u201d "
       "in place, and a failed build loses the old image.\n",
       "", "in place"},
      {"a leftover: named and left", WithLeftovers({"/o/.disc.iso.a1B2c3"}, 1100000000), "",
       "A build that was cut short left a hidden file of 1.1 GB beside \u201cdisc.iso\u201d:\n/o/.disc.iso.a1B2c3\n"
       "A job leaves it; remove it, or build once from the window, which asks.\n",
       "", ""},
      {"a folder that takes no new file: the job replaces in place and says so", InPlaceOnly(1000, 1000000, 0), "",
       "No new file can be made in the folder of \u201cdisc.iso\u201d (Permission denied): the job replaces it in "
       "place, and a failed build loses the old image.\n",
       "", "in place"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const JobVerdict verdict = JudgeJobChecks(c.facts);
    // In every row, replace_in_place is true exactly when an old image gives back room or no new
    // file can be made.
    EXPECT_EQ(verdict.replace_in_place, c.facts.old_image_room > 0 || !c.facts.in_place_only.empty());
    EXPECT_EQ(verdict.refusal, c.job_refusal);
    EXPECT_EQ(verdict.warnings, c.job_warning);
    // Add returns "" when it accepts; otherwise the message only has to contain the row's phrase.
    const std::string add = AddCheckRefusal(c.facts);
    if (c.add_refusal.empty())
      EXPECT_EQ(add, "");
    else
      EXPECT_NE(add.find(c.add_refusal), std::string::npos) << add;
    BuildAnswers answers;
    // Each failed check is answered as the window does when the user goes on. The answers gather
    // leading arguments and two flags, joined here into one string to compare.
    for (const BuildCheck& check : FailedChecks(c.facts)) TakeAnswer(check, &answers);
    std::string window;
    for (const std::string& argument : answers.leading) window += argument;
    if (answers.leave_out_unreadable) window += "leave out";
    if (answers.replace_in_place) window += "in place";
    EXPECT_EQ(window, c.window);
  }
  // A check without its row would be refused as a label too long.
  for (int id = 0; id <= static_cast<int>(CheckId::BeyondBmpNames); ++id)
    EXPECT_EQ(static_cast<int>(PolicyOf(static_cast<CheckId>(id)).id), id);
}

// The name the long-name note shows is the Joliet name each tool writes, read back
// from a real image.
TEST(BuildChecks, TheLongNameNoteShowsWhatEachToolWritesInJoliet) {
  TempDir dir;
  std::string letters;
  // 150 letters cycling from a to z, far beyond Joliet's 103 characters, so every name below gets
  // cut.
  for (int i = 0; i < 150; ++i) letters += static_cast<char>('a' + i % 26);
  struct Case {
    const char* what;
    std::string name;
    bool folder;
    std::string xorrisofs_how;  // the end of the note with xorrisofs
  };
  const std::string kept = ": xorrisofs keeps the extension and cuts the name before it.";
  // The cases vary the extension's length and count, a name with none, a folder, and a leading
  // two-byte letter. For xorrisofs they pin which part of the name survives.
  const Case cases[] = {
      {"a short extension", letters.substr(0, 120) + ".txt", false, kept},
      {"an extension of 4 letters", letters.substr(0, 120) + ".jpeg", false,
       ": xorrisofs keeps the start of the extension and cuts the name before it."},
      {"a long extension after a short name", letters.substr(0, 30) + "." + letters.substr(0, 90), false,
       ": xorrisofs keeps the start of the extension and cuts the name before it."},
      {"two extensions", letters.substr(0, 120) + ".tar.gz", false, kept},
      {"no extension", letters.substr(0, 120), false, ", without what follows."},
      {"a folder with a dot", letters.substr(0, 110) + ".dir", true, ", without what follows."},
      {"letters of two bytes", "\xC3\xA9" + letters.substr(0, 119) + ".txt", false, kept},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Each case gets its own source folder and image, so the Joliet tree holds one entry.
    const std::string src = dir / ("src" + std::to_string(n++));
    MakeDirs(src);
    const std::string path = src + "/" + c.name;
    if (c.folder)
      MakeDirs(path);
    else
      WriteFile(path, "x");
    for (const IsoToolKind kind : {IsoToolKind::Genisoimage, IsoToolKind::Xorrisofs}) {
      const bool xorrisofs = kind == IsoToolKind::Xorrisofs;
      SCOPED_TRACE(std::string(c.what) + (xorrisofs ? ", xorrisofs" : ", genisoimage"));
      const std::string image = src + ".iso";
      int status = 0;
      // Capture also returns the exit status. -joliet-long lets both tools write Joliet names past
      // the short default.
      const std::string out = Capture(std::string(xorrisofs ? "xorrisofs" : "genisoimage") +
                                          " -quiet -input-charset UTF-8 -J -joliet-long -r -o '" + image + "' '" + src +
                                          "' 2>&1",
                                      &status);
      ASSERT_EQ(status, 0) << out;
      // The Joliet tree, its one entry: '/name'
      const std::string joliet =
          Capture("LC_ALL=C.UTF-8 xorriso -read_fs norock -indev '" + image + "' -find / -mindepth 1 2>/dev/null");
      // The listing line has the form '/name' plus a newline, so more than 4 bytes means a name is
      // present.
      ASSERT_GT(joliet.size(), 4u);
      // Drops the leading quote and slash and the trailing quote and newline: "'/abc'\n" has 7
      // bytes, and substr(2, 3) gives "abc".
      const std::string written = joliet.substr(2, joliet.size() - 4);

      BuildFacts facts = WithLongNames(true, 1, {path});
      // The facts are fitted to the tool before FailedChecks, so the note describes that tool's
      // cut. For genisoimage the expected ending is always that the extension is lost too.
      FitChecksToTool(kind, &facts);
      const auto checks = FailedChecks(facts);
      ASSERT_EQ(checks.size(), 1u);
      const std::string how = xorrisofs ? c.xorrisofs_how : ", without what follows, the extension too.";
      EXPECT_EQ(checks[0].details, path + "\nWindows shows it as \u201c" + written + "\u201d" + how);
    }
  }
}

// The limits are genisoimage's own: measured with -print-size, which walks the tree
// and sizes the image without writing one.
TEST(BuildChecks, LimitsAreThoseOfGenisoimage) {
  TempDir dir;
  struct Case {
    const char* what;
    std::string file_size;
    std::string options;
    std::string label;
    bool accepted;
  };
  // The strings feed truncate, so the file sizes come from the same constants the checks use.
  const std::string limit = std::to_string(kIsoFileSizeLimit);
  const std::string below = std::to_string(kIsoFileSizeLimit - 1);
  // The last row adds a one-byte Joliet charset, and the 34-byte label is still refused, so the
  // label limit holds for the bytes as given.
  const Case cases[] = {
      {"a file one byte under the limit", below, "", "L", true},
      {"a file at the limit", limit, "", "L", false},
      {"a file at the limit, with the argument of Yes", limit, kLimitedSizeArgument, "L", true},
      {"a label of 32 bytes", "1", "", Times("\xC3\xA9", 16), true},
      {"a label of 34 bytes", "1", "", Times("\xC3\xA9", 17), false},
      {"a label of 34 bytes with a one-byte charset", "1", "-J -jcharset iso8859-1", Times("\xC3\xA9", 17),
       false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string src = dir / ("src" + std::to_string(n++));
    MakeDirs(src);
    int status = 0;
    // truncate gives the file its size without writing its data. -print-size only sizes the image,
    // and a nonzero exit marks a refusal.
    const std::string out = Capture("truncate -s " + c.file_size + " " + src + "/f && mkisofs -quiet " + c.options +
                                        " -print-size -V '" + c.label + "' " + src + " 2>&1",
                                    &status);
    // A refusal must show as an abnormal or nonzero exit; an acceptance must show as a normal exit
    // with status 0.
    EXPECT_EQ(WIFEXITED(status) && WEXITSTATUS(status) == 0, c.accepted) << out;
  }
}

TEST(BuildChecks, FreeSpaceOfASmallTmpfs) {
  TempDir dir;
  MakeDirs(dir / "mnt");
  // A tmpfs of 2m gives the exact free space compared below, 2 × 1024 × 1024 bytes.
  SmallTmpfs tmpfs(dir / "mnt", "2m");
  if (!tmpfs.mounted()) GTEST_SKIP() << "mounting a tmpfs was refused here; the check's arithmetic is tested above";
  int64_t free = 0, room = 0;
  // out.iso does not exist yet, so there is no old image and its room is 0.
  ASSERT_TRUE(FreeSpaceFor(dir / "mnt/out.iso", &free, &room));
  EXPECT_EQ(free, 2 * 1024 * 1024);
  EXPECT_EQ(room, 0);
  // The old image stays until the new one is whole; only in place would it give its room.
  Capture("head -c 1048576 /dev/zero > " + dir / "mnt/out.iso");
  // The 1 MiB just written takes half the space away and comes back as room, because the target
  // now exists.
  ASSERT_TRUE(FreeSpaceFor(dir / "mnt/out.iso", &free, &room));
  EXPECT_EQ(free, 1024 * 1024);
  EXPECT_EQ(room, 1024 * 1024);
  // The room belongs only to the file the image replaces; another name on the same drive gets
  // none.
  ASSERT_TRUE(FreeSpaceFor(dir / "mnt/other.iso", &free, &room));
  EXPECT_EQ(free, 1024 * 1024);
  EXPECT_EQ(room, 0);
  // Through a link, the drive and the file are those where the image lands.
  symlink((dir / "mnt/out.iso").c_str(), (dir / "link.iso").c_str());
  // The link is followed, so the free space and the room are those of out.iso on the tmpfs, not of
  // the link's folder.
  ASSERT_TRUE(FreeSpaceFor(dir / "link.iso", &free, &room));
  EXPECT_EQ(free, 1024 * 1024);
  EXPECT_EQ(room, 1024 * 1024);
  // Another name keeps the old image's blocks.
  ASSERT_EQ(link((dir / "mnt/out.iso").c_str(), (dir / "mnt/backup.iso").c_str()), 0);
  // With a second hard link, replacing out.iso frees no blocks, so its room drops to 0.
  ASSERT_TRUE(FreeSpaceFor(dir / "mnt/out.iso", &free, &room));
  EXPECT_EQ(room, 0);
  // A target whose folder does not exist makes FreeSpaceFor return false.
  EXPECT_FALSE(FreeSpaceFor(dir / "mnt/no-such-folder/out.iso", &free, &room));
}
