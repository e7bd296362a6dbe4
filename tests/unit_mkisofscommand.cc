// SPDX-License-Identifier: GPL-2.0-or-later
#include "mkisofscommand.h"

#include <gtest/gtest.h>

#include <random>

namespace {
using Args = std::vector<std::string>;

BuildOptions DefaultChoice() {
  BuildOptions c;
  c.joliet = true;
  c.charset = "UTF-8";
  c.label = "ISO Label";
  c.output = "/home/user/disc.iso";
  c.folder = "/home/user/photos";
  return c;
}
}  // namespace

TEST(MkisofsCommand, DefaultChoiceGivesTheDocumentedCommandText) {
  const BuildOptions c = DefaultChoice();
  EXPECT_EQ(CommandText("mkisofs", MkisofsArguments(c)),
            "mkisofs \"-J\" \"-joliet-long\" \"-jcharset\" \"UTF-8\" \"-l\" \"-r\" \"-V\" "
            "\"ISO Label\" \"-o\" \"/home/user/disc.iso\" \"/home/user/photos\"");
}

TEST(MkisofsCommand, JolietAddsExactlyFourLeadingArguments) {
  BuildOptions c = DefaultChoice();
  c.charset = "KOI8-R ";  // list items may end in a blank; it is passed on
  EXPECT_EQ(MkisofsArguments(c), (Args{"-J", "-joliet-long", "-jcharset", "KOI8-R ", "-l", "-r",
                                       "-V", "ISO Label", "-o", "/home/user/disc.iso",
                                       "/home/user/photos"}));
  c.joliet = false;
  EXPECT_EQ(MkisofsArguments(c), (Args{"-l", "-r", "-V", "ISO Label", "-o", "/home/user/disc.iso",
                                       "/home/user/photos"}));
}

TEST(MkisofsCommand, EmptyLabelStaysOneArgumentBeforeTheOutputOption) {
  BuildOptions c = DefaultChoice();
  c.joliet = false;
  c.label = "";
  const Args words = SplitCommandText(CommandText("mkisofs", MkisofsArguments(c)));
  EXPECT_EQ(words, (Args{"mkisofs", "-l", "-r", "-V", "", "-o", "/home/user/disc.iso",
                         "/home/user/photos"}));
}

TEST(MkisofsCommand, OnlyAFolderBeginningWithADashIsRewrittenAsAPath) {
  BuildOptions c = DefaultChoice();
  c.folder = "-x";
  c.label = "-label";
  c.output = "-out.iso";
  const Args args = MkisofsArguments(c);
  EXPECT_EQ(args.back(), "./-x");
  EXPECT_EQ(args[7], "-label");
  EXPECT_EQ(args[9], "-out.iso");
  c.folder = "x-";
  EXPECT_EQ(MkisofsArguments(c).back(), "x-");
  c.folder = "";
  EXPECT_EQ(MkisofsArguments(c).back(), "");
}

TEST(MkisofsCommand, QuotesAndBackslashesAreEscapedInTheText) {
  EXPECT_EQ(CommandText("mkisofs", {"a\"b", "c\\d", "", "'"}),
            "mkisofs \"a\\\"b\" \"c\\\\d\" \"\" \"'\"");
}

TEST(MkisofsCommand, SplitFollowsThePlainRules) {
  struct Case {
    const char* text;
    Args words;
  };
  const Case cases[] = {
      {"", {}},
      {" \t\r\n ", {}},
      {"mkisofs", {"mkisofs"}},
      {"  a \t\r\n b  ", {"a", "b"}},
      {"'a b' \"c\td\"", {"a b", "c\td"}},
      {"'say \"hi\"' \"it's\"", {"say \"hi\"", "it's"}},
      {"'' \"\"", {"", ""}},
      {"a'b c'd", {"a'b c'd"}},          // quotes inside a word stay
      {"'a'b'", {"a'b"}},                // the outer pair goes, the inner one stays
      {"\"a'", {"\"a'"}},                // different quote characters are not a pair
      {"'unclosed stretch", {"'unclosed stretch"}},
      {"\"", {"\""}},                    // one quote character is not a pair
      {"a\\b \"c\\d\"", {"a\\b", "c\\d"}},  // a backslash before other characters stays
      {"'a\\' b", {"a\\", "b"}},         // and is plain inside apostrophes
      {"\"a\\\"", {"\"a\""}},           // an escaped quote does not close the word
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SplitCommandText(c.text), c.words) << "text: [" << c.text << "]";
  }
}

TEST(MkisofsCommand, RandomValuesSurviveBuildAndSplit) {
  std::mt19937 rng(20240611);
  // Characters that matter to the splitting, plus bytes that are not UTF-8.
  const std::string special = " \t\r\n\"'\\-%.";
  auto random_value = [&] {
    std::string v;
    const int length = std::uniform_int_distribution<int>(0, 12)(rng);
    for (int i = 0; i < length; ++i) {
      const int kind = std::uniform_int_distribution<int>(0, 3)(rng);
      if (kind == 0) {
        v += static_cast<char>(std::uniform_int_distribution<int>(0x80, 0xFF)(rng));
      } else if (kind == 1) {
        v += static_cast<char>(std::uniform_int_distribution<int>('a', 'z')(rng));
      } else {
        v += special[std::uniform_int_distribution<size_t>(0, special.size() - 1)(rng)];
      }
    }
    return v;
  };
  for (int round = 0; round < 5000; ++round) {
    BuildOptions c;
    c.joliet = round % 2 == 0;
    c.charset = random_value();
    c.label = random_value();
    c.output = random_value();
    c.folder = random_value();
    const Args args = MkisofsArguments(c);
    const std::string text = CommandText("mkisofs", args);
    Args expected = args;
    expected.insert(expected.begin(), "mkisofs");
    ASSERT_EQ(SplitCommandText(text), expected) << "command text: [" << text << "]";
  }
}

// The arguments each kind of tool gets, checked against the real genisoimage and
// xorrisofs and, for cdrtools, its manual page (it can't be installed here).
struct KindCase {
  const char* name;
  IsoToolKind kind;
  bool joliet;
  bool big_files;
  std::vector<std::string> left_out;
  Args expected;
};

class ArgumentsForEachKind : public testing::TestWithParam<KindCase> {};

TEST_P(ArgumentsForEachKind, AreTheListThatKindTakes) {
  const KindCase& c = GetParam();
  BuildOptions choice = DefaultChoice();
  choice.kind = c.kind;
  choice.joliet = c.joliet;
  choice.big_files = c.big_files;
  choice.left_out = c.left_out;
  EXPECT_EQ(MkisofsArguments(choice), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ArgumentsForEachKind,
    testing::Values(
        // genisoimage keeps its list whatever else is known: its big files are a
        // question, its unreadable entries it leaves out itself.
        KindCase{"genisoimage", IsoToolKind::Genisoimage, true, true, {"/home/user/photos/locked"},
                 {"-J", "-joliet-long", "-jcharset", "UTF-8", "-l", "-r", "-V", "ISO Label", "-o",
                  "/home/user/disc.iso", "/home/user/photos"}},
        KindCase{"xorrisofs", IsoToolKind::Xorrisofs, true, false, {},
                 {"-J", "-joliet-long", "-input-charset", "UTF-8", "-l", "-r", "-V", "ISO Label", "-o",
                  "/home/user/disc.iso", "/home/user/photos"}},
        KindCase{"xorrisofs_big_files_left_out", IsoToolKind::Xorrisofs, false, true,
                 {"/home/user/photos/a*b?", "/home/user/photos/[x]\\y+"},
                 {"-iso-level", "3", "-l", "-r", "-V", "ISO Label", "-m", "/home/user/photos/a\\*b\\(\\?\\)", "-m",
                  "/home/user/photos/\\[x]\\\\y\\(\\+\\)", "-o", "/home/user/disc.iso", "/home/user/photos"}},
        KindCase{"cdrtools", IsoToolKind::Cdrtools, true, false, {},
                 {"-J", "-joliet-long", "-input-charset", "UTF-8", "-l", "-r", "-V", "ISO Label", "-o",
                  "/home/user/disc.iso", "/home/user/photos"}},
        // cdrtools goes on past what it can't read, as genisoimage does.
        KindCase{"cdrtools_big_files", IsoToolKind::Cdrtools, false, true, {"/home/user/photos/locked"},
                 {"-iso-level", "3", "-l", "-r", "-V", "ISO Label", "-o", "/home/user/disc.iso",
                  "/home/user/photos"}}),
    [](const testing::TestParamInfo<KindCase>& row) { return std::string(row.param.name); });
