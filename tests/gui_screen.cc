// SPDX-License-Identifier: GPL-2.0-or-later
// Both windows at the screen resolution this program runs at: CTest runs it at the
// X server's own 100 dpi and, through PELLION_TEST_DPI (set by the test kit's main
// with xrdb before the toolkit starts), at 96, 120, 144 and 192 dpi. The sizes of the
// design grow with the resolution, and no caption, label or list text is cut.
#include <gtk/gtk.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "charsets.h"
#include "bootfixture.h"
#include "gtk_test_kit.h"
#include "pellion_fixture.h"

using namespace testkit;

namespace {

// The design at 96 dpi and what it becomes at each tested resolution.
struct Design {
  int dpi;
  double scale;
  int glyph;  // side of a button's picture
  int compact_height, min_width, jobs_height, width;
  int info_width, info_height;  // client area of the charsets window
};
const Design kDesigns[] = {
    {96, 1, 22, 263, 500, 424, 581, 460, 307},      {100, 1, 22, 263, 500, 424, 581, 460, 307},
    {120, 1.25, 22, 329, 625, 530, 726, 575, 384},  {144, 1.5, 33, 395, 750, 636, 872, 690, 461},
    {192, 2, 44, 526, 1000, 848, 1162, 920, 614},
};

int ScreenDpi() {
  gtk_settings_get_default();  // gives the screen its resolution
  return static_cast<int>(std::lround(gdk_screen_get_resolution(gdk_screen_get_default())));
}

const Design* DesignForScreen() {
  for (const auto& d : kDesigns)
    if (d.dpi == ScreenDpi()) return &d;
  return nullptr;
}

// What a widget would ask for without the size set on it: its content's need.
GtkRequisition Need(GtkWidget* widget) {
  GtkRequisition need = {0, 0};
  g_signal_emit_by_name(widget, "size-request", &need);
  return need;
}

void Collect(GtkWidget* widget, gpointer list) {
  static_cast<std::vector<GtkWidget*>*>(list)->push_back(widget);
  if (GTK_IS_CONTAINER(widget)) gtk_container_forall(GTK_CONTAINER(widget), Collect, list);
}

std::string Describe(GtkWidget* widget) {
  std::string what = G_OBJECT_TYPE_NAME(widget);
  if (GTK_IS_LABEL(widget)) what += " \"" + std::string(gtk_label_get_text(GTK_LABEL(widget))) + "\"";
  if (GTK_IS_BUTTON(widget) && gtk_button_get_label(GTK_BUTTON(widget)))
    what += " \"" + std::string(gtk_button_get_label(GTK_BUTTON(widget))) + "\"";
  for (GtkWidget* up = widget; up; up = gtk_widget_get_parent(up))
    if (GTK_IS_BUTTON(up) && up != widget) {
      what += " in " + std::string(G_OBJECT_TYPE_NAME(up));
      break;
    }
  return what;
}

bool IsIn(GtkWidget* widget, GtkWidget* container) {
  for (GtkWidget* up = widget; up; up = gtk_widget_get_parent(up))
    if (up == container) return true;
  return false;
}

// Every shown button, check box, label, picture and combo whose content needs more room
// than it has, or whose text is shortened with an ellipsis; leaving out what lies in
// `except`.
std::vector<std::string> CutControls(Gtk::Window& window, Gtk::Widget* except = nullptr) {
  std::vector<GtkWidget*> widgets;
  Collect(GTK_WIDGET(window.gobj()), &widgets);
  std::vector<std::string> cut;
  for (GtkWidget* w : widgets) {
    if (!gtk_widget_get_mapped(w) || (except && IsIn(w, except->gobj()))) continue;
    if (!GTK_IS_BUTTON(w) && !GTK_IS_LABEL(w) && !GTK_IS_COMBO_BOX(w) && !GTK_IS_CELL_VIEW(w) && !GTK_IS_IMAGE(w))
      continue;
    const GtkRequisition need = Need(w);
    GtkAllocation has;
    gtk_widget_get_allocation(w, &has);
    const bool ellipsized = GTK_IS_LABEL(w) && pango_layout_is_ellipsized(gtk_label_get_layout(GTK_LABEL(w)));
    if (need.width <= has.width && need.height <= has.height && !ellipsized) continue;
    std::ostringstream line;
    line << Describe(w) << ": needs " << need.width << "x" << need.height << ", has " << has.width << "x"
         << has.height << (ellipsized ? ", ellipsized" : "");
    cut.push_back(line.str());
  }
  return cut;
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string all;
  for (const auto& l : lines) all += "  " + l + "\n";
  return all;
}

class ScreenTest : public PellionTest {
 protected:
  void SetUp() override {
    PellionTest::SetUp();
    design_ = DesignForScreen();
    ASSERT_NE(design_, nullptr) << "untested resolution " << ScreenDpi() << " dpi";
  }
  // Sets the width and waits until the window has it and has laid itself out.
  void Width(int width) {
    form_->resize(width, ClientHeight());
    EXPECT_TRUE(RunUntil([&] { return ClientWidth() == width; })) << ClientWidth();
    Drain();
  }
  const Design* design_ = nullptr;
};

}  // namespace

TEST_F(ScreenTest, SizesAndFontsFollowTheResolution) {
  Open("[Settings]\nEnableJobs=0\n");
  const Design& d = *design_;
  SCOPED_TRACE(std::to_string(d.dpi) + " dpi");
  EXPECT_TRUE(WaitForSize(d.width, d.compact_height)) << ClientWidth() << "x" << ClientHeight();
  // The text is set in points: the toolkit draws it at the screen's resolution.
  EXPECT_EQ(std::lround(pango_cairo_context_get_resolution(form_->LabelISOLabel.get_pango_context()->gobj())),
            d.dpi);
  EXPECT_EQ(form_->BitBtnSelectFolder.get_allocation().get_height(), std::lround(32 * d.scale));

  struct Step {
    const char* what;
    std::function<void()> act;
    int width, height;
  };
  const Step steps[] = {
      {"compact: the height can't change", [&] { form_->resize(d.width + 50, d.compact_height + 80); },
       d.width + 50, d.compact_height},
      {"compact: not narrower than the scaled minimum", [&] { form_->resize(300, d.compact_height); }, d.min_width,
       d.compact_height},
      {"jobs on: the scaled jobs height", [&] { form_->CheckBoxEnableJobs.set_active(true); }, d.min_width,
       d.jobs_height},
      {"jobs: not lower than that", [&] { form_->resize(d.min_width, 300); }, d.min_width, d.jobs_height},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    s.act();
    EXPECT_TRUE(WaitForSize(s.width, s.height)) << ClientWidth() << "x" << ClientHeight();
  }

  // The larger pictures where the screen is fine enough for them.
  const std::vector<Gtk::Widget*> glyph_and_caption =
      dynamic_cast<Gtk::Box*>(dynamic_cast<Gtk::Bin*>(form_->BitBtnAddJob.get_child())->get_child())->get_children();
  auto* picture = dynamic_cast<Gtk::Image*>(glyph_and_caption.at(0));
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->get_pixbuf()->get_width(), d.glyph);

  ASSERT_TRUE(UserClick(form_->BitBtnCharsetInfo));
  ASSERT_TRUE(RunUntil([&] { return info_->get_mapped(); }));
  EXPECT_TRUE(RunUntil([&] {
    return info_->get_window()->get_width() == d.info_width && info_->get_window()->get_height() == d.info_height;
  })) << info_->get_window()->get_width() << "x" << info_->get_window()->get_height();
}

TEST_F(ScreenTest, BothWindowsOpenAtTheirPlaceOrWhereTheScreenHoldsThem) {
  const Design& d = *design_;
  const int screen_width = gdk_screen_width(), screen_height = gdk_screen_height();
  // At the designed place while the window fits the screen there; pushed back just
  // enough where it does not, never off the screen's top or left.
  const auto place = [](int designed, int size, int screen) {
    return designed + size <= screen ? designed : std::max(0, screen - size);
  };
  struct Case {
    const char* settings;
    int height;
  };
  for (const Case& c : {Case{"[Settings]\nEnableJobs=0\n", d.compact_height},
                        Case{"[Settings]\nEnableJobs=1\n", d.jobs_height}}) {
    SCOPED_TRACE(c.settings);
    Open(c.settings);
    ASSERT_TRUE(WaitForSize(d.width, c.height)) << ClientWidth() << "x" << ClientHeight();
    int x = -1, y = -1;
    form_->get_window()->get_root_origin(x, y);
    EXPECT_EQ(x, place(390, d.width, screen_width));
    EXPECT_EQ(y, place(162, c.height, screen_height));
    CloseAndReadSettings();
  }
  Open("[Settings]\nEnableJobs=0\n");
  ASSERT_TRUE(UserClick(form_->BitBtnCharsetInfo));
  ASSERT_TRUE(RunUntil([&] { return info_->get_mapped(); }));
  int x = -1, y = -1;
  info_->get_window()->get_root_origin(x, y);
  EXPECT_EQ(x, place(390, d.info_width, screen_width));
  EXPECT_EQ(y, place(162, d.info_height, screen_height));
}

TEST_F(ScreenTest, NoCaptionLabelOrListTextIsCut) {
  Open("[Settings]\nEnableJobs=0\nCharsetIndex=0\n");
  std::string long_path;
  for (int i = 0; i < 12; ++i) long_path += "/a rather long folder name " + std::to_string(i);
  form_->SetFolderPath(long_path);
  form_->SetOutputPath(long_path + ".iso");
  form_->EditISOLabel.set_sensitive(true);
  form_->StatusBar.SetText(1, "Subfolders : 123456");
  form_->StatusBar.SetText(2, "Files : 1234567");
  form_->StatusBar.SetText(3, "Size (b) : 1234567890123");
  form_->ListViewJobs.Append({long_path, long_path + ".iso", "A LONG LABEL", " 123456", "1234567",
                              "1234567890123", "iso8859-15 "});

  const char* const status_texts[] = {"Status : None",   "Calc folder size ...", "Folder loaded !",
                                      "Operation aborted", "Generating ISO...",  "Aborting ISO...",
                                      "ISO Generated",   "ISO Aborted",          "ISO Failed",
                                      "Generated Batch"};
  for (const bool jobs : {false, true}) {
    form_->CheckBoxEnableJobs.set_active(jobs);
    for (const int width : {design_->min_width, design_->width}) {
      SCOPED_TRACE((jobs ? "jobs layout, " : "compact layout, ") + std::to_string(width) + " wide");
      Width(width);
      // The charset list stretches with the window. Narrower than designed, it has the
      // room the check boxes leave it: at 96 to 120 dpi the minimum width leaves too
      // little for its longest items.
      Gtk::Widget* narrow_list = width < design_->width ? &form_->ComboBoxCharsets : nullptr;
      EXPECT_EQ(CutControls(*form_, narrow_list), std::vector<std::string>{})
          << Lines(CutControls(*form_, narrow_list));
      for (const char* text : status_texts) {
        form_->StatusBar.SetText(0, text);
        Drain();
        const auto cut = CutControls(*form_, narrow_list);
        EXPECT_TRUE(cut.empty()) << text << "\n" << Lines(cut);
      }
      if (narrow_list) continue;
      // Every charset item, the longest ones included, shows whole in the list.
      for (int i = 0; i < charsets::kCount; ++i) {
        form_->ComboBoxCharsets.SetItemIndex(i);
        Drain();
        const auto cut = CutControls(*form_);
        EXPECT_TRUE(cut.empty()) << charsets::kItems[i] << "\n" << Lines(cut);
      }
    }
  }
}

// A folder with a boot setup adds the boot group, with the setup's problems when it
// has any: the layouts grow by it, and nothing in it is cut down to the narrowest window.
TEST_F(ScreenTest, TheBootGroupGrowsTheLayoutsAndCutsNothing) {
  Open("[Settings]\nEnableJobs=0\nCharsetIndex=0\n");
  const Design& d = *design_;
  TempDir dir;
  MakeBootFixture(dir / "setup");
  MakeBootFixture(dir / "setup with a problem");
  ASSERT_EQ(unlink((dir / "setup with a problem/isolinux/ldlinux.c32").c_str()), 0);
  for (const char* folder : {"setup", "setup with a problem"}) {
    SCOPED_TRACE(folder);
    form_->CheckBoxEnableJobs.set_active(false);
    DropOn(*form_, "file://" + dir / folder + "\r\n");
    ASSERT_TRUE(RunUntil([&] { return form_->GroupBoxBoot.get_mapped() && Status(0) == "Folder loaded !"; }));
    const bool problems = std::string(folder) != "setup";
    EXPECT_EQ(form_->LabelBootProblems.get_mapped(), problems);
    Drain();
    const int boot_height = form_->GroupBoxBoot.get_allocation().get_height();
    if (!problems) {
      EXPECT_EQ(boot_height, std::lround(48 * d.scale));
    }
    for (const bool jobs : {false, true}) {
      form_->CheckBoxEnableJobs.set_active(jobs);
      const int height = (jobs ? d.jobs_height : d.compact_height) + boot_height;
      for (const int width : {d.min_width, d.width}) {
        SCOPED_TRACE((jobs ? "jobs layout, " : "compact layout, ") + std::to_string(width) + " wide");
        Width(width);
        EXPECT_TRUE(WaitForSize(width, height)) << ClientWidth() << "x" << ClientHeight();
        Gtk::Widget* narrow_list = width < d.width ? &form_->ComboBoxCharsets : nullptr;
        EXPECT_EQ(CutControls(*form_, narrow_list), std::vector<std::string>{})
            << Lines(CutControls(*form_, narrow_list));
      }
    }
  }
}

// After a build the row under the settings tells what was made, on two lines, with
// Open Folder: the settings' band holds it in its designed height, and the row fits
// the narrowest window (the sum gives up its middle there). Told by what the band and
// the row need: without a window manager, the window here is not laid out anew once
// it has built.
TEST_F(ScreenTest, TheResultRowFitsTheSettingsBand) {
  const Design& d = *design_;
  TempDir dir;
  MakeSmallSource(dir.path());
  for (const int width : {d.width, d.min_width}) {
    SCOPED_TRACE(std::to_string(width) + " wide");
    if (form_) CloseAndReadSettings();  // one main window at a time
    Open("[Settings]\nEnableJobs=0\nCharsetIndex=0\n");
    Width(width);
    Choose(dir / "src", dir / "out/disc.iso");
    const Gtk::Allocation band = form_->GroupBoxSettings.get_allocation();
    const Gtk::Allocation row = form_->AfterBuildRow.get_allocation();
    ASSERT_TRUE(UserClick(form_->BitBtnGenerateISOorBatch));  // returns when the build has ended
    ASSERT_EQ(Status(0), "ISO Generated");
    ASSERT_TRUE(form_->ButtonOpenFolder.get_visible());
    ASSERT_NE(form_->LabelResult.get_text().raw().find("\nSHA-256: "), std::string::npos);
    EXPECT_TRUE(WaitForSize(width, d.compact_height)) << ClientWidth() << "x" << ClientHeight();
    const GtkRequisition band_needs = Need(GTK_WIDGET(form_->GroupBoxSettings.gobj()));
    const GtkRequisition row_needs = Need(GTK_WIDGET(form_->AfterBuildRow.gobj()));
    EXPECT_LE(band_needs.height, band.get_height());
    EXPECT_LE(row_needs.width, row.get_width());
  }
}

// The reference text's lines are broken by design: at the window's width none of
// them wraps again and leaves a word alone on a line.
TEST_F(ScreenTest, CharsetsTextKeepsItsLines) {
  Open();
  ASSERT_TRUE(UserClick(form_->BitBtnCharsetInfo));
  ASSERT_TRUE(RunUntil([&] { return info_->get_mapped(); }));
  Drain();
  EXPECT_EQ(CutControls(*info_), std::vector<std::string>{}) << Lines(CutControls(*info_));
  Gtk::TextView& memo = info_->MemoCharsetsInfo;
  auto buffer = memo.get_buffer();
  ASSERT_GT(buffer->get_line_count(), 100);
  std::vector<std::string> wrapped;
  for (int line = 0; line < buffer->get_line_count(); ++line) {
    Gtk::TextIter at = buffer->get_iter_at_line(line);
    if (at.ends_line()) continue;
    Gtk::TextIter next_display_line = at;
    memo.forward_display_line(next_display_line);
    if (next_display_line.get_line() == line && !next_display_line.is_end())
      wrapped.push_back(buffer->get_text(at, next_display_line) + " / " +
                        buffer->get_text(next_display_line, buffer->get_iter_at_line(line + 1)));
  }
  EXPECT_EQ(wrapped, std::vector<std::string>{}) << Lines(wrapped);
}
