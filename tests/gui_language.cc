// SPDX-License-Identifier: GPL-2.0-or-later
// The window in German, French and Spanish, with the catalogues of this build:
// captions and outcome in the language, every caption shown whole, Abort known by
// its German caption, and the script it writes the same bytes as in C. And a Latin-1
// locale, where the window must still get UTF-8.
#include <glib.h>

#include <functional>

#include "gtk_test_kit.h"
#include "language.h"
#include "pellion_fixture.h"

#include <glibmm/i18n.h>

using namespace testkit;

namespace {

// Every label's text under widget, and the captions of its buttons.
void CollectTexts(Gtk::Widget& widget, std::vector<std::string>* texts) {
  if (auto* label = dynamic_cast<Gtk::Label*>(&widget)) texts->push_back(label->get_text());
  if (auto* container = dynamic_cast<Gtk::Container*>(&widget))
    for (Gtk::Widget* child : container->get_children()) CollectTexts(*child, texts);
}

}  // namespace

class LanguageTest : public PellionTest {
 protected:
  void SetUp() override {
    PellionTest::SetUp();
    MakeDirs(dir_ / "src/sub");
    MakeDirs(dir_ / "out");
    WriteFile(dir_ / "src/a.txt", "hello");
    WriteFile(dir_ / "src/sub/Gr\u00f6\u00dfe.txt", "world");
  }
  void TearDown() override {
    PellionTest::TearDown();
    SpeakLanguage("C");
  }

  void OpenIn(const std::string& locale, bool jobs) {
    SpeakLanguage(locale);
    Open(std::string("[Settings]\nEnableJobs=") + (jobs ? "1" : "0") + "\nCloseWhenDone=0\nCharsetIndex=54\n");
  }

  // The script that Generate Batch writes of one job, in locale.
  std::string ScriptWrittenIn(const std::string& locale) {
    OpenIn(locale, true);
    Choose(dir_ / "src", dir_ / "out/disc.iso");
    form_->EditISOLabel.set_text("Gr\u00f6\u00dfe");
    EXPECT_TRUE(UserClick(form_->BitBtnAddJob));
    DialogScript s;
    s.SaveAs(dir_ / "out", locale + ".sh")
        .Message(_("Do you wish to Execute now this batch job?\nBy pressing Yes Pellion will close"), Gtk::RESPONSE_NO)
        .Arm(60000);
    EXPECT_TRUE(UserClick(form_->BitBtnGenerateISOorBatch));
    EXPECT_TRUE(s.Finished() && s.Errors().empty()) << s.Report();
    form_.reset();
    info_.reset();
    return ReadFile(dir_ / ("out/" + locale + ".sh"));
  }

  TempDir dir_;
};

// What the window says in each language, from a start to a finished build.
struct SaidRow {
  const char* locale;
  const char* no_status;
  const char* loaded;
  const char* subfolders;  // one
  const char* generate;
  const char* generated;
};

TEST_F(LanguageTest, TheWindowBuildsInEachLanguageAndSaysSoInIt) {
  const SaidRow rows[] = {
      {"de_DE.UTF-8", "Status: keiner", "Ordner geladen!", "Unterordner: 1", "ISO erstellen", "ISO erstellt"},
      {"fr_FR.UTF-8", "\u00c9tat\u00a0: aucun", "Dossier charg\u00e9\u00a0!", "Sous-dossiers\u00a0: 1",
       "Cr\u00e9er l\u2019ISO", "ISO cr\u00e9\u00e9e"},
      {"es_ES.UTF-8", "Estado: ninguno", "\u00a1Carpeta cargada!", "Subcarpetas: 1", "Generar ISO", "ISO creada"},
  };
  for (const SaidRow& row : rows) {
    SCOPED_TRACE(row.locale);
    OpenIn(row.locale, false);
    EXPECT_EQ(Status(0), row.no_status);
    Choose(dir_ / "src", dir_ / "out/disc.iso");
    EXPECT_EQ(Status(0), row.loaded);
    EXPECT_EQ(Status(1), row.subfolders);
    EXPECT_EQ(form_->BitBtnGenerateISOorBatch.Caption(), row.generate);
    ASSERT_TRUE(UserClick(form_->BitBtnGenerateISOorBatch));
    EXPECT_EQ(Status(0), row.generated);
    EXPECT_EQ(form_->BitBtnGenerateISOorBatch.Caption(), row.generate);
    EXPECT_TRUE(Exists(dir_ / "out/disc.iso"));
    form_.reset();
    info_.reset();
  }
}

// The handlers know a running build by the caption of its button: in German it reads
// "Abbrechen", and a click there must abort, not start another build.
TEST_F(LanguageTest, AbortInGermanEndsTheBuild) {
  StandInTool tool(VersionAsTheRealTool() + "echo ' 10.00% done, estimate finish Thu Dec 17 12:00:00 2026'\nexec sleep 30\n");
  OpenIn("de_DE.UTF-8", false);
  Choose(dir_ / "src", dir_ / "out/disc.iso");
  bool aborted = false;
  sigc::connection c = Glib::signal_timeout().connect(
      [&] {
        if (form_->BitBtnGenerateISOorBatch.Caption() != "Abbrechen" || Status(0) != "ISO wird erstellt\u2026")
          return true;
        EXPECT_TRUE(UserClick(form_->BitBtnGenerateISOorBatch));
        EXPECT_EQ(Status(0), "ISO wird abgebrochen\u2026");
        aborted = true;
        return false;
      },
      1);
  ASSERT_TRUE(UserClick(form_->BitBtnGenerateISOorBatch));
  c.disconnect();
  EXPECT_TRUE(aborted) << "the build ended before the test could abort it";
  EXPECT_EQ(Status(0), "ISO abgebrochen");
  EXPECT_EQ(form_->BitBtnGenerateISOorBatch.Caption(), "ISO erstellen");
}

// The counts go into the script cut from behind the translated captions of the status bar.
TEST_F(LanguageTest, TheScriptWrittenInEachLanguageIsTheScriptOfC) {
  const std::string c = ScriptWrittenIn("C");
  EXPECT_NE(c.find("\"Gr\u00f6\u00dfe\" 1 2 10 \"UTF-8\""), std::string::npos) << c;
  for (const char* locale : {"de_DE.UTF-8", "fr_FR.UTF-8", "es_ES.UTF-8"})
    EXPECT_EQ(ScriptWrittenIn(locale), c) << locale;
}

// Every caption of the window shown whole, in both layouts: a label that asks for more
// width than it was given is cut. The test kit's PELLION_TEST_DPI sets the resolution.
TEST_F(LanguageTest, EveryCaptionFitsInEachLanguage) {
  for (const char* locale : {"C", "de_DE.UTF-8", "fr_FR.UTF-8", "es_ES.UTF-8"}) {
    for (bool jobs : {false, true}) {
      SCOPED_TRACE(std::string(locale) + (jobs ? " jobs" : " compact"));
      OpenIn(locale, jobs);
      Choose(dir_ / "src", dir_ / "out/disc.iso");
      Drain();
      std::vector<Gtk::Label*> labels;
      std::function<void(Gtk::Widget&)> collect = [&](Gtk::Widget& widget) {
        if (auto* label = dynamic_cast<Gtk::Label*>(&widget)) labels.push_back(label);
        if (auto* container = dynamic_cast<Gtk::Container*>(&widget))
          for (Gtk::Widget* child : container->get_children()) collect(*child);
      };
      collect(*form_);
      for (Gtk::Label* label : labels) {
        // A label that cuts its own text with an ellipsis holds it whole in its tooltip.
        if (!label->is_drawable() || label->get_ellipsize() != Pango::ELLIPSIZE_NONE) continue;
        const Gtk::Allocation own = label->get_allocation();
        EXPECT_LE(label->size_request().width, own.get_width()) << label->get_text();
        // A button of fixed width gives its label all it asks and cuts it at its own edge:
        // the label must lie inside each container up to the one with its own window.
        for (Gtk::Widget* outer = label->get_parent(); outer && !outer->get_has_window(); outer = outer->get_parent()) {
          const Gtk::Allocation box = outer->get_allocation();
          // Inside a button, its bevel is no room for text either.
          const int bevel = dynamic_cast<Gtk::Button*>(outer) ? outer->get_style()->get_xthickness() : 0;
          EXPECT_GE(own.get_x(), box.get_x() + bevel) << label->get_text() << " in " << G_OBJECT_TYPE_NAME(outer->gobj());
          EXPECT_LE(own.get_x() + own.get_width(), box.get_x() + box.get_width() - bevel)
              << label->get_text() << " in " << G_OBJECT_TYPE_NAME(outer->gobj());
        }
      }
      form_.reset();
      info_.reset();
    }
  }
}

// GTK 2 takes UTF-8 only: a Latin-1 locale must not hand it Latin-1 bytes.
TEST_F(LanguageTest, ALatin1LocaleGivesTheWindowUtf8) {
  OpenIn("de_DE.ISO-8859-1", false);
  Choose(dir_ / "src", dir_ / "out/disc.iso");
  EXPECT_EQ(Status(3), "Gr\u00f6\u00dfe (B): 10");
  std::vector<std::string> texts;
  CollectTexts(*form_, &texts);
  ASSERT_FALSE(texts.empty());
  for (const std::string& text : texts)
    EXPECT_TRUE(g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) << text;
}
