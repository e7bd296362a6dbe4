// SPDX-License-Identifier: GPL-2.0-or-later
// The meter beside the label: after a count, the image's estimated size against the
// smallest disc it fits, in the window's layout and through the accessibility
// interface; after a real build, the image's own size. Large folders are sparse files.
#include <gtk/gtk.h>
#include <sys/stat.h>

#include <cstdlib>

#include "discfit.h"
#include "gtk_test_kit.h"
#include "imagesize.h"
#include "pellion_fixture.h"
#include "sizeformat.h"

using namespace testkit;

namespace {

// The toolkit's accessibility module must be named before the toolkit starts.
const bool kAccessibilityModule = setenv("GTK_MODULES", "gail", 0) == 0;

AtkObject* Accessible(Gtk::Widget& widget) { return gtk_widget_get_accessible(GTK_WIDGET(widget.gobj())); }
std::string Text(const char* text) { return text ? text : ""; }

class MeterTest : public PellionTest {
 protected:
  void SetUp() override {
    PellionTest::SetUp();
    MakeDirs(dir_ / "out");
    Open("[Settings]\nEnableJobs=0\nUseJoliet=1\n");
  }
  TDiscMeter& Meter() { return form_->DiscMeter; }
  TempDir dir_;
};

}  // namespace

TEST_F(MeterTest, AfterTheCountTheEstimateFillsTheSmallestDiscItFits) {
  ASSERT_TRUE(kAccessibilityModule);
  EXPECT_FALSE(Meter().get_visible()) << "before any count";
  struct Case {
    const char* folder;
    int64_t bytes;
    const char* medium;
  };
  const Case cases[] = {{"cd", 600000000LL, "CD 700 MB"},
                        {"dvd", 3000000000LL, "DVD\u00b1R"},
                        {"bd", 30000000000LL, "BD-R DL"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    MakeSparseFolder(dir_ / c.folder, c.bytes);
    Choose(dir_ / c.folder, dir_ / "out/image.iso");
    Drain();
    ASSERT_TRUE(Meter().get_visible());
    // The estimate the check of free space makes, against the medium.
    const int64_t estimate = EstimatedImageSize(form_->SourceNotes, true);
    const Medium* medium = SmallestFit(estimate);
    ASSERT_NE(medium, nullptr);
    EXPECT_STREQ(medium->name, c.medium);
    EXPECT_NEAR(Meter().get_fraction(), double(estimate) / double(medium->Bytes()), 1e-12);
    const std::string fits = std::to_string(PercentOf(estimate, *medium)) + " % of a " + c.medium;
    EXPECT_EQ(Meter().get_text(), BinarySize(estimate) + ": " + fits);
    // Every medium in the tooltip, the smaller ones too small.
    const std::string tooltip = Meter().get_tooltip_text();
    for (const Medium& m : Media()) EXPECT_NE(tooltip.find(std::string("\n") + m.name + " ("), std::string::npos) << tooltip;
    EXPECT_EQ(tooltip.find("CD 700 MB (703.1 MiB): too small") != std::string::npos, std::string(c.medium) != "CD 700 MB")
        << tooltip;

    // What a screen reader reads: a level bar with its name and the line whole, which
    // the bar may have to cut.
    AtkObject* meter = Accessible(Meter());
    EXPECT_EQ(atk_object_get_role(meter), ATK_ROLE_LEVEL_BAR);
    EXPECT_EQ(Text(atk_object_get_name(meter)), "Image size");
    EXPECT_EQ(Text(atk_object_get_description(meter)), "Estimated image size: about " + BinarySize(estimate) + ", " + fits);

    // Beside the label field, within the width of the fields above, on the label's row.
    const Gtk::Allocation edit = form_->EditISOLabel.get_allocation(), bar = Meter().get_allocation(),
                          above = form_->EditOutput.get_allocation();
    EXPECT_GT(bar.get_x(), edit.get_x() + edit.get_width());
    EXPECT_LE(bar.get_x() + bar.get_width(), above.get_x() + above.get_width());
    EXPECT_GT(bar.get_y(), above.get_y() + above.get_height());
    EXPECT_LE(bar.get_y() + bar.get_height(), form_->PanelTop.get_allocation().get_y() +
                                                  form_->PanelTop.get_allocation().get_height());
  }

  // Without Joliet the image has one tree less: the meter follows the box.
  form_->CheckBoxUseJoliet.set_active(false);
  const int64_t without_joliet = EstimatedImageSize(form_->SourceNotes, false);
  EXPECT_LT(without_joliet, EstimatedImageSize(form_->SourceNotes, true));
  EXPECT_NEAR(Meter().get_fraction(), FitOnMedia(without_joliet).fraction, 1e-12);

  // A new choice, cancelled, leaves no count: no meter.
  DialogScript cancel;
  cancel.Cancel();
  ClickAnswering(form_->BitBtnSelectFolder, cancel);
  EXPECT_FALSE(Meter().get_visible());
}

TEST_F(MeterTest, AfterTheBuildTheMeterGivesTheImagesOwnSize) {
  MakeDirs(dir_ / "src");
  WriteFile(dir_ / "src/a.bin", std::string(1 << 20, 'a'));
  Choose(dir_ / "src", dir_ / "out/image.iso");
  ASSERT_TRUE(UserClick(form_->BitBtnGenerateISOorBatch));
  ASSERT_TRUE(RunUntil([&] { return form_->BitBtnGenerateISOorBatch.Caption() == "Generate ISO"; }));
  ASSERT_EQ(Status(0), "ISO Generated");
  struct stat image;
  ASSERT_EQ(stat((dir_ / "out/image.iso").c_str(), &image), 0);
  const std::string told = "Image size: " + std::to_string(image.st_size) + " bytes, " +
                           std::to_string(PercentOf(image.st_size, Media().front())) + " % of a CD 700 MB";
  EXPECT_EQ(Text(atk_object_get_description(Accessible(Meter()))), told);
  EXPECT_EQ(Meter().get_tooltip_text().substr(0, told.size()), told);
  EXPECT_NEAR(Meter().get_fraction(), double(image.st_size) / double(Media().front().Bytes()), 1e-12);
}
