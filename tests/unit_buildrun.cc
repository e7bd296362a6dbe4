// SPDX-License-Identifier: GPL-2.0-or-later
// One build through the core, as each front end drives it: the window (the user has
// answered, a count gave the notes) and a job (nobody to ask: it walks and judges).
// The real tool builds, run as nobody by a stand-in where permission bits must hold,
// and the images are read back.
#include "buildrun.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include "files.h"
#include "jolietnames.h"
#include "paths.h"
#include "privileges.h"

using namespace testkit;

namespace {

// A stand-in that runs the real tool as nobody, for whom permission bits hold. The
// hidden file for the image is made by this test's user, root: nobody gets leave to
// write it.
std::string RealToolAsNobody() {
  return "out=''; prev=''; for a in \"$@\"; do [ \"$prev\" = -o ] && out=$a; prev=$a; done; chmod 666 \"$out\"\n"
         "cd /; exec setpriv --reuid=65534 --regid=65534 --clear-groups env HOME=/nonexistent '" +
         RealMkisofs() + "' \"$@\"\n";
}

enum class Face { Window, Job };

const char* FaceName(Face face) { return face == Face::Window ? "the window" : "a job"; }

struct Built {
  bool ran = false;  // mkisofs was started
  BuildReport report;
  std::string warnings;
};

// Runs the tool of a build that has started, to its report; nobody aborts it.
BuildReport RunToTheEnd(BuildRun* build) {
  MkisofsRun run;
  build->Equip(&run);
  run.Run(build->Command(), [] { return false; }, [](const std::string&) {});
  return build->Finish(&run);
}

// Builds choice from start to report the way face does, with tool. The window has
// counted the folder and had its questions answered by answers.
Built BuildAs(Face face, const IsoTool& tool, const BuildOptions& choice, const BuildAnswers& answers = {}) {
  BuildRun build(tool, choice);
  if (face == Face::Window) {
    FolderCounts counts;
    FolderNotes notes;
    WalkFolder(choice.folder + "/", counts, &notes, WalkHooks());
    build.TakeAnswers(answers, notes);
  } else {
    build.JudgeUnattended(choice.joliet ? choice.charset : "None", WalkHooks());
  }
  Built built;
  built.warnings = build.Warnings();
  if (!build.Start(false)) {
    built.report = build.Finish(nullptr);
    return built;
  }
  built.ran = true;
  built.report = RunToTheEnd(&build);
  return built;
}

std::string VolumeId(const std::string& image) {
  const std::string info = Capture("isoinfo -d -i '" + image + "' 2>&1");
  const size_t at = info.find("Volume id: ");
  return at == std::string::npos ? info : info.substr(at + 11, info.find('\n', at) - at - 11);
}

class BuildRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeDirs(dir_ / "src/sub");
    WriteFile(dir_ / "src/sub/a.txt", "a");
    MakeDirs(dir_ / "out");
  }
  BuildOptions Choice(const std::string& output, const std::string& folder = "") {
    BuildOptions choice;
    choice.charset = "UTF-8";
    choice.label = "L";
    choice.folder = folder.empty() ? dir_ / "src" : folder;
    choice.output = output;
    return choice;
  }
  std::string Listing() { return Capture("ls -A '" + (dir_ / "out") + "'"); }
  // The real tool run as nobody (RealToolAsNobody) reaches the source and writes into out/.
  void OpenToNobody() {
    chmod(dir_.path().c_str(), 0755);
    chmod((dir_ / "out").c_str(), 0777);
  }

  TempDir dir_;
};

}  // namespace

// Without a tool nothing is built and nothing is written. (The window says so in a box
// before a build begins; it never reaches this.)
TEST_F(BuildRunTest, WithoutAToolAJobIsRefusedBeforeAnythingIsWritten) {
  const Built built = BuildAs(Face::Job, IsoTool(), Choice(dir_ / "out/job.iso"));
  EXPECT_FALSE(built.ran);
  EXPECT_EQ(built.report.outcome, BuildOutcome::Failed);
  EXPECT_EQ(JobReport(built.report, dir_ / "out/job.iso"),
            "Pellion: \u201cjob.iso\u201d failed: No mkisofs was found. Install the package genisoimage or xorriso.\n");
  EXPECT_EQ(Listing(), "");
}

// A file that is not an image: the window asked when it was chosen, and builds over it;
// a job can't ask, and leaves it as it is.
TEST_F(BuildRunTest, AnOutputThatIsNotAnImageIsReplacedOnlyByTheWindow) {
  const std::string thesis = dir_ / "out/thesis";
  struct Case {
    Face face;
    bool built;
  };
  for (const Case& c : {Case{Face::Job, false}, Case{Face::Window, true}}) {
    SCOPED_TRACE(FaceName(c.face));
    WriteFile(thesis, "my thesis");
    const Built built = BuildAs(c.face, CurrentIsoTool(), Choice(thesis));
    EXPECT_EQ(built.ran, c.built);
    if (c.built) {
      EXPECT_EQ(built.report.outcome, BuildOutcome::Generated) << built.report.sentence << built.report.whole_log;
      EXPECT_EQ(VolumeId(thesis), "L");
    } else {
      EXPECT_EQ(built.report.outcome, BuildOutcome::Failed);
      EXPECT_EQ(built.report.sentence, "\u201Cthesis\u201D exists and is not a disc image; the job leaves it as it "
                                       "is. Name an output that is new or an image.");
      EXPECT_EQ(ReadFile(thesis), "my thesis");
    }
    EXPECT_EQ(Listing(), c.built ? "thesis\nthesis.sha256\n" : "thesis\n");  // nothing else beside it
  }
}

// A link to the source folder builds the folder behind it (mkisofs would record the
// link); a link as output gets the image at its target, and stays a link.
TEST_F(BuildRunTest, LinksLeadToTheFolderAndTheImageBehindThem) {
  ASSERT_EQ(symlink((dir_ / "src").c_str(), (dir_ / "folder-link").c_str()), 0);
  MakeDirs(dir_ / "images");
  ASSERT_EQ(symlink((dir_ / "images/target.iso").c_str(), (dir_ / "out/link.iso").c_str()), 0);
  for (const Face face : {Face::Window, Face::Job}) {
    SCOPED_TRACE(FaceName(face));
    unlink((dir_ / "out/job.iso").c_str());
    unlink((dir_ / "images/target.iso").c_str());
    const Built through_folder = BuildAs(face, CurrentIsoTool(), Choice(dir_ / "out/job.iso", dir_ / "folder-link"));
    ASSERT_EQ(through_folder.report.outcome, BuildOutcome::Generated) << through_folder.report.whole_log;
    const std::string rock = Capture("isoinfo -R -f -i '" + (dir_ / "out/job.iso") + "'");
    EXPECT_NE(rock.find("/sub/a.txt\n"), std::string::npos) << rock;

    const Built through_output = BuildAs(face, CurrentIsoTool(), Choice(dir_ / "out/link.iso"));
    ASSERT_EQ(through_output.report.outcome, BuildOutcome::Generated) << through_output.report.whole_log;
    struct stat st;
    ASSERT_EQ(lstat((dir_ / "out/link.iso").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(VolumeId(dir_ / "images/target.iso"), "L");
    EXPECT_EQ(Capture("ls -A '" + (dir_ / "images") + "'"), "target.iso\ntarget.iso.sha256\n");
  }
}

TEST_F(BuildRunTest, EntriesTheRealToolCannotReadMakeTheThirdOutcome) {
  // The real tool as nobody, so that permission bits hold for it.
  const StandInTool as_nobody(RealToolAsNobody());
  OpenToNobody();
  WriteFile(dir_ / "src/sub/ok.txt", "ok");
  WriteFile(dir_ / "src/secret.txt", "x");
  chmod((dir_ / "src/secret.txt").c_str(), 0);
  MakeDirs(dir_ / "src/closed");
  WriteFile(dir_ / "src/closed/inside.txt", "y");
  chmod((dir_ / "src/closed").c_str(), 0);
  // An entry whose name is a pattern of the tool's exclusions, readable: it stays.
  WriteFile(dir_ / "src/secret*", "z");

  BuildOptions choice;
  choice.charset = "UTF-8";
  choice.label = "L";
  choice.output = dir_ / "out/disc.iso";
  choice.folder = dir_ / "src";
  const IsoTool tool = CurrentIsoTool();
  ASSERT_EQ(tool.kind, WithXorrisofs() ? IsoToolKind::Xorrisofs : IsoToolKind::Genisoimage);
  // The window after "Build anyway" to its question, and a job, which can't ask.
  for (const bool window : {true, false}) {
    SCOPED_TRACE(window ? "the window" : "a job");
    unlink(choice.output.c_str());
    chmod((dir_ / "src/closed").c_str(), 0);
    BuildRun build(tool, choice);
    {
      // The count sees what nobody can't read.
      DropFileAccessRights as_a_user;
      if (window) {
        FolderCounts counts;
        FolderNotes notes;
        WalkFolder(choice.folder + "/", counts, &notes, WalkHooks());
        BuildAnswers answers;
        answers.leave_out_unreadable = true;
        build.TakeAnswers(answers, notes);
      } else {
        build.JudgeUnattended("UTF-8", WalkHooks());
      }
    }
    ASSERT_TRUE(build.Start(false));
    MkisofsRun run;
    build.Equip(&run);
    const std::string notes = run.Preface;
    EXPECT_EQ(notes.rfind("Program: " + as_nobody.Path() + " (" + tool.version + ")\n", 0), 0u) << notes;
    run.Run(build.Command(), [] { return false; }, [](const std::string&) {});
    const BuildReport report = build.Finish(&run);
    chmod((dir_ / "src/closed").c_str(), 0755);
    EXPECT_EQ(report.outcome, BuildOutcome::GeneratedWithWarnings) << report.whole_log;
    EXPECT_EQ(report.left_out_count, 2u) << report.whole_log;
    EXPECT_EQ(report.sentence, "The image was built, but mkisofs left 2 entries out of it; the image lacks them.");
    if (WithXorrisofs()) {
      // xorrisofs would stop at them: they were left out by name.
      EXPECT_NE(report.tool_lines.find(dir_ / "src/secret.txt can't be read - left out\n"), std::string::npos);
      EXPECT_NE(report.tool_lines.find(dir_ / "src/closed can't be read - left out\n"), std::string::npos);
      EXPECT_NE(report.whole_log.find("completed successfully"), std::string::npos);
    } else {
      EXPECT_NE(report.tool_lines.find("File " + dir_ / "src/secret.txt is not readable - ignoring\n"),
                std::string::npos);
      EXPECT_NE(report.tool_lines.find("Unable to open directory " + dir_ / "src/closed\n"), std::string::npos);
      EXPECT_NE(report.whole_log.find("Total translation table size"), std::string::npos);
    }
    EXPECT_EQ(report.whole_log.rfind(notes, 0), 0u);
    EXPECT_EQ(ExitStatus(report.outcome), 3);
    const std::string job = JobReport(report, choice.output);
    EXPECT_EQ(job.find("Pellion: \u201cdisc.iso\u201d: The image was built, but mkisofs left 2 entries out of it"), 0u)
        << job;
    const std::string rock = Capture("isoinfo -R -f -i '" + choice.output + "'");
    EXPECT_NE(rock.find("/sub/ok.txt\n"), std::string::npos) << rock;
    EXPECT_NE(rock.find("/secret*\n"), std::string::npos) << rock;
    EXPECT_EQ(rock.find("/secret.txt\n"), std::string::npos) << rock;
  }
}

// xorrisofs takes each -m as a pattern: every character its matcher gives a meaning
// to, in a name that can't be read, beside readable names that a wrong pattern
// would also match. The unreadable ones are left out; every readable one stays.
TEST_F(BuildRunTest, UnreadableNamesWithPatternCharactersLeaveTheirLookAlikesInTheImage) {
  const StandInTool as_nobody(RealToolAsNobody());
  chmod(dir_.path().c_str(), 0755);
  MakeDirs(dir_ / "out");
  chmod((dir_ / "out").c_str(), 0777);
  // The shell's wildcards that the manual names, the characters its matcher turns
  // into regular expressions, and those a regular expression gives a meaning to.
  const std::string specials = "*?[]\\!^$.+(){}|-";
  std::vector<std::string> readable, unreadable;
  for (size_t i = 0; i < specials.size(); ++i) {
    const std::string c(1, specials[i]);
    const std::string folder = "src/c" + std::to_string(i) + "/";
    const std::string odd_folder = folder + "f" + c + "/";
    MakeDirs(dir_ / odd_folder);
    for (const std::string& name : std::vector<std::string>{"x" + c + "y", "xy", "y", "x", "x.y", "xay", "x\\y", "x" + c + c + "y", "xxy",
                                    "x" + c, c + "y", "x[" + c + "]y", "x\\" + c + "y", c + c}) {
      if (name == "x" + c + "y" || name == "..") continue;
      WriteFile(dir_ / folder + name, "r");
      readable.push_back(folder + name);
    }
    for (const std::string& name : std::vector<std::string>{c + c, "z", "x"}) {
      if (name == "..") continue;
      WriteFile(dir_ / odd_folder + name, "r");
      readable.push_back(odd_folder + name);
    }
    // Unreadable: a file in a folder of plain name, one alone a character in a folder
    // named with it, and a folder.
    const std::string alone = c == "." ? "..." : c;  // "." is no name of its own
    for (const std::string& path : std::vector<std::string>{folder + "x" + c + "y", odd_folder + alone}) {
      WriteFile(dir_ / path, "u");
      chmod((dir_ / path).c_str(), 0);
      unreadable.push_back(path);
    }
    MakeDirs(dir_ / folder + "g" + c);
    WriteFile(dir_ / folder + "g" + c + "/inside", "u");
    chmod((dir_ / folder + "g" + c).c_str(), 0);
    unreadable.push_back(folder + "g" + c + "/inside");
  }
  BuildOptions choice = Choice(dir_ / "out/disc.iso");
  choice.joliet = false;
  BuildRun build(CurrentIsoTool(), choice);
  {
    DropFileAccessRights as_a_user;
    build.JudgeUnattended("None", WalkHooks());
  }
  ASSERT_TRUE(build.Start(false));
  const BuildReport report = RunToTheEnd(&build);
  Capture("chmod -R u+rwx '" + dir_ / "src" + "'");
  ASSERT_EQ(report.outcome, BuildOutcome::GeneratedWithWarnings) << report.whole_log;
  EXPECT_EQ(report.left_out_count, 3 * specials.size()) << report.whole_log;
  // One path a line: "/c1/x?y".
  const std::string listed = "\n" + Capture("isoinfo -R -f -i '" + choice.output + "'");
  const auto listed_has = [&](const std::string& path) { return listed.find("\n" + path.substr(3) + "\n") != std::string::npos; };
  for (const std::string& path : readable) EXPECT_TRUE(listed_has(path)) << "missing: " << path;
  for (const std::string& path : unreadable) EXPECT_FALSE(listed_has(path)) << "in the image: " << path;
}

// A file that becomes unreadable after the count: xorrisofs, told nothing of it,
// fails with its own reason and leaves no image; genisoimage leaves it out.
TEST_F(BuildRunTest, AnEntryUnreadableOnlyAfterTheCountFailsWithXorrisofs) {
  const StandInTool as_nobody(RealToolAsNobody());
  OpenToNobody();
  WriteFile(dir_ / "src/late.txt", "x");
  BuildOptions choice = Choice(dir_ / "out/disc.iso");
  choice.joliet = false;
  BuildRun build(CurrentIsoTool(), choice);
  build.JudgeUnattended("None", WalkHooks());
  ASSERT_TRUE(build.Start(false));
  chmod((dir_ / "src/late.txt").c_str(), 0);
  const BuildReport report = RunToTheEnd(&build);
  if (WithXorrisofs()) {
    EXPECT_EQ(report.outcome, BuildOutcome::Failed);
    EXPECT_EQ(report.sentence, "mkisofs failed with exit status 5.");
    EXPECT_NE(report.tool_lines.find("late.txt"), std::string::npos) << report.tool_lines;
    EXPECT_FALSE(Exists(choice.output));  // it stops before it writes
  } else {
    EXPECT_EQ(report.outcome, BuildOutcome::GeneratedWithWarnings);
  }
}

// xorrisofs numbers long names that agree at the start and says nothing: only the
// image tells, and the build says what Windows will show. genisoimage fails at such
// names, so the job refuses them before the build.
TEST_F(BuildRunTest, LongNamesThatXorrisofsNumberedAreNamedAfterTheBuild) {
  std::string letters;
  for (int i = 0; i < 130; ++i) letters += static_cast<char>('a' + i % 26);
  // A long folder name: the image's folder is found by the name xorrisofs gives it.
  const std::string folder = letters + "/";
  // 120 characters that agree in their first `agree`, and ".txt".
  const auto named = [&](size_t agree, char rest) {
    return letters.substr(0, agree) + std::string(116 - agree, rest) + ".txt";
  };
  struct Case {
    const char* what;
    std::vector<std::string> names;
    bool numbered;  // by xorrisofs
    bool genisoimage_refused;  // genisoimage keeps the first 103 characters
  };
  const Case cases[] = {
      {"two long names that agree in their first 100 characters", {named(100, 'x'), named(100, 'y'), "short.txt"},
       true, false},
      {"two long names that agree in their first 110 characters", {named(110, 'x'), named(110, 'y')}, true, true},
      {"one long name", {named(100, 'x'), "short.txt"}, false, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string src = dir_ / ("src" + std::to_string(n++));
    MakeDirs(src + "/" + folder);
    for (const std::string& name : c.names) WriteFile(src + "/" + folder + name, name);
    BuildOptions choice;
    choice.charset = "UTF-8";
    choice.label = "L";
    choice.output = src + ".iso";
    choice.folder = src;
    BuildRun build(CurrentIsoTool(), choice);
    build.JudgeUnattended("UTF-8", WalkHooks());
    if (c.genisoimage_refused && !WithXorrisofs()) {
      ASSERT_FALSE(build.Start(false));
      const std::string refusal = build.Finish(nullptr).sentence;
      EXPECT_NE(refusal.find(c.names[0]), std::string::npos) << refusal;
      continue;
    }
    ASSERT_TRUE(build.Start(false)) << build.Finish(nullptr).sentence;
    const BuildReport report = RunToTheEnd(&build);
    if (!c.numbered || !WithXorrisofs()) {
      EXPECT_EQ(report.outcome, BuildOutcome::Generated) << report.sentence;
      EXPECT_EQ(report.sentence, "");
      continue;
    }
    // What Windows shows, as xorriso reads the Joliet tree.
    const std::string listing = Capture("LC_ALL=C.UTF-8 xorriso -read_fs norock -indev '" + choice.output +
                                        "' -find / -mindepth 2 -name '*[0-9].txt' 2>/dev/null");
    std::vector<std::string> shown;
    for (size_t at = 0; (at = listing.find('\'', at)) != std::string::npos;) {
      const size_t end = listing.find('\'', at + 1);
      const std::string path = listing.substr(at + 1, end - at - 1);
      shown.push_back(path.substr(path.rfind('/') + 1));
      at = end + 1;
    }
    ASSERT_EQ(shown.size(), 2u) << listing;
    EXPECT_EQ(report.outcome, BuildOutcome::GeneratedWithWarnings);
    EXPECT_EQ(report.sentence,
              "The image was built, but xorrisofs numbered long names that agree at the start: Windows shows \u201c" +
                  shown[0] + "\u201d, \u201c" + shown[1] + "\u201d in place of \u201c" + folder + c.names[0] +
                  "\u201d, \u201c" + folder + c.names[1] + "\u201d.");
    EXPECT_EQ(JobReport(report, choice.output),
              "Pellion: \u201c" + BaseName(choice.output) + "\u201d: " + report.sentence + "\n");
  }
}

// The report gives the size of the image as it lies at the output: behind a link, the
// image's; after a failed build, none, though an older image stays at the output.
TEST_F(BuildRunTest, TheReportGivesTheSizeOfTheImageMade) {
  WriteFile(dir_ / "src/sub/b.bin", std::string(3 << 20, 'b'));
  MakeDirs(dir_ / "images");
  ASSERT_EQ(symlink((dir_ / "images/target.iso").c_str(), (dir_ / "out/link.iso").c_str()), 0);
  for (const Face face : {Face::Window, Face::Job}) {
    SCOPED_TRACE(FaceName(face));
    unlink((dir_ / "images/target.iso").c_str());
    const Built built = BuildAs(face, CurrentIsoTool(), Choice(dir_ / "out/link.iso"));
    ASSERT_EQ(built.report.outcome, BuildOutcome::Generated) << built.report.whole_log;
    struct stat image;
    ASSERT_EQ(stat((dir_ / "images/target.iso").c_str(), &image), 0);
    EXPECT_GT(image.st_size, 3 << 20);
    EXPECT_EQ(built.report.image_size, image.st_size);
  }

  BuildOptions unknown_charset = Choice(dir_ / "out/link.iso");
  unknown_charset.charset = "NoSuchCharset";
  const Built failed = BuildAs(Face::Window, CurrentIsoTool(), unknown_charset);
  ASSERT_TRUE(failed.ran);
  ASSERT_EQ(failed.report.outcome, BuildOutcome::Failed) << failed.report.whole_log;
  EXPECT_EQ(failed.report.image_size, 0);
  EXPECT_EQ(VolumeId(dir_ / "images/target.iso"), "L");  // the older image stays
}

// With the defaults both faces leave a checksum file that sha256sum accepts, of the
// image the report names; with Verify and Checksum off, none and no sum.
TEST_F(BuildRunTest, AChecksumFileBesideTheImageUnlessTurnedOff) {
  for (const Face face : {Face::Window, Face::Job}) {
    SCOPED_TRACE(FaceName(face));
    const Built built = BuildAs(face, CurrentIsoTool(), Choice(dir_ / "out/job.iso"));
    ASSERT_EQ(built.report.outcome, BuildOutcome::Generated) << built.report.sentence;
    EXPECT_EQ(ReadFile(dir_ / "out/job.iso.sha256"), built.report.sha256 + "  job.iso\n");
    int status = -1;
    EXPECT_EQ(Capture("cd '" + (dir_ / "out") + "' && sha256sum -c job.iso.sha256 2>&1", &status), "job.iso: OK\n");
    EXPECT_EQ(status, 0);

    unlink((dir_ / "out/job.iso.sha256").c_str());
    BuildOptions neither = Choice(dir_ / "out/job.iso");
    neither.verify = false;
    neither.checksum = false;
    const Built plain = BuildAs(face, CurrentIsoTool(), neither);
    ASSERT_EQ(plain.report.outcome, BuildOutcome::Generated) << plain.report.sentence;
    EXPECT_EQ(plain.report.sha256, "");
    EXPECT_EQ(Listing(), "job.iso\n");
  }
}

// A file in the checksum's place that is no checksum file: a job leaves it and builds
// nothing; the window asks first (FailedChecks) and, answered Yes, replaces it. An old
// checksum file is replaced without a word, and with Checksum off nothing is asked.
TEST_F(BuildRunTest, AFileInTheChecksumsPlaceIsReplacedOnlyWhenAsked) {
  const std::string notes = dir_ / "out/job.iso.sha256";
  const std::string old_sum = std::string(64, '0') + "  job.iso\n";
  struct Case {
    const char* what;
    std::string there;
    bool checksum;
    bool asked;
  };
  for (const Case& c : {Case{"notes", "my notes\n", true, true}, Case{"an old sum", old_sum, true, false},
                        Case{"notes, Checksum off", "my notes\n", false, false}}) {
    SCOPED_TRACE(c.what);
    unlink((dir_ / "out/job.iso").c_str());
    WriteFile(notes, c.there);
    BuildOptions choice = Choice(dir_ / "out/job.iso");
    choice.checksum = c.checksum;
    const std::vector<BuildCheck> checks =
        FailedChecks(GatherBuildFacts(choice, CurrentIsoTool().kind, nullptr));
    ASSERT_EQ(checks.size(), c.asked ? 1u : 0u);

    const Built job = BuildAs(Face::Job, CurrentIsoTool(), choice);
    if (c.asked) {
      EXPECT_EQ(checks[0].text, "\u201Cjob.iso.sha256\u201D exists and is not a checksum file. Replace it?");
      EXPECT_FALSE(job.ran);
      EXPECT_EQ(job.report.outcome, BuildOutcome::Failed);
      EXPECT_EQ(job.report.sentence, "\u201Cjob.iso.sha256\u201D exists and is not a checksum file; the job leaves "
                                     "it as it is. Name another output, or turn Checksum off.");
      EXPECT_EQ(ReadFile(notes), c.there);
      EXPECT_EQ(Listing(), "job.iso.sha256\n");
    } else {
      EXPECT_EQ(job.report.outcome, BuildOutcome::Generated) << job.report.sentence;
      EXPECT_EQ(ReadFile(notes), c.checksum ? job.report.sha256 + "  job.iso\n" : c.there);
    }
    const Built window = BuildAs(Face::Window, CurrentIsoTool(), choice);
    ASSERT_EQ(window.report.outcome, BuildOutcome::Generated) << window.report.sentence;
    if (c.checksum) {
      EXPECT_EQ(ReadFile(notes), window.report.sha256 + "  job.iso\n");
    }
  }
}

// The image is whole without its checksum file: a place that can't take the file
// (here a folder of that name) gives a warning with the system's reason.
TEST_F(BuildRunTest, AChecksumThatCantBeSavedIsAWarning) {
  MakeDirs(dir_ / "out/job.iso.sha256");
  const Built built = BuildAs(Face::Window, CurrentIsoTool(), Choice(dir_ / "out/job.iso"));
  EXPECT_EQ(built.report.outcome, BuildOutcome::GeneratedWithWarnings);
  EXPECT_EQ(built.report.sentence, "The image was made, but its checksum was not saved. Can't write \u201c" +
                                       (dir_ / "out/job.iso.sha256") + "\u201d: Is a directory.");
  EXPECT_EQ(VolumeId(dir_ / "out/job.iso"), "L");
  EXPECT_EQ(Listing(), "job.iso\njob.iso.sha256\n");  // no hidden file left
}

// Abort while the image is read for its sum ends the build as Abort during mkisofs
// does: the old image and its checksum stay as they were, nothing hidden is left.
TEST_F(BuildRunTest, AbortWhileHashingKeepsTheOldImage) {
  ASSERT_EQ(BuildAs(Face::Job, CurrentIsoTool(), Choice(dir_ / "out/job.iso")).report.outcome,
            BuildOutcome::Generated);
  const std::string old_image = ReadFile(dir_ / "out/job.iso");
  const std::string old_sum = ReadFile(dir_ / "out/job.iso.sha256");
  WriteFile(dir_ / "src/sub/b.txt", "new");
  BuildRun build(CurrentIsoTool(), Choice(dir_ / "out/job.iso"));
  build.JudgeUnattended("UTF-8", WalkHooks());
  ASSERT_TRUE(build.Start(false));
  MkisofsRun run;
  build.Equip(&run);
  run.Run(build.Command(), [] { return false; }, [](const std::string&) {});
  ImageReadHooks hooks;
  hooks.stopped = [] { return true; };
  const BuildReport report = build.Finish(&run, hooks);
  EXPECT_EQ(report.outcome, BuildOutcome::Aborted);
  EXPECT_EQ(report.sha256, "");
  EXPECT_TRUE(ReadFile(dir_ / "out/job.iso") == old_image);
  EXPECT_EQ(ReadFile(dir_ / "out/job.iso.sha256"), old_sum);
  EXPECT_EQ(Listing(), "job.iso\njob.iso.sha256\n");
}
