// SPDX-License-Identifier: GPL-2.0-or-later
// The size estimate against genisoimage's own count (-print-size, which lays the
// image out without writing it), on real folders of the kinds that strain it.
#include "imagesize.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>

#include "files.h"

using namespace testkit;

namespace {

// Sectors genisoimage would write for folder, with the arguments of a build.
int64_t PrintSize(const std::string& folder, bool joliet, bool udf) {
  int status = 0;
  const std::string out = Capture(std::string("mkisofs -quiet -print-size -l -r ") + (udf ? "-allow-limited-size " : "") +
                                      (joliet ? "-J -joliet-long -jcharset UTF-8 " : "") + "'" + folder + "' 2>&1",
                                  &status);
  EXPECT_EQ(status, 0) << out;
  return std::atoll(out.c_str()) * 2048;
}

std::string Name(const char* stem, int i, size_t length = 0) {
  std::string name = stem + std::to_string(i);
  if (name.size() < length) name += std::string(length - name.size(), 'n');
  return name;
}

}  // namespace

TEST(ImageSize, NeverBelowWhatGenisoimageWritesAndCloseForBigFiles) {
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
      SCOPED_TRACE(std::string(c.what) + (joliet ? ", Joliet" : ", no Joliet"));
      const int64_t real = PrintSize(folder, joliet, notes.big_files > 0);
      const int64_t estimate = EstimatedImageSize(notes, joliet);
      EXPECT_GE(estimate, real);
      EXPECT_LE(static_cast<double>(estimate), static_cast<double>(real) * (1 + c.most_above))
          << "estimate " << estimate << ", real " << real;
      std::printf("%-36s %-10s real %10lld  estimate %10lld  (+%.1f %%)\n", c.what, joliet ? "Joliet" : "no Joliet",
                  static_cast<long long>(real), static_cast<long long>(estimate),
                  100.0 * static_cast<double>(estimate - real) / static_cast<double>(real));
    }
  }
}
