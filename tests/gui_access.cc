// SPDX-License-Identifier: GPL-2.0-or-later
// The main window without a mouse and with a screen reader: mnemonics, Enter in the
// label field, the first focus, Escape on the charsets window, the credits links by
// keyboard, accessible names read through ATK, and the job list's tooltips.
#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>
#include <sys/stat.h>

#include <cstdlib>
#include <set>

#include "gtk_test_kit.h"
#include "pellion_fixture.h"

using namespace testkit;

namespace {

// The toolkit's accessibility module, as a screen reader's session loads it, must be
// named before the toolkit starts: before main().
const bool kAccessibilityModule = setenv("GTK_MODULES", "gail", 0) == 0;

// A key pressed and released on the window that holds widget, as X delivers it: the
// toolkit hands it to the window's mnemonics, its focus and its default button.
void Key(Gtk::Widget& widget, guint keyval, int modifiers = 0) {
  GdkWindow* window = widget.get_toplevel()->get_window()->gobj();
  for (const auto type : {GDK_KEY_PRESS, GDK_KEY_RELEASE})
    ASSERT_TRUE(gdk_test_simulate_key(window, -1, -1, keyval, GdkModifierType(modifiers), type));
}
void Alt(Gtk::Widget& widget, guint keyval) { Key(widget, keyval, GDK_MOD1_MASK); }

AtkObject* Accessible(Gtk::Widget& widget) { return gtk_widget_get_accessible(GTK_WIDGET(widget.gobj())); }
std::string Name(Gtk::Widget& widget) {
  const char* name = atk_object_get_name(Accessible(widget));
  return name ? name : "";
}
std::string Description(Gtk::Widget& widget) {
  const char* description = atk_object_get_description(Accessible(widget));
  return description ? description : "";
}

void CollectLabels(GtkWidget* widget, gpointer labels) {
  if (GTK_IS_LABEL(widget)) static_cast<std::vector<GtkLabel*>*>(labels)->push_back(GTK_LABEL(widget));
  if (GTK_IS_CONTAINER(widget)) gtk_container_forall(GTK_CONTAINER(widget), CollectLabels, labels);
}

// The text of the tooltip window on screen, or "".
std::string ShownTooltip() {
  for (Gtk::Window* w : Gtk::Window::list_toplevels()) {
    if (w->get_name() != "gtk-tooltip" || !w->get_mapped()) continue;
    std::vector<GtkLabel*> labels;
    CollectLabels(GTK_WIDGET(w->gobj()), &labels);
    for (GtkLabel* label : labels)
      if (gtk_widget_get_visible(GTK_WIDGET(label))) return gtk_label_get_text(label);
  }
  return "";
}

class AccessTest : public PellionTest {
 protected:
  void SetUp() override {
    PellionTest::SetUp();
    ASSERT_TRUE(kAccessibilityModule);
    MakeSmallSource(dir_.path());
  }
  // A source folder and an output file, as the dialogs give them.
  void Choose() {
    DropOn(*form_, "file://" + dir_.path() + "/src\r\n");
    DialogScript save;
    save.SaveAs(dir_ / "out", "disc.iso").Arm();
    ASSERT_TRUE(UserClick(form_->BitBtnSelectOutput));
    ASSERT_TRUE(save.Finished()) << save.Report();
  }
  TempDir dir_;
};

}  // namespace

TEST_F(AccessTest, MnemonicsActivateTheirControlsAndNeverClash) {
  Open("[Settings]\nEnableJobs=1\nCloseWhenDone=0\n");
  // One letter for one control in the whole window (both bands of the jobs layout, the
  // boot group that a folder with a boot setup shows, and Open Folder after a build).
  std::vector<GtkLabel*> labels;
  CollectLabels(GTK_WIDGET(form_->gobj()), &labels);
  std::multiset<guint> keys;
  for (GtkLabel* label : labels)
    if (gtk_label_get_mnemonic_keyval(label) != GDK_VoidSymbol) keys.insert(gtk_label_get_mnemonic_keyval(label));
  EXPECT_EQ(keys, (std::multiset<guint>{GDK_f, GDK_o, GDK_i, GDK_h, GDK_e, GDK_c, GDK_j, GDK_a, GDK_r, GDK_l, GDK_g,
                                        GDK_t, GDK_u, GDK_k, GDK_v, GDK_s, GDK_p}));

  Gtk::Window& w = *form_;
  struct Step {
    const char* what;
    guint key;
    std::function<void(DialogScript&)> dialogs;  // what the key opens, answered
    std::function<bool()> done;
  };
  const auto none = [](DialogScript&) {};
  const Step steps[] = {
      {"Alt+F: Select Folder", GDK_f, [&](DialogScript& s) { s.ChooseFolder(dir_ / "src"); },
       [&] { return Status(0) == "Folder loaded !"; }},
      {"Alt+O: Select Output", GDK_o, [&](DialogScript& s) { s.SaveAs(dir_ / "out", "disc.iso"); },
       [&] { return form_->OutputPath() == dir_ / "out/disc.iso"; }},
      {"Alt+I: the label field", GDK_i, none, [&] { return form_->EditISOLabel.has_focus(); }},
      {"Alt+A: Add", GDK_a, none, [&] { return form_->ListViewJobs.Count() == 1; }},
      {"Alt+A again", GDK_a, none, [&] { return form_->ListViewJobs.Count() == 2; }},
      {"Alt+R: Remove without a selection", GDK_r, [](DialogScript& s) { s.Message("Select a job"); },
       [&] { return form_->ListViewJobs.Count() == 2; }},
      {"Alt+L: Clear all", GDK_l, none, [&] { return form_->ListViewJobs.Count() == 0; }},
      {"Alt+A once more", GDK_a, none, [&] { return form_->ListViewJobs.Count() == 1; }},
      {"Alt+G: Generate Batch", GDK_g, [](DialogScript& s) { s.Cancel(); }, [] { return true; }},
      {"Alt+H: Hide mkisofs", GDK_h, none, [&] { return !form_->CheckBoxHideMkisofs.get_active(); }},
      {"Alt+C: Close when done", GDK_c, none, [&] { return form_->CheckBoxCloseWhenDone.get_active(); }},
      {"Alt+J: Use Joliet", GDK_j, none, [&] { return !form_->CheckBoxUseJoliet.get_active(); }},
      {"Alt+V: Verify", GDK_v, none, [&] { return !form_->CheckBoxVerify.get_active(); }},
      {"Alt+S: Checksum", GDK_s, none, [&] { return !form_->CheckBoxChecksum.get_active(); }},
      {"Alt+E: Enable jobs", GDK_e, none, [&] { return !form_->CheckBoxEnableJobs.get_active(); }},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    DialogScript script;
    s.dialogs(script);
    script.Arm();
    Alt(w, s.key);
    EXPECT_TRUE(RunUntil([&] { return script.Finished() && s.done(); })) << script.Report();
    EXPECT_TRUE(script.Errors().empty()) << script.Report();
  }
  EXPECT_EQ(form_->BitBtnGenerateISOorBatch.Caption(), "Generate ISO");
}

TEST_F(AccessTest, EnterInTheLabelFieldStartsTheBuildAndAltBAbortsIt) {
  Open("[Settings]\nEnableJobs=0\nCloseWhenDone=0\n");
  // The first focus is on the first thing to do; the folder field, read-only, can
  // still take the focus for copying.
  EXPECT_EQ(form_->get_focus(), &form_->BitBtnSelectFolder);
  EXPECT_TRUE(form_->EditFolder.get_can_focus());
  EXPECT_FALSE(form_->EditFolder.get_editable());

  Choose();
  StandInTool tool("printf '%s\\n' \"$@\" > '" + dir_ / "args" + "'\n" + ImageOfTheFolder());
  form_->EditISOLabel.set_text("TYPED");
  form_->EditISOLabel.grab_focus();
  Key(form_->EditISOLabel, GDK_Return);
  EXPECT_TRUE(RunUntil([&] { return Status(0) == "ISO Generated"; })) << Status(0);
  EXPECT_NE(ReadFile(dir_ / "args").find("\nTYPED\n"), std::string::npos) << ReadFile(dir_ / "args");

  // A tool that takes its time: Enter starts it, Alt+B ("Abort") stops it.
  tool.Write("exec sleep 30\n");
  bool aborted_by_key = false;
  sigc::connection c = Glib::signal_timeout().connect(
      [&] {
        if (form_->BitBtnGenerateISOorBatch.Caption() != "Abort") return true;
        // Again until the button has taken it: on a loaded machine a press that comes
        // on the heels of Enter's, while the build is just starting, can go missing.
        Alt(*form_, GDK_b);
        aborted_by_key = true;
        return true;
      },
      10);
  form_->EditISOLabel.grab_focus();
  Key(form_->EditISOLabel, GDK_Return);
  EXPECT_TRUE(RunUntil([&] { return Status(0) == "ISO Aborted"; }, 10000)) << Status(0);
  c.disconnect();
  EXPECT_TRUE(aborted_by_key);
}

TEST_F(AccessTest, EscapeClosesTheCharsetsWindow) {
  Open();
  ASSERT_TRUE(UserClick(form_->BitBtnCharsetInfo));
  ASSERT_TRUE(RunUntil([&] { return info_->get_mapped(); }));
  info_->MemoCharsetsInfo.grab_focus();
  Key(info_->MemoCharsetsInfo, GDK_Escape);
  EXPECT_TRUE(RunUntil([&] { return !info_->get_visible(); }));
  ASSERT_TRUE(UserClick(form_->BitBtnCharsetInfo));
  EXPECT_TRUE(RunUntil([&] { return info_->get_mapped(); }));
}

TEST_F(AccessTest, CreditsLinksByKeyboardWithAFocusMark) {
  // No web browser for this test, whatever the machine has.
  setenv("XDG_DATA_DIRS", dir_.path().c_str(), 1);
  setenv("XDG_DATA_HOME", dir_.path().c_str(), 1);
  Open("[Settings]\nEnableJobs=0\n");
  TLink* const links[] = {&form_->ImageDonate, &form_->LabelMadeBy, &form_->LabelThx, &form_->ImageNorvane};
  // Tab from the first focus reaches each of them.
  std::set<Gtk::Widget*> reached;
  for (int i = 0; i < 40 && reached.size() < 4; ++i) {
    Key(*form_->get_focus(), GDK_Tab);
    Drain();
    for (TLink* link : links)
      if (form_->get_focus() == link) reached.insert(link);
  }
  EXPECT_EQ(reached.size(), 4u);

  for (TLink* link : links) {
    SCOPED_TRACE(Name(*link));
    int opened = 0;
    sigc::connection c = link->signal_clicked().connect([&] { ++opened; });
    // The focus mark: the link looks different with the focus than without it.
    const auto picture = [&] {
      Drain();
      gdk_window_process_all_updates();
      Gdk::Display::get_default()->sync();
      GdkPixbuf* p = gdk_pixbuf_get_from_drawable(nullptr, link->get_window()->gobj(), nullptr, 0, 0, 0, 0,
                                                  link->get_allocation().get_width(),
                                                  link->get_allocation().get_height());
      std::string pixels(reinterpret_cast<char*>(gdk_pixbuf_get_pixels(p)),
                         gdk_pixbuf_get_rowstride(p) * gdk_pixbuf_get_height(p));
      g_object_unref(p);
      return pixels;
    };
    form_->BitBtnSelectFolder.grab_focus();
    const std::string without_focus = picture();
    link->grab_focus();
    EXPECT_NE(picture(), without_focus);
    Key(*link, GDK_Return);
    Key(*link, GDK_space);
    EXPECT_TRUE(RunUntil([&] { return opened == 2; })) << opened;
    c.disconnect();
  }
}

TEST_F(AccessTest, ScreenReaderNamesAndRoles) {
  Open("[Settings]\nEnableJobs=1\n");
  ASSERT_TRUE(GTK_IS_ACCESSIBLE(Accessible(form_->EditFolder))) << "the accessibility module is not loaded";
  struct Case {
    Gtk::Widget* widget;
    const char* name;
    AtkRole role;
  };
  const Case cases[] = {
      {&form_->EditFolder, "Source folder", ATK_ROLE_TEXT},
      {&form_->EditOutput, "Output file", ATK_ROLE_TEXT},
      {&form_->EditISOLabel, "ISO Label", ATK_ROLE_TEXT},
      {&form_->BitBtnCharsetInfo, "Charset info", ATK_ROLE_PUSH_BUTTON},
      {&form_->ProgressBar, "Progress", ATK_ROLE_PROGRESS_BAR},
      {&form_->BitBtnSelectFolder, "Select Folder", ATK_ROLE_PUSH_BUTTON},
      {&form_->BitBtnGenerateISOorBatch, "Generate Batch", ATK_ROLE_PUSH_BUTTON},
      {&form_->CheckBoxUseJoliet, "Use Joliet", ATK_ROLE_CHECK_BOX},
      {&form_->CheckBoxBootable, "Bootable", ATK_ROLE_CHECK_BOX},
      {&form_->CheckBoxBootFromStick, "also from a USB stick", ATK_ROLE_CHECK_BOX},
      {&form_->ButtonBootLike, "Boot like\u2026", ATK_ROLE_PUSH_BUTTON},
      {&form_->LabelResult, "Result", ATK_ROLE_LABEL},
      {&form_->ButtonOpenFolder, "Open Folder", ATK_ROLE_PUSH_BUTTON},
      {&form_->ImageDonate, "Donate", ATK_ROLE_LINK},
      {&form_->ImageNorvane, "Pellion's official page", ATK_ROLE_LINK},
      {&form_->LabelMadeBy, "By the Pellion team (example.org)", ATK_ROLE_LINK},
      {&form_->LabelThx, "Thanks to Eric Youngdale for mkisofs", ATK_ROLE_LINK},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Name(*c.widget), c.name);
    EXPECT_EQ(atk_object_get_role(Accessible(*c.widget)), c.role);
    EXPECT_NE(Description(*c.widget), c.name);  // not read twice
  }
  // The label field is labelled by its label.
  AtkRelationSet* relations = atk_object_ref_relation_set(Accessible(form_->EditISOLabel));
  AtkRelation* labelled_by = atk_relation_set_get_relation_by_type(relations, ATK_RELATION_LABELLED_BY);
  ASSERT_NE(labelled_by, nullptr);
  GPtrArray* targets = atk_relation_get_target(labelled_by);
  ASSERT_EQ(targets->len, 1u);
  EXPECT_EQ(g_ptr_array_index(targets, 0), Accessible(form_->LabelISOLabel));
  g_object_unref(relations);

  // Each status panel reads its text once.
  std::vector<GtkLabel*> panels;
  CollectLabels(GTK_WIDGET(form_->StatusBar.gobj()), &panels);
  ASSERT_EQ(panels.size(), 4u);
  for (GtkLabel* panel : panels) {
    AtkObject* a = gtk_widget_get_accessible(GTK_WIDGET(panel));
    EXPECT_EQ(std::string(atk_object_get_name(a)), gtk_label_get_text(panel));
    const char* description = atk_object_get_description(a);
    EXPECT_TRUE(!description || std::string(description) != gtk_label_get_text(panel)) << description;
  }
}

TEST_F(AccessTest, JobCellsShowTheirWholeTextAndThePathsTakeTheExtraWidth) {
  Open("[Settings]\nEnableJobs=1\n");
  const std::string input = "/a folder with a long name/and another one below it/and one more";
  form_->ListViewJobs.Append({input, input + ".iso", "LABEL", " 12", "345", "6789", "UTF-8"});
  Gtk::TreeView& view = form_->ListViewJobs.view();
  ASSERT_TRUE(RunUntil([&] { return view.get_mapped(); }));
  Drain();

  const int column_widths[7] = {view.get_column(0)->get_width(), view.get_column(1)->get_width(),
                                view.get_column(2)->get_width(), view.get_column(3)->get_width(),
                                view.get_column(4)->get_width(), view.get_column(5)->get_width(),
                                view.get_column(6)->get_width()};
  form_->resize(ClientWidth() + 200, ClientHeight());
  ASSERT_TRUE(RunUntil([&] { return view.get_column(0)->get_width() > column_widths[0]; }));
  EXPECT_GT(view.get_column(1)->get_width(), column_widths[1]);
  for (int i = 2; i < 7; ++i) EXPECT_EQ(view.get_column(i)->get_width(), column_widths[i]) << i;

  // The pointer over a cell shows its whole value.
  for (const auto& [column, text] : {std::pair<int, std::string>{0, input}, {1, input + ".iso"}}) {
    Gdk::Rectangle cell;
    view.get_cell_area(Gtk::TreeModel::Path("0"), *view.get_column(column), cell);
    int x = 0, y = 0;
    view.get_bin_window()->get_origin(x, y);
    gdk_display_warp_pointer(gdk_display_get_default(), gdk_screen_get_default(), x + cell.get_x() + 10,
                             y + cell.get_y() + cell.get_height() / 2);
    EXPECT_TRUE(RunUntil([&] { return ShownTooltip() == text; })) << ShownTooltip();
    ParkPointer();
    RunUntil([] { return ShownTooltip().empty(); });
  }
}
