// SPDX-License-Identifier: GPL-2.0-or-later
// The main window of Pellion and the routines behind its folder choice.
#pragma once

#include <gtkmm.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ThreadProcess.h"
#include "abortguard.h"
#include "buildchecks.h"
#include "buildrun.h"
#include "desktopnotice.h"
#include "folderwalk.h"
#include "joblist.h"
#include "widgets.h"

// State of the current long operation. Only Idle and Aborted are ever stored.
enum class TStatus { Idle = 0, Run = 1, Aborted = 2 };

class TFormPellion;
class TFormCharsetsInfo;

// The one main window, set as soon as it exists.
extern TFormPellion* FormPellion;
// The charset list's index as last picked by the user or restored from the settings.
extern int SelectedCharsetIndex;
// True when the program was started with the seven job parameters.
extern bool CommandLineMode;

// Counts the sub-folders, files and bytes below path, following links, leaving out
// hidden entries, sockets, pipes and devices; adds to notes, when given, what the build
// will meet (see FolderNotes). Walks beside the window, which keeps answering, and
// hands show the counts so far at most ten times a second; ends within a few
// milliseconds once FormPellion's Status is Aborted.
void ScanFolder(const std::string& path, int64_t& files, int64_t& folders, int64_t& size,
                FolderNotes* notes = nullptr, const std::function<void(const FolderCounts&)>& show = {});
// True when path exists and is a folder, following links.
bool IsDirectory(const std::string& path);
// True when the folder that will hold output is folder or lies below it (OutputInsideFolder).
bool IsOutputInsideFolder(const std::string& output, const std::string& folder);


class TFormPellion : public Gtk::Window {
 public:
  // args: the command-line parameters after the program name.
  explicit TFormPellion(const std::vector<std::string>& args);
  ~TFormPellion() override;

  // What the last completed count noted about the source folder; empty while no
  // count has completed since the last selection.
  const FolderNotes& ScanNotes() const { return SourceNotes; }
  // Exit status of the program: 128 + n when ended by signal n, else that of the
  // last build: 0 built, 1 failed, 2 aborted, 3 built with entries left out.
  int ExitCode() const { return ProgramExitStatus(outcome_, signal_number_); }
  // SIGINT, SIGTERM and SIGHUP abort a build and close the window, as the close
  // button does. The program's entry calls it once.
  void CatchEndSignals();
  void SignalReceived(int signal_number);

  // Handlers, named after their control and event.
  void FormCreate();
  void FormDestroy();
  void FormActivate();
  void FormDropFiles(const std::vector<std::string>& items);
  void CheckBoxEnableJobsChange();
  void CheckBoxUseJolietChange();
  // The label field's tooltip tells how systems will show the label, as it is typed.
  void ShowLabelViews();
  void ComboBoxCharsetsChange();
  // The boot rule: what the boot group shows and offers for the folder's setup.
  void CheckBoxBootableChange();
  void ButtonBootLikeClick();
  // Shows the folder of the image that LabelResult tells of in the desktop's file manager.
  void ButtonOpenFolderClick();
  void BitBtnSelectFolderClick();
  void BitBtnSelectOutputClick();
  void BitBtnGenerateISOorBatchClick();
  void BitBtnCharsetInfoClick();
  void BitBtnAddJobClick();
  void BitBtnRemoveJobClick();
  void BitBtnClearAllClick();
  void ListViewJobsInsert();
  void ListViewJobsDeletion();
  void ImageDonateClick();
  void ImageNorvaneClick();
  void LabelMadeByClick();
  void LabelThxClick();

  void LoadSettings(const std::string& path);
  void SaveSettings(const std::string& path);

  // The source folder and the output file as bytes; the edits show them readably.
  const std::string& FolderPath() const { return folder_path_; }
  const std::string& OutputPath() const { return output_path_; }
  void SetFolderPath(const std::string& path);
  void SetOutputPath(const std::string& path);

  // The state shared with the worker, read under StatusLock.
  TStatus GetStatus();
  bool GetProcessDone();
  // For tests only: the state as a handler would set it, and whether a worker exists.
  void SetStatusForTest(TStatus status) { SetStatus(status); }
  bool WorkerExistsForTest() const { return ProcessThread != nullptr; }

  // Top band
  Gtk::VBox BandsBox;
  Gtk::Table PanelTop;
  TGlyphButton BitBtnSelectFolder;
  TGlyphButton BitBtnSelectOutput;
  Gtk::Entry EditFolder;
  Gtk::Entry EditOutput;
  Gtk::Label LabelISOLabel;
  Gtk::Entry EditISOLabel;
  // Beside the label, once a folder is counted: the image's size against the discs.
  TDiscMeter DiscMeter;
  // "Settings" group
  Gtk::Frame GroupBoxSettings;
  Gtk::HBox SettingsRow;
  Gtk::CheckButton CheckBoxHideMkisofs;
  Gtk::CheckButton CheckBoxEnableJobs;
  Gtk::CheckButton CheckBoxCloseWhenDone;
  Gtk::CheckButton CheckBoxUseJoliet;
  TCharsetCombo ComboBoxCharsets;
  TGlyphButton BitBtnCharsetInfo;
  // A second row: what is done with the image once it is built, and the result: what
  // was verified and the sum it got, and its folder a click away.
  Gtk::VBox SettingsRows;
  Gtk::HBox AfterBuildRow;
  Gtk::CheckButton CheckBoxVerify;
  Gtk::CheckButton CheckBoxChecksum;
  Gtk::Label LabelResult;  // of the last build that made an image, selectable; empty until one is made
  Gtk::Button ButtonOpenFolder;  // shown while LabelResult tells of an image
  // Boot group: shown when the counted folder holds a boot setup; its line is the
  // group's caption. The choice follows the folder and is never saved.
  Gtk::Frame GroupBoxBoot;
  Gtk::Label LabelBoots;
  Gtk::VBox BootBox;
  Gtk::HBox BootRow;
  Gtk::CheckButton CheckBoxBootable;
  Gtk::CheckButton CheckBoxBootFromStick;
  Gtk::Button ButtonBootLike;
  Gtk::Label LabelBootProblems;
  // "Job List" group, shown in the jobs layout
  Gtk::Frame GroupBoxJobList;
  Gtk::VBox JobListBox;
  TJobList ListViewJobs;
  Gtk::HBox PanelJobList;
  TGlyphButton BitBtnAddJob;
  TGlyphButton BitBtnRemoveJob;
  TGlyphButton BitBtnClearAll;
  // Lower band: main button and credits
  Gtk::HBox PanelDown;
  TGlyphButton BitBtnGenerateISOorBatch;
  Gtk::Image DonatePicture, LogoPicture;
  Gtk::Label MadeByText, ThxText;
  TLink ImageDonate;
  TLink LabelMadeBy;
  TLink LabelThx;
  TLink ImageNorvane;
  Gtk::ProgressBar ProgressBar;
  TStatusPanels StatusBar;

  // What the last count of the source folder found: its bytes, and what it noted
  // beyond its three counts.
  int64_t SourceSize = 0;
  FolderNotes SourceNotes;

 private:
  // The worker reads Status and writes ProcessDone.
  friend class TThreadProcess;

  void InitPanelTop();
  void InitGroupBoxSettings();
  void InitGroupBoxBoot();
  void InitGroupBoxJobList();
  void InitPanelDown();
  void ConnectSignals();
  void ApplyCompactLayout();
  void ApplyJobsLayout();
  // The heights of the layouts with the bands shown now.
  int CompactHeight();
  int JobsHeight();
  // The boot group for the last count: shown with the choice a folder starts with
  // when it found a setup, hidden otherwise; the window's height follows.
  void ShowBootSetup();
  void SetHeightLimits(int min_height, int max_height);
  int CurrentWidth();
  // True when the folder was counted to its end.
  bool RunScan(const std::string& path, const Glib::ustring& start_text);
  void ShowCounts(int64_t folders, int64_t files, int64_t size);
  // The meter with the estimate for the last count and the Joliet choice; hidden
  // while no count has completed.
  void ShowEstimatedSize();
  void SelectionReset();
  void ForgetOutput();
  // The progress bar at 0, with no text.
  void ClearProgress();
  void AbortRequest();
  bool OnDeleteEvent(GdkEventAny* event);
  bool OnMapEvent(GdkEventAny* event);
  bool OnFocusIn(GdkEventFocus* event);
  void OnDragDataReceived(const Glib::RefPtr<Gdk::DragContext>& context, int x, int y,
                          const Gtk::SelectionData& data, guint info, guint time);
  void RunBuild();
  // The checks before a build read and parse the folder's files, which can take long:
  // they gather their facts and run beside the window (the main button reads Abort
  // meanwhile), and Abort, closing the window or a signal stops them. False when stopped.
  bool RunBuildChecks(const std::function<BuildFacts()>& gather, std::vector<BuildCheck>* failed);
  // Add's check of a job, beside the window as a build's checks are: Add reads Abort
  // meanwhile. False when stopped; *refusal is then empty.
  bool RunAddChecks(const JobRecord& job, std::string* refusal);
  // The window while checks run beside it: what would change their input is locked,
  // and button reads Abort. Unlock gives each control back the state it had.
  void LockForChecks(TGlyphButton& button);
  void UnlockAfterChecks(TGlyphButton& button, const Glib::ustring& caption);
  // Runs checks beside the window, given what tells them to stop.
  void RunChecksBesideWindow(const std::function<void(const std::function<bool()>& stopped)>& checks);
  void WriteBatch();
  // Puts the checks that fail to the user before a build, in their order. True when
  // the build may start, with what the answers settled in *answers. (A command-line
  // job is judged by BuildRun: nobody can be asked.) False also when Abort or a signal
  // stopped the checks: Status then reads Aborted.
  bool ConfirmBuild(BuildAnswers* answers);
  // False when the change could not be made: a count it started was aborted.
  bool ApplySettingChange(const BuildCheck& check);
  // What the window holds for a build: folder, output, label, Joliet and charset.
  BuildOptions WindowChoice();
  // What the checks look at, from the window and the last count: the window is read
  // now, on the GUI thread, and the files when the result is called, on any thread.
  std::function<BuildFacts()> WindowFacts();
  // At the end of a build, before Close when done hides the window: tells a user who
  // is not looking (a notification, and the urgency hint on a window that stays).
  void SignalEndOfBuild(const BuildReport& report);
  // The result row for the build's report: what it made, or nothing.
  void ShowResult(const BuildReport& report);
  void ClearResult();
  void SetStatus(TStatus status);
  void SetProcessDone(bool done);

  std::string folder_path_;
  std::string output_path_;
  std::string last_folder_;        // the source chosen last, where the folder dialog opens
  std::string remembered_output_;  // proposed by the output dialog next time
  std::string remembered_script_;  // proposed by the script dialog next time
  std::string boot_like_image_;    // chosen with Boot like... for this folder; "" for none
  std::string result_image_;       // the image LabelResult tells of
  std::vector<std::string> job_params_;
  bool activated_ = false;
  bool counted_ = false;  // SourceNotes hold a completed count of the source
  bool close_requested_ = false;  // the window was closed while a scan or build ran
  bool checking_ = false;  // the checks before a build or an Add run beside the window
  // What LockForChecks found, for UnlockAfterChecks to give back.
  struct Unlocked {
    Glib::ustring status;
    bool remove = false, clear_all = false, main_button = false;
    bool button_had_focus = false;  // the keyboard goes on from where it was
  } before_checks_;
  BuildOutcome outcome_ = BuildOutcome::Generated;  // of the last build
  int signal_number_ = 0;  // the first of the signals that end the program
  std::vector<guint> signal_sources_;
  int compact_height_ = 0;
  TAbortGuard abort_guard_;  // of the button that reads Abort now

  // Shared with the worker thread, and Status with a count beside the window:
  // StatusLock guards every single access while either runs.
  std::unique_ptr<TThreadProcess> ProcessThread;
  std::mutex StatusLock;
  bool ProcessDone = false;
  TStatus Status = TStatus::Idle;
};
