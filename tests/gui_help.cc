// SPDX-License-Identifier: GPL-2.0-or-later
// Help and version on the command line: answered on standard output before any
// window, with a display and without one; every other word starts the program as usual.
#include <sys/wait.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gtk_test_kit.h"
#include "x11_windows.h"

using namespace testkit;

namespace {

// A copy of the program in a folder of its own, so a settings file it wrote would show.
struct ProgramCopy {
  ProgramCopy() { Capture("cp '" PELLION_BINARY "' '" + dir / "Pellion" + "'"); }
  std::string Program() const { return dir / "Pellion"; }
  TempDir dir;
};

}  // namespace

TEST(CommandLineHelp, HelpAndVersionPrintAndEndWithOrWithoutDisplay) {
  struct Case {
    std::string word;
    std::string starts_with;
    std::string holds;
  };
  const std::vector<Case> cases = {
      {"--help", "Usage: Pellion\n", "Pellion FOLDER OUTPUT LABEL FOLDERS FILES SIZE CHARSET\n"},
      {"-h", "Usage: Pellion\n", "  3      the image was built, but entries of the folder were left out\n"},
      {"--version", "Pellion 3.1\nmkisofs: ", "GPL-2.0-or-later"},
      {"-V", "Pellion 3.1\n", "NO WARRANTY"},
  };
  ProgramCopy copy;
  for (const bool with_display : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.word + (with_display ? " with a display" : " without a display"));
      int status = -1;
      const std::string out = Capture(std::string(with_display ? "" : "env -u DISPLAY ") + "timeout 20 '" +
                                          copy.Program() + "' " + c.word + " 2>'" + copy.dir / "err" + "'",
                                      &status);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
      EXPECT_EQ(out.rfind(c.starts_with, 0), 0u) << out;
      EXPECT_NE(out.find(c.holds), std::string::npos) << out;
      EXPECT_EQ(ReadFile(copy.dir / "err"), "");
    }
  }
  // Nothing of a normal run happened: no settings were read or written.
  EXPECT_FALSE(Exists(copy.dir / "PellionSettings.ini"));
}

TEST(CommandLineHelp, OtherWordsStartTheWindowAsUsual) {
  ProgramCopy copy;
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"--helpful"}, {"-v"}, {"--version=2"}, {"-h", "--version"}}) {
    SCOPED_TRACE(words[0] + (words.size() > 1 ? " " + words[1] : ""));
    std::vector<std::string> args = {"Pellion"};
    args.insert(args.end(), words.begin(), words.end());
    const pid_t pid = Spawn(copy.Program(), args, copy.dir / "log");
    const unsigned long window = WaitForWindow("Pellion ver 3.1", pid);
    ASSERT_NE(window, 0UL) << ReadFile(copy.dir / "log");
    RequestClose(window);
    const int status = WaitForExit(pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << ReadFile(copy.dir / "log");
  }
}
