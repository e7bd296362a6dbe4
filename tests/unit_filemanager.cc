// SPDX-License-Identifier: GPL-2.0-or-later
// A folder opened in the desktop's file manager through GIO, as a stand-in file
// manager, made the default for folders, receives it: one argument that names the
// folder, whatever bytes its path holds; and the reason when there is no file manager.
#include <gtest/gtest.h>

#include <glib.h>

#include "filemanager.h"
#include "files.h"

using namespace testkit;

namespace {

class FileManagerTest : public ::testing::Test {
 protected:
  // Before GLib first looks: the desktop as the test makes it, and none of the
  // system's programs.
  static void SetUpTestSuite() {
    desktop_ = new TempDir;
    setenv("XDG_DATA_HOME", (*desktop_ / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (*desktop_ / "config").c_str(), 1);
    setenv("XDG_DATA_DIRS", (*desktop_ / "system-data").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (*desktop_ / "system-config").c_str(), 1);
  }
  static void TearDownTestSuite() {
    delete desktop_;
    desktop_ = nullptr;
  }

  static TempDir* desktop_;
  TempDir dir_;
};
TempDir* FileManagerTest::desktop_ = nullptr;

// The folder an argument names: GIO hands a program whose command line takes a URI
// (%u) a local file's path instead; a file:// URI is read back.
std::string FolderNamed(const std::string& argument) {
  if (argument.compare(0, 7, "file://") != 0) return argument;
  gchar* path = g_filename_from_uri(argument.c_str(), nullptr, nullptr);
  std::string text = path ? path : "(not a file URI)";
  g_free(path);
  return text;
}

}  // namespace

TEST_F(FileManagerTest, TheFileManagerGetsTheFolderAsOneArgument) {
  StandInFileManager files;
  struct Case {
    const char* what;
    std::string name;
  };
  const Case cases[] = {
      {"blanks", "my  images"},
      {"a leading dash, as an option", "-x --help"},
      {"non-ASCII", "caf\u00e9 \u2603"},
      {"Latin-1 bytes", "\xe9t\xe9"},
      {"shell words", "a'b;$(touch pwned)\"`touch pwned`"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = dir_ / c.name;
    MakeDirs(folder);
    files.Forget();
    EXPECT_EQ(OpenInFileManager(folder, nullptr), "");
    ASSERT_TRUE(WaitUntil([&] { return !files.Received().empty(); }, 10000));
    const std::string received = files.Received();
    ASSERT_EQ(received.substr(0, 2), "1\n") << received;
    const std::string argument = received.substr(2, received.size() - 3);
    // An absolute path or a URI: never an option.
    EXPECT_TRUE(argument[0] == '/' || argument.compare(0, 8, "file:///") == 0) << argument;
    EXPECT_EQ(FolderNamed(argument), folder);
  }
  EXPECT_FALSE(Exists("pwned"));
  EXPECT_FALSE(Exists(dir_ / "pwned"));
}

TEST_F(FileManagerTest, WithoutAFileManagerTheSystemSaysWhy) {
  StandInFileManager files;
  files.SetInstalled(false);
  struct Case {
    const char* what;
    std::string folder;
    const char* reason;
  };
  const Case cases[] = {
      {"no file manager", dir_.path(), "No application is registered as handling this file"},
      {"a relative path", "images", "The pathname \u201cimages\u201d is not an absolute path"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(OpenInFileManager(c.folder, nullptr), c.reason);
  }
  files.SetInstalled(true);
  EXPECT_EQ(OpenInFileManager(dir_.path(), nullptr), "");
  EXPECT_TRUE(WaitUntil([&] { return !files.Received().empty(); }, 10000));
}
