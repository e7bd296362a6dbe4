// SPDX-License-Identifier: GPL-2.0-or-later
// Which program builds and what kind it is: the answers to -version as the real tools
// give them (cdrtools' from its manual page, as it can't be installed here), and the
// search through folders of links to the real programs, named as other systems name
// them.
#include "isotool.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "files.h"
#include "mkisofscommand.h"
#include "mkisofsrun.h"

using testkit::TempDir;
using testkit::WriteFile;

namespace {

struct VersionCase {
  const char* name;
  std::string text;
  IsoToolKind kind;
  std::string version;
};

const char kXorrisoAnswer[] =
    "mkisofs 2.01-Emulation Copyright (C) 2019 see libburnia-project.org xorriso\n"
    "xorriso 1.5.4 : RockRidge filesystem manipulator, libburnia project.\n\n"
    "xorriso 1.5.4\nISO 9660 Rock Ridge filesystem manipulator and CD/DVD/BD burn program\n"
    "xorriso version   :  1.5.4\nVersion timestamp :  2021.01.30.150001\n";

class VersionTexts : public testing::TestWithParam<VersionCase> {};

TEST_P(VersionTexts, TellKindAndVersion) {
  const VersionCase& c = GetParam();
  EXPECT_EQ(KindOfVersionText(c.text), c.kind);
  EXPECT_EQ(VersionOfText(c.text, c.kind), c.version);
}

INSTANTIATE_TEST_SUITE_P(
    AsTheToolsSayIt, VersionTexts,
    testing::Values(
        VersionCase{"genisoimage", "genisoimage 1.1.11 (Linux)\n", IsoToolKind::Genisoimage, "genisoimage 1.1.11"},
        VersionCase{"genisoimage_called_mkisofs",
                    "mkisofs 2.01 is not what you see here. This line is only a fake for too clever\n"
                    "GUIs and other frontend applications. In fact, this program is:\n"
                    "genisoimage 1.1.11 (Linux)\n",
                    IsoToolKind::Genisoimage, "genisoimage 1.1.11"},
        VersionCase{"xorrisofs", kXorrisoAnswer, IsoToolKind::Xorrisofs, "xorriso 1.5.4"},
        VersionCase{"xorrisofs_first_line_only",
                    "mkisofs 2.01-Emulation Copyright (C) 2019 see libburnia-project.org xorriso\n",
                    IsoToolKind::Xorrisofs, "mkisofs 2.01-Emulation"},
        VersionCase{"cdrtools",
                    "mkisofs 3.02a09 (x86_64-pc-linux-gnu) Copyright (C) 1993-1997 Eric Youngdale (C) "
                    "1997-2017 Joerg Schilling\n",
                    IsoToolKind::Cdrtools, "mkisofs 3.02a09"},
        VersionCase{"unknown", "isotool 9\n", IsoToolKind::Genisoimage, "isotool 9"},
        VersionCase{"silent", "", IsoToolKind::Genisoimage, ""}),
    [](const testing::TestParamInfo<VersionCase>& row) { return std::string(row.param.name); });

// A folder of programs standing first on the search path for one test.
class ToolFolders : public testing::Test {
 protected:
  void SetUp() override {
    const char* tool = std::getenv(kIsoToolVariable);
    had_override_ = tool != nullptr;
    if (tool) saved_override_ = tool;
    unsetenv(kIsoToolVariable);
    testkit::MakeDirs(dir_ / "a");
    testkit::MakeDirs(dir_ / "b");
  }
  void TearDown() override {
    if (had_override_) setenv(kIsoToolVariable, saved_override_.c_str(), 1);
  }
  void Link(const std::string& target, const std::string& path) { ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0); }
  void Script(const std::string& path, const std::string& body) { testkit::WriteScript(path, body); }

  testkit::KeptSearchPath path_;
  TempDir dir_;
  std::string saved_override_;
  bool had_override_ = false;
};

TEST_F(ToolFolders, FirstMkisofsThenGenisoimageThenXorrisofsAlongThePath) {
  std::string path;
  setenv("PATH", (dir_ / "a:" + dir_ / "b").c_str(), 1);
  EXPECT_EQ(FindIsoProgram(nullptr, &path), "");
  Script(dir_ / "b/xorrisofs", "");
  EXPECT_EQ(FindIsoProgram(nullptr, &path), "xorrisofs");
  EXPECT_EQ(path, dir_ / "b/xorrisofs");
  Script(dir_ / "b/genisoimage", "");
  EXPECT_EQ(FindIsoProgram(nullptr, &path), "genisoimage");
  Script(dir_ / "b/mkisofs", "");
  EXPECT_EQ(FindIsoProgram(nullptr, &path), "mkisofs");
  // Not a program: a file that may not be run, a folder.
  WriteFile(dir_ / "a/mkisofs", "");
  testkit::MakeDirs(dir_ / "a/genisoimage");
  EXPECT_EQ(FindIsoProgram(nullptr, &path), "mkisofs");
  EXPECT_EQ(path, dir_ / "b/mkisofs");
}

TEST_F(ToolFolders, TheVariableNamesTheProgramByNameOrPath) {
  std::string path;
  setenv("PATH", (dir_ / "a:" + dir_ / "b").c_str(), 1);
  Script(dir_ / "b/mkisofs", "");
  Script(dir_ / "a/mytool", "");
  EXPECT_EQ(FindIsoProgram("mytool", &path), "mytool");
  EXPECT_EQ(path, dir_ / "a/mytool");
  EXPECT_EQ(FindIsoProgram((dir_ / "a/mytool").c_str(), &path), dir_ / "a/mytool");
  EXPECT_EQ(FindIsoProgram("", &path), "mkisofs");
  // What it names is taken or nothing: no quiet fallback to another program.
  EXPECT_EQ(FindIsoProgram("missing", &path), "");
  EXPECT_EQ(FindIsoProgram((dir_ / "a/missing").c_str(), &path), "");
}

TEST_F(ToolFolders, TheRealToolsAreToldByTheirAnswerNotTheirName) {
  struct Case {
    const char* name;
    const char* target;
    IsoToolKind kind;
    const char* version_begins;
  };
  // As RHEL 9 has it: genisoimage and mkisofs are xorrisofs.
  const Case cases[] = {
      {"genisoimage", "/usr/bin/xorrisofs", IsoToolKind::Xorrisofs, "xorriso 1."},
      {"mkisofs", "/usr/bin/xorrisofs", IsoToolKind::Xorrisofs, "xorriso 1."},
      {"mkisofs", "/usr/bin/genisoimage", IsoToolKind::Genisoimage, "genisoimage 1."},
      {"xorrisofs", "/usr/bin/xorrisofs", IsoToolKind::Xorrisofs, "xorriso 1."},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " -> " + c.target);
    // A folder of its own: the tool is asked again only for another search path.
    const std::string folder = dir_ / std::to_string(++n);
    testkit::MakeDirs(folder);
    Link(c.target, folder + "/" + c.name);
    setenv("PATH", folder.c_str(), 1);
    const IsoTool tool = CurrentIsoTool();
    EXPECT_EQ(tool.program, c.name);
    EXPECT_EQ(tool.kind, c.kind);
    EXPECT_EQ(tool.version.rfind(c.version_begins, 0), 0u) << tool.version;
  }
}

TEST_F(ToolFolders, AnAnswerThatNeverComesMeansGenisoimage) {
  Script(dir_ / "a/mkisofs", "exec sleep 60\n");
  setenv("PATH", (dir_ / "a:/usr/bin:/bin").c_str(), 1);
  const IsoTool tool = CurrentIsoTool();
  EXPECT_TRUE(tool.Found());
  EXPECT_EQ(tool.kind, IsoToolKind::Genisoimage);
  EXPECT_EQ(tool.version, "");
  EXPECT_EQ(IsoToolName(tool), "mkisofs");
}

// The search passes over a file of the name that may not be run; the build must run
// what the search chose, not the first file of its name.
TEST_F(ToolFolders, ABuildRunsTheProgramThatWasFoundNotTheFirstOfItsName) {
  testkit::WriteScript(dir_ / "a/mkisofs", "echo 'not to be run'\n", 0644);
  Script(dir_ / "b/mkisofs", "[ \"$1\" = -version ] && echo 'genisoimage 1.1.11 (Linux)' && exit 0\necho ran > '" +
                                 dir_ / "ran" + "'\n");
  setenv("PATH", (dir_ / "a:" + dir_ / "b:/usr/bin:/bin").c_str(), 1);
  const IsoTool tool = CurrentIsoTool();
  ASSERT_EQ(tool.path, dir_ / "b/mkisofs");
  BuildOptions choice;
  choice.folder = dir_ / "a";
  choice.output = dir_ / "x.iso";
  FitToTool(tool, FolderNotes(), false, &choice);
  MkisofsRun run;
  run.Run(MkisofsCommand(choice), [] { return false; }, [](const std::string&) {});
  EXPECT_TRUE(run.Started) << run.Failure;
  EXPECT_EQ(testkit::ReadFile(dir_ / "ran"), "ran\n");
}

TEST_F(ToolFolders, TheToolIsAskedOnceForOneEnvironment) {
  Script(dir_ / "a/mkisofs", "echo asked >> '" + dir_ / "asked" + "'; echo 'genisoimage 1.1.11 (Linux)'\n");
  setenv("PATH", (dir_ / "a:/usr/bin:/bin").c_str(), 1);
  for (int i = 0; i < 3; ++i) CurrentIsoTool();
  EXPECT_EQ(testkit::ReadFile(dir_ / "asked"), "asked\n");
  setenv(kIsoToolVariable, "mkisofs", 1);
  CurrentIsoTool();
  EXPECT_EQ(testkit::ReadFile(dir_ / "asked"), "asked\nasked\n");
}

}  // namespace
