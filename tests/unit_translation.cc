// SPDX-License-Identifier: GPL-2.0-or-later
// Pellion in the user's language, with the catalogues of this build: plural forms
// chosen by the count (German's, French's and Spanish's two, and a made-up
// catalogue's three), numbers for people in the locale's way, texts as UTF-8 in a
// Latin-1 locale, and a job without a display that speaks its language on standard
// error while what machines read (the exit status, the image, the sizes that go into
// a script) stays as it is in C.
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

// A count in each language, with the forms its catalogue gives: French takes 0 as
// one, German and Spanish as many.
struct PluralRow {
  const char* locale;
  int64_t n;
  const char* bytes;
  const char* question;  // "" where there is none
};

TEST_F(TranslationTest, CountsTakeThePluralFormOfTheirLanguage) {
  const PluralRow rows[] = {
      {"C", 0, "0 bytes", ""},
      {"C", 1, "1 byte", "1 file can't be read and will be left out of the image:"},
      {"C", 2, "2 bytes", "2 files can't be read and will be left out of the image:"},
      {"C", 5, "5 bytes", "5 files can't be read and will be left out of the image:"},
      {"de_DE.UTF-8", 0, "0 Bytes", ""},
      {"de_DE.UTF-8", 1, "1 Byte", "1 Datei kann nicht gelesen werden und wird im Abbild ausgelassen:"},
      {"de_DE.UTF-8", 2, "2 Bytes", "2 Dateien können nicht gelesen werden und werden im Abbild ausgelassen:"},
      {"de_DE.UTF-8", 5, "5 Bytes", "5 Dateien können nicht gelesen werden und werden im Abbild ausgelassen:"},
      {"fr_FR.UTF-8", 0, "0 octet", ""},
      {"fr_FR.UTF-8", 1, "1 octet", "1 fichier ne peut pas être lu et sera laissé hors de l’image\u00a0:"},
      {"fr_FR.UTF-8", 2, "2 octets", "2 fichiers ne peuvent pas être lus et seront laissés hors de l’image\u00a0:"},
      {"fr_FR.UTF-8", 5, "5 octets", "5 fichiers ne peuvent pas être lus et seront laissés hors de l’image\u00a0:"},
      {"es_ES.UTF-8", 0, "0 bytes", ""},
      {"es_ES.UTF-8", 1, "1 byte", "No se puede leer 1 archivo y quedará fuera de la imagen:"},
      {"es_ES.UTF-8", 2, "2 bytes", "No se pueden leer 2 archivos y quedarán fuera de la imagen:"},
      {"es_ES.UTF-8", 5, "5 bytes", "No se pueden leer 5 archivos y quedarán fuera de la imagen:"},
  };
  for (const PluralRow& row : rows) {
    SCOPED_TRACE(std::string(row.locale) + " " + std::to_string(row.n));
    SpeakLanguage(row.locale);
    EXPECT_EQ(ByteCount(row.n), row.bytes);
    EXPECT_EQ(UnreadableQuestion(row.n), row.question);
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

// People read the sizes with their locale's decimal mark and digit groups, and names
// between their language's quotes; the counts that go into a script (FormatCount,
// FormatSize) are the same in every locale.
struct NumbersRow {
  const char* locale;
  const char* readable;  // 4.6e9 bytes
  const char* binary;    // 5 GiB
  const char* bytes;     // 1234567
  const char* quoted;
};

TEST_F(TranslationTest, NumbersForPeopleFollowTheLocaleAndNumbersForScriptsDoNot) {
  const NumbersRow rows[] = {
      {"C", "4.6 GB", "5.0 GiB", "1234567 bytes", "\u201ca.iso\u201d"},
      {"de_DE.UTF-8", "4,6 GB", "5,0 GiB", "1.234.567 Bytes", "\u201ea.iso\u201c"},
      {"fr_FR.UTF-8", "4,6\u00a0Go", "5,0\u00a0Gio", "1\u202f234\u202f567 octets", "\u00ab\u00a0a.iso\u00a0\u00bb"},
      {"es_ES.UTF-8", "4,6 GB", "5,0 GiB", "1.234.567 bytes", "\u00aba.iso\u00bb"},
  };
  for (const NumbersRow& row : rows) {
    SCOPED_TRACE(row.locale);
    SpeakLanguage(row.locale);
    EXPECT_EQ(ReadableSize(4600000000LL), row.readable);
    EXPECT_EQ(BinarySize(5LL << 30), row.binary);
    EXPECT_EQ(ByteCount(1234567), row.bytes);
    EXPECT_EQ(Quoted("a.iso"), row.quoted);
    EXPECT_EQ(FormatCount(1234567), "1234567");
    EXPECT_EQ(FormatSize(1234567), "1234567");
    EXPECT_EQ(FormatSize(2500000000000000LL), "2.5E15");
  }
}

// The translator's word order, and names as the system gives them: a path that is not
// UTF-8 goes into a message as it is (shown later by DisplayText), not an exception.
TEST_F(TranslationTest, PlacesAreFilledInTheTranslatorsOrderWithAnyBytes) {
  EXPECT_EQ(Composed("%2 vor %1, 100 %%", "a", 7), "7 vor a, 100 %");
  SpeakLanguage("de_DE.UTF-8");
  EXPECT_EQ(Quoted("disc\xff.iso"), "\u201edisc\xff.iso\u201c");
  EXPECT_EQ(ListAndMore({"a\xff"}, 1, 3, ", "), "a\xff, und 2 weitere");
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

TEST_F(JobLanguageTest, ARefusedJobSaysWhyInItsLanguageAndEndsAsInC) {
  const std::pair<const char*, const char*> rows[] = {
      {"C", "Pellion: \u201cdisc.iso\u201d failed: Output ISO file must not be included in the selected folder: "
            "each build would put the last image into the new one. Name an output outside it.\n"},
      {"de_DE.UTF-8", "Pellion: \u201edisc.iso\u201c fehlgeschlagen: Die ISO-Zieldatei darf nicht im gewählten Ordner "
                      "liegen: Jedes Erstellen würde das letzte Abbild in das neue packen. Wählen Sie ein Ziel "
                      "außerhalb.\n"},
      {"fr_FR.UTF-8", "Pellion: \u00ab\u00a0disc.iso\u00a0\u00bb a échoué\u00a0: Le fichier ISO de sortie ne doit pas se "
                      "trouver dans le dossier choisi\u00a0: chaque création mettrait la dernière image dans la "
                      "nouvelle. Choisissez une sortie en dehors.\n"},
      {"es_ES.UTF-8", "Pellion: \u00abdisc.iso\u00bb falló: El archivo ISO de destino no debe estar dentro de la carpeta "
                      "elegida: cada creación metería la última imagen en la nueva. Elija un destino fuera de ella.\n"},
  };
  for (const auto& [locale, said] : rows) {
    SCOPED_TRACE(locale);
    int status = -1;
    EXPECT_EQ(Job(locale, dir_ / "src/disc.iso", &status), said);
    EXPECT_EQ(status, 1 << 8);
  }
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
