// SPDX-License-Identifier: GPL-2.0-or-later
// The charset list and its reference text. The text is laid out by hand, so its
// rules are checked over every paragraph rather than line by line: one paragraph per
// list item in list order, the "#" and name spacing, the wrapped paragraphs, and the
// lines whose wording is fixed.
#include "charsets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return lines;
    start = end + 1;
  }
}

// Paragraphs are the runs of lines between empty lines.
std::vector<std::vector<std::string>> SplitParagraphs(const std::vector<std::string>& lines) {
  std::vector<std::vector<std::string>> paragraphs(1);
  for (const std::string& line : lines) {
    if (line.empty())
      paragraphs.emplace_back();
    else
      paragraphs.back().push_back(line);
  }
  return paragraphs;
}

// The text writes the ISO charsets as the standard names them; the list item is the
// name mkisofs knows, possibly with a trailing blank.
std::string TextName(std::string item) {
  while (!item.empty() && item.back() == ' ') item.pop_back();
  if (item.rfind("iso8859-", 0) == 0) return "ISO 8859-" + item.substr(8);
  if (item == "iso-2022-JP") return "ISO-2022-JP";
  return item;
}

bool IsCodePage(const std::string& name) { return name.rfind("CP", 0) == 0; }

// The text between "#" and the name.
std::string ExpectedLead(const std::string& name) {
  return name == "ISO-2022-JP" || IsCodePage(name) ? "" : " ";
}

// The blanks between the name and its description.
std::string ExpectedGap(const std::string& name) {
  if (name == "KOI8-R" || name == "KOI8-U" || name == "CP936") return "  ";
  if (IsCodePage(name)) return name.size() == 5 ? "   " : "  ";
  return " ";
}

TEST(CharsetItems, FiftyFiveUniqueItemsAndOnlyTheKnownOnesEndInABlank) {
  const std::set<int> with_trailing_blank = {8, 11, 12, 13, 14, 21};
  std::set<std::string> seen;
  for (int i = 0; i < charsets::kCount; ++i) {
    const std::string item = charsets::kItems[i];
    ASSERT_FALSE(item.empty()) << i;
    EXPECT_NE(item.front(), ' ') << i;
    const bool ends_in_blank = item.back() == ' ';
    EXPECT_EQ(ends_in_blank, with_trailing_blank.count(i) == 1) << i << " \"" << item << "\"";
    if (ends_in_blank) {
      EXPECT_NE(item[item.size() - 2], ' ') << i;
    }
    EXPECT_TRUE(seen.insert(TextName(item)).second) << "twice: " << item;
  }
  EXPECT_EQ(std::string(charsets::kItems[0]), "iso8859-1");
  EXPECT_EQ(std::string(charsets::kItems[charsets::kDesignedIndex]), "UTF-8");
}

TEST(CharsetReferenceText, LineCountsAndParagraphSeparation) {
  const std::string& text = charsets::ReferenceText();
  ASSERT_FALSE(text.empty());
  EXPECT_NE(text.back(), '\n');
  EXPECT_EQ(text.find('\r'), std::string::npos);
  EXPECT_EQ(text.find('\t'), std::string::npos);
  const std::vector<std::string> lines = SplitLines(text);
  EXPECT_EQ(lines.size(), 124u);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string()), 54);
  EXPECT_FALSE(lines.front().empty());
  EXPECT_FALSE(lines.back().empty());
  for (size_t i = 1; i < lines.size(); ++i)
    EXPECT_FALSE(lines[i].empty() && lines[i - 1].empty()) << "two empty lines at " << i;
}

TEST(CharsetReferenceText, OneParagraphPerItemWithItsNameAndSpacing) {
  const auto paragraphs = SplitParagraphs(SplitLines(charsets::ReferenceText()));
  ASSERT_EQ(paragraphs.size(), static_cast<size_t>(charsets::kCount));
  const std::map<std::string, size_t> wrapped = {
      {"ISO 8859-1", 5}, {"ISO 8859-2", 4}, {"ISO 8859-6", 2}, {"ISO 8859-16", 8}};
  for (int i = 0; i < charsets::kCount; ++i) {
    const std::string name = TextName(charsets::kItems[i]);
    const auto& paragraph = paragraphs[i];
    ASSERT_FALSE(paragraph.empty()) << name;
    const std::string head = "#" + ExpectedLead(name) + name + ExpectedGap(name);
    const std::string& first = paragraph.front();
    EXPECT_EQ(first.compare(0, head.size(), head), 0) << "item " << i << ": " << first;
    ASSERT_GT(first.size(), head.size()) << name << " has no description";
    EXPECT_NE(first[head.size()], ' ') << "too many blanks after " << name << ": " << first;

    const auto count = wrapped.find(name);
    EXPECT_EQ(paragraph.size(), count == wrapped.end() ? 1u : count->second) << name;
    for (size_t l = 0; l < paragraph.size(); ++l) {
      const std::string& line = paragraph[l];
      EXPECT_EQ(line.front() == '#', l == 0) << name << " line " << l << ": " << line;
      const bool last = l + 1 == paragraph.size();
      // A wrapped line ends with the one blank that separates it from the next word.
      if (last) {
        EXPECT_NE(line.back(), ' ') << name << " line " << l;
      } else {
        EXPECT_TRUE(line.size() >= 2 && line.back() == ' ' && line[line.size() - 2] != ' ')
            << name << " line " << l << ": \"" << line << "\"";
      }
    }
  }
}

TEST(CharsetReferenceText, FixedLinesAreWordForWord) {
  const std::vector<std::string> lines = SplitLines(charsets::ReferenceText());
  const char* const fixed[] = {
      "# ISO 8859-3 Turkish, Maltese and Esperanto",
      "# ISO 8859-5 Russian, Ukrainian, or Belarusian",
      "#ISO-2022-JP Widely used encoding for Japanese",
      "# KOI8-R  Russian, Bulgarian",
      "#CP437   MS-DOS United States",
      "#CP936  Chinese (People's Republic of China)",
      "#CP1250  Windows Latin-2",
      "# UTF-8 Full Unicode",
  };
  for (const char* line : fixed)
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;

  const auto arabic = std::find(lines.begin(), lines.end(),
                                "# ISO 8859-6 Arabic alphabet, but lacks many needed glyphs and "
                                "therefore was ");
  ASSERT_NE(arabic, lines.end());
  ASSERT_NE(arabic + 1, lines.end());
  EXPECT_EQ(*(arabic + 1), "never too popular.");
}

// What the C library names the charsets of the locales it ships, against the list.
TEST(CharsetOfLocale, FindsTheItemOfTheCodesetOrFallsBackToUtf8) {
  const std::pair<const char*, int> cases[] = {
      {"UTF-8", 54},        {"utf8", 54},          {"ANSI_X3.4-1968", 54},  // the C locale
      {"ISO-8859-1", 0},    {"ISO-8859-15", 13},   {"ISO-8859-9", 8},       {"iso8859-16 ", 14},
      {"KOI8-R", 21},       {"KOI8-U", 22},        {"EUC-JP", 23},          {"CP1251", 46},
      {"TIS-620", 17},      {"ARMSCII-8", 16},     {"GB18030", 54},         {"BIG5-HKSCS", 54},
      {"", 54},
  };
  for (const auto& c : cases) EXPECT_EQ(charsets::IndexOfCodeset(c.first), c.second) << c.first;
}

}  // namespace
