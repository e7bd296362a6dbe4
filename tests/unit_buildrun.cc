// SPDX-License-Identifier: GPL-2.0-or-later
// One build through the core, as each front end drives it: the window (the user has
// answered, a count gave the notes) and a job (nobody to ask: it walks and judges).
// The real tool builds, and the images are read back.
#include "buildrun.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "files.h"
#include "paths.h"

using namespace testkit;

namespace {

enum class Face { Window, Job };

const char* FaceName(Face face) { return face == Face::Window ? "the window" : "a job"; }

struct Built {
  bool ran = false;  // mkisofs was started
  BuildReport report;
  std::string warnings;
};

// Builds choice from start to report the way face does, with tool. The window has
// counted the folder and had its questions answered by answers.
Built BuildAs(Face face, const IsoTool& tool, const MkisofsChoice& choice, const BuildAnswers& answers = {}) {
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
  MkisofsRun run;
  build.Equip(&run);
  run.Run(build.Command(), [] { return false; }, [](const std::string&) {});
  built.report = build.Finish(&run);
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
  MkisofsChoice Choice(const std::string& output, const std::string& folder = "") {
    MkisofsChoice choice;
    choice.charset = "UTF-8";
    choice.label = "L";
    choice.folder = folder.empty() ? dir_ / "src" : folder;
    choice.output = output;
    return choice;
  }
  std::string Listing() { return Capture("ls -A '" + (dir_ / "out") + "'"); }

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
    EXPECT_EQ(Listing(), "thesis\n");  // nothing beside it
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
    EXPECT_EQ(Capture("ls -A '" + (dir_ / "images") + "'"), "target.iso\n");
  }
}
