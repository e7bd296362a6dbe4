// SPDX-License-Identifier: GPL-2.0-or-later
// Pellion in the user's language, with the catalogues of this build: plural forms
// chosen by the count (German's two, and a made-up catalogue's three), numbers for
// people in the locale's way, texts as UTF-8 in a Latin-1 locale, and a job without
// a display that speaks German on standard error while what machines read (the exit
// status, the image, the sizes that go into a script) stays as it is in C.
#include <gtest/gtest.h>

#include <glib.h>

#include <string>
#include <vector>

#include "buildchecks.h"
#include "buildconfig.h"
#include "displaytext.h"
#include "files.h"
#include "language.h"
#include "sizeformat.h"

#include <glibmm/i18n.h>

using namespace testkit;

namespace {

class TranslationTest : public ::testing::Test {
 protected:
  void TearDown() override { SpeakLanguage("C"); }
};

// The question about entries that can't be read: its one sentence takes the count's
// plural form, in the two places the count appears.
std::string UnreadableQuestion(int64_t files) {
  BuildFacts facts;
  facts.notes.unreadable_files = files;
  const std::vector<BuildCheck> checks = FailedChecks(facts);
  return checks.empty() ? std::string() : checks.front().text;
}

struct PluralRow {
  int64_t n;
  const char* bytes_c;
  const char* bytes_de;
  const char* question_de;
};

TEST_F(TranslationTest, CountsTakeThePluralFormOfTheirLanguage) {
  const PluralRow rows[] = {
      {0, "0 bytes", "0 Bytes", ""},
      {1, "1 byte", "1 Byte", "1 Datei kann nicht gelesen werden und wird im Abbild ausgelassen:"},
      {2, "2 bytes", "2 Bytes", "2 Dateien können nicht gelesen werden und werden im Abbild ausgelassen:"},
      {5, "5 bytes", "5 Bytes", "5 Dateien können nicht gelesen werden und werden im Abbild ausgelassen:"},
  };
  for (const PluralRow& row : rows) {
    SpeakLanguage("C");
    EXPECT_EQ(ByteCount(row.n), row.bytes_c);
    SpeakLanguage("de_DE.UTF-8");
    EXPECT_EQ(ByteCount(row.n), row.bytes_de);
    EXPECT_EQ(UnreadableQuestion(row.n), row.question_de) << row.n;
  }
}

// A language with three forms, from a catalogue made for the test: the form is the
// catalogue's choice, not "1 or more".
TEST_F(TranslationTest, ALanguageWithThreeFormsGetsEachOfThem) {
  SpeakLanguage("de_DE.UTF-8", "xx", PELLION_TEST_BINARY_DIR "/plural3");
  const std::vector<std::pair<int64_t, std::string>> rows = {
      {0, "0 many-bytes"},  {1, "1 one-byte"},    {2, "2 few-bytes"},   {5, "5 many-bytes"},
      {12, "12 many-bytes"}, {22, "22 few-bytes"}, {25, "25 many-bytes"}};
  for (const auto& [n, text] : rows) EXPECT_EQ(ByteCount(n), text) << n;
  EXPECT_EQ(ListAndMore({"a"}, 1, 3, ", "), "a, and 2 few-more");
  EXPECT_EQ(ListAndMore({"a"}, 1, 6, ", "), "a, and 5 many-more");
}

// People read the sizes with their locale's decimal mark and digit groups; the counts
// that go into a script (FormatCount, FormatSize) are the same in every locale.
TEST_F(TranslationTest, NumbersForPeopleFollowTheLocaleAndNumbersForScriptsDoNot) {
  SpeakLanguage("de_DE.UTF-8");
  EXPECT_EQ(ReadableSize(4600000000LL), "4,6 GB");
  EXPECT_EQ(BinarySize(5LL << 30), "5,0 GiB");
  EXPECT_EQ(ByteCount(1234567), "1.234.567 Bytes");
  EXPECT_EQ(Quoted("a.iso"), "\u201ea.iso\u201c");
  EXPECT_EQ(FormatCount(1234567), "1234567");
  EXPECT_EQ(FormatSize(1234567), "1234567");
  EXPECT_EQ(FormatSize(2500000000000000LL), "2.5E15");

  SpeakLanguage("C");
  EXPECT_EQ(ReadableSize(4600000000LL), "4.6 GB");
  EXPECT_EQ(ByteCount(1234567), "1234567 bytes");
  EXPECT_EQ(Quoted("a.iso"), "\u201ca.iso\u201d");
}

// GTK 2 takes UTF-8 only. In a Latin-1 locale the catalogue must still hand out UTF-8,
// or a label gets "Gr\xF6\xDF" + "e": invalid text.
TEST_F(TranslationTest, ALatin1LocaleStillGetsUtf8Texts) {
  SpeakLanguage("de_DE.ISO-8859-1");
  const std::string size = _("Size (b) : ");
  EXPECT_TRUE(g_utf8_validate(size.data(), static_cast<gssize>(size.size()), nullptr)) << size;
  EXPECT_EQ(size, "Gr\u00f6\u00dfe (B): ");
}

// ---- a job without a display, as cron or ssh start it ----

class JobLanguageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Capture("cp '" PELLION_BINARY "' '" + (dir_ / "Pellion") + "' && echo ok"), "ok\n");
    MakeDirs(dir_ / "src/sub");
    MakeDirs(dir_ / "out");
    MakeDirs(dir_ / "home");
    WriteFile(dir_ / "src/read me.txt", "Pellion\n");
    WriteFile(dir_ / "src/sub/Gr\u00f6\u00dfe.txt", std::string(3000, 'x'));
  }

  // Runs the job in locale; its standard error, and its exit status in *status.
  std::string Job(const std::string& locale, const std::string& output, int* status,
                  const std::string& environment = "") {
    return Capture("cd '" + dir_.path() + "' && env -u DISPLAY HOME='" + (dir_ / "home") + "' XDG_CONFIG_HOME='" +
                       (dir_ / "home") + "' LC_ALL=" + locale + " PELLION_LOCALEDIR='" PELLION_LOCALE_DIR "' " +
                       environment + " ./Pellion '" + (dir_ / "src") + "' '" + output +
                       "' Label ' 1' 2 3008 UTF-8 2>&1 >/dev/null",
                   status);
  }

  TempDir dir_;
};

TEST_F(JobLanguageTest, ARefusedJobSaysWhyInGermanAndEndsAsInC) {
  int status_c = -1, status_de = -1;
  const std::string inside = dir_ / "src/disc.iso";
  const std::string c = Job("C", inside, &status_c);
  const std::string de = Job("de_DE.UTF-8", inside, &status_de);
  EXPECT_EQ(c, "Pellion: \u201cdisc.iso\u201d failed: Output ISO file must not be included in the selected folder: "
               "each build would put the last image into the new one. Name an output outside it.\n");
  EXPECT_EQ(de, "Pellion: \u201edisc.iso\u201c fehlgeschlagen: Die ISO-Zieldatei darf nicht im gewählten Ordner "
                "liegen: Jedes Erstellen würde das letzte Abbild in das neue packen. Wählen Sie ein Ziel "
                "außerhalb.\n");
  EXPECT_EQ(status_c, 1 << 8);
  EXPECT_EQ(status_de, status_c);
}

// xorrisofs builds the same bytes each time with SOURCE_DATE_EPOCH: the image built in
// German is the one built in C, byte for byte.
TEST_F(JobLanguageTest, TheImageBuiltInGermanIsTheImageBuiltInC) {
  const std::string reproducible = "PELLION_MKISOFS=xorrisofs SOURCE_DATE_EPOCH=1700000000";
  int status_c = -1, status_de = -1;
  EXPECT_EQ(Job("C", dir_ / "out/c.iso", &status_c, reproducible), "");
  EXPECT_EQ(Job("de_DE.UTF-8", dir_ / "out/de.iso", &status_de, reproducible), "");
  EXPECT_EQ(status_c, 0);
  EXPECT_EQ(status_de, 0);
  const std::string image = ReadFile(dir_ / "out/c.iso");
  ASSERT_GT(image.size(), 32768u);
  EXPECT_TRUE(image == ReadFile(dir_ / "out/de.iso")) << "the images differ";
}

TEST_F(JobLanguageTest, HelpIsInGermanAndTheVersionLineIsNot) {
  const std::string run = "cd '" + dir_.path() + "' && LC_ALL=de_DE.UTF-8 PELLION_LOCALEDIR='" PELLION_LOCALE_DIR "' ./Pellion ";
  EXPECT_EQ(Capture(run + "--help | head -1"), "Aufruf: Pellion\n");
  EXPECT_EQ(Capture(run + "--version | head -1"), "Pellion " PELLION_VERSION "\n");
  EXPECT_EQ(Capture("cd '" + dir_.path() + "' && LC_ALL=C ./Pellion --help | head -1"), "Usage: Pellion\n");
}

}  // namespace
