// SPDX-License-Identifier: GPL-2.0-or-later
// The main window as a user first meets it: its two layouts, the rules that tie
// controls to the check boxes, the settings file read at start and written at the
// end, the common error box, and the charsets window.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include <gdk/gdkkeysyms.h>

#include "charsets.h"
#include "gtk_test_kit.h"
#include "pellion_fixture.h"
#include "privileges.h"
#include "x11_windows.h"


using namespace testkit;

namespace {
const char* const kBoxTail = "\n\nPress OK to ignore and risk data corruption.\nPress Abort to kill the program.";
}

// An empty fixture, so the tests below run under their own name and share PellionTest's helpers
// such as Open, form_, info_ and CloseAndReadSettings.
class WindowTest : public PellionTest {};

// With no settings file, all four boxes start checked and the charset is UTF-8 at index 54. The
// window uses the jobs layout at 581x424 with "Generate Batch" disabled. At the end the file gets
// every key in a fixed order, Verify and Checksum included.
TEST_F(WindowTest, WithoutSettingsFileOpensInJobsLayoutAndWritesSixLinesAtExit) {
  Open();
  EXPECT_TRUE(form_->CheckBoxHideMkisofs.get_active());
  EXPECT_TRUE(form_->CheckBoxEnableJobs.get_active());
  EXPECT_TRUE(form_->CheckBoxCloseWhenDone.get_active());
  EXPECT_TRUE(form_->CheckBoxUseJoliet.get_active());
  EXPECT_EQ(form_->ComboBoxCharsets.Text(), "UTF-8");  // the charset of the tests' locale
  // SelectedCharsetIndex records the user's pick, which is kept apart from the list's present
  // index; UseJolietAndCharsetRules shows the two diverging.
  EXPECT_EQ(SelectedCharsetIndex, 54);
  EXPECT_TRUE(form_->GroupBoxJobList.get_visible());
  EXPECT_EQ(form_->BitBtnGenerateISOorBatch.Caption(), "Generate Batch");
  EXPECT_FALSE(form_->BitBtnGenerateISOorBatch.is_sensitive());
  // The text after << is printed only when the wait fails, and it shows the size the window did
  // reach.
  EXPECT_TRUE(WaitForSize(581, 424)) << ClientWidth() << "x" << ClientHeight();
  EXPECT_EQ(CloseAndReadSettings(),
            "[Settings]\nHidemkisofs=1\nEnableJobs=1\nCloseWhenDone=1\nUseJoliet=1\nCharsetIndex=54\nVerify=1\n"
            "Checksum=1\n");
}

TEST_F(WindowTest, EnableJobsSwitchesBetweenFixedCompactAndTallJobsLayout) {
  Open("[Settings]\nEnableJobs=0\n");
  ASSERT_TRUE(WaitForSize(581, 263)) << ClientWidth() << "x" << ClientHeight();
  EXPECT_FALSE(form_->GroupBoxJobList.get_visible());
  EXPECT_EQ(form_->BitBtnGenerateISOorBatch.Caption(), "Generate ISO");

  // Each step does one thing and then waits for the client size it expects. SCOPED_TRACE labels
  // any failure with what.
  struct Step {
    const char* what;
    std::function<void()> act;
    int width, height;
  };
  // Compact keeps its height at 263 and its width at 500 or more, while jobs needs a height of 424
  // or more. Turning jobs off at 640x560 gives 640x263, and turning it back on gives exactly 424,
  // not the earlier 560.
  const Step steps[] = {
      {"compact: the height can't change, the width can", [&] { form_->resize(700, 320); }, 700, 263},
      {"compact: not narrower than 500", [&] { form_->resize(300, 263); }, 500, 263},
      {"jobs on: 424 high", [&] { form_->CheckBoxEnableJobs.set_active(true); }, 500, 424},
      {"jobs: taller is allowed", [&] { form_->resize(640, 520); }, 640, 520},
      {"jobs: not lower than 424", [&] { form_->resize(640, 300); }, 640, 424},
      {"taller again", [&] { form_->resize(640, 560); }, 640, 560},
      {"jobs off: compact again", [&] { form_->CheckBoxEnableJobs.set_active(false); }, 640, 263},
      {"jobs on after enlarging: back to exactly 424", [&] { form_->CheckBoxEnableJobs.set_active(true); }, 640, 424},
  };
  // The steps run in order and each starts from the size the one before left. For example, "jobs
  // on" expects width 500 because the step before clamped the width to 500.
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    s.act();
    EXPECT_TRUE(WaitForSize(s.width, s.height)) << ClientWidth() << "x" << ClientHeight();
  }
  EXPECT_TRUE(form_->GroupBoxJobList.get_visible());
  EXPECT_EQ(form_->BitBtnGenerateISOorBatch.Caption(), "Generate Batch");
  EXPECT_FALSE(form_->BitBtnGenerateISOorBatch.is_sensitive());
}

// In the compact layout "Generate ISO" stays disabled with only a folder. Once an output path is
// set, turning jobs on and then off again is expected to leave the button enabled.
TEST_F(WindowTest, EnableJobsOffWithFolderButNoOutputGivesDisabledGenerateIso) {
  Open();
  form_->SetFolderPath("/tmp");
  form_->CheckBoxEnableJobs.set_active(false);
  EXPECT_EQ(form_->BitBtnGenerateISOorBatch.Caption(), "Generate ISO");
  EXPECT_FALSE(form_->BitBtnGenerateISOorBatch.is_sensitive());
  form_->SetOutputPath("/var/tmp/x.iso");
  form_->CheckBoxEnableJobs.set_active(true);
  form_->CheckBoxEnableJobs.set_active(false);
  EXPECT_TRUE(form_->BitBtnGenerateISOorBatch.is_sensitive());
}

TEST_F(WindowTest, UseJolietAndCharsetRules) {
  Open("[Settings]\nCharsetIndex=8\n");
  // Index 8 reads back as "iso8859-9 ", blank included, so any comparison with item text must keep
  // the blank.
  EXPECT_EQ(form_->ComboBoxCharsets.Text(), "iso8859-9 ");  // the trailing blank belongs to the item
  // A pick by the user runs the charset rule.
  form_->ComboBoxCharsets.set_active(21);
  EXPECT_EQ(SelectedCharsetIndex, 21);
  EXPECT_EQ(form_->ComboBoxCharsets.Text(), "KOI8-R ");
  // Selecting from code does not.
  form_->ComboBoxCharsets.SetItemIndex(3);
  EXPECT_EQ(SelectedCharsetIndex, 21);

  // With Joliet off, the list and its info button are disabled, but neither the list's index (3)
  // nor the pick (21) changes.
  form_->CheckBoxUseJoliet.set_active(false);
  EXPECT_FALSE(form_->ComboBoxCharsets.is_sensitive());
  EXPECT_FALSE(form_->BitBtnCharsetInfo.is_sensitive());
  EXPECT_EQ(form_->ComboBoxCharsets.ItemIndex(), 3);
  EXPECT_EQ(SelectedCharsetIndex, 21);
  form_->CheckBoxUseJoliet.set_active(true);
  EXPECT_TRUE(form_->ComboBoxCharsets.is_sensitive());
  EXPECT_TRUE(form_->BitBtnCharsetInfo.is_sensitive());
  // The saved index is the one picked, not the list's present one.
  EXPECT_NE(CloseAndReadSettings().find("CharsetIndex=21\n"), std::string::npos);
}

// The list holds only the selected charset until the window shows; what code reads
// and sets of it is the same before and after the whole list comes.
TEST_F(WindowTest, CharsetListComesWholeOnceTheWindowShows) {
  // The form is built directly rather than through Open, so the list can be examined before the
  // window has ever been shown.
  WriteFile(SettingsPath(), "[Settings]\nCharsetIndex=8\n");
  form_ = std::make_unique<TFormPellion>(std::vector<std::string>{});
  TCharsetCombo& list = form_->ComboBoxCharsets;
  // Counts the model's rows: 1 before the window shows, charsets::kCount after.
  const auto rows = [&] { return static_cast<int>(list.get_model()->children().size()); };
  EXPECT_EQ(rows(), 1);
  EXPECT_EQ(list.ItemIndex(), 8);
  EXPECT_EQ(list.Text(), "iso8859-9 ");
  // Valid indexes run from 0 to kCount-1, so kCount is ignored and 8 stays. Then -1 clears the
  // selection, leaving an empty Text.
  list.SetItemIndex(charsets::kCount);  // out of the list: ignored
  list.SetItemIndex(-1);
  EXPECT_EQ(list.ItemIndex(), -1);
  EXPECT_EQ(list.Text(), "");
  // "koi8-r " matches the item "KOI8-R " regardless of case and selects 21, and the list then
  // shows the item's own spelling.
  list.SetText("koi8-r ");
  EXPECT_EQ(list.ItemIndex(), 21);
  EXPECT_EQ(std::string(list.get_active_text()), "KOI8-R ");
  EXPECT_EQ(SelectedCharsetIndex, 8);  // none of it was the user's pick

  // Once the window is mapped, the whole list arrives. The wait lasts until every row is present,
  // and the selection made earlier (21) carries over.
  ASSERT_TRUE(ShowAndWaitMapped(*form_));
  ASSERT_TRUE(RunUntil([&] { return rows() == charsets::kCount; }));
  EXPECT_EQ(list.ItemIndex(), 21);
  EXPECT_EQ(list.Text(), "KOI8-R ");
  EXPECT_EQ(SelectedCharsetIndex, 8);
  // Unlike SetItemIndex and SetText, set_active counts as the user's pick.
  list.set_active(3);  // as a pick from the popup
  EXPECT_EQ(SelectedCharsetIndex, 3);
  EXPECT_EQ(list.Text(), charsets::kItems[3]);
}

TEST_F(WindowTest, SettingsFileEdgeCases) {
  // One case per file: what the boxes and the charset must read at start, an optional change, and
  // the exact file written at the end.
  struct Case {
    const char* what;
    const char* file;
    bool hide, jobs, close, joliet;
    int index;
    std::function<void(TFormPellion&)> change;  // what the user does before the end
    const char* saved;                          // the whole file after the end
  };
  const auto nothing = [](TFormPellion&) {};
  // Only "1"-like numbers count as on: "true" and "yes" read as 0, "10" as 1, and an empty value
  // as the default. Keys already in the file keep their place and the missing ones follow in fixed
  // order. Index 99 and "abc" fall back to 54, and -1 is kept. Other sections and comments
  // survive, but "key = value" loses its blanks, runs of blank lines shrink to one, and sections
  // are separated by one blank line.
  const Case cases[] = {
      {"'true' reads as off, an empty value as the default",
       "[Settings]\nEnableJobs=true\nCloseWhenDone=\nHidemkisofs=10\nUseJoliet=yes\n", true, false, true, false, 54,
       nothing,
       "[Settings]\nEnableJobs=0\nCloseWhenDone=1\nHidemkisofs=1\nUseJoliet=0\nCharsetIndex=54\nVerify=1\nChecksum=1\n"},
      {"CharsetIndex 99 is ignored: UTF-8 stays and is saved", "[Settings]\nCharsetIndex=99\n", true, true, true,
       true, 54, nothing,
       "[Settings]\nCharsetIndex=54\nHidemkisofs=1\nEnableJobs=1\nCloseWhenDone=1\nUseJoliet=1\nVerify=1\n"
       "Checksum=1\n"},
      {"CharsetIndex -1 selects nothing and is saved back", "[Settings]\nCharsetIndex=-1\n", true, true, true, true,
       -1, nothing,
       "[Settings]\nCharsetIndex=-1\nHidemkisofs=1\nEnableJobs=1\nCloseWhenDone=1\nUseJoliet=1\nVerify=1\n"
       "Checksum=1\n"},
      {"CharsetIndex abc gives the locale's charset", "[Settings]\nCharsetIndex=abc\n", true, true, true, true, 54,
       nothing, "[Settings]\nCharsetIndex=54\nHidemkisofs=1\nEnableJobs=1\nCloseWhenDone=1\nUseJoliet=1\nVerify=1\n"
       "Checksum=1\n"},
      {"a named index is kept", "[Settings]\nCharsetIndex=0\n", true, true, true, true, 0, nothing,
       "[Settings]\nCharsetIndex=0\nHidemkisofs=1\nEnableJobs=1\nCloseWhenDone=1\nUseJoliet=1\nVerify=1\n"
       "Checksum=1\n"},
      {"a lower-case key is found and replaced on its own line",
       "[settings]\nhidemkisofs=0\n", false, true, true, true, 54,
       [](TFormPellion& f) { f.CheckBoxHideMkisofs.set_active(true); },
       "[settings]\nhidemkisofs=1\nEnableJobs=1\nCloseWhenDone=1\nUseJoliet=1\nCharsetIndex=54\nVerify=1\nChecksum=1\n"},
      {"other sections and comments stay; Use Joliet off keeps the charset",
       "; made by hand\n[Other]\nkey = value\n\n\n[Settings]\n; mine\nCharsetIndex=7\nUseJoliet=1\n[Last]\nz=9\n",
       true, true, true, true, 7, [](TFormPellion& f) { f.CheckBoxUseJoliet.set_active(false); },
       "; made by hand\n\n[Other]\nkey=value\n\n[Settings]\n; mine\nCharsetIndex=7\nUseJoliet=0\nHidemkisofs=1\n"
       "EnableJobs=1\nCloseWhenDone=1\nVerify=1\nChecksum=1\n\n[Last]\nz=9\n"},
  };
  // Each case opens a fresh window on its own file, so no state passes between cases.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Open(std::string(c.file));
    EXPECT_EQ(form_->CheckBoxHideMkisofs.get_active(), c.hide);
    EXPECT_EQ(form_->CheckBoxEnableJobs.get_active(), c.jobs);
    EXPECT_EQ(form_->CheckBoxCloseWhenDone.get_active(), c.close);
    EXPECT_EQ(form_->CheckBoxUseJoliet.get_active(), c.joliet);
    EXPECT_EQ(form_->ComboBoxCharsets.ItemIndex(), c.index);
    EXPECT_EQ(SelectedCharsetIndex, c.index);
    // With nothing selected, the shown text must be empty too.
    if (c.index < 0) {
      EXPECT_EQ(form_->ComboBoxCharsets.Text(), "");
    }
    // The change runs before the window closes, so the file written at the end includes it.
    c.change(*form_);
    EXPECT_EQ(CloseAndReadSettings(), c.saved);
  }
}

// The file is replaced on disk while the window is open. At close, the window's values overwrite
// [Settings] (EnableJobs=0, CharsetIndex=54, not the 3 on disk), while [Mine] is kept. So the file
// is read again when it is saved.
TEST_F(WindowTest, HandEditedFileWhileRunningKeepsItsOtherContent) {
  Open("[Settings]\nEnableJobs=0\n");
  WriteFile(SettingsPath(), "[Settings]\nEnableJobs=1\nCharsetIndex=3\n[Mine]\nx=1\n");
  EXPECT_EQ(CloseAndReadSettings(),
            "[Settings]\nEnableJobs=0\nCharsetIndex=54\nHidemkisofs=1\nCloseWhenDone=1\nUseJoliet=1\nVerify=1\n"
            "Checksum=1\n\n[Mine]\nx=1\n");
}

// Mode 0000 makes both the read at start and the write at end fail. Mode 0444 lets the read
// succeed and only the write fail.
TEST_F(WindowTest, SettingsFileThatCannotBeReadOrWrittenReachesTheErrorBox) {
  struct Case {
    const char* what;
    mode_t mode;
    const char* at_start;  // expected error at start, or nullptr
    const char* at_end;
  };
  const Case cases[] = {
      {"unreadable", 0000, "Permission denied", "Permission denied"},
      {"read-only", 0444, nullptr, "Permission denied"},
  };
  // Neither case may alter this text, which proves that a failed write leaves the file as it was.
  const std::string original = "[Settings]\nEnableJobs=0\nCharsetIndex=5\n[Keep]\na=1\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(SettingsPath(), original);
    chmod(SettingsPath().c_str(), c.mode);
    {
      DropFileAccessRights as_a_user;
      // Expected boxes are listed in the order they must appear. They are scripted before the form
      // is built, because the start-up read runs during construction.
      DialogScript boxes;
      if (c.at_start) boxes.Message(c.at_start);
      boxes.Message(c.at_end).Arm(20000);
      form_ = std::make_unique<TFormPellion>(std::vector<std::string>{});
      ASSERT_TRUE(ShowAndWaitMapped(*form_));
      // Start-up went on: the window is usable and in a sound layout.
      if (c.at_start) {
        EXPECT_FALSE(form_->CheckBoxEnableJobs.get_active());  // nothing was applied
      } else {
        // Read-only still reads, so index 5 from the file is applied.
        EXPECT_EQ(form_->ComboBoxCharsets.ItemIndex(), 5);
      }
      // Destroying the form is the end that writes the settings and raises the second box. Drain
      // lets that box be handled before the checks below.
      form_.reset();
      Drain();
      EXPECT_TRUE(boxes.Finished()) << boxes.Report();
      EXPECT_TRUE(boxes.Errors().empty()) << boxes.Report();
      for (const auto& text : boxes.Texts()) EXPECT_NE(text.find(kBoxTail), std::string::npos) << text;
    }
    // The mode is restored so the file can be read back. Unlinking leaves no settings behind for
    // later tests.
    chmod(SettingsPath().c_str(), 0644);
    EXPECT_EQ(ReadFile(SettingsPath()), original);
    unlink(SettingsPath().c_str());
  }
}

TEST_F(WindowTest, ErrorEscapingAHandlerShowsTheCommonBox) {
  Open();
  // A handler that throws stands for any error escaping a signal handler.
  form_->BitBtnCharsetInfo.signal_clicked().connect([] { throw std::runtime_error("Disk on fire"); });
  DialogScript box;
  // The expected text is the exception's what() text followed by kBoxTail.
  box.Message(std::string("Disk on fire") + kBoxTail).Arm();
  form_->BitBtnCharsetInfo.clicked();
  EXPECT_TRUE(RunUntil([&] { return box.Finished(); }));
  EXPECT_TRUE(box.Errors().empty()) << box.Report();
}

TEST_F(WindowTest, CharsetsWindowIsOneReadOnlyWindowAboveTheMainOne) {
  Open();
  // Two clicks must still leave exactly one charsets window.
  ASSERT_TRUE(UserClick(form_->BitBtnCharsetInfo));
  ASSERT_TRUE(UserClick(form_->BitBtnCharsetInfo));
  ASSERT_TRUE(RunUntil([&] { return info_->get_mapped(); }));
  int shown = 0;
  // Counts the visible top-level windows of the charsets type; hidden ones are left out.
  for (Gtk::Window* w : Gtk::Window::list_toplevels())
    if (dynamic_cast<TFormCharsetsInfo*>(w) && w->get_visible()) ++shown;
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(info_->get_title(), "Charsets Info");
  EXPECT_FALSE(info_->get_modal());
  // The above-others state is set asynchronously, so it is waited for.
  EXPECT_TRUE(RunUntil([&] { return info_->get_window()->get_state() & Gdk::WINDOW_STATE_ABOVE; }));

  // Typing into the text changes nothing.
  const Glib::ustring text = info_->MemoCharsetsInfo.get_buffer()->get_text();
  info_->MemoCharsetsInfo.grab_focus();
  // An x and a BackSpace are sent to the text; both must leave it unchanged.
  gtk_test_widget_send_key(GTK_WIDGET(info_->MemoCharsetsInfo.gobj()), GDK_x, GdkModifierType(0));
  gtk_test_widget_send_key(GTK_WIDGET(info_->MemoCharsetsInfo.gobj()), GDK_BackSpace, GdkModifierType(0));
  Drain();
  EXPECT_EQ(info_->MemoCharsetsInfo.get_buffer()->get_text(), text);
  EXPECT_EQ(text, charsets::ReferenceText());

  // The main window still takes clicks beside it (moved aside: it opens on top of it).
  info_->move(0, 480);
  ASSERT_TRUE(RunUntil([&] {
    int x = 0, y = 0;
    info_->get_window()->get_root_origin(x, y);
    return y == 480;
  }));
  const bool before = form_->CheckBoxCloseWhenDone.get_active();
  // A real click must toggle the check box, which shows the charsets window is not modal.
  gtk_test_widget_click(GTK_WIDGET(form_->CheckBoxCloseWhenDone.gobj()), 1, GdkModifierType(0));
  EXPECT_TRUE(RunUntil([&] { return form_->CheckBoxCloseWhenDone.get_active() != before; }));

  // Its close button hides it; the charset button shows it again.
  RequestClose(XidOf(*info_));
  EXPECT_TRUE(RunUntil([&] { return !info_->get_visible(); }));
  ASSERT_TRUE(UserClick(form_->BitBtnCharsetInfo));
  EXPECT_TRUE(RunUntil([&] { return info_->get_mapped(); }));
  EXPECT_EQ(info_->MemoCharsetsInfo.get_buffer()->get_text(), text);
}

// The program started through a symbolic link keeps its settings next to the real file.
TEST(StartUp, SettingsLiveNextToTheLinkTarget) {
  TempDir dir;
  MakeDirs(dir / "real");
  MakeDirs(dir / "link");
  // A hard link can fail, for example across file systems, so a copy is the fallback. "echo $?"
  // prints cp's exit status, so "0\n" means the copy succeeded.
  ASSERT_EQ(link(PELLION_BINARY, (dir / "real/Pellion").c_str()) == 0 ||
                Capture("cp '" PELLION_BINARY "' '" + (dir / "real/Pellion") + "'; echo $?") == "0\n",
            true);
  ASSERT_EQ(symlink((dir / "real/Pellion").c_str(), (dir / "link/Pellion").c_str()), 0);
  WriteFile(dir / "real/PellionSettings.ini", "[Settings]\nEnableJobs=0\nCharsetIndex=5\n");

  const pid_t pid = Spawn(dir / "link/Pellion", {"Pellion"}, dir / "log");
  // Returns 0 when no window with this title appears for the process; the log is then printed.
  const unsigned long window = WaitForWindow("Pellion ver 3.1", pid);
  ASSERT_NE(window, 0UL) << ReadFile(dir / "log");
  int width = 0, height = 0;
  WindowSize(window, &width, &height);
  // 263 is the compact height.
  EXPECT_EQ(height, 263);  // the compact layout: EnableJobs=0 was read from the target's folder
  RequestClose(window);
  const int status = WaitForExit(pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << ReadFile(dir / "log");
  // The keys read keep their place, and the missing ones are appended.
  EXPECT_EQ(ReadFile(dir / "real/PellionSettings.ini"),
            "[Settings]\nEnableJobs=0\nCharsetIndex=5\nHidemkisofs=1\nCloseWhenDone=1\nUseJoliet=1\nVerify=1\n"
            "Checksum=1\n");
  // Nothing is written beside the link.
  EXPECT_FALSE(Exists(dir / "link/PellionSettings.ini"));
}

// The first start picks the charset of the user's locale, and UTF-8 where the list
// has none (the C locale's "ANSI_X3.4-1968"), and saves it.
TEST(StartUp, FirstStartSavesTheCharsetOfTheLocale) {
  // A Latin-9 locale of our own, so that a charset other than UTF-8 is seen chosen.
  TempDir locales;
  // LOCPATH, set for the child below, points at this folder so the child can find the locale.
  ASSERT_EQ(Capture("localedef -i en_US -f ISO-8859-15 '" + (locales / "en_US.ISO-8859-15") + "' 2>&1; echo $?"),
            "0\n");
  struct Case {
    const char* lang;
    const char* lc_all;  // nullptr: unset
    const char* index;
  };
  // An LC_ALL that is unset lets LANG decide. The C locale's charset has no entry, so it gives 54,
  // and ISO-8859-15 gives 13.
  const Case cases[] = {{"C.UTF-8", "C.UTF-8", "54"},
                        {"C", nullptr, "54"},
                        {"C", "C", "54"},
                        {"C.UTF-8", nullptr, "54"},
                        {"en_US.ISO-8859-15", nullptr, "13"}};
  // These values are put back into this process's environment after each spawn.
  const std::string saved_lang = std::getenv("LANG") ? std::getenv("LANG") : "";
  const std::string saved_lc_all = std::getenv("LC_ALL") ? std::getenv("LC_ALL") : "";
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("LANG=") + c.lang + " LC_ALL=" + (c.lc_all ? c.lc_all : "(unset)"));
    TempDir dir;
    ASSERT_EQ(Capture("cp '" PELLION_BINARY "' '" + (dir / "Pellion") + "'; echo $?"), "0\n");
    setenv("LANG", c.lang, 1);
    setenv("LOCPATH", locales.path().c_str(), 1);
    if (c.lc_all)
      setenv("LC_ALL", c.lc_all, 1);
    else
      unsetenv("LC_ALL");
    // The child takes the environment at spawn, so the variables are restored right after and
    // later cases start from the test's own settings.
    const pid_t pid = Spawn(dir / "Pellion", {"Pellion"}, dir / "log");
    setenv("LANG", saved_lang.c_str(), 1);
    setenv("LC_ALL", saved_lc_all.c_str(), 1);
    unsetenv("LOCPATH");
    const unsigned long window = WaitForWindow("Pellion ver 3.1", pid);
    ASSERT_NE(window, 0UL) << ReadFile(dir / "log");
    RequestClose(window);
    const int status = WaitForExit(pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << ReadFile(dir / "log");
    // With no file at start, every key is written in the first-start order.
    EXPECT_EQ(ReadFile(dir / "PellionSettings.ini"),
              std::string("[Settings]\nHidemkisofs=1\nEnableJobs=1\nCloseWhenDone=1\nUseJoliet=1\nCharsetIndex=") +
                  c.index + "\nVerify=1\nChecksum=1\n");
  }
}

// Installed in a folder its user can't write, the program keeps its settings in the
// user's configuration folder.
TEST_F(WindowTest, SettingsGoToTheConfigFolderWhenTheProgramsFolderIsReadOnly) {
  const std::string dir = ExecutableDir();
  const std::string config = Glib::build_filename(Glib::get_user_config_dir(), "pellion", "PellionSettings.ini");
  // Both possible files are removed, so the first form starts from the defaults.
  unlink(SettingsPath().c_str());
  unlink(config.c_str());
  // Mode 0555 takes away write access to the program's folder. With dropped rights, SettingsPath
  // then resolves to the configuration folder.
  chmod(dir.c_str(), 0555);
  {
    DropFileAccessRights as_a_user;
    EXPECT_EQ(SettingsPath(), config);
    form_ = std::make_unique<TFormPellion>(std::vector<std::string>{});
    form_->CheckBoxEnableJobs.set_active(false);
    // Destroying the first form writes the settings, and the second form must read them back from
    // the configuration folder.
    form_.reset();
    form_ = std::make_unique<TFormPellion>(std::vector<std::string>{});
    EXPECT_FALSE(form_->CheckBoxEnableJobs.get_active());  // read back from there
    form_.reset();
  }
  // Write access is restored before the folder is checked and before later tests use it.
  chmod(dir.c_str(), 0755);
  EXPECT_EQ(ReadFile(config), "[Settings]\nHidemkisofs=1\nEnableJobs=0\nCloseWhenDone=1\nUseJoliet=1\nCharsetIndex=54\n"
                               "Verify=1\nChecksum=1\n");
  EXPECT_FALSE(Exists(dir + "PellionSettings.ini"));
}
