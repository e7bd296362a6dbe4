// SPDX-License-Identifier: GPL-2.0-or-later
#include "unitmain.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>

#include <gdk/gdkkeysyms.h>
#include <glib-unix.h>

#include "batchscript.h"
#include "besidewindow.h"
#include "bootchoice.h"
#include "bootlike.h"
#include "buildchecks.h"
#include "buildconfig.h"
#include "buildpolicy.h"
#include "buildrun.h"
#include "guicall.h"
#include "imagechecksum.h"
#include "charsets.h"
#include "checkdialog.h"
#include "droppeditems.h"
#include "filemanager.h"
#include "imagesize.h"
#include "isotool.h"
#include "jobmode.h"
#include "jolietnames.h"
#include "labelviews.h"
#include "mkisofsrun.h"
#include "displaytext.h"
#include "mkisofscommand.h"
#include "outputplace.h"
#include "outputswap.h"
#include "paths.h"
#include "outcomebox.h"
#include "progressshow.h"
#include "purposechecks.h"
#include "resulttext.h"
#include "screenscale.h"
#include "settingsvalues.h"
#include "sizeformat.h"
#include "terminaltext.h"
#include "unitcharsetinfo.h"
#include "usage.h"

#include <glibmm/i18n.h>

TFormPellion* FormPellion = nullptr;
int SelectedCharsetIndex = charsets::kDesignedIndex;
bool CommandLineMode = false;

namespace {

// The design at 96 dpi, in pixels; every size is Scaled() for the screen.
// Band heights of the window, top to bottom.
const int kPanelTopHeight = 98;
const int kSettingsHeight = 48;
// The settings' second row (Verify, Checksum), below the first and on top of its height.
const int kAfterBuildRowHeight = 24;
const int kBootHeight = 48;  // without the lines of the setup's problems
const int kJobListHeight = 156;
const int kPanelDownHeight = 44;
const int kProgressHeight = 20;
const int kStatusBarHeight = 25;
const int kJobsLayoutHeight = 400;
const int kMinWidth = 500;
const int kDesignedWidth = 581;
const int kDesignedHeight = 394;
const int kDesignedLeft = 390, kDesignedTop = 162;  // on the screen, not centred

// Status bar texts; Add reads the counts back behind them (see Cut).
// TRANSLATORS: a count follows in the status bar; keep the space before it.
const char* const kSubfoldersPrefix = N_("Subfolders : ");
// TRANSLATORS: a count follows in the status bar; keep the space before it.
const char* const kFilesPrefix = N_("Files : ");
// TRANSLATORS: a size in bytes follows in the status bar; keep the space before it.
const char* const kSizePrefix = N_("Size (b) : ");
// Panel 0 while the window holds no source.
const char* const kNoStatusText = N_("Status : None");

// ---- folder scan ----

// How often the running counts of a count are shown: often enough to see them move.
constexpr std::chrono::milliseconds kShowInterval(100);

// Running counts that a walk on another thread records, shown on the GUI thread at
// most once per kShowInterval, while the object lives.
class CountsOnClock {
 public:
  explicit CountsOnClock(const std::function<void(const FolderCounts&)>& show) : show_(show) {
    if (show_)
      timer_ = Glib::signal_timeout().connect(sigc::mem_fun(*this, &CountsOnClock::ShowLatest),
                                              static_cast<unsigned>(kShowInterval.count()));
  }
  ~CountsOnClock() { timer_.disconnect(); }
  // On the walk's thread.
  void Record(const FolderCounts& counts) {
    std::lock_guard<std::mutex> hold(lock_);
    latest_ = counts;
    fresh_ = true;
  }

 private:
  bool ShowLatest() {
    FolderCounts counts;
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (!fresh_) return true;
      counts = latest_;
      fresh_ = false;
    }
    show_(counts);
    return true;
  }

  const std::function<void(const FolderCounts&)>& show_;
  sigc::connection timer_;
  std::mutex lock_;
  FolderCounts latest_;
  bool fresh_ = false;
};

std::string HomeFolder() { return Glib::get_home_dir(); }

void ShowMessage(Gtk::Window& parent, const Glib::ustring& text) {
  Gtk::MessageDialog box(parent, text, false, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, true);
  box.set_title(kProgramTitle);
  box.run();
}

// A modal dialog runs a loop of its own, and the program can't end before it returns:
// a signal answers every open dialog as its close button would.
void CloseOpenDialogs() {
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item; item = item->next)
    if (GTK_IS_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data)))
      gtk_dialog_response(GTK_DIALOG(item->data), GTK_RESPONSE_DELETE_EVENT);
  g_list_free(windows);
}

// Shows the common error box (OK / Abort) for an error that escaped a handler.
// Abort ends the program at once.
void ShowErrorBox(const std::string& message);

// An exception that escapes a signal handler ends that handler and reaches the user.
void HandleEscapedError() {
  try {
    throw;
  } catch (const std::exception& e) {
    ShowErrorBox(e.what());
  } catch (const Glib::Exception& e) {
    ShowErrorBox(e.what());
  }
}

// Opens the chooser in folder, or in the home folder when that is gone: never in
// "Recently Used", where a chooser without a folder starts.
void OpenIn(Gtk::FileChooserDialog& dialog, const std::string& folder) {
  if (!IsDirectory(folder) || !dialog.set_current_folder(folder)) dialog.set_current_folder(HomeFolder());
}

// Asks for the name of a file to write, proposing remembered (when set) or a name in
// start. Returns the confirmed path as the chooser gives it, or "" when cancelled.
// No question about an existing file: the callers decide what that means.
std::string AskSaveName(Gtk::Window& parent, const char* title, const char* pattern,
                        const std::string& remembered, const std::string& start) {
  Gtk::FileChooserDialog dialog(parent, title, Gtk::FILE_CHOOSER_ACTION_SAVE);
  dialog.add_button(Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
  dialog.add_button(Gtk::Stock::SAVE, Gtk::RESPONSE_OK);
  dialog.set_default_response(Gtk::RESPONSE_OK);
  auto* filter = Gtk::manage(new Gtk::FileFilter());
  filter->set_name(pattern);
  filter->add_pattern(pattern);
  dialog.add_filter(*filter);
  dialog.set_do_overwrite_confirmation(false);
  if (!remembered.empty()) {
    OpenIn(dialog, DirName(remembered));
    // Typed text that GTK turns back into a file name: GLib's conversion, not DisplayText.
    dialog.set_current_name(Glib::filename_display_name(BaseName(remembered)));
  } else {
    OpenIn(dialog, start);
  }
  const bool confirmed = dialog.run() == Gtk::RESPONSE_OK;
  dialog.hide();
  return confirmed ? std::string(dialog.get_filename()) : std::string();
}

}  // namespace

// ---- free routines ----

void ScanFolder(const std::string& path, int64_t& files, int64_t& folders, int64_t& size, FolderNotes* notes,
                const std::function<void(const FolderCounts&)>& show) {
  std::string folder = path;
  if (folder.empty() || folder.back() != '/') folder += '/';
  // The walkers run beside the window and only tell their counts; the window answers
  // meanwhile and shows the latest counts on its own clock.
  CountsOnClock shown(show);
  WalkHooks hooks;
  hooks.stopped = [] { return FormPellion && FormPellion->GetStatus() == TStatus::Aborted; };
  if (show) hooks.progress = [&shown](const FolderCounts& so_far) { shown.Record(so_far); };
  hooks.reading = HoldCountForTest;
  FolderCounts counts{files, folders, size};
  RunBesideWindow([&] { WalkFolder(folder, counts, notes, hooks); });
  files = counts.files;
  folders = counts.folders;
  size = counts.size;
}

bool IsDirectory(const std::string& path) {
  // The system would see only the part before a NUL: some other folder, or none.
  if (path.find('\0') != std::string::npos) return false;
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsOutputInsideFolder(const std::string& output, const std::string& folder) {
  return OutputInsideFolder(output, folder);
}

namespace {
void ShowErrorBox(const std::string& message) {
  // A job may run where nobody can answer a box: it says why and goes on.
  if (CommandLineMode) {
    std::cerr << ForStandardError("Pellion: " + message + "\n");
    return;
  }
  Gtk::MessageDialog box(DisplayText(message) + "\n\n" +
                             _("Press OK to ignore and risk data corruption.\n"
                               "Press Abort to kill the program."),
                         false, Gtk::MESSAGE_ERROR, Gtk::BUTTONS_NONE, true);
  box.set_title(kProgramTitle);
  box.add_button(Gtk::Stock::OK, Gtk::RESPONSE_OK);
  box.add_button(_("_Abort"), Gtk::RESPONSE_REJECT);
  box.set_default_response(Gtk::RESPONSE_OK);
  if (box.run() == Gtk::RESPONSE_REJECT) std::_Exit(EXIT_FAILURE);
}
}  // namespace

// ---- construction ----

TFormPellion::TFormPellion(const std::vector<std::string>& args)
    : PanelTop(3, 2),
      // The mnemonics (Alt+letter) differ within the window, "A_bort" included.
      BitBtnSelectFolder(_("Select _Folder"), "glyph-folder.png"),
      BitBtnSelectOutput(_("Select _Output"), "glyph-output.png"),
      LabelISOLabel(_("_ISO Label :"), true),
      GroupBoxSettings(_("Settings")),
      SettingsRow(false, Scaled(6)),
      // TRANSLATORS: one of four check boxes in a row of the settings; keep it short.
      CheckBoxHideMkisofs(_("_Hide mkisofs"), true),
      // TRANSLATORS: one of four check boxes in a row of the settings; keep it short.
      CheckBoxEnableJobs(_("_Enable jobs"), true),
      // TRANSLATORS: one of four check boxes in a row of the settings; keep it short.
      CheckBoxCloseWhenDone(_("_Close when done"), true),
      // TRANSLATORS: one of four check boxes in a row of the settings; keep it short.
      CheckBoxUseJoliet(_("Use _Joliet"), true),
      BitBtnCharsetInfo("", "glyph-info.png"),
      AfterBuildRow(false, Scaled(6)),
      CheckBoxVerify(_("_Verify"), true),
      CheckBoxChecksum(_("Check_sum"), true),
      ButtonOpenFolder(_("O_pen Folder"), true),
      BootRow(false, Scaled(6)),
      CheckBoxBootable(_("Boo_table"), true),
      CheckBoxBootFromStick(_("also from a _USB stick"), true),
      ButtonBootLike(_("Boot li_ke\u2026"), true),
      GroupBoxJobList(_("Job List")),
      BitBtnAddJob(_("_Add"), "glyph-add.png"),
      BitBtnRemoveJob(_("_Remove"), "glyph-remove.png"),
      BitBtnClearAll(_("C_lear all"), "glyph-clear.png"),
      PanelDown(false, Scaled(6)),
      BitBtnGenerateISOorBatch(_("_Generate ISO"), "glyph-generate.png", true),
      ImageDonate(DonatePicture, PELLION_DONATE_URL, _("Please Donate ! :-)")),
      LabelMadeBy(MadeByText, PELLION_MADEBY_URL, PELLION_MADEBY_URL),
      LabelThx(ThxText, PELLION_THANKS_URL, PELLION_THANKS_URL),
      ImageNorvane(LogoPicture, PELLION_HOMEPAGE_URL,
                   // TRANSLATORS: %1 is the host name of Pellion's home page.
                   Composed(_("Visit Pellion's official page at %1"), HostOf(PELLION_HOMEPAGE_URL))) {
  FormPellion = this;
  // The seven job parameters decide the mode before anything else is set up.
  CommandLineMode = JobParameters(args, &job_params_);

  // The window's bands are laid out for a small dialog font; the theme's bigger
  // default would crowd the settings row. Its size in points grows with the screen's
  // resolution, as the bands do.
  set_name("PellionMain");
  // A glyph button keeps its whole picture at the designed height, and a check box's
  // box grows with its text.
  const std::string style = "style \"pellion-main\" {\n"
                            "  font_name = \"Sans 8\"\n"
                            "  GtkButton::inner-border = { 1, 1, 0, 0 }\n"
                            "  GtkCheckButton::indicator-size = " + std::to_string(Scaled(13)) + "\n"
                            "}\n"
                            "widget \"PellionMain*\" style \"pellion-main\"\n";
  gtk_rc_parse_string(style.c_str());
  set_title("Pellion ver 3.1");
  move(kDesignedLeft, kDesignedTop);
  set_default_size(Scaled(kDesignedWidth), Scaled(kDesignedHeight));
  // One drawing at every size a desktop asks for: title bar, task list, switcher.
  std::vector<Glib::RefPtr<Gdk::Pixbuf>> icons;
  for (const char* name : {"pellion-16.png", "logo32.png", "pellion-48.png", "pellion-64.png", "pellion-128.png"})
    if (auto picture = ResourcePicture(name)) icons.push_back(picture);
  set_icon_list(icons);

  InitPanelTop();
  InitGroupBoxSettings();
  InitGroupBoxBoot();
  InitGroupBoxJobList();
  InitPanelDown();
  ProgressBar.set_size_request(-1, Scaled(kProgressHeight));
  // The bar's accessible reads its value from the bar's adjustment, which the bar
  // makes only when a fraction is first set: an accessible made before that has no
  // value for a screen reader, ever.
  ProgressBar.set_fraction(0.0);
  SetAccessibleName(ProgressBar, _("Progress"));
  StatusBar.set_size_request(-1, Scaled(kStatusBarHeight));
  StatusBar.SetText(0, _(kNoStatusText));
  ShowCounts(0, 0, 0);

  BandsBox.pack_start(PanelTop, Gtk::PACK_SHRINK);
  BandsBox.pack_start(GroupBoxSettings, Gtk::PACK_SHRINK);
  BandsBox.pack_start(GroupBoxJobList, Gtk::PACK_EXPAND_WIDGET);
  BandsBox.pack_end(StatusBar, Gtk::PACK_SHRINK);
  BandsBox.pack_end(ProgressBar, Gtk::PACK_SHRINK);
  BandsBox.pack_end(PanelDown, Gtk::PACK_SHRINK);
  BandsBox.pack_end(GroupBoxBoot, Gtk::PACK_SHRINK);
  add(BandsBox);
  show_all_children();
  GroupBoxJobList.hide();
  GroupBoxBoot.hide();
  DiscMeter.hide();
  // The read-only folder field would take the first focus: the first thing to do is
  // to pick a folder.
  BitBtnSelectFolder.grab_focus();

  ConnectSignals();
  static bool error_box_installed = false;  // once per program, however many windows
  if (!error_box_installed) {
    Glib::add_exception_handler(sigc::ptr_fun(&HandleEscapedError));
    error_box_installed = true;
  }
  FormCreate();
  // The designed place, as long as the window, grown with the resolution and laid
  // out as the settings say, still fits the screen there.
  int width = 0, height = 0;
  get_size(width, height);
  move(WithinScreen(kDesignedLeft, width, get_screen()->get_width()),
       WithinScreen(kDesignedTop, height, get_screen()->get_height()));
}

TFormPellion::~TFormPellion() {
  FormDestroy();
  FormPellion = nullptr;
}

void TFormPellion::InitPanelTop() {
  PanelTop.set_size_request(-1, Scaled(kPanelTopHeight));
  PanelTop.set_border_width(Scaled(2));
  PanelTop.set_col_spacings(Scaled(6));
  BitBtnSelectFolder.set_size_request(Scaled(120), Scaled(32));
  BitBtnSelectOutput.set_size_request(Scaled(120), Scaled(32));
  // Read-only, yet selectable for copying.
  EditFolder.set_editable(false);
  EditOutput.set_editable(false);
  SetAccessibleName(EditFolder, _("Source folder"));
  SetAccessibleName(EditOutput, _("Output file"));
  EditISOLabel.set_text("ISO Label");
  EditISOLabel.set_size_request(Scaled(227), -1);
  SetAccessibleName(EditISOLabel, "ISO Label");
  // Enter in the label starts the build, as the window's default button.
  EditISOLabel.set_activates_default(true);
  EditISOLabel.signal_changed().connect(sigc::mem_fun(*this, &TFormPellion::ShowLabelViews));
  ShowLabelViews();
  LabelISOLabel.set_mnemonic_widget(EditISOLabel);
  LabelISOLabel.set_alignment(0.0, 0.5);
  LabelISOLabel.set_padding(Scaled(7), 0);
  auto* label_edit = Gtk::manage(new Gtk::Alignment(0.0, 0.5, 0.0, 0.0));
  label_edit->add(EditISOLabel);
  // The meter takes the room right of the label, as far as the fields above reach;
  // narrower than the toolkit's own least width for a bar, which would widen the
  // narrowest window.
  DiscMeter.set_size_request(Scaled(120), -1);
  auto* meter = Gtk::manage(new Gtk::Alignment(0.0, 0.5, 1.0, 0.0));
  meter->add(DiscMeter);
  auto* label_row = Gtk::manage(new Gtk::HBox(false, Scaled(6)));
  label_row->pack_start(*label_edit, Gtk::PACK_SHRINK);
  label_row->pack_start(*meter, Gtk::PACK_EXPAND_WIDGET);
  const auto fill = Gtk::FILL, grow = Gtk::FILL | Gtk::EXPAND;
  PanelTop.attach(BitBtnSelectFolder, 0, 1, 0, 1, fill, Gtk::SHRINK);
  PanelTop.attach(EditFolder, 1, 2, 0, 1, grow, Gtk::SHRINK);
  PanelTop.attach(BitBtnSelectOutput, 0, 1, 1, 2, fill, Gtk::SHRINK);
  PanelTop.attach(EditOutput, 1, 2, 1, 2, grow, Gtk::SHRINK);
  PanelTop.attach(LabelISOLabel, 0, 1, 2, 3, fill, Gtk::SHRINK);
  PanelTop.attach(*label_row, 1, 2, 2, 3, grow, Gtk::SHRINK);
  BitBtnSelectOutput.set_sensitive(false);
  EditISOLabel.set_sensitive(false);
}

void TFormPellion::InitGroupBoxSettings() {
  GroupBoxSettings.set_size_request(-1, Scaled(kSettingsHeight + kAfterBuildRowHeight));
  CheckBoxHideMkisofs.set_active(true);
  CheckBoxUseJoliet.set_active(true);
  CheckBoxEnableJobs.set_tooltip_text(_("Generate a batch file that can create multiple ISO jobs at once"));
  CheckBoxCloseWhenDone.set_tooltip_text(_("Close Pellion when job is done"));
  ComboBoxCharsets.SetItems(charsets::kItems, charsets::kCount);
  ComboBoxCharsets.SetItemIndex(charsets::kDesignedIndex);
  ComboBoxCharsets.set_tooltip_text(_("Select charset"));
  ComboBoxCharsets.set_size_request(Scaled(48), -1);
  BitBtnCharsetInfo.set_tooltip_text(_("Charset info"));
  SetAccessibleName(BitBtnCharsetInfo, _("Charset info"));
  SetAccessibleDescription(BitBtnCharsetInfo, _("Describes the charsets of the list"));
  BitBtnCharsetInfo.set_size_request(Scaled(32), Scaled(32));
  SettingsRow.set_border_width(0);
  SettingsRow.pack_start(CheckBoxHideMkisofs, Gtk::PACK_SHRINK);
  SettingsRow.pack_start(CheckBoxEnableJobs, Gtk::PACK_SHRINK);
  SettingsRow.pack_start(CheckBoxCloseWhenDone, Gtk::PACK_SHRINK);
  SettingsRow.pack_start(CheckBoxUseJoliet, Gtk::PACK_SHRINK);
  auto* combo_box = Gtk::manage(new Gtk::Alignment(0.0, 0.5, 1.0, 0.0));
  combo_box->add(ComboBoxCharsets);
  SettingsRow.pack_start(*combo_box, Gtk::PACK_EXPAND_WIDGET);
  auto* button_box = Gtk::manage(new Gtk::Alignment(1.0, 0.5, 0.0, 0.0));
  button_box->add(BitBtnCharsetInfo);
  SettingsRow.pack_start(*button_box, Gtk::PACK_SHRINK);
  CheckBoxVerify.set_active(true);
  CheckBoxVerify.set_tooltip_text(_("Read the image back after the build and compare it with the folder"));
  CheckBoxChecksum.set_active(true);
  CheckBoxChecksum.set_tooltip_text(_("Save the image's SHA-256 beside it, as the image's name with .sha256"));
  // Selectable, so that the sum can be copied whole; small, so that its two lines fit
  // the row's height. Where the row is too narrow for the sum, its middle gives way:
  // a sum is compared by its first and last digits. The tooltip holds it whole.
  LabelResult.set_selectable(true);
  LabelResult.set_alignment(0.0, 0.5);
  LabelResult.set_ellipsize(Pango::ELLIPSIZE_MIDDLE);
  SetAccessibleName(LabelResult, _("Result"));
  ButtonOpenFolder.set_tooltip_text(_("Show the image's folder in the file manager"));
  SetAccessibleName(ButtonOpenFolder, _("Open Folder"));
  SetAccessibleDescription(ButtonOpenFolder, _("Shows the image's folder in the file manager"));
  ButtonOpenFolder.set_no_show_all(true);  // until an image is made
  auto* open_box = Gtk::manage(new Gtk::Alignment(1.0, 0.5, 0.0, 0.0));
  open_box->add(ButtonOpenFolder);
  AfterBuildRow.pack_start(CheckBoxVerify, Gtk::PACK_SHRINK);
  AfterBuildRow.pack_start(CheckBoxChecksum, Gtk::PACK_SHRINK);
  AfterBuildRow.pack_start(LabelResult, Gtk::PACK_EXPAND_WIDGET, Scaled(6));
  AfterBuildRow.pack_start(*open_box, Gtk::PACK_SHRINK);
  SettingsRows.pack_start(SettingsRow, Gtk::PACK_SHRINK);
  SettingsRows.pack_start(AfterBuildRow, Gtk::PACK_SHRINK);
  GroupBoxSettings.add(SettingsRows);
}

void TFormPellion::InitGroupBoxBoot() {
  GroupBoxBoot.set_label_widget(LabelBoots);
  SetAccessibleName(CheckBoxBootable, _("Bootable"));
  SetAccessibleName(CheckBoxBootFromStick, _("also from a USB stick"));
  SetAccessibleName(ButtonBootLike, _("Boot like\u2026"));
  // A problem is a sentence or two: it wraps at a width the narrowest window has.
  LabelBootProblems.set_alignment(0.0, 0.5);
  LabelBootProblems.set_line_wrap(true);
  LabelBootProblems.set_padding(Scaled(3), 0);
  LabelBootProblems.set_size_request(Scaled(kMinWidth - 30), -1);
  BootRow.pack_start(CheckBoxBootable, Gtk::PACK_SHRINK);
  BootRow.pack_start(CheckBoxBootFromStick, Gtk::PACK_SHRINK);
  auto* button_box = Gtk::manage(new Gtk::Alignment(1.0, 0.5, 0.0, 0.0));
  button_box->add(ButtonBootLike);
  BootRow.pack_start(*button_box, Gtk::PACK_EXPAND_WIDGET);
  BootBox.pack_start(BootRow, Gtk::PACK_EXPAND_WIDGET);
  BootBox.pack_start(LabelBootProblems, Gtk::PACK_SHRINK);
  GroupBoxBoot.add(BootBox);
}

void TFormPellion::InitGroupBoxJobList() {
  GroupBoxJobList.set_size_request(-1, Scaled(kJobListHeight));
  ListViewJobs.set_size_request(-1, Scaled(60));
  BitBtnAddJob.set_size_request(Scaled(110), Scaled(30));
  BitBtnRemoveJob.set_size_request(Scaled(110), Scaled(30));
  BitBtnClearAll.set_size_request(Scaled(110), Scaled(30));
  BitBtnAddJob.set_tooltip_text(_("Add current job into job-list"));
  BitBtnRemoveJob.set_tooltip_text(_("Remove selected job from job-list"));
  BitBtnClearAll.set_tooltip_text(_("Clear job-list"));
  BitBtnAddJob.set_sensitive(false);
  BitBtnRemoveJob.set_sensitive(false);
  BitBtnClearAll.set_sensitive(false);
  PanelJobList.set_size_request(-1, Scaled(36));
  PanelJobList.pack_start(BitBtnAddJob, Gtk::PACK_SHRINK);
  auto* middle = Gtk::manage(new Gtk::Alignment(0.5, 0.5, 0.0, 0.0));
  middle->add(BitBtnRemoveJob);
  PanelJobList.pack_start(*middle, Gtk::PACK_EXPAND_WIDGET);
  PanelJobList.pack_start(BitBtnClearAll, Gtk::PACK_SHRINK);
  JobListBox.set_border_width(Scaled(2));
  JobListBox.pack_start(ListViewJobs, Gtk::PACK_EXPAND_WIDGET);
  JobListBox.pack_start(PanelJobList, Gtk::PACK_SHRINK);
  GroupBoxJobList.add(JobListBox);
}

void TFormPellion::InitPanelDown() {
  PanelDown.set_size_request(-1, Scaled(kPanelDownHeight));
  PanelDown.set_border_width(Scaled(2));
  if (auto picture = ScaledResourcePicture("donate.png")) DonatePicture.set(picture);
  if (auto picture = ScaledResourcePicture("logo32.png")) LogoPicture.set(picture);
  DonatePicture.set_size_request(Scaled(65), Scaled(33));
  LogoPicture.set_size_request(Scaled(32), Scaled(32));
  // Bold, about 11 pixels high, in the theme's text colour.
  // A size smaller than the window's: the credits share the band's width with the
  // main button, whose caption must stay whole down to the window's narrowest.
  MadeByText.set_markup("<span font_desc=\"Sans Bold 7\">" +
                        // TRANSLATORS: %1 is a host name. Shown in a small font below the logo.
                        Glib::Markup::escape_text(Composed(_("By the Pellion team (%1)"), HostOf(PELLION_MADEBY_URL))) +
                        "</span>");
  ThxText.set_markup("<span font_desc=\"Sans 7\">" +
                     Glib::Markup::escape_text(_("Thanks to Eric Youngdale for mkisofs")) + "</span>");
  MadeByText.set_alignment(1.0, 0.5);
  ThxText.set_alignment(1.0, 0.5);
  auto* credits = Gtk::manage(new Gtk::VBox(false, 0));
  credits->pack_start(LabelMadeBy, Gtk::PACK_EXPAND_WIDGET);
  credits->pack_start(LabelThx, Gtk::PACK_EXPAND_WIDGET);
  auto* donate = Gtk::manage(new Gtk::Alignment(0.5, 0.5, 0.0, 0.0));
  donate->add(ImageDonate);
  auto* logo = Gtk::manage(new Gtk::Alignment(0.5, 0.5, 0.0, 0.0));
  logo->add(ImageNorvane);
  PanelDown.pack_start(*donate, Gtk::PACK_SHRINK);
  auto* main_button = Gtk::manage(new Gtk::Alignment(0.0, 0.5, 1.0, 1.0));
  main_button->set_padding(0, 0, Scaled(40), 0);
  main_button->add(BitBtnGenerateISOorBatch);
  PanelDown.pack_start(*main_button, Gtk::PACK_EXPAND_WIDGET);
  PanelDown.pack_start(*credits, Gtk::PACK_SHRINK);
  PanelDown.pack_start(*logo, Gtk::PACK_SHRINK);
  BitBtnGenerateISOorBatch.set_sensitive(false);
  BitBtnGenerateISOorBatch.set_can_default(true);
  set_default(BitBtnGenerateISOorBatch);
  SetAccessibleName(ImageDonate, _("Donate"));
  SetAccessibleName(ImageNorvane, _("Pellion's official page"));
  SetAccessibleName(LabelMadeBy, MadeByText.get_text());
  SetAccessibleName(LabelThx, ThxText.get_text());
}

void TFormPellion::ConnectSignals() {
  BitBtnSelectFolder.signal_clicked().connect([this] {
    if (BitBtnSelectFolder.Shows(_("A_bort")) && abort_guard_.TooSoon()) return;
    BitBtnSelectFolderClick();
  });
  BitBtnSelectOutput.signal_clicked().connect(sigc::mem_fun(*this, &TFormPellion::BitBtnSelectOutputClick));
  CheckBoxEnableJobs.signal_toggled().connect(sigc::mem_fun(*this, &TFormPellion::CheckBoxEnableJobsChange));
  CheckBoxUseJoliet.signal_toggled().connect(sigc::mem_fun(*this, &TFormPellion::CheckBoxUseJolietChange));
  ComboBoxCharsets.signal_user_changed().connect(sigc::mem_fun(*this, &TFormPellion::ComboBoxCharsetsChange));
  CheckBoxBootable.signal_toggled().connect(sigc::mem_fun(*this, &TFormPellion::CheckBoxBootableChange));
  ButtonBootLike.signal_clicked().connect(sigc::mem_fun(*this, &TFormPellion::ButtonBootLikeClick));
  ButtonOpenFolder.signal_clicked().connect(sigc::mem_fun(*this, &TFormPellion::ButtonOpenFolderClick));
  BitBtnCharsetInfo.signal_clicked().connect(sigc::mem_fun(*this, &TFormPellion::BitBtnCharsetInfoClick));
  BitBtnAddJob.signal_clicked().connect([this] {
    if (BitBtnAddJob.Shows(_("A_bort")) && abort_guard_.TooSoon()) return;
    BitBtnAddJobClick();
  });
  BitBtnRemoveJob.signal_clicked().connect(sigc::mem_fun(*this, &TFormPellion::BitBtnRemoveJobClick));
  BitBtnClearAll.signal_clicked().connect(sigc::mem_fun(*this, &TFormPellion::BitBtnClearAllClick));
  ListViewJobs.signal_insert().connect(sigc::mem_fun(*this, &TFormPellion::ListViewJobsInsert));
  ListViewJobs.signal_deletion().connect(sigc::mem_fun(*this, &TFormPellion::ListViewJobsDeletion));
  BitBtnGenerateISOorBatch.signal_clicked().connect([this] {
    if (BitBtnGenerateISOorBatch.Shows(_("A_bort")) && abort_guard_.TooSoon()) return;
    BitBtnGenerateISOorBatchClick();
  });
  // Enter (or its key repeat) while a build runs must not reach Abort, even when the
  // button has the focus; a click and Alt+B do.
  BitBtnGenerateISOorBatch.signal_key_press_event().connect(
      [this](GdkEventKey* key) {
        const bool enter = key->keyval == GDK_KEY_Return || key->keyval == GDK_KEY_KP_Enter ||
                           key->keyval == GDK_KEY_ISO_Enter;
        return enter && BitBtnGenerateISOorBatch.Shows(_("A_bort"));
      },
      false);
  ImageDonate.signal_clicked().connect(sigc::mem_fun(*this, &TFormPellion::ImageDonateClick));
  ImageNorvane.signal_clicked().connect(sigc::mem_fun(*this, &TFormPellion::ImageNorvaneClick));
  LabelMadeBy.signal_clicked().connect(sigc::mem_fun(*this, &TFormPellion::LabelMadeByClick));
  LabelThx.signal_clicked().connect(sigc::mem_fun(*this, &TFormPellion::LabelThxClick));

  signal_delete_event().connect(sigc::mem_fun(*this, &TFormPellion::OnDeleteEvent));
  // A window manager offers no maximise button: the compact layout has a fixed height.
  signal_realize().connect([this] {
    get_window()->set_functions(Gdk::FUNC_RESIZE | Gdk::FUNC_MOVE | Gdk::FUNC_MINIMIZE | Gdk::FUNC_CLOSE);
  });
  signal_map_event().connect(sigc::mem_fun(*this, &TFormPellion::OnMapEvent));
  signal_focus_in_event().connect(sigc::mem_fun(*this, &TFormPellion::OnFocusIn));

  std::vector<Gtk::TargetEntry> targets = {Gtk::TargetEntry("text/uri-list"),
                                           Gtk::TargetEntry("text/plain"),
                                           Gtk::TargetEntry("UTF8_STRING")};
  drag_dest_set(targets, Gtk::DEST_DEFAULT_ALL, Gdk::ACTION_COPY | Gdk::ACTION_MOVE | Gdk::ACTION_LINK);
  signal_drag_data_received().connect(sigc::mem_fun(*this, &TFormPellion::OnDragDataReceived));
}

// ---- start-up and shutdown ----

void TFormPellion::FormCreate() {
  try {
    LoadSettings(SettingsFilePath());
  } catch (const std::exception& e) {
    // TRANSLATORS: %1 says why the settings file could not be read.
    ShowErrorBox(CommandLineMode ? Composed(_("%1; the job runs with the settings it could read"), e.what())
                                 : std::string(e.what()));
  }
  // Sets the height limits and the main button even when the box kept its state.
  CheckBoxEnableJobsChange();
}

void TFormPellion::FormDestroy() {
  for (guint source : signal_sources_) g_source_remove(source);
  signal_sources_.clear();
  try {
    SaveSettings(SettingsFilePath());
  } catch (const std::exception& e) {
    // TRANSLATORS: %1 says why the settings file could not be written.
    ShowErrorBox(CommandLineMode ? Composed(_("%1; the settings were not saved"), e.what())
                                 : std::string(e.what()));
  }
}

// ---- ended by a signal ----

namespace {
struct SignalCatch {
  TFormPellion* form;
  int signal_number;
};
}  // namespace

void TFormPellion::CatchEndSignals() {
  // GLib turns the signal into an event of the loop: the handler itself does nothing
  // but note it, and the window acts once the loop turns.
  static SignalCatch catches[3];
  const int numbers[3] = {SIGINT, SIGTERM, SIGHUP};
  for (int i = 0; i < 3; ++i) {
    catches[i] = {this, numbers[i]};
    signal_sources_.push_back(g_unix_signal_add(
        numbers[i],
        [](gpointer data) -> gboolean {
          const auto* c = static_cast<SignalCatch*>(data);
          c->form->SignalReceived(c->signal_number);
          return G_SOURCE_CONTINUE;
        },
        &catches[i]));
  }
}

void TFormPellion::SignalReceived(int signal_number) {
  if (signal_number_ == 0) signal_number_ = signal_number;
  CloseOpenDialogs();
  // A build, or a job's walk before it, stops as by Abort, cleans up and closes the
  // window itself.
  if (BitBtnGenerateISOorBatch.Shows(_("A_bort"))) {
    BitBtnGenerateISOorBatchClick();
    return;
  }
  if (ProcessThread) return;
  // Otherwise as the window's close button, which also stops Add's checks.
  if (!OnDeleteEvent(nullptr)) hide();
}

void TFormPellion::LoadSettings(const std::string& path) {
  // Without a choice of the user's, Joliet names are read in the charset the user's
  // file names are written in; any other default garbles every non-ASCII name.
  const SettingsValues values = ReadSettingsValues(path, charsets::LocaleIndex());
  CheckBoxHideMkisofs.set_active(values.hide_mkisofs);
  CheckBoxEnableJobs.set_active(values.enable_jobs);
  CheckBoxCloseWhenDone.set_active(values.close_when_done);
  CheckBoxUseJoliet.set_active(values.use_joliet);
  CheckBoxVerify.set_active(values.verify);
  CheckBoxChecksum.set_active(values.checksum);
  ComboBoxCharsets.SetItemIndex(values.charset_index);
  SelectedCharsetIndex = ComboBoxCharsets.ItemIndex();
}

void TFormPellion::SaveSettings(const std::string& path) {
  SettingsValues values;
  values.hide_mkisofs = CheckBoxHideMkisofs.get_active();
  values.enable_jobs = CheckBoxEnableJobs.get_active();
  values.close_when_done = CheckBoxCloseWhenDone.get_active();
  values.use_joliet = CheckBoxUseJoliet.get_active();
  values.charset_index = SelectedCharsetIndex;
  values.verify = CheckBoxVerify.get_active();
  values.checksum = CheckBoxChecksum.get_active();
  WriteSettingsValues(path, values);
}

bool TFormPellion::OnDeleteEvent(GdkEventAny*) {
  // A scan or a build runs inside a handler further down the stack: ask it to stop
  // and let it close the window once it has wound down.
  if (BitBtnSelectFolder.Shows(_("A_bort"))) {
    close_requested_ = true;
    SetStatus(TStatus::Aborted);
    return true;
  }
  if (ProcessThread || checking_) {
    close_requested_ = true;
    if (BitBtnGenerateISOorBatch.Shows(_("A_bort"))) BitBtnGenerateISOorBatchClick();
    if (BitBtnAddJob.Shows(_("A_bort"))) BitBtnAddJobClick();
    return true;
  }
  return false;
}

// ---- shared state ----

TStatus TFormPellion::GetStatus() {
  std::lock_guard<std::mutex> lock(StatusLock);
  return Status;
}

void TFormPellion::SetStatus(TStatus status) {
  std::lock_guard<std::mutex> lock(StatusLock);
  Status = status;
}

bool TFormPellion::GetProcessDone() {
  std::lock_guard<std::mutex> lock(StatusLock);
  return ProcessDone;
}

void TFormPellion::SetProcessDone(bool done) {
  std::lock_guard<std::mutex> lock(StatusLock);
  ProcessDone = done;
}

void TFormPellion::SetFolderPath(const std::string& path) {
  folder_path_ = path;
  EditFolder.set_text(DisplayText(path));
}

void TFormPellion::SetOutputPath(const std::string& path) {
  output_path_ = path;
  EditOutput.set_text(DisplayText(path));
}

// ---- the three rules ----

void TFormPellion::SetHeightLimits(int min_height, int max_height) {
  Gdk::Geometry geometry = {};
  // Never so narrow that a caption is cut: a font wider than the design's, or a
  // long web domain in the credits, widens the window instead.
  geometry.min_width = std::max(Scaled(kMinWidth), size_request().width);
  geometry.min_height = min_height;
  geometry.max_width = G_MAXSHORT;
  geometry.max_height = max_height;
  set_geometry_hints(*this, geometry, Gdk::HINT_MIN_SIZE | Gdk::HINT_MAX_SIZE);
}

int TFormPellion::CurrentWidth() {
  int width = Scaled(kDesignedWidth), height = 0;
  if (get_realized()) get_size(width, height);
  return std::max(width, Scaled(kMinWidth));
}

namespace {
// The height a band takes while it shows: what was set for it, else what it asks for.
int ShownHeight(Gtk::Widget& band) {
  if (!band.get_visible()) return 0;
  int width = 0, height = 0;
  band.get_size_request(width, height);
  return height >= 0 ? height : band.size_request().height;
}
}  // namespace

int TFormPellion::CompactHeight() {
  return Scaled(kPanelTopHeight) + Scaled(kSettingsHeight + kAfterBuildRowHeight) + ShownHeight(GroupBoxBoot) +
         Scaled(kPanelDownHeight) + Scaled(kProgressHeight) + Scaled(kStatusBarHeight) + Scaled(4);
}

int TFormPellion::JobsHeight() {
  return Scaled(kJobsLayoutHeight) + Scaled(kAfterBuildRowHeight) + ShownHeight(GroupBoxBoot);
}

void TFormPellion::ApplyCompactLayout() {
  // Caption first: the window is made no narrower than its captions need.
  BitBtnGenerateISOorBatch.SetCaption(_("_Generate ISO"));
  compact_height_ = CompactHeight();
  SetHeightLimits(compact_height_, compact_height_);
  resize(CurrentWidth(), compact_height_);
  BitBtnGenerateISOorBatch.set_sensitive(!folder_path_.empty() && !output_path_.empty());
}

void TFormPellion::ApplyJobsLayout() {
  BitBtnGenerateISOorBatch.SetCaption(_("_Generate Batch"));
  SetHeightLimits(JobsHeight(), G_MAXSHORT);
  resize(CurrentWidth(), JobsHeight());
  BitBtnGenerateISOorBatch.set_sensitive(ListViewJobs.Count() > 0);
}

void TFormPellion::CheckBoxEnableJobsChange() {
  // An unattended job always builds in the compact window.
  if (CommandLineMode) {
    ApplyCompactLayout();
    return;
  }
  if (CheckBoxEnableJobs.get_active()) {
    GroupBoxJobList.show();
    ApplyJobsLayout();
  } else {
    GroupBoxJobList.hide();
    ApplyCompactLayout();
  }
  // A job builds what it finds: the boot choice is the window's own build's.
  CheckBoxBootableChange();
}

void TFormPellion::CheckBoxUseJolietChange() {
  const bool on = CheckBoxUseJoliet.get_active();
  ComboBoxCharsets.set_sensitive(on);
  BitBtnCharsetInfo.set_sensitive(on);
  ShowLabelViews();
  ShowEstimatedSize();
}

void TFormPellion::ShowLabelViews() {
  EditISOLabel.set_tooltip_text(DisplayText(LabelViews(EditISOLabel.get_text(), CheckBoxUseJoliet.get_active())));
}

namespace {
const int kLongestBootLine = 56;  // characters of a line that names an image
const char* const kJobsBootHint = N_("A job builds the image bootable as the folder's setup allows");
}  // namespace

void TFormPellion::ShowBootSetup() {
  const BootSetup& setup = SourceNotes.boot;
  const int jobs_height_before = JobsHeight();
  boot_like_image_.clear();
  if (setup.Found()) {
    const BootChoice first = FirstBootChoice(setup, CurrentIsoTool().kind);
    CheckBoxBootable.set_active(first.bootable);
    CheckBoxBootFromStick.set_active(first.usb);
    LabelBoots.set_tooltip_text(DisplayText(BootFilesText(setup)));
    SetAccessibleDescription(LabelBoots, DisplayText(BootFilesText(setup)));
    LabelBootProblems.set_text(DisplayText(BootProblemsText(setup)));
    LabelBootProblems.set_visible(!setup.problems.empty());
    GroupBoxBoot.set_size_request(-1, Scaled(kBootHeight) + ShownHeight(LabelBootProblems));
    GroupBoxBoot.show();
  } else {
    GroupBoxBoot.hide();
  }
  CheckBoxBootableChange();
  // The window grows and shrinks with the group; in the jobs layout a height the
  // user chose is kept beside it.
  if (CommandLineMode || !CheckBoxEnableJobs.get_active()) {
    compact_height_ = CompactHeight();
    SetHeightLimits(compact_height_, compact_height_);
    resize(CurrentWidth(), compact_height_);
  } else {
    int width = 0, height = 0;
    get_size(width, height);
    SetHeightLimits(JobsHeight(), G_MAXSHORT);
    resize(CurrentWidth(), std::max(JobsHeight(), height + JobsHeight() - jobs_height_before));
  }
}

void TFormPellion::CheckBoxBootableChange() {
  const BootSetup& setup = SourceNotes.boot;
  if (!setup.Found()) return;  // no group to show, and no tool to ask about it
  BootChoice choice;
  choice.bootable = CheckBoxBootable.get_active();
  choice.like_image = boot_like_image_;
  const Glib::ustring line = DisplayText(BootLine(setup, choice));
  LabelBoots.set_text(line);
  // An image's name can be long: shortened in the middle, it leaves the window its width.
  const bool like = !boot_like_image_.empty();
  LabelBoots.set_ellipsize(like ? Pango::ELLIPSIZE_MIDDLE : Pango::ELLIPSIZE_NONE);
  LabelBoots.set_width_chars(like ? std::min(static_cast<int>(line.size()), kLongestBootLine) : -1);
  const std::string refusal = StickRefusal(setup, choice, CurrentIsoTool().kind);
  CheckBoxBootFromStick.set_sensitive(refusal.empty());
  const bool jobs = CheckBoxEnableJobs.get_active() && !CommandLineMode;
  BootRow.set_sensitive(!jobs);
  CheckBoxBootable.set_tooltip_text(jobs ? _(kJobsBootHint) : _("Builds the boot setup into the image"));
  CheckBoxBootFromStick.set_tooltip_text(jobs              ? _(kJobsBootHint)
                                         : refusal.empty() ? _("Also boots when the image is written to a USB stick")
                                                           : refusal.c_str());
  ButtonBootLike.set_tooltip_text(
      jobs                       ? std::string(_(kJobsBootHint))
      : boot_like_image_.empty() ? std::string(_("Boots as the image this folder was taken from: choose that image"))
                                 // TRANSLATORS: %1 is the file name of a disc image.
                                 : Composed(_("Boots like %1; choose again to change that"),
                                            DisplayText(boot_like_image_)));
}

void TFormPellion::ButtonBootLikeClick() {
  const std::string unavailable = BootLikeUnavailable(CurrentIsoTool());
  if (!unavailable.empty()) {
    boot_like_image_.clear();
    CheckBoxBootableChange();
    ShowMessage(*this, DisplayText(unavailable));
    return;
  }
  Gtk::FileChooserDialog dialog(*this, _("Boot like the image"), Gtk::FILE_CHOOSER_ACTION_OPEN);
  dialog.add_button(Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
  constexpr int kAsFoundResponse = 1;
  if (!boot_like_image_.empty()) dialog.add_button(_("Boot as _found"), kAsFoundResponse);
  dialog.add_button(Gtk::Stock::OPEN, Gtk::RESPONSE_OK);
  dialog.set_default_response(Gtk::RESPONSE_OK);
  auto* images = Gtk::manage(new Gtk::FileFilter());
  images->set_name("*.iso");
  images->add_pattern("*.iso");
  dialog.add_filter(*images);
  auto* all = Gtk::manage(new Gtk::FileFilter());
  all->set_name(_("All files"));
  all->add_pattern("*");
  dialog.add_filter(*all);
  if (!boot_like_image_.empty())
    dialog.set_filename(boot_like_image_);
  else
    OpenIn(dialog, DirName(RealPath(folder_path_)));
  const int answer = dialog.run();
  dialog.hide();
  if (answer == kAsFoundResponse) boot_like_image_.clear();
  if (answer != Gtk::RESPONSE_OK) {
    CheckBoxBootableChange();
    return;
  }
  const std::string image = dialog.get_filename();
  // Read now, while another image can still be chosen: the build reads it again. The
  // window answers meanwhile but takes no other choice.
  BootLikeSetup like;
  BandsBox.set_sensitive(false);
  RunBesideWindow([&] { like = ReadBootLike(image); });
  BandsBox.set_sensitive(true);
  if (!like.Read()) {
    ShowMessage(*this, DisplayText(like.error));
    return;
  }
  boot_like_image_ = image;
  CheckBoxBootableChange();
}

void TFormPellion::ComboBoxCharsetsChange() { SelectedCharsetIndex = ComboBoxCharsets.ItemIndex(); }

void TFormPellion::BitBtnCharsetInfoClick() {
  // A window manager that prevents focus stealing gives the focus only to a window
  // asked for at the time of the user's own key or click; present() asks for none.
  const guint32 time = gtk_get_current_event_time();
  if (FormCharsetsInfo) FormCharsetsInfo->PresentWithFocus(time != GDK_CURRENT_TIME ? time : LastPressTime());
}

void TFormPellion::ImageDonateClick() { OpenInBrowser(ImageDonate.address()); }
void TFormPellion::ImageNorvaneClick() { OpenInBrowser(ImageNorvane.address()); }
void TFormPellion::LabelMadeByClick() { OpenInBrowser(LabelMadeBy.address()); }
void TFormPellion::LabelThxClick() { OpenInBrowser(LabelThx.address()); }

// ---- source folder ----

void TFormPellion::SelectionReset() {
  remembered_output_.clear();
  EditISOLabel.set_sensitive(false);
  BitBtnGenerateISOorBatch.set_sensitive(false);
  BitBtnSelectOutput.set_sensitive(false);
  SetOutputPath("");
  SetFolderPath("");
  BitBtnAddJob.set_sensitive(false);
  SourceSize = 0;
  SourceNotes = FolderNotes();
  counted_ = false;
  ShowBootSetup();
  ShowEstimatedSize();
  // As the meter, the result row tells of what the fields hold.
  ClearResult();
}

void TFormPellion::ClearProgress() {
  ProgressBar.set_fraction(0.0);
  ProgressBar.set_text("");
  SetAccessibleDescription(ProgressBar, "");
}

void TFormPellion::AbortRequest() {
  SetStatus(TStatus::Aborted);
  StatusBar.SetText(0, _("Operation aborted"));
  ShowCounts(0, 0, 0);
}

void TFormPellion::ShowCounts(int64_t folders, int64_t files, int64_t size) {
  StatusBar.SetText(1, _(kSubfoldersPrefix) + FormatCount(folders));
  StatusBar.SetText(2, _(kFilesPrefix) + FormatCount(files));
  StatusBar.SetText(3, _(kSizePrefix) + FormatSize(size));
}

void TFormPellion::ShowEstimatedSize() {
  if (!counted_) {
    DiscMeter.hide();
    return;
  }
  // The estimate the check of the output's free space makes.
  DiscMeter.ShowEstimate(EstimatedImageSize(SourceNotes, CheckBoxUseJoliet.get_active()));
}

bool TFormPellion::RunScan(const std::string& path, const Glib::ustring& start_text) {
  BitBtnSelectFolder.SetCaption(_("A_bort"));
  abort_guard_.Arm();
  BitBtnGenerateISOorBatch.set_sensitive(false);
  SetFolderPath(path);
  last_folder_ = path;
  StatusBar.SetText(0, start_text);
  // The bar told of the last build, which was of another choice.
  ClearProgress();
  int64_t files = 0, folders = 0, size = 0;
  FolderNotes notes;
  ScanFolder(path, files, folders, size, &notes, [this](const FolderCounts& so_far) {
    if (GetStatus() == TStatus::Aborted) return;  // the abort request has set the panels
    ShowCounts(so_far.folders, so_far.files, so_far.size);
  });
  BitBtnSelectFolder.SetCaption(_("Select _folder"));
  BitBtnGenerateISOorBatch.set_sensitive(false);
  EditISOLabel.set_sensitive(false);
  const bool aborted = GetStatus() == TStatus::Aborted;
  if (aborted) {
    ShowCounts(0, 0, 0);
    counted_ = false;
    BitBtnSelectOutput.set_sensitive(false);
    StatusBar.SetText(0, _("Operation aborted"));
  } else {
    ShowCounts(folders, files, size);
    SourceNotes = std::move(notes);
    SourceSize = size;
    counted_ = true;
    BitBtnSelectOutput.set_sensitive(true);
    StatusBar.SetText(0, _("Folder loaded !"));
  }
  ShowBootSetup();
  ShowEstimatedSize();
  const bool counted = !aborted && !close_requested_;
  SetStatus(TStatus::Idle);
  if (close_requested_) hide();
  return counted;
}

void TFormPellion::BitBtnSelectFolderClick() {
  SelectionReset();
  if (BitBtnSelectFolder.Shows(_("A_bort"))) {
    AbortRequest();
    return;
  }
  Gtk::FileChooserDialog dialog(*this, _("Select your source directory"), Gtk::FILE_CHOOSER_ACTION_SELECT_FOLDER);
  dialog.add_button(Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
  // The chooser creates the folder of a typed name that does not exist (even of a
  // half-typed one it completed) before it answers with an accepting response, and
  // create-folders does not stop it. Open answers with a response of Pellion's own,
  // which the chooser leaves alone: choosing what to read writes nothing.
  constexpr int kOpenResponse = 1;
  dialog.add_button(Gtk::Stock::OPEN, kOpenResponse);
  dialog.set_default_response(kOpenResponse);
  dialog.set_create_folders(false);
  OpenIn(dialog, last_folder_.empty() ? HomeFolder() : DirName(last_folder_));
  std::string chosen;
  for (;;) {
    const int answer = dialog.run();
    if (answer != kOpenResponse && answer != Gtk::RESPONSE_OK) {  // OK: as a program answers
      // The reset left no source: the status bar and the bar say so, not what was
      // loaded or built before.
      StatusBar.SetText(0, _(kNoStatusText));
      ShowCounts(0, 0, 0);
      ClearProgress();
      return;
    }
    // The chooser keeps links in the path and accepts typed names of folders that
    // do not exist: take the physical path of an existing folder only.
    chosen = RealPath(dialog.get_filename());
    if (!chosen.empty() && IsDirectory(chosen)) break;
    // TRANSLATORS: %1 is a folder's path.
    ShowMessage(dialog, Composed(_("The folder \"%1\" does not exist"), DisplayText(dialog.get_filename())));
  }
  dialog.hide();
  RunScan(chosen, _("Calc folder size ..."));
}

void TFormPellion::FormDropFiles(const std::vector<std::string>& items) {
  if (!BitBtnSelectFolder.is_sensitive()) return;  // a build holds the selection
  if (items.size() >= 2) {
    ShowMessage(*this, _("Select only one folder"));
    return;
  }
  if (items.empty()) return;
  if (!IsDirectory(items[0])) {
    ShowMessage(*this, _("Only folder is allowed"));
    return;
  }
  SelectionReset();
  if (BitBtnSelectFolder.Shows(_("A_bort"))) {
    AbortRequest();
    return;
  }
  RunScan(items[0], _("Calc folder size..."));
}

void TFormPellion::OnDragDataReceived(const Glib::RefPtr<Gdk::DragContext>& context, int, int,
                                      const Gtk::SelectionData& data, guint, guint time) {
  const bool ok = data.get_length() >= 0;
  context->drag_finish(ok, false, time);
  if (ok) FormDropFiles(DroppedItems(data.get_data_as_string()));
}

// ---- output file ----

// No output: the dialog proposes nothing next time, and what needs one is locked.
void TFormPellion::ForgetOutput() {
  remembered_output_.clear();
  EditISOLabel.set_sensitive(false);
  BitBtnGenerateISOorBatch.set_sensitive(false);
  BitBtnAddJob.set_sensitive(false);
}

void TFormPellion::BitBtnSelectOutputClick() {
  SetOutputPath("");
  // Beside the source folder: the image may not lie inside it.
  const std::string chosen = AskSaveName(*this, _("Save ISO file as"), "*.iso", remembered_output_,
                                         folder_path_.empty() ? HomeFolder() : DirName(RealPath(folder_path_)));
  if (chosen.empty()) {
    ForgetOutput();
    return;
  }
  const std::string output = WithDefaultExtension(PhysicalSavePath(chosen), ".iso");
  const std::string refusal = OutputRefusal(output, folder_path_);
  if (!refusal.empty()) {
    ShowMessage(*this, DisplayText(refusal));
    ForgetOutput();
    return;
  }
  // An old image is rebuilt without a word; any other file would be lost to the build.
  if (OutputHoldsOtherFile(output)) {
    const std::string name = BaseName(output);
    Gtk::MessageDialog question(*this,
                                // TRANSLATORS: %1 is a file name.
                                Composed(_("\u201C%1\u201D exists and is not a disc image. Replace it?"), DisplayText(name)),
                                false, Gtk::MESSAGE_QUESTION, Gtk::BUTTONS_YES_NO, true);
    question.set_title(kProgramTitle);
    question.set_default_response(Gtk::RESPONSE_NO);
    const int answer = question.run();
    question.hide();
    if (answer != Gtk::RESPONSE_YES) {
      ForgetOutput();
      return;
    }
  }
  SetOutputPath(output);
  EditISOLabel.set_sensitive(true);
  BitBtnGenerateISOorBatch.set_sensitive(!CheckBoxEnableJobs.get_active());
  BitBtnAddJob.set_sensitive(true);
  remembered_output_ = output;
}

// ---- build ----

void TFormPellion::BitBtnGenerateISOorBatchClick() {
  if (BitBtnGenerateISOorBatch.Shows(_("_Generate ISO"))) {
    RunBuild();
  } else if (BitBtnGenerateISOorBatch.Shows(_("A_bort"))) {
    SetStatus(TStatus::Aborted);
    if (ProcessThread) ProcessThread->WakeUp();
    StatusBar.SetText(0, _("Aborting ISO..."));
    BitBtnGenerateISOorBatch.SetCaption(_("Aborting..."));
    BitBtnGenerateISOorBatch.set_sensitive(false);
  } else {
    WriteBatch();
  }
}

void TFormPellion::RunBuild() {
  // Asked here and not at start: the start must not wait for it.
  const IsoTool tool = CurrentIsoTool();
  if (!CommandLineMode && !tool.Found()) {
    ShowErrorBox(_(kNoIsoToolMessage));
    return;
  }
  BuildAnswers answers;
  // Checks stopped by Abort or a signal end as an aborted build; a question's Cancel
  // ends with nothing changed.
  if (!CommandLineMode && !ConfirmBuild(&answers) && GetStatus() != TStatus::Aborted) return;
  // The answers may set the label or turn Joliet on: the choice is read after them.
  BuildRun build(tool, WindowChoice());
  GroupBoxSettings.set_sensitive(false);
  GroupBoxBoot.set_sensitive(false);
  PanelTop.set_sensitive(false);
  BitBtnGenerateISOorBatch.SetCaption(_("A_bort"));
  BitBtnGenerateISOorBatch.set_sensitive(true);
  abort_guard_.Arm();
  // Enter in the label field started the build; another Enter must not abort it.
  unset_default();
  // The window's build reads the image to boot like again before it starts.
  StatusBar.SetText(0, CommandLineMode ? _("Generating ISO...") : _("Checking..."));
  ProgressBar.set_fraction(0.0);
  ClearResult();
  if (CommandLineMode) {
    // A job has nobody to ask: what the window would ask about, it refuses or says.
    // Its walk and checks stop at Abort or a signal.
    RunChecksBesideWindow([&](const std::function<bool()>& stopped) {
      WalkHooks hooks;
      hooks.stopped = stopped;
      build.JudgeUnattended(job_params_[6], hooks);
    });
    if (GetStatus() != TStatus::Aborted) std::cerr << ForStandardError(build.Warnings());
  } else if (GetStatus() != TStatus::Aborted) {
    // Boot like... reads its image again for the build: beside the window, as the checks
    // did; Abort, closing the window or a signal meanwhile end the build before it starts.
    RunChecksBesideWindow([&](const std::function<bool()>&) { build.TakeAnswers(answers, SourceNotes); });
    if (GetStatus() != TStatus::Aborted) StatusBar.SetText(0, _("Generating ISO..."));
  }

  BuildReport report;
  if (!build.Start(GetStatus() == TStatus::Aborted)) {
    report = build.Finish(nullptr);
  } else {
    SetProcessDone(false);
    std::optional<TProgressShow> progress(std::in_place, ProgressBar);
    ProcessThread = std::make_unique<TThreadProcess>(build.Command(), CheckBoxHideMkisofs.get_active());
    build.Equip(&ProcessThread->Build);
    ProcessThread->ReadChunk = [&progress](const std::string& chunk) { return progress->Feed(chunk); };
    ProcessThread->Start();
    // A signal that came before the worker existed had nothing to wake.
    if (signal_number_ != 0) BitBtnGenerateISOorBatchClick();

    // Sleeps in the event loop rather than beside it: the worker's progress calls and
    // its end wake the loop at once, and the 100 ms tick bounds every wait.
    const guint tick = g_timeout_add(100, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    while (!GetProcessDone()) gtk_main_iteration_do(TRUE);
    g_source_remove(tick);
    // The image is read after the tool (read back, and for its checksum) beside the
    // window, which shows how far the read is and takes Abort as during the build.
    progress.reset();
    const Glib::ustring tool_text = ProgressBar.get_text();
    const double tool_fraction = ProgressBar.get_fraction();
    // An Abort that came once the tool had finished keeps the image, as it always did;
    // one during the read ends the build.
    const bool aborted_before_read = GetStatus() == TStatus::Aborted;
    ImageReadHooks reading;
    reading.stopped = [this, aborted_before_read] { return !aborted_before_read && GetStatus() == TStatus::Aborted; };
    // TRANSLATORS: %1 is a percentage, shown on the progress bar.
    const std::string doing = CheckBoxVerify.get_active() ? _("Verifying \u2026 %1 %%") : _("Computing the checksum\u2026 %1 %%");
    reading.progress = [this, doing](int percent) {
      InvokeOnGuiThread([this, doing, percent] {
        ProgressBar.set_fraction(percent / 100.0);
        ProgressBar.set_text(Composed(doing.c_str(), percent));
      });
    };
    RunBesideWindow([&] { report = build.Finish(&ProcessThread->Build, reading); });
    // Where the tool's last percentage was, for the outcome to be read against.
    ProgressBar.set_text(tool_text);
    ProgressBar.set_fraction(tool_fraction);
  }

  // The panel is narrow: it says the outcome, and the bar the width of the window says
  // the whole sentence where there is more to tell, such as how the image boots.
  StatusBar.SetText(0, OutcomeText(report.outcome));
  const std::string sentence = StatusText(report);
  if (sentence != OutcomeText(report.outcome)) {
    ProgressBar.set_text(sentence);
    SetAccessibleDescription(ProgressBar, sentence);
  }
  if (MadeImage(report.outcome) && report.image_size > 0) DiscMeter.ShowImage(report.image_size);
  // The last percentage would read as a build that is only paused.
  if (report.outcome == BuildOutcome::Aborted) ClearProgress();
  ShowResult(report);
  BitBtnGenerateISOorBatch.SetCaption(_("_Generate ISO"));
  set_default(BitBtnGenerateISOorBatch);
  SetStatus(TStatus::Idle);
  GroupBoxSettings.set_sensitive(true);
  GroupBoxBoot.set_sensitive(true);
  PanelTop.set_sensitive(true);
  BitBtnGenerateISOorBatch.set_sensitive(true);
  ProcessThread.reset();
  outcome_ = report.outcome;
  SignalEndOfBuild(report);

  // Nobody may be there to answer a box: a job, a closing window, a signal.
  const bool unattended = CommandLineMode || close_requested_ || signal_number_ != 0;
  if (unattended) {
    std::cerr << ForStandardError(JobReport(report, output_path_));
  } else if (report.outcome == BuildOutcome::Failed) {
    ShowOutcomeBox(*this, Gtk::MESSAGE_ERROR, report.sentence, report.tool_lines, report.whole_log);
  } else if (report.outcome == BuildOutcome::GeneratedWithWarnings) {
    ShowOutcomeBox(*this, Gtk::MESSAGE_WARNING, report.sentence, report.tool_lines, report.whole_log,
                   DescribeResult(report, output_path_, folder_path_).Lines());
  }

  if (CheckBoxCloseWhenDone.get_active() || unattended) hide();
}

BuildOptions TFormPellion::WindowChoice() {
  BuildOptions choice;
  choice.joliet = CheckBoxUseJoliet.get_active();
  choice.charset = ComboBoxCharsets.Text();
  // A job's label as given, bytes and all; the field shows it readably.
  choice.label = CommandLineMode ? job_params_[2] : std::string(EditISOLabel.get_text());
  choice.output = output_path_;
  choice.folder = folder_path_;
  choice.verify = CheckBoxVerify.get_active();
  choice.checksum = CheckBoxChecksum.get_active();
  // A job's boot is judged where it walks its folder; the window's count found this setup.
  if (!CommandLineMode && SourceNotes.boot.Found()) {
    choice.boot.bootable = CheckBoxBootable.get_active();
    choice.boot.usb = choice.boot.bootable && CheckBoxBootFromStick.get_active() &&
                      CheckBoxBootFromStick.get_sensitive();
    choice.boot.like_image = boot_like_image_;
  }
  return choice;
}

// ---- checks before a build ----

std::function<BuildFacts()> TFormPellion::WindowFacts() {
  // The notes are copied: the walk of a new folder may replace them while the facts
  // are gathered. The tool is asked once, on the thread that first needs it; a
  // script's lines run with it too.
  return [choice = WindowChoice(), notes = SourceNotes] {
    return GatherBuildFacts(choice, CurrentIsoTool().kind, &notes);
  };
}

bool TFormPellion::ConfirmBuild(BuildAnswers* answers) {
  // An answer that changes a setting changes the facts: the checks are made again,
  // and those not yet asked are asked.
  std::vector<CheckId> asked;
  for (bool changed = true; changed;) {
    changed = false;
    std::vector<BuildCheck> failed;
    if (!RunBuildChecks(WindowFacts(), &failed)) return false;
    for (const BuildCheck& check : failed) {
      if (std::find(asked.begin(), asked.end(), check.id) != asked.end()) continue;
      asked.push_back(check.id);
      const CheckAnswer answer = AskCheck(*this, check);
      if (answer == CheckAnswer::Cancel) return false;
      TakeAnswer(check, answers);
      if (answer == CheckAnswer::Change) {
        if (!ApplySettingChange(check)) return false;
        changed = true;
        break;
      }
    }
  }
  return true;
}

bool TFormPellion::RunBuildChecks(const std::function<BuildFacts()>& gather, std::vector<BuildCheck>* failed) {
  LockForChecks(BitBtnGenerateISOorBatch);
  RunChecksBesideWindow([&](const std::function<bool()>& stopped) {
    BuildFacts facts = gather();
    facts.stopped = stopped;
    *failed = FailedChecks(facts);
  });
  UnlockAfterChecks(BitBtnGenerateISOorBatch, _("_Generate ISO"));
  // Aborted, the build's outcome takes the status bar.
  if (GetStatus() == TStatus::Aborted) return false;
  StatusBar.SetText(0, before_checks_.status);
  return true;
}

bool TFormPellion::RunAddChecks(const JobRecord& job, std::string* refusal) {
  const std::function<BuildFacts()> gather = WindowFacts();
  LockForChecks(BitBtnAddJob);
  std::string found;
  RunChecksBesideWindow([&](const std::function<bool()>& stopped) {
    BuildFacts facts = gather();
    facts.stopped = stopped;
    found = AddRefusal(job, facts);
  });
  UnlockAfterChecks(BitBtnAddJob, _("_Add"));
  StatusBar.SetText(0, before_checks_.status);
  const bool stopped = GetStatus() == TStatus::Aborted;
  SetStatus(TStatus::Idle);
  if (close_requested_) hide();
  if (stopped) return false;
  *refusal = found;
  return true;
}

void TFormPellion::LockForChecks(TGlyphButton& button) {
  before_checks_.status = StatusBar.Text(0);
  before_checks_.remove = BitBtnRemoveJob.get_sensitive();
  before_checks_.clear_all = BitBtnClearAll.get_sensitive();
  before_checks_.main_button = BitBtnGenerateISOorBatch.get_sensitive();
  before_checks_.button_had_focus = button.has_focus();
  GroupBoxSettings.set_sensitive(false);
  GroupBoxBoot.set_sensitive(false);
  PanelTop.set_sensitive(false);
  BitBtnRemoveJob.set_sensitive(false);
  BitBtnClearAll.set_sensitive(false);
  BitBtnGenerateISOorBatch.set_sensitive(false);
  button.SetCaption(_("A_bort"));
  button.set_sensitive(true);
  abort_guard_.Arm();
  unset_default();
  StatusBar.SetText(0, _("Checking..."));
}

void TFormPellion::UnlockAfterChecks(TGlyphButton& button, const Glib::ustring& caption) {
  button.SetCaption(caption);
  BitBtnRemoveJob.set_sensitive(before_checks_.remove);
  BitBtnClearAll.set_sensitive(before_checks_.clear_all);
  BitBtnGenerateISOorBatch.set_sensitive(before_checks_.main_button);
  // Abort left the button insensitive until the checks had wound down.
  button.set_sensitive(true);
  if (before_checks_.button_had_focus) button.grab_focus();
  set_default(BitBtnGenerateISOorBatch);
  GroupBoxSettings.set_sensitive(true);
  GroupBoxBoot.set_sensitive(true);
  PanelTop.set_sensitive(true);
}

void TFormPellion::RunChecksBesideWindow(const std::function<void(const std::function<bool()>& stopped)>& checks) {
  const std::function<bool()> stopped = [this] { return GetStatus() == TStatus::Aborted; };
  // Closing the window or a signal stops the checks as Abort does.
  struct Checking {
    bool& flag;
    explicit Checking(bool& f) : flag(f) { flag = true; }
    ~Checking() { flag = false; }
  } checking(checking_);
  RunBesideWindow([&] {
    if (HoldChecksForTest) HoldChecksForTest(stopped);
    if (!stopped()) checks(stopped);
  });
}

bool TFormPellion::ApplySettingChange(const BuildCheck& check) {
  switch (check.change) {
    case SettingChange::SourceFolder:
      // The output and the label stay; what is built is counted first, as a chosen folder is.
      if (!RunScan(check.new_folder, _("Calc folder size ..."))) return false;
      EditISOLabel.set_sensitive(true);
      BitBtnGenerateISOorBatch.set_sensitive(true);
      break;
    case SettingChange::Label:
      EditISOLabel.set_text(check.new_label);
      break;
    case SettingChange::JolietOn:
      CheckBoxUseJoliet.set_active(true);
      break;
    case SettingChange::RemoveLeftovers: {
      const std::string failures = RemoveLeftovers(check.leftovers);
      if (!failures.empty()) ShowMessage(*this, DisplayText(failures));
      break;
    }
    case SettingChange::BootOff:
      CheckBoxBootable.set_active(false);
      break;
    case SettingChange::None:
      break;
  }
  return true;
}

void TFormPellion::SignalEndOfBuild(const BuildReport& report) {
  const BuildOutcome outcome = report.outcome;
  const bool closes = CheckBoxCloseWhenDone.get_active() || close_requested_;
  const EndOfBuildSignals signals =
      SignalsForEndOfBuild(CommandLineMode, outcome, property_is_active().get_value(), closes);
  if (signals.notify) {
    const std::string facts =
        MadeImage(outcome) ? DescribeResult(report, output_path_, folder_path_).Facts() : std::string();
    NotifyBuildEnd(outcome, output_path_, facts, report.sentence);
  }
  if (signals.urgency_hint) set_urgency_hint(true);
}

void TFormPellion::ShowResult(const BuildReport& report) {
  if (!MadeImage(report.outcome)) return ClearResult();
  const ResultText result = DescribeResult(report, output_path_, folder_path_);
  result_image_ = output_path_;
  const Glib::ustring proof = DisplayText(result.Proof());
  LabelResult.set_text(proof);
  // Small, and the sum in a type whose digits line up with another copy of it.
  Pango::AttrList look;
  Pango::Attribute small = Pango::Attribute::create_attr_scale(PANGO_SCALE_SMALL);
  look.insert(small);
  const size_t sum = proof.raw().find(report.sha256);
  if (!report.sha256.empty() && sum != std::string::npos) {
    Pango::Attribute mono = Pango::Attribute::create_attr_family("Monospace");
    mono.set_start_index(static_cast<unsigned>(sum));
    mono.set_end_index(static_cast<unsigned>(sum + report.sha256.size()));
    look.insert(mono);
  }
  LabelResult.set_attributes(look);
  const Glib::ustring whole = DisplayText(result.Lines());
  LabelResult.set_tooltip_text(whole);
  SetAccessibleDescription(LabelResult, whole);
  ButtonOpenFolder.show();
}

void TFormPellion::ClearResult() {
  LabelResult.set_text("");
  LabelResult.set_has_tooltip(false);
  SetAccessibleDescription(LabelResult, "");
  ButtonOpenFolder.hide();
}

void TFormPellion::ButtonOpenFolderClick() {
  const std::string folder = DirName(result_image_);
  // The file manager opens on the screen of the window, and in front of it.
  GdkAppLaunchContext* context = gdk_app_launch_context_new();
  gdk_app_launch_context_set_screen(context, get_screen()->gobj());
  gdk_app_launch_context_set_timestamp(context, gtk_get_current_event_time());
  std::string failure = OpenInFileManager(folder, G_APP_LAUNCH_CONTEXT(context));
  g_object_unref(context);
  if (failure.empty()) return;
  if (failure.back() != '.') failure += ".";
  // TRANSLATORS: %1 is the folder's path, quoted.
  const std::string what = Composed(_("The image's folder %1 could not be shown in a file manager."),
                                    Quoted(DisplayText(folder)));
  Gtk::MessageDialog box(*this, what, false, Gtk::MESSAGE_ERROR, Gtk::BUTTONS_OK, true);
  box.set_title(kProgramTitle);
  box.set_secondary_text(DisplayText(failure));
  box.run();
}

// ---- command-line job ----

bool TFormPellion::OnMapEvent(GdkEventAny*) {
  // Without a window manager a new window gets no focus: the first mapping counts as
  // the first activation too.
  if (CommandLineMode && !activated_) Glib::signal_idle().connect_once([this] { FormActivate(); });
  return false;
}

bool TFormPellion::OnFocusIn(GdkEventFocus*) {
  set_urgency_hint(false);  // the user has come to see
  if (CommandLineMode && !activated_) Glib::signal_idle().connect_once([this] { FormActivate(); });
  return false;
}

void TFormPellion::FormActivate() {
  // A job ended by a signal before it began never begins.
  if (!CommandLineMode || activated_ || signal_number_ != 0) return;
  activated_ = true;
  const auto& p = job_params_;
  SetFolderPath(p[0]);
  SetOutputPath(p[1]);
  EditISOLabel.set_text(DisplayText(p[2]));
  StatusBar.SetText(1, _(kSubfoldersPrefix) + DisplayText(p[3]));
  StatusBar.SetText(2, _(kFilesPrefix) + DisplayText(p[4]));
  StatusBar.SetText(3, _(kSizePrefix) + DisplayText(p[5]));
  if (p[6] == "None") {
    CheckBoxUseJoliet.set_active(false);
  } else {
    CheckBoxUseJoliet.set_active(true);
    ComboBoxCharsets.SetText(p[6]);
  }
  BitBtnGenerateISOorBatch.SetCaption(_("_Generate ISO"));
  BitBtnGenerateISOorBatchClick();
}

// ---- job list ----

namespace {
// The count cells cut a fixed number of characters, not the prefix: the folders
// cell keeps one leading blank, which separates it from the label in a script line.
std::string Cut(const Glib::ustring& text, size_t count) {
  return text.size() <= count ? std::string() : std::string(text.substr(count));
}

// The count behind a panel's caption, cut where the C locale's caption is cut after
// c_cut characters (12, 8 and 11: the first keeps the blank before its count), so
// that the script holds the same values in every language.
std::string CutCaption(const Glib::ustring& text, const char* caption, size_t c_cut) {
  const size_t left_of_caption = Glib::ustring(caption).size() - c_cut;
  return Cut(text, Glib::ustring(_(caption)).size() - left_of_caption);
}
}  // namespace

void TFormPellion::BitBtnAddJobClick() {
  if (BitBtnAddJob.Shows(_("A_bort"))) {
    SetStatus(TStatus::Aborted);
    BitBtnAddJob.set_sensitive(false);
    return;
  }
  JobRecord job;
  job.folders = CutCaption(StatusBar.Text(1), kSubfoldersPrefix, 12);
  job.files = CutCaption(StatusBar.Text(2), kFilesPrefix, 8);
  job.size = CutCaption(StatusBar.Text(3), kSizePrefix, 11);
  job.input = folder_path_;
  job.output = output_path_;
  job.label = EditISOLabel.get_text();
  job.charset = CheckBoxUseJoliet.get_active() ? ComboBoxCharsets.Text() : std::string("None");
  // A script line that would build nothing, or fail, is refused now, while it can be mended.
  std::string refusal;
  if (!RunAddChecks(job, &refusal)) return;
  if (!refusal.empty()) {
    ShowMessage(*this, DisplayText(refusal));
    return;
  }
  ListViewJobs.Append(job);
}

void TFormPellion::BitBtnRemoveJobClick() {
  const int selected = ListViewJobs.SelectedIndex();
  if (selected < 0)
    ShowMessage(*this, _("Select a job"));
  else
    ListViewJobs.Delete(selected);
  ListViewJobs.ClearSelection();
}

void TFormPellion::BitBtnClearAllClick() {
  while (ListViewJobs.Count() > 0) ListViewJobs.Delete(ListViewJobs.Count() - 1);
}

void TFormPellion::ListViewJobsInsert() {
  const bool any = ListViewJobs.Count() >= 1;
  BitBtnClearAll.set_sensitive(any);
  BitBtnRemoveJob.set_sensitive(any);
  BitBtnGenerateISOorBatch.set_sensitive(any);
}

void TFormPellion::ListViewJobsDeletion() {
  // The row being deleted is still counted.
  const bool any_left = ListViewJobs.Count() >= 2;
  BitBtnClearAll.set_sensitive(any_left);
  BitBtnRemoveJob.set_sensitive(any_left);
  BitBtnGenerateISOorBatch.set_sensitive(any_left);
}

// ---- batch script ----

void TFormPellion::WriteBatch() {
  // Choosing an existing script appends to it: nothing is replaced, nothing to confirm.
  const std::string chosen = AskSaveName(*this, _("Save file as"), "*.sh", remembered_script_, HomeFolder());
  if (chosen.empty()) return;
  const std::string path = WithDefaultExtension(chosen, ".sh");
  remembered_script_ = path;

  std::vector<JobRecord> jobs;
  for (int i = 0; i < ListViewJobs.Count(); ++i) jobs.push_back(ListViewJobs.Row(i));
  WriteScript(path, ExecutableDir(), jobs);
  StatusBar.SetText(0, _("Generated Batch"));

  Gtk::MessageDialog question(*this, _("Do you wish to Execute now this batch job?\nBy pressing Yes Pellion will close"),
                              false, Gtk::MESSAGE_QUESTION, Gtk::BUTTONS_YES_NO, true);
  question.set_title(_("Question"));
  question.set_default_response(Gtk::RESPONSE_YES);
  const int answer = question.run();
  question.hide();
  if (answer != Gtk::RESPONSE_YES) return;
  // The window has said it will close: it goes now rather than stand frozen while the
  // jobs run. Hiding it ends the event loop once this handler returns.
  hide();
  Gdk::Display::get_default()->flush();
  RunScript(path);
}
