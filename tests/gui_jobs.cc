// SPDX-License-Identifier: GPL-2.0-or-later
// Jobs mode: the job list, the script written from it, and the unattended program
// that each line of the script starts.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gdk/gdkkeysyms.h>

#include "gtk_test_kit.h"
#include "pellion_fixture.h"
#include "privileges.h"
#include "x11_windows.h"

using namespace testkit;

namespace {

// A tree of 7 sub-folders, 42 files and 512 bytes.
void MakeCountedTree(const std::string& root) {
  // Seven sub-folders, d0 to d6, each made before any file is written into it.
  for (int d = 0; d < 7; ++d) MakeDirs(root + "/d" + std::to_string(d));
  // 41 files of 12 bytes each make 492 bytes; f % 7 spreads them over the seven folders, so f9
  // lands in d2.
  for (int f = 0; f < 41; ++f) WriteFile(root + "/d" + std::to_string(f % 7) + "/f" + std::to_string(f), std::string(12, 'x'));
  // The 42nd file lies at the root and adds 20 bytes: 492 + 20 = 512, the sub-folder, file and
  // byte counts (7, 42, 512) that the job rows and script lines expect.
  WriteFile(root + "/last", std::string(20, 'y'));
}

}  // namespace

// Opens the window in jobs mode over the counted tree in src, with an out folder ready to take the
// images and scripts.
class JobsTest : public PellionTest {
 protected:
  void SetUp() override {
    PellionTest::SetUp();
    // The out folder must exist before Choose names outputs inside it.
    MakeDirs(dir_ / "out");
    MakeCountedTree(dir_ / "src");
    // The settings text is given to Open, and the window starts from it; CloseWhenDone=0 keeps the
    // window open after a build.
    Open("[Settings]\nEnableJobs=1\nCloseWhenDone=0\nCharsetIndex=54\n");
  }

  // Reads the seven cells of row i in column order: input, output, label, sub-folders, files,
  // bytes and charset, as row 0's expected vector in the first test shows.
  std::vector<std::string> Row(int i) {
    std::vector<std::string> cells;
    for (int c = 0; c < 7; ++c) cells.push_back(form_->ListViewJobs.CellText(i, c));
    return cells;
  }

  // The three buttons that need a job in the list are checked together; Add Job is left out
  // because it follows the selection, not the list.
  void ExpectListButtons(bool enabled) {
    EXPECT_EQ(form_->BitBtnRemoveJob.is_sensitive(), enabled);
    EXPECT_EQ(form_->BitBtnClearAll.is_sensitive(), enabled);
    EXPECT_EQ(form_->BitBtnGenerateISOorBatch.is_sensitive(), enabled);
  }

  // Clicks Generate Batch and answers the save dialog and the question.
  DialogScript& WriteBatch(DialogScript& s, const std::string& folder, const std::string& name, int answer) {
    // Armed before the click, so that the save dialog and the question it opens find their
    // answers; answer is the question's response, and RESPONSE_NO leaves the window open.
    s.SaveAs(folder, name).Message("Do you wish to Execute now this batch job?\nBy pressing Yes Pellion will close", answer).Arm(60000);
    EXPECT_TRUE(UserClick(form_->BitBtnGenerateISOorBatch));
    return s;
  }

  // Holds src, out and the written scripts for the length of one test.
  TempDir dir_;
};

TEST_F(JobsTest, AddTakesASnapshotOfTheWindow) {
  // The output is named without an extension; the row below shows ".iso" added to it.
  Choose(dir_ / "src", dir_ / "out/one");
  form_->EditISOLabel.set_text("My Disc");
  ASSERT_TRUE(UserClick(form_->BitBtnAddJob));
  // The sub-folder count appears as " 7", with a leading space, and the charset as the combo's
  // text.
  EXPECT_EQ(Row(0), (std::vector<std::string>{dir_ / "src", dir_ / "out/one.iso", "My Disc", " 7", "42", "512", "UTF-8"}));
  ExpectListButtons(true);
  EXPECT_EQ(form_->BitBtnGenerateISOorBatch.Caption(), "Generate Batch");

  // The charset cell keeps the item's text exactly, trailing space included.
  form_->ComboBoxCharsets.set_active(8);  // "iso8859-9 "
  ASSERT_TRUE(UserClick(form_->BitBtnAddJob));
  EXPECT_EQ(Row(1)[6], "iso8859-9 ");
  // With Joliet off the charset cell reads "None", whatever item the combo still shows.
  form_->CheckBoxUseJoliet.set_active(false);
  ASSERT_TRUE(UserClick(form_->BitBtnAddJob));
  ASSERT_TRUE(UserClick(form_->BitBtnAddJob));
  EXPECT_EQ(Row(2)[6], "None");
  // Adding never merges: the same window state added twice gives two equal rows.
  EXPECT_EQ(Row(2), Row(3));  // twice without a change: two identical rows
  EXPECT_TRUE(form_->BitBtnAddJob.is_sensitive());

  // A new selection disables Generate Batch even with jobs in the list.
  DialogScript cancel;
  // The folder dialog is cancelled; even so, the attempt alone disables Generate Batch and Add
  // Job.
  cancel.Cancel().Arm();
  ASSERT_TRUE(UserClick(form_->BitBtnSelectFolder));
  EXPECT_FALSE(form_->BitBtnGenerateISOorBatch.is_sensitive());
  EXPECT_FALSE(form_->BitBtnAddJob.is_sensitive());
}

TEST_F(JobsTest, AddRefusesAJobThatWouldNeverRun) {
  Choose(dir_ / "src", dir_ / "out/one");
  struct Case {
    const char* what;
    std::function<void()> prepare;
    const char* message;
  };
  // The cases run in order on the same window, so each starts from the state the one before left
  // behind.
  const Case cases[] = {
      {"empty label", [&] { form_->EditISOLabel.set_text(""); },
       "A job needs a volume label: a line without one does not run on its own."},
      {"the label's placeholder word", [&] { form_->EditISOLabel.set_text("clabel"); },
       "A job's volume label can't be \"clabel\": a line with that word does not run on its own."},
      {"Use Joliet on and no charset",
       [&] {
         form_->EditISOLabel.set_text("My Disc");
         // Index -1 leaves no charset selected while Use Joliet is still on.
         form_->ComboBoxCharsets.SetItemIndex(-1);
       },
       "A job needs a charset: a line without one does not run on its own. Pick a charset, or turn Use Joliet off."},
  };
  // After each refusal the list must stay empty and Add Job stay enabled, so the user can mend the
  // value and try again.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.prepare();
    DialogScript s;
    s.Message(c.message).Arm();
    ASSERT_TRUE(UserClick(form_->BitBtnAddJob));
    EXPECT_TRUE(s.Finished() && s.Errors().empty()) << s.Report();
    ASSERT_EQ(s.Texts().size(), 1u);
    EXPECT_EQ(s.Texts()[0], c.message);
    EXPECT_EQ(form_->ListViewJobs.Count(), 0);
    EXPECT_TRUE(form_->BitBtnAddJob.is_sensitive());  // mend the value and add again
    ExpectListButtons(false);
  }
  // A label that only looks like the word, and Joliet off with no charset, are jobs.
  form_->EditISOLabel.set_text("Clabel");
  // The charset is still unset from the last case, yet with Joliet off the job is added and shows
  // "None".
  form_->CheckBoxUseJoliet.set_active(false);
  ASSERT_TRUE(UserClick(form_->BitBtnAddJob));
  ASSERT_EQ(form_->ListViewJobs.Count(), 1);
  EXPECT_EQ(Row(0)[6], "None");
}

TEST_F(JobsTest, AddRefusesAnOutputThatHasComeToLieInsideTheSource) {
  // Chosen as a link to a new file elsewhere; the link then comes to lead into the source.
  MakeDirs(dir_ / "elsewhere");
  // out/x.iso starts as a link to a file that does not exist yet, outside the source.
  symlink((dir_ / "elsewhere/x.iso").c_str(), (dir_ / "out/x.iso").c_str());
  Choose(dir_ / "src", dir_ / "out/x.iso");
  // The window keeps the path as chosen, link and all.
  ASSERT_EQ(form_->OutputPath(), dir_ / "out/x.iso");
  unlink((dir_ / "out/x.iso").c_str());
  // The link now leads into src; only a check made at Add time, following the link, can see it.
  symlink((dir_ / "src/x.iso").c_str(), (dir_ / "out/x.iso").c_str());
  DialogScript s;
  s.Message("Output ISO file must not be included in the selected folder").Arm();
  ASSERT_TRUE(UserClick(form_->BitBtnAddJob));
  EXPECT_TRUE(s.Finished() && s.Errors().empty()) << s.Report();
  EXPECT_EQ(form_->ListViewJobs.Count(), 0);
}

// Three jobs labelled a, b and c, so a removal from the middle can be told apart.
TEST_F(JobsTest, RemoveAndClearKeepTheButtonsInStep) {
  Choose(dir_ / "src", dir_ / "out/x");
  for (const char* label : {"a", "b", "c"}) {
    form_->EditISOLabel.set_text(label);
    ASSERT_TRUE(UserClick(form_->BitBtnAddJob));
  }
  // Nothing selected: the message, and nothing deleted.
  DialogScript box;
  box.Message("Select a job").Arm();
  // With no row selected, Remove shows "Select a job" and deletes nothing.
  ASSERT_TRUE(UserClick(form_->BitBtnRemoveJob));
  EXPECT_TRUE(box.Finished() && box.Errors().empty()) << box.Report();
  EXPECT_EQ(form_->ListViewJobs.Count(), 3);

  form_->ListViewJobs.Select(1);
  ASSERT_TRUE(UserClick(form_->BitBtnRemoveJob));
  EXPECT_EQ(form_->ListViewJobs.Count(), 2);
  // Removing row 1 moves "c" up to index 1, and no row is left selected.
  EXPECT_EQ(form_->ListViewJobs.CellText(1, 2), "c");
  EXPECT_EQ(form_->ListViewJobs.SelectedIndex(), -1);
  ExpectListButtons(true);

  form_->ListViewJobs.Select(0);
  ASSERT_TRUE(UserClick(form_->BitBtnClearAll));
  EXPECT_EQ(form_->ListViewJobs.Count(), 0);
  ExpectListButtons(false);
  EXPECT_TRUE(form_->BitBtnAddJob.is_sensitive());

  // One job added after Clear All; removing that last job disables the list buttons again.
  ASSERT_TRUE(UserClick(form_->BitBtnAddJob));
  form_->ListViewJobs.Select(0);
  ASSERT_TRUE(UserClick(form_->BitBtnRemoveJob));
  ExpectListButtons(false);
  // Rows stay in insertion order: the headers sort nothing.
  EXPECT_FALSE(form_->ListViewJobs.view().get_headers_clickable());
}

TEST_F(JobsTest, InputCellIsEditedInPlace) {
  Choose(dir_ / "src", dir_ / "out/x");
  ASSERT_TRUE(UserClick(form_->BitBtnAddJob));
  auto& view = form_->ListViewJobs.view();
  // Selects row 0, emits row_activated on column 0 as a double-click would, then drains events so
  // the cell editor opens and takes the focus.
  auto edit = [&](const std::string& text, guint key) {
    form_->ListViewJobs.Select(0);
    view.row_activated(Gtk::TreeModel::Path("0"), *view.get_column(0));  // a double-click
    Drain();
    auto* entry = dynamic_cast<Gtk::Entry*>(Glib::wrap(gtk_container_get_focus_child(GTK_CONTAINER(view.gobj()))));
    ASSERT_NE(entry, nullptr) << "no editor opened";
    entry->set_text(text);
    // Escape should drop the typed text, while Return should store it.
    gtk_test_widget_send_key(GTK_WIDGET(entry->gobj()), key, GdkModifierType(0));
    Drain();
  };
  edit("/elsewhere", GDK_Escape);
  // After Escape the job still holds its old input.
  EXPECT_EQ(form_->ListViewJobs.Row(0).input, dir_ / "src");
  edit("/elsewhere", GDK_Return);
  // After Return both the stored row and the shown cell hold the new text.
  EXPECT_EQ(form_->ListViewJobs.Row(0).input, "/elsewhere");
  EXPECT_EQ(form_->ListViewJobs.CellText(0, 0), "/elsewhere");
}

TEST_F(JobsTest, AnInputCellEditedToALinkBuildsTheFolderBehindIt) {
  // A link named "link" leading to the counted tree.
  symlink((dir_ / "src").c_str(), (dir_ / "link").c_str());
  Choose(dir_ / "src", dir_ / "out/x");
  ASSERT_TRUE(UserClick(form_->BitBtnAddJob));
  auto& view = form_->ListViewJobs.view();
  form_->ListViewJobs.Select(0);
  view.row_activated(Gtk::TreeModel::Path("0"), *view.get_column(0));
  Drain();
  auto* entry = dynamic_cast<Gtk::Entry*>(Glib::wrap(gtk_container_get_focus_child(GTK_CONTAINER(view.gobj()))));
  ASSERT_NE(entry, nullptr) << "no editor opened";
  entry->set_text(dir_ / "link");
  gtk_test_widget_send_key(GTK_WIDGET(entry->gobj()), GDK_Return, GdkModifierType(0));
  Drain();
  DialogScript s;
  // The name is given as "jobs"; the script is read back as jobs.sh.
  WriteBatch(s, dir_.path(), "jobs", Gtk::RESPONSE_NO);
  EXPECT_TRUE(s.Finished() && s.Errors().empty()) << s.Report();
  // The list and the script keep the path as it was typed.
  EXPECT_EQ(form_->ListViewJobs.Row(0).input, dir_ / "link");
  const std::string script = ReadFile(dir_ / "jobs.sh");
  // The link path stands quoted between the output and the other quoted arguments, as typed.
  EXPECT_NE(script.find("\" \"" + (dir_ / "link") + "\" \""), std::string::npos) << script;

  const std::string pellion = ExecutableDir() + "Pellion";
  // Each script line starts the Pellion that sits beside the running program, so the real binary
  // is copied there first.
  ASSERT_EQ(Capture("cp '" PELLION_BINARY "' '" + pellion + "' && echo ok"), "ok\n");
  int status = 0;
  const std::string log = Capture("/bin/sh '" + (dir_ / "jobs.sh") + "' 2>&1", &status);
  // Removed right after the run, before any check can stop the test.
  unlink(pellion.c_str());
  EXPECT_EQ(status, 0) << log;
  const std::string rock = Capture("isoinfo -R -f -i '" + (dir_ / "out/x.iso") + "'");
  // isoinfo -R -f lists Rock Ridge paths; d0/f0 in the image shows the folder behind the link was
  // built.
  EXPECT_NE(rock.find("/d0/f0\n"), std::string::npos) << rock;
}

TEST_F(JobsTest, ScriptIsWrittenAppendedAndMadeExecutable) {
  Choose(dir_ / "src", dir_ / "out/x");
  form_->EditISOLabel.set_text("My Disc");
  ASSERT_TRUE(UserClick(form_->BitBtnAddJob));
  form_->CheckBoxUseJoliet.set_active(false);
  // A label with a double quote, $, a backquote and a backslash, all of which the shell treats
  // specially inside double quotes.
  form_->EditISOLabel.set_text("a \"$b\" `c` \\d");
  ASSERT_TRUE(UserClick(form_->BitBtnAddJob));

  const std::string exe = ExecutableDir() + "Pellion";
  // Each line holds the quoted program, input, output and label, then the three counts unquoted,
  // then the quoted charset.
  const std::string line1 = "\"" + exe + "\" \"" + (dir_ / "src") + "\" \"" + (dir_ / "out/x.iso") + "\" \"My Disc\" 7 42 512 \"UTF-8\"";
  // Each special character gets a backslash before it, so the shell hands the label back as typed:
  // "a \"$b\" `c` \d".
  const std::string line2 = "\"" + exe + "\" \"" + (dir_ / "src") + "\" \"" + (dir_ / "out/x.iso") +
                            "\" \"a \\\"\\$b\\\" \\`c\\` \\\\d\" 7 42 512 \"None\"";
  {
    DialogScript s;
    WriteBatch(s, dir_.path(), "jobs", Gtk::RESPONSE_NO);
    EXPECT_TRUE(s.Finished() && s.Errors().empty()) << s.Report();
  }
  // Exactly the two lines, each ending in a newline, in the order the jobs were added.
  EXPECT_EQ(ReadFile(dir_ / "jobs.sh"), line1 + "\n" + line2 + "\n");
  struct stat st;
  ASSERT_EQ(stat((dir_ / "jobs.sh").c_str(), &st), 0);
  // A new script gets mode 0755.
  EXPECT_EQ(st.st_mode & 07777, 0755u);
  // After a No the window stays open with both jobs still listed.
  EXPECT_EQ(Status(0), "Generated Batch");
  EXPECT_TRUE(form_->get_visible());
  EXPECT_EQ(form_->ListViewJobs.Count(), 2);

  // The same jobs again, into the script proposed next time: appended, no question
  // about replacing it.
  chmod((dir_ / "jobs.sh").c_str(), 0600);
  {
    DialogScript s;
    // While the file dialog proposes another path, the step returns kNotYet and records that path
    // in err.
    s.Step("the last script is proposed", [&](Gtk::Dialog& d, std::string& err) {
      auto& fc = dynamic_cast<Gtk::FileChooserDialog&>(d);
      if (fc.get_filename() != dir_ / "jobs.sh") {
        err = "proposes '" + fc.get_filename() + "'";
        return DialogScript::kNotYet;
      }
      return int(Gtk::RESPONSE_OK);
    });
    // The question is closed as its window's close button would close it; it is the only other
    // step, so a question about replacing the file would leave the script unfinished.
    s.Message("Do you wish", Gtk::RESPONSE_DELETE_EVENT).Arm();
    ASSERT_TRUE(UserClick(form_->BitBtnGenerateISOorBatch));
    EXPECT_TRUE(s.Finished() && s.Errors().empty()) << s.Report();
  }
  // The second write appends, so the file now holds the two lines twice.
  EXPECT_EQ(ReadFile(dir_ / "jobs.sh"), line1 + "\n" + line2 + "\n" + line1 + "\n" + line2 + "\n");
  ASSERT_EQ(stat((dir_ / "jobs.sh").c_str(), &st), 0);
  // From 0600 to 0700: only the owner's execute bit is added.
  EXPECT_EQ(st.st_mode & 07777, 0700u);  // executable for its owner, still private
}

TEST_F(JobsTest, ScriptThatCannotBeWrittenStopsAtTheErrorBox) {
  Choose(dir_ / "src", dir_ / "out/x");
  ASSERT_TRUE(UserClick(form_->BitBtnAddJob));
  MakeDirs(dir_ / "locked");
  // Read-only for everyone: no new file can be made in the folder.
  chmod((dir_ / "locked").c_str(), 0555);
  DropFileAccessRights as_a_user;
  DialogScript s;
  // The save is aimed into the locked folder, and the error box that follows is expected.
  s.SaveAs(dir_ / "locked", "jobs.sh").Message("Permission denied").Arm();
  ASSERT_TRUE(UserClick(form_->BitBtnGenerateISOorBatch));
  // Waits until the scripted dialogs have all been answered before looking at what they said.
  EXPECT_TRUE(RunUntil([&] { return s.Finished(); })) << s.Report();
  EXPECT_TRUE(s.Errors().empty()) << s.Report();
  ASSERT_FALSE(s.Texts().empty());
  // The box begins with the path and the system's reason, then a blank line.
  EXPECT_EQ(s.Texts()[0].rfind("Cannot open file \"" + (dir_ / "locked/jobs.sh") + "\": Permission denied\n\n", 0), 0u)
      << s.Texts()[0];
  EXPECT_NE(s.Texts()[0].find("Press OK to ignore and risk data corruption."), std::string::npos);
  EXPECT_NE(Status(0), "Generated Batch");  // no step after the failing one
  // The failed open left no file behind.
  EXPECT_FALSE(Exists(dir_ / "locked/jobs.sh"));
}

// The whole road: jobs collected in the window, written, run on Yes; every line
// starts Pellion, which builds its image unattended and ends.
TEST_F(JobsTest, YesRunsTheScriptAndEveryJobBuildsItsImage) {
  // The script starts "Pellion" beside the running program: put the real one there.
  const std::string pellion = ExecutableDir() + "Pellion";
  ASSERT_EQ(Capture("cp '" PELLION_BINARY "' '" + pellion + "' && echo ok"), "ok\n");
  // A folder name with a space, a sub-folder with an apostrophe, and a file with an accented
  // letter.
  MakeDirs(dir_ / "second folder/it's");
  WriteFile(dir_ / "second folder/it's/file é.txt", "b");
  MakeDirs(dir_ / "third");
  WriteFile(dir_ / "third/c.txt", "c");

  struct Job {
    std::string folder, output, label;
    bool joliet;
  };
  // The first two labels hold $ and double quotes, which the script must pass on unchanged; the
  // third job is built without Joliet.
  const Job jobs[] = {
      {dir_ / "src", "one", "First $HOME", true},
      {dir_ / "second folder", "two", "Second \"2\"", true},
      {dir_ / "third", "three", "Third", false},
  };
  for (const auto& j : jobs) {
    Choose(j.folder, dir_ / ("out/" + j.output));
    form_->EditISOLabel.set_text(j.label);
    form_->CheckBoxUseJoliet.set_active(j.joliet);
    ASSERT_TRUE(UserClick(form_->BitBtnAddJob));
  }
  // Set after the last Add, so the window's values now differ from the last job's, and the
  // settings checks below can tell the two apart.
  form_->CheckBoxUseJoliet.set_active(true);
  form_->ComboBoxCharsets.set_active(3);
  DialogScript s;
  // Yes runs the script, whose name holds a space.
  WriteBatch(s, dir_.path(), "all jobs.sh", Gtk::RESPONSE_YES);
  EXPECT_TRUE(s.Finished() && s.Errors().empty()) << s.Report();
  EXPECT_FALSE(form_->get_visible());  // the writer goes once the jobs are done

  for (const auto& j : jobs) {
    SCOPED_TRACE(j.label);
    const std::string iso = dir_ / ("out/" + j.output + ".iso");
    const std::string info = Capture("isoinfo -d -i '" + iso + "'");
    // The volume id matches the label letter for letter; $HOME was not expanded.
    EXPECT_NE(info.find("Volume id: " + j.label + "\n"), std::string::npos) << info;
    EXPECT_NE(info.find(j.joliet ? "Joliet with UCS level" : "NO Joliet present"), std::string::npos) << info;
  }
  // The norock reading lists the Joliet tree, not the Rock Ridge one.
  const std::string joliet = Capture("xorriso -read_fs norock -indev '" + (dir_ / "out/two.iso") + "' -find / 2>/dev/null");
  EXPECT_NE(joliet.find("/file é.txt'"), std::string::npos) << joliet;
  // The last job ran without Joliet and left that for the next start; this window
  // writes its own values when it ends.
  const std::string after_jobs = ReadFile(SettingsPath());
  // Read before this window closes: it holds UseJoliet=0, saved by the third job's run.
  EXPECT_NE(after_jobs.find("UseJoliet=0\n"), std::string::npos) << after_jobs;
  // Closing the window writes its own Joliet choice over the job's.
  EXPECT_NE(CloseAndReadSettings().find("UseJoliet=1\n"), std::string::npos);
  unlink(pellion.c_str());
}

// Pellion started the way a script line starts it, in a folder of its own.
class CommandLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The copy lives in dir_, and each run's PellionSettings.ini is found beside it.
    ASSERT_EQ(Capture("cp '" PELLION_BINARY "' '" + (dir_ / "Pellion") + "' && echo ok"), "ok\n");
    MakeDirs(dir_ / "src/sub");
    WriteFile(dir_ / "src/sub/a.txt", "a");
    MakeDirs(dir_ / "out");
  }

  // Runs Pellion with args and waits for its end; returns the wait status.
  int Run(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"Pellion"};
    argv.insert(argv.end(), args.begin(), args.end());
    // argv[0] is "Pellion", as a script line gives it; output and errors go to log.
    const pid_t pid = Spawn(dir_ / "Pellion", argv, dir_ / "log");
    // Waits up to 60000 for the end and returns the raw wait status.
    return WaitForExit(pid, 60000);
  }
  // Fills args with the seven parameters (folder, output, label, three counts of 1, charset) and
  // returns the image's path.
  std::string Job(const std::string& label, const std::string& charset, std::vector<std::string>* args) {
    *args = {dir_ / "src", dir_ / "out/job.iso", label, "1", "1", "1", charset};
    return dir_ / "out/job.iso";
  }

  TempDir dir_;
};

TEST_F(CommandLineTest, SevenParametersBuildTheImageAndEnd) {
  struct Case {
    const char* what;
    std::string charset;
    const char* joliet;
    const char* use_joliet_saved;
  };
  const Case cases[] = {
      {"a charset in other letter case selects its item", "utf-8", "Joliet with UCS level", "UseJoliet=1"},
      {"None turns Joliet off, and that is saved", "None", "NO Joliet present", "UseJoliet=0"},
  };
  // Written once, before both cases; each run must leave CloseWhenDone and CharsetIndex as they
  // were and change only UseJoliet.
  WriteFile(dir_ / "PellionSettings.ini", "[Settings]\nEnableJobs=1\nCloseWhenDone=0\nCharsetIndex=3\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args;
    // Upper-case CLABEL is a real label, not the placeholder.
    const std::string iso = Job("CLABEL", c.charset, &args);  // a placeholder in other case is a value
    // Parameters after the seventh play no part.
    args.push_back("ignored eighth");
    const int status = Run(args);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << ReadFile(dir_ / "log");
    const std::string info = Capture("isoinfo -d -i '" + iso + "'");
    EXPECT_NE(info.find("Volume id: CLABEL\n"), std::string::npos) << info;
    EXPECT_NE(info.find(c.joliet), std::string::npos) << info;
    const std::string settings = ReadFile(dir_ / "PellionSettings.ini");
    EXPECT_NE(settings.find(c.use_joliet_saved), std::string::npos) << settings;
    EXPECT_NE(settings.find("CloseWhenDone=0\n"), std::string::npos) << settings;
    EXPECT_NE(settings.find("CharsetIndex=3\n"), std::string::npos) << settings;
  }
}

TEST_F(CommandLineTest, AFailingJobEndsWithItsReasonOnStandardError) {
  std::vector<std::string> args;
  // A name from the charset list that mkisofs still refuses.
  const std::string iso = Job("L", "MuleLao-1", &args);  // a charset of the list that mkisofs refuses
  const int status = Run(args);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << status;
  const std::string log = ReadFile(dir_ / "log");
  // xorrisofs and mkisofs fail in different ways, and each leaves its own messages in the log.
  if (WithXorrisofs()) {
    // xorrisofs goes on with a note; the names would be wrong.
    EXPECT_NE(log.find("mkisofs can't read names in the chosen charset"), std::string::npos) << log;
    EXPECT_NE(log.find("Cannot assume as local character set: 'MuleLao-1'"), std::string::npos) << log;
  } else {
    EXPECT_NE(log.find("mkisofs failed with exit status"), std::string::npos) << log;
    EXPECT_NE(log.find("Unknown charset"), std::string::npos) << log;
  }
  // No image is left after a failed job.
  EXPECT_FALSE(Exists(iso));
}

TEST_F(CommandLineTest, IncompleteParametersOpenTheNormalWindow) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
  };
  const std::string src = dir_ / "src", out = dir_ / "out/x.iso";
  // Each case misses a full job in one way, so the normal window opens instead and no image is
  // built.
  const Case cases[] = {
      {"six parameters", {src, out, "L", "1", "1", "1"}},
      {"an empty one", {src, out, "", "1", "1", "1", "UTF-8"}},
      {"a placeholder word", {src, out, "clabel", "1", "1", "1", "UTF-8"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> argv = {"Pellion"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const pid_t pid = Spawn(dir_ / "Pellion", argv, dir_ / "log");
    const unsigned long window = WaitForWindow("Pellion ver 3.1", pid);
    ASSERT_NE(window, 0UL) << ReadFile(dir_ / "log");
    // Closing the window by hand ends the program with status 0.
    RequestClose(window);
    const int status = WaitForExit(pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_FALSE(Exists(out));
  }
}

TEST_F(CommandLineTest, TheJobWindowIsCompactWhateverEnableJobsSays) {
  // EnableJobs=1 in the settings, yet the window of a job must still use the compact layout.
  WriteFile(dir_ / "PellionSettings.ini", "[Settings]\nEnableJobs=1\n");
  // A stand-in mkisofs that waits, so the window can be looked at during the job; the
  // job inherits the search path that finds it.
  const StandInTool waits(std::string(kVersionUnsaid) + "exec sleep 30\n");
  std::vector<std::string> args = {"Pellion"};
  std::vector<std::string> job;
  Job("L", "UTF-8", &job);
  args.insert(args.end(), job.begin(), job.end());
  const pid_t pid = Spawn(dir_ / "Pellion", args, dir_ / "log");
  const unsigned long window = WaitForWindow("Pellion ver 3.1", pid);
  ASSERT_NE(window, 0UL);
  int width = 0, height = 0;
  WindowSize(window, &width, &height);
  // The compact window's height.
  EXPECT_EQ(height, 263);
  // Once the job's mkisofs runs, closing the window aborts the job. The question for the
  // tool's version is a short-lived child of its own, so only the waiting one counts.
  const auto tool_runs = [&] {
    return !Capture("pgrep -f '^sleep 30' -P " + std::to_string(pid)).empty();
  };
  // Polls up to 500 times, 20 ms apart, for about 10 seconds in all.
  for (int i = 0; i < 500 && !tool_runs(); ++i) usleep(20000);
  ASSERT_TRUE(tool_runs()) << ReadFile(dir_ / "log");
  // Closing it aborts the job: the program ends, non-zero, nothing left behind.
  RequestClose(window);
  const int status = WaitForExit(pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << status;
  // The abort also ended the waiting tool, so no such child remains.
  EXPECT_EQ(Capture("pgrep -f '^sleep 30' -P " + std::to_string(pid)), "");
}
