// SPDX-License-Identifier: GPL-2.0-or-later
// The size estimate against the tools' own count (-print-size, which lays the image
// out without writing it), genisoimage and xorrisofs, on real folders of the kinds
// that strain it.
#include "imagesize.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "buildchecks.h"
#include "files.h"
#include "mkisofscommand.h"

using namespace testkit;

namespace {

// Sectors the tool would write for folder, with the arguments of a build: -print-size
// lays the image out without writing it.
// What the tool says the image of folder will take; -1 when it did not answer within
// a minute: genisoimage 1.1.11 now and then loops for ever on long link targets.
int64_t PrintSize(IsoToolKind kind, const std::string& folder, bool joliet, bool big_files) {
  BuildOptions choice;
  choice.kind = kind;
  choice.joliet = joliet;
  choice.charset = "UTF-8";
  choice.label = "L";
  choice.big_files = big_files;
  if (big_files && !WritesBigFilesWhole(kind)) choice.leading = {kLimitedSizeArgument};
  std::string command = kind == IsoToolKind::Xorrisofs ? "timeout 60 xorrisofs" : "timeout 60 genisoimage";
  for (const std::string& arg : MkisofsArguments(choice))
    if (arg != "-o" && !arg.empty()) command += " '" + arg + "'";
  command += " -quiet -print-size '" + folder + "' 2>&1";
  int status = 0;
  const std::string out = Capture(command, &status);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 124) return -1;
  EXPECT_EQ(status, 0) << command << "\n" << out;
  // xorrisofs says its name before the figure.
  const size_t figure = out.find_last_of('\n', out.size() - 2);
  return std::atoll(out.c_str() + (figure == std::string::npos ? 0 : figure + 1)) * 2048;
}

std::string Name(const char* stem, int i, size_t length = 0) {
  std::string name = stem + std::to_string(i);
  if (name.size() < length) name += std::string(length - name.size(), 'n');
  return name;
}

}  // namespace

TEST(ImageSize, NeverBelowWhatEitherToolWritesAndCloseForBigFiles) {
  TempDir dir;
  struct Case {
    const char* what;
    std::function<void(const std::string& folder)> make;
    double most_above;  // the estimate may exceed the real size by this fraction
  };
  const Case cases[] = {
      {"an empty folder", [](const std::string&) {}, 0.05},
      {"1,000 one-byte files",
       [](const std::string& f) {
         for (int i = 0; i < 1000; ++i) WriteFile(f + "/" + Name("f", i), "x");
       },
       0.10},
      {"files of odd sizes",
       [](const std::string& f) {
         for (int i = 0; i < 300; ++i) WriteFile(f + "/" + Name("f", i), std::string(static_cast<size_t>(i * 37), 'x'));
       },
       0.10},
      {"a deep tree", [](const std::string& f) { MakeDirs(f + "/d/d/d/d/d/d/d/d/d/d/d/d/d/d/d/d/d/d/d/d/d/d/d/d/d/d/d/d/d/d"); },
       0.10},
      {"a wide tree of folders",
       [](const std::string& f) {
         for (int i = 0; i < 400; ++i) MakeDirs(f + "/" + Name("d", i) + "/sub");
       },
       0.25},
      {"long names",
       [](const std::string& f) {
         for (int i = 0; i < 300; ++i) WriteFile(f + "/" + Name("long", i, 200), "x");
         MakeDirs(f + "/" + std::string(150, 'd'));
       },
       0.10},
      {"links, hidden files, empty files",
       [](const std::string& f) {
         for (int i = 0; i < 200; ++i) {
           WriteFile(f + "/" + Name(".hidden", i), std::string(3000, 'h'));
           WriteFile(f + "/" + Name("empty", i), "");
           symlink(("../../some/where/far/away/" + std::string(100, 't')).c_str(), (f + "/" + Name("link", i)).c_str());
         }
       },
       0.10},
      // Rock Ridge holds each link's target in the link's record.
      {"5,000 links with targets of 400 bytes",
       [](const std::string& f) {
         std::string target;
         while (target.size() < 400) target += "/a-folder-name";
         for (int i = 0; i < 5000; ++i) symlink(target.substr(0, 400).c_str(), (f + "/" + Name("link", i)).c_str());
       },
       0.15},
      // Not longer: genisoimage 1.1.11 loops for ever on some targets, such as 128
      // one-letter parts or 2047 letters in one part; xorrisofs refuses a part of more
      // than 255 bytes.
      {"links with targets of one-letter parts, of long parts, of dots",
       [](const std::string& f) {
         std::string letters;
         while (letters.size() < 200) letters += "a/";
         const std::string part(250, 'x');
         for (int i = 0; i < 300; ++i) {
           symlink(letters.c_str(), (f + "/" + Name("letters", i)).c_str());
           symlink((part + "/" + part + "/" + part + "/" + part).c_str(), (f + "/" + Name("long", i)).c_str());
           symlink(("../.././" + std::string(255, 'p') + "//q/").c_str(), (f + "/" + Name("dots", i)).c_str());
         }
       },
       0.15},
      {"big files",
       [](const std::string& f) {
         for (int i = 0; i < 3; ++i)
           ASSERT_EQ(truncate((WriteFile(f + "/" + Name("big", i), ""), f + "/" + Name("big", i)).c_str(), 40000001), 0);
         MakeDirs(f + "/sub");
         WriteFile(f + "/sub/small", "s");
       },
       0.01},
      {"a file over 4 GiB, with UDF, among small ones",
       [](const std::string& f) {
         WriteFile(f + "/huge", "");
         ASSERT_EQ(truncate((f + "/huge").c_str(), 5LL << 30), 0);
         for (int i = 0; i < 300; ++i) WriteFile(f + "/" + Name("f", i), "x");
       },
       0.01},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string folder = dir / ("case" + std::to_string(n++));
    MakeDirs(folder);
    c.make(folder);
    FolderCounts counts;
    FolderNotes notes;
    WalkFolder(folder + "/", counts, &notes, WalkHooks());
    for (const bool joliet : {true, false}) {
      const int64_t estimate = EstimatedImageSize(notes, joliet);
      int64_t largest = 0;
      for (const IsoToolKind kind : {IsoToolKind::Genisoimage, IsoToolKind::Xorrisofs}) {
        const char* tool = kind == IsoToolKind::Xorrisofs ? "xorrisofs" : "genisoimage";
        SCOPED_TRACE(std::string(c.what) + (joliet ? ", Joliet, " : ", no Joliet, ") + tool);
        const int64_t real = PrintSize(kind, folder, joliet, notes.big_files > 0);
        if (real < 0) {
          std::printf("%-44s %-10s %-12s gave no size within a minute: left out\n", c.what,
                      joliet ? "Joliet" : "no Joliet", tool);
          continue;
        }
        largest = std::max(largest, real);
        EXPECT_GE(estimate, real);
        std::printf("%-44s %-10s %-12s real %10lld  estimate %10lld  (+%.1f %%)\n", c.what,
                    joliet ? "Joliet" : "no Joliet", tool, static_cast<long long>(real),
                    static_cast<long long>(estimate),
                    100.0 * static_cast<double>(estimate - real) / static_cast<double>(real));
      }
      // One estimate serves both tools: close to the larger image.
      if (largest == 0) continue;
      EXPECT_LE(static_cast<double>(estimate), static_cast<double>(largest) * (1 + c.most_above))
          << c.what << (joliet ? ", Joliet" : ", no Joliet") << ": estimate " << estimate << ", real " << largest;
    }
  }
}
