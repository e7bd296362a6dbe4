// SPDX-License-Identifier: GPL-2.0-or-later
// Choosing the source folder (dialog or drop) with its count, and the output file.
// Real folders are built in temporary directories; the dialogs and message boxes
// are the program's real ones, answered by the test.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "besidewindow.h"
#include "gtk_test_kit.h"
#include "pellion_fixture.h"
#include "privileges.h"
#include "stall.h"
#include "x11_windows.h"


using namespace testkit;

namespace {

// Holds the three totals that ScanFolder adds to. Equality compares all three, so one EXPECT_EQ
// checks files, folders and bytes together.
struct Counts {
  int64_t files = 0, folders = 0, size = 0;
  bool operator==(const Counts& o) const { return files == o.files && folders == o.folders && size == o.size; }
};
// Lets gtest print a failed comparison as, for example, "2 files, 0 folders, 17 bytes" rather than
// as raw bytes.
std::ostream& operator<<(std::ostream& out, const Counts& c) {
  return out << c.files << " files, " << c.folders << " folders, " << c.size << " bytes";
}

// Starts every total at zero, so the result is exactly what ScanFolder added.
// AbortedStatusStopsBeforeOpeningAnything instead passes non-zero totals, to see that they are
// left alone.
Counts Scan(const std::string& path) {
  Counts c;
  ScanFolder(path, c.files, c.folders, c.size);
  return c;
}

// A tree big enough that its count takes a while: 60 folders of 400 files.
const std::string& BigTree() {
  // Built on the first call only. The pointer is never deleted, so the TempDir destructor never
  // runs and every later call returns the same path. 60 folders × 400 empty files gives the
  // "Subfolders : 60", "Files : 24000" and "Size (b) : 0" that the tests below expect.
  static TempDir* dir = nullptr;
  if (!dir) {
    dir = new TempDir();
    for (int d = 0; d < 60; ++d) {
      const std::string folder = *dir / ("d" + std::to_string(d));
      MakeDirs(folder);
      // Opening with O_CREAT and closing at once leaves each file empty, which keeps the tree's
      // byte total at 0 however many files there are.
      for (int f = 0; f < 400; ++f) close(open((folder + "/f" + std::to_string(f)).c_str(), O_CREAT | O_WRONLY, 0644));
    }
  }
  return dir->path();
}

}  // namespace

class ScanTest : public PellionTest {};

// Each case fills a fresh folder and states the counts a scan must give. Hidden entries, links,
// special files, loops and sparse sizes are covered.
TEST_F(ScanTest, CountsWhatAnImageWouldHold) {
  Open();
  // Lies outside every case's root, so the links below lead out of the scanned folder. target.bin
  // holds 100 bytes; elsewhere holds 1 + 2 = 3 bytes in two files.
  TempDir outside;
  WriteFile(outside / "target.bin", std::string(100, 'x'));
  MakeDirs(outside / "elsewhere");
  WriteFile(outside / "elsewhere/one", "1");
  WriteFile(outside / "elsewhere/two", "22");

  struct Case {
    const char* what;
    std::function<void(const std::string& root)> build;
    Counts expected;
  };
  // Case order does not matter, because each case is built into its own TempDir inside the loop.
  const Case cases[] = {
      {"empty folder", [](const std::string&) {}, {0, 0, 0}},
      {"only hidden entries",
       [](const std::string& r) {
         // Neither the hidden file nor anything under the hidden .git folder may be counted, even
         // bytes two levels down: the expected counts are all zero.
         WriteFile(r + "/.hidden", "12345");
         MakeDirs(r + "/.git/objects");
         WriteFile(r + "/.git/objects/a", "aaaa");
       },
       {0, 0, 0}},
      {"a.txt, .hidden and ..notes: two files, 17 bytes",
       [](const std::string& r) {
         // 10 bytes here plus 7 in "..notes" give the expected two files and 17 bytes. The
         // expectation counts "..notes" even though it starts with a dot, while the 5 bytes of
         // ".hidden" stay out.
         WriteFile(r + "/a.txt", std::string(10, 'a'));
         WriteFile(r + "/.hidden", std::string(5, 'h'));
         WriteFile(r + "/..notes", std::string(7, 'n'));
       },
       {2, 0, 17}},
      {"a link to a file outside counts as that file; a dangling link as nothing",
       [&](const std::string& r) {
         // The live link adds one file of 100 bytes (the target's size, not the link's). The
         // dangling link adds nothing, giving {1, 0, 100}.
         symlink((outside / "target.bin").c_str(), (r + "/link.bin").c_str());
         symlink((outside / "missing").c_str(), (r + "/dangling").c_str());
       },
       {1, 0, 100}},
      {"a link to a folder counts as a folder with its contents",
       [&](const std::string& r) { symlink((outside / "elsewhere").c_str(), (r + "/there").c_str()); },
       {2, 1, 3}},
      {"pipes, sockets and devices count as nothing",
       [](const std::string& r) {
         // A fifo, a socket, and a link to the character device /dev/null. None of them is a
         // regular file or a folder, so all three must count as zero.
         mkfifo((r + "/pipe").c_str(), 0644);
         MakeSocket(r + "/socket");
         symlink("/dev/null", (r + "/null").c_str());
       },
       {0, 0, 0}},
      {"a link back to an ancestor is one folder, not entered again",
       [](const std::string& r) {
         // Expected {1, 3, 2}: "sub", "sub/up" and "self" are three folders, while "sub/f" is the
         // only file, at 2 bytes. If either link were walked into, the counts would grow on every
         // pass.
         MakeDirs(r + "/sub");
         WriteFile(r + "/sub/f", "ff");
         symlink("..", (r + "/sub/up").c_str());
         symlink(".", (r + "/self").c_str());
       },
       {1, 3, 2}},
      {"two sparse files of 3 GiB make 6 GiB",
       [](const std::string& r) {
         // ftruncate makes each file sparse: 3 GiB long with almost nothing on disk. The expected
         // total is the apparent length, 2 × (3 << 30) = 6442450944 bytes, which needs the int64_t
         // fields of Counts.
         for (const char* name : {"/a.img", "/b.img"}) {
           const int fd = open((r + name).c_str(), O_CREAT | O_WRONLY, 0644);
           ASSERT_EQ(ftruncate(fd, 3LL << 30), 0);
           close(fd);
         }
       },
       {2, 0, 6LL << 30}},
  };
  // Scanning twice, with and without a trailing slash, checks that both spellings of the root give
  // identical counts.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir root;
    c.build(root.path());
    EXPECT_EQ(Scan(root.path()), c.expected);
    EXPECT_EQ(Scan(root.path() + "/"), c.expected);  // no second "/" is added
  }
}

// The mode-0000 folder still counts as one folder, but neither "deeper" nor "secret" inside it is
// counted. So the expected result is open.txt's single file of 3 bytes plus that one folder.
TEST_F(ScanTest, UnreadableSubFolderIsOneFolderWithNothingInside) {
  Open();
  TempDir root;
  MakeDirs(root / "closed/deeper");
  WriteFile(root / "closed/secret", "secret");
  WriteFile(root / "open.txt", "abc");
  chmod((root / "closed").c_str(), 0000);
  // Dropping the rights makes the 0000 permission bits apply to the scan. The object stays in
  // scope until the end of the test, past the Scan call.
  DropFileAccessRights as_a_user;
  EXPECT_EQ(Scan(root.path()), (Counts{1, 1, 3}));
}

// With the status already Aborted, the scan must return without touching the totals: {5, 6, 7}
// stays {5, 6, 7} even on the 24000-file tree. The status is set back to Idle afterwards.
TEST_F(ScanTest, AbortedStatusStopsBeforeOpeningAnything) {
  Open();
  form_->SetStatusForTest(TStatus::Aborted);
  Counts c{5, 6, 7};
  ScanFolder(BigTree(), c.files, c.folders, c.size);
  EXPECT_EQ(c, (Counts{5, 6, 7}));
  form_->SetStatusForTest(TStatus::Idle);
}

// Every test starts with jobs mode off. Under that setting an accepted output enables Generate,
// unlike JobsModeOutputLeavesGenerateBatchDisabled.
class SelectionTest : public PellionTest {
 protected:
  void SetUp() override {
    PellionTest::SetUp();
    Open("[Settings]\nEnableJobs=0\n");
    // "data" holds one subfolder and two files of 10 + 20 = 30 bytes. "database" shares the start
    // of its name with "data", which the output checks use. "link" is a relative link to "data".
    MakeDirs(dir_ / "data/sub");
    WriteFile(dir_ / "data/a.txt", std::string(10, 'a'));
    WriteFile(dir_ / "data/sub/b.txt", std::string(20, 'b'));
    MakeDirs(dir_ / "database");
    MakeDirs(dir_ / "out");
    symlink("data", (dir_ / "link").c_str());
  }

  // Chooses folder through the real dialog; returns the script's report.
  std::string ChooseFolder(const std::string& folder) {
    // Returns "" only when the script finished with no errors, so callers write ASSERT_EQ(..., "")
    // and see the script's report when it fails.
    DialogScript s;
    s.ChooseFolder(folder).Arm();
    EXPECT_TRUE(UserClick(form_->BitBtnSelectFolder));
    return s.Finished() && s.Errors().empty() ? "" : s.Report();
  }
  // When message is given, the script also expects a message box containing that text after the
  // save dialog, as it does for refused outputs.
  std::string ChooseOutput(const std::string& folder, const std::string& name, const char* message = nullptr) {
    DialogScript s;
    s.SaveAs(folder, name);
    if (message) s.Message(message);
    s.Arm();
    EXPECT_TRUE(UserClick(form_->BitBtnSelectOutput));
    return s.Finished() && s.Errors().empty() ? "" : s.Report();
  }
  // Runs act once, from inside the count, as soon as the count runs (the button
  // reads "Abort"). The returned connection must be disconnected after the count.
  sigc::connection WhileCounting(std::function<void()> act, bool* done) {
    // Polls every millisecond. It returns true (keep polling) until the folder button reads
    // "Abort", then runs act once, sets *done, and returns false to remove itself. This only works
    // while the count lets the main loop run.
    return Glib::signal_timeout().connect(
        [this, act, done] {
          if (form_->BitBtnSelectFolder.Caption() != "Abort") return true;
          act();
          *done = true;
          return false;
        },
        1);
  }
  // Checks that no source is held at all: no folder path, no entry text, no output, and every
  // control that needs a source is insensitive.
  void ExpectNoSource() {
    EXPECT_EQ(form_->FolderPath(), "");
    EXPECT_EQ(form_->EditFolder.get_text(), "");
    EXPECT_EQ(form_->OutputPath(), "");
    EXPECT_FALSE(form_->BitBtnSelectOutput.is_sensitive());
    EXPECT_FALSE(form_->BitBtnGenerateISOorBatch.is_sensitive());
    EXPECT_FALSE(form_->BitBtnAddJob.is_sensitive());
    EXPECT_FALSE(form_->EditISOLabel.is_sensitive());
  }

  TempDir dir_;
};

// The dialog is given the link, but the window must hold the folder behind it. Its counts are 1
// subfolder, 2 files and 10 + 20 = 30 bytes. Generate stays off because no output has been chosen
// yet.
TEST_F(SelectionTest, FolderDialogLoadsThePhysicalFolderAndItsCounts) {
  ASSERT_EQ(ChooseFolder(dir_ / "link"), "");
  EXPECT_EQ(form_->FolderPath(), dir_ / "data");  // the link resolved
  EXPECT_EQ(Status(0), "Folder loaded !");
  EXPECT_EQ(Status(1), "Subfolders : 1");
  EXPECT_EQ(Status(2), "Files : 2");
  EXPECT_EQ(Status(3), "Size (b) : 30");
  EXPECT_EQ(form_->BitBtnSelectFolder.Caption(), "Select folder");
  EXPECT_TRUE(form_->BitBtnSelectOutput.is_sensitive());
  EXPECT_FALSE(form_->BitBtnGenerateISOorBatch.is_sensitive());
}

TEST_F(SelectionTest, TypedFolderThatDoesNotExistIsRefusedAndTheDialogStays) {
  // The chooser returns typed names of folders that do not exist; a folder that
  // vanishes while the dialog shows it comes back the same way.
  MakeDirs(dir_ / "vanishing");
  // Steps return kNotYet to be called again on the same dialog. This step keeps steering the
  // chooser toward "vanishing" until it shows it, then removes the folder and answers OK.
  DialogScript s;
  int tries = 0;
  s.Step("choose a folder, then remove it",
         [&](Gtk::Dialog& d, std::string& err) {
           auto* fc = dynamic_cast<Gtk::FileChooserDialog*>(&d);
           if (!fc || fc->get_filename() != dir_ / "vanishing") {
             // Re-selects only on attempts 0, 25, 50, and so on, giving the chooser time to settle
             // rather than resetting it on every poll.
             if (fc && !fc->get_current_folder().empty() && tries++ % 25 == 0) fc->set_filename(dir_ / "vanishing");
             err = fc ? "chooser shows '" + fc->get_filename() + "'" : "no chooser";
             return DialogScript::kNotYet;
           }
           // The folder is removed before OK is returned, so the program receives the name of a
           // folder that no longer exists. It must answer with the "does not exist" box, and the
           // script then chooses "data".
           rmdir((dir_ / "vanishing").c_str());
           return int(Gtk::RESPONSE_OK);
         })
      .Message("does not exist")
      .ChooseFolder(dir_ / "data")
      .Arm();
  ASSERT_TRUE(UserClick(form_->BitBtnSelectFolder));
  EXPECT_TRUE(s.Finished() && s.Errors().empty()) << s.Report();
  EXPECT_EQ(form_->FolderPath(), dir_ / "data");
  EXPECT_EQ(Status(0), "Folder loaded !");
}

// Typed as a user types it, with real keys: the location entry, the name of a folder
// that does not exist, Enter. GTK's chooser would create that folder and hand it over.
TEST_F(SelectionTest, AFolderNameTypedInTheChooserIsNeverCreated) {
  const std::string missing = dir_ / "data/new folder";
  // Shared so that the pid survives across calls of the step. -1 means xdotool has not been
  // started yet, so keys are typed at most once.
  auto typing = std::make_shared<pid_t>(-1);
  int tries = 0;
  DialogScript s;
  s.Step("type the name of a folder that does not exist, and Enter",
         [&, typing](Gtk::Dialog& d, std::string& err) -> int {
           auto* fc = dynamic_cast<Gtk::FileChooserDialog*>(&d);
           // Any dialog other than the chooser is taken as the program's message box. Its text
           // must mention "does not exist"; OK is answered either way.
           if (!fc) {
             if (MessageText(d).find("does not exist") == std::string::npos) err = "box says: " + MessageText(d);
             return Gtk::RESPONSE_OK;
           }
           // Before typing, the chooser must show "data", so that the typed path and the chooser's
           // own location agree.
           if (*typing < 0) {
             if (fc->get_current_folder() != dir_ / "data") {
               if (tries++ % 25 == 0) fc->set_current_folder(dir_ / "data");
               err = "chooser shows '" + fc->get_current_folder() + "'";
               return DialogScript::kNotYet;
             }
             const std::string window = std::to_string(XidOf(*fc));
             *typing = Spawn("/bin/sh",
                             {"sh", "-c",
                              "xdotool windowfocus --sync " + window + " key ctrl+l type --delay 20 '" + missing +
                                  "' && xdotool key Return"},
                             dir_ / "xdotool.log");
           }
           // While waiting, the error holds xdotool's log, so a timeout report shows what the
           // typing did.
           err = "the chooser took no answer; " + ReadFile(dir_ / "xdotool.log");
           return DialogScript::kNotYet;
         })
      .Cancel()
      .Arm(20000);
  ASSERT_TRUE(UserClick(form_->BitBtnSelectFolder));
  EXPECT_TRUE(s.Finished() && s.Errors().empty()) << s.Report();
  // The typed folder must not have been created by anyone, and no source may have been loaded from
  // it.
  EXPECT_FALSE(Exists(missing));
  EXPECT_EQ(form_->FolderPath(), "");
  // The chooser remembers that its location entry was open; later tests expect it shut.
  unlink((std::string(std::getenv("HOME")) + "/.config/gtk-2.0/gtkfilechooser.ini").c_str());
}

TEST_F(SelectionTest, CancelAfterAChoiceLeavesNoSourceAndTheStatusBarSaysSo) {
  ASSERT_EQ(ChooseFolder(dir_ / "data"), "");
  ASSERT_EQ(ChooseOutput(dir_ / "out", "disc"), "");
  ASSERT_TRUE(form_->BitBtnGenerateISOorBatch.is_sensitive());
  ASSERT_EQ(Status(2), "Files : 2");
  // Cancelling the folder dialog after a full choice must drop both source and output and reset
  // the four status fields.
  DialogScript s;
  s.Cancel().Arm();
  ASSERT_TRUE(UserClick(form_->BitBtnSelectFolder));
  EXPECT_TRUE(s.Finished());
  ExpectNoSource();
  // The counts of a folder the window no longer holds would read as the source's.
  EXPECT_EQ(Status(0), "Status : None");
  EXPECT_EQ(Status(1), "Subfolders : 0");
  EXPECT_EQ(Status(2), "Files : 0");
  EXPECT_EQ(Status(3), "Size (b) : 0");
}

// The abort is clicked from inside the count through WhileCounting. Clicking the button again
// while its caption reads "Abort" must clear the folder at once.
TEST_F(SelectionTest, AbortButtonStopsARunningCount) {
  bool checked = false;
  sigc::connection abort = WhileCounting(
      [&] {
        EXPECT_EQ(Status(0), "Calc folder size ...");
        // The counts of the previous state (zero here) are still shown at this point, before the
        // new count has reported anything.
        EXPECT_EQ(Status(1), "Subfolders : 0");  // the previous counts stay while counting
        EXPECT_EQ(form_->FolderPath(), BigTree());
        EXPECT_TRUE(UserClick(form_->BitBtnSelectFolder));
        EXPECT_EQ(form_->EditFolder.get_text(), "");
        EXPECT_EQ(Status(0), "Operation aborted");
        // The caption stays "Abort" until the count has wound down, and only then reads "Select
        // folder", as checked after ChooseFolder returns.
        EXPECT_EQ(form_->BitBtnSelectFolder.Caption(), "Abort");  // until the count has wound down
      },
      &checked);
  ASSERT_EQ(ChooseFolder(BigTree()), "");
  abort.disconnect();
  ASSERT_TRUE(checked);
  EXPECT_EQ(form_->BitBtnSelectFolder.Caption(), "Select folder");
  EXPECT_EQ(Status(0), "Operation aborted");
  EXPECT_EQ(Status(1), "Subfolders : 0");
  EXPECT_EQ(Status(2), "Files : 0");
  EXPECT_EQ(Status(3), "Size (b) : 0");
  ExpectNoSource();
  // After an abort the window's status must be Idle again, so a later selection can start a new
  // count.
  EXPECT_EQ(form_->GetStatus(), TStatus::Idle);
}

TEST_F(SelectionTest, CountsMoveWhileCountingAndEndAsTheFinalCounts) {
  // Holds the count up once it has counted something, as a slow disk would, until the
  // window has shown its counts so far.
  std::atomic<bool> shown{false};
  // Called by the count with each folder it reaches. The root, BigTree() + "/", is passed through,
  // so the hold starts after some counting. The hold lasts until the watcher has seen non-zero
  // counts, or for at most 10 seconds.
  HoldCountForTest = [&](const std::string& folder) {
    if (folder == BigTree() + "/") return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!shown && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  std::string running;
  sigc::connection watch = Glib::signal_timeout().connect(
      [&] {
        if (form_->BitBtnSelectFolder.Caption() != "Abort") return true;
        // Ignores polls while the counts still read zero. The first non-zero reading is recorded
        // and releases the held count through `shown`.
        if (Status(1) == "Subfolders : 0" && Status(2) == "Files : 0") return true;
        running = Status(1) + " | " + Status(2) + " | " + Status(3);
        shown = true;
        return false;
      },
      1);
  ASSERT_EQ(ChooseFolder(BigTree()), "");
  watch.disconnect();
  HoldCountForTest = nullptr;
  EXPECT_NE(running, "");
  // The recorded reading must differ from the final counts, which proves the counts were shown
  // part-way through rather than only at the end.
  EXPECT_NE(running, "Subfolders : 60 | Files : 24000 | Size (b) : 0");  // seen before the end
  EXPECT_EQ(Status(0), "Folder loaded !");
  EXPECT_EQ(Status(1), "Subfolders : 60");
  EXPECT_EQ(Status(2), "Files : 24000");
  EXPECT_EQ(Status(3), "Size (b) : 0");
}

TEST_F(SelectionTest, AStalledFolderLeavesTheWindowAnsweringAndAbortEndsTheCount) {
  // One folder stalls as on a share that no longer answers: the window's own clock keeps
  // ticking meanwhile, and Abort ends the count without waiting for that folder.
  auto stall = Stall::In("/d3/");
  HoldCountForTest = stall->Hook();
  int ticks = 0, ticks_at_stall = -1;
  sigc::connection clock = Glib::signal_timeout().connect(
      [&] {
        ++ticks;
        return true;
      },
      5);
  bool clicked = false;
  sigc::connection abort = Glib::signal_timeout().connect(
      [&] {
        // Waits for the stall, notes the clock's tick count, then waits 20 more ticks of the 5 ms
        // clock. This shows the main loop keeps running while a folder stalls, before Abort is
        // clicked.
        if (!stall->Waiting()) return true;
        if (ticks_at_stall < 0) ticks_at_stall = ticks;
        if (ticks < ticks_at_stall + 20) return true;
        EXPECT_TRUE(UserClick(form_->BitBtnSelectFolder));
        clicked = true;
        return false;
      },
      1);
  ASSERT_EQ(ChooseFolder(BigTree()), "");
  abort.disconnect();
  clock.disconnect();
  HoldCountForTest = nullptr;
  EXPECT_TRUE(clicked);
  EXPECT_FALSE(stall->Left());  // the count ended while the folder still stalls
  EXPECT_EQ(form_->BitBtnSelectFolder.Caption(), "Select folder");
  EXPECT_EQ(Status(0), "Operation aborted");
  EXPECT_EQ(Status(2), "Files : 0");
  ExpectNoSource();
  // The stalled walker is released only after the checks. RunUntil then waits for it to leave, so
  // no blocked thread outlives the test.
  stall->Release();
  EXPECT_TRUE(RunUntil([&] { return stall->Left(); }));
}

TEST_F(SelectionTest, NotesOfTheCompletedCountLastUntilTheNextSelection) {
  MakeDirs(dir_ / "notes");
  // The 5 GiB sparse file should be noted as the one big file and as the largest, and the
  // 110-character name as the one long name.
  const int fd = open((dir_ / "notes/disk.img").c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_EQ(ftruncate(fd, 5LL << 30), 0);
  close(fd);
  WriteFile(dir_ / ("notes/" + std::string(110, 'n')), "");
  // Drops use a text/uri-list of file URIs ended by CRLF. Loading is asynchronous, hence the
  // RunUntil that follows.
  DropOn(*form_, "file://" + (dir_ / "notes") + "\r\n");
  ASSERT_TRUE(RunUntil([&] { return Status(0) == "Folder loaded !"; }));
  const FolderNotes& notes = form_->ScanNotes();
  EXPECT_EQ(notes.big_files, 1);
  EXPECT_EQ(notes.largest_path, dir_ / "notes/disk.img");
  EXPECT_EQ(notes.largest_size, 5LL << 30);
  EXPECT_EQ(notes.long_names, 1);
  DialogScript s;
  s.Cancel().Arm();
  ASSERT_TRUE(UserClick(form_->BitBtnSelectFolder));
  EXPECT_TRUE(s.Finished());
  // Cancelling the next selection must clear both notes, so stale notes of the old folder never
  // appear beside a new one.
  EXPECT_EQ(form_->ScanNotes().big_files + form_->ScanNotes().long_names, 0);
}

TEST_F(SelectionTest, DropOfOneFolderDuringACountAbortsIt) {
  bool dropped = false;
  // The second drop arrives while BigTree is being counted. It aborts that count instead of
  // starting one of its own, so no source remains.
  sigc::connection drop = WhileCounting([&] { DropOn(*form_, "file://" + (dir_ / "data") + "\r\n"); }, &dropped);
  DropOn(*form_, "file://" + BigTree() + "\r\n");
  drop.disconnect();
  ASSERT_TRUE(dropped);
  EXPECT_EQ(Status(0), "Operation aborted");
  ExpectNoSource();  // the dropped folder is not counted
}

TEST_F(SelectionTest, DropsAreCheckedBeforeAnythingChanges) {
  ASSERT_EQ(ChooseFolder(dir_ / "data"), "");
  WriteFile(dir_ / "file.txt", "x");
  MakeDirs(dir_ / "My Dir");
  struct Case {
    const char* what;
    std::string data, target;
    const char* message;  // nullptr: accepted
    std::string loaded;
  };
  // Cases with a message must be refused with that box and leave the folder and status as they
  // were. Cases with nullptr must load "loaded", which for the localhost case is the link itself,
  // not the folder behind it.
  const Case cases[] = {
      {"two folders", "file://" + (dir_ / "data") + "\r\nfile://" + (dir_ / "out") + "\r\n", "text/uri-list",
       "Select only one folder", ""},
      {"a folder and a file", "file://" + (dir_ / "data") + "\r\nfile://" + (dir_ / "file.txt") + "\r\n",
       "text/uri-list", "Select only one folder", ""},
      {"a file", "file://" + (dir_ / "file.txt") + "\r\n", "text/uri-list", "Only folder is allowed", ""},
      {"a missing path", "file://" + (dir_ / "gone") + "\r\n", "text/uri-list", "Only folder is allowed", ""},
      {"a web address", "http://example.org/\r\n", "text/uri-list", "Only folder is allowed", ""},
      // The part before the NUL is a folder: nothing may cut the path short there.
      {"a raw NUL in a uri", "file://" + (dir_ / "out") + std::string(1, '\0') + "/x\r\n", "text/uri-list",
       "Only folder is allowed", ""},
      {"a raw NUL in a plain path", (dir_ / "out") + std::string(1, '\0') + "/x", "text/plain",
       "Only folder is allowed", ""},
      {"an encoded blank", "file://" + (dir_ / "My%20Dir") + "\r\n", "text/uri-list", nullptr, dir_ / "My Dir"},
      {"localhost, through a link kept as dropped", "file://localhost" + (dir_ / "link") + "\r\n", "text/uri-list",
       nullptr, dir_ / "link"},
      {"a plain path", dir_ / "out", "text/plain", nullptr, dir_ / "out"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string before = form_->FolderPath();
    const std::string status_before = Status(0);
    DialogScript s;
    if (c.message) s.Message(c.message);
    s.Arm();
    DropOn(*form_, c.data, c.target);
    // The drop is handled from the main loop, so the test waits for the script to finish rather
    // than checking at once.
    EXPECT_TRUE(RunUntil([&] { return s.Finished(); })) << s.Report();
    EXPECT_TRUE(s.Errors().empty()) << s.Report();
    if (c.message) {
      EXPECT_EQ(form_->FolderPath(), before);
      EXPECT_EQ(Status(0), status_before);
    } else {
      EXPECT_EQ(form_->FolderPath(), c.loaded);
      EXPECT_EQ(Status(0), "Folder loaded !");
    }
  }
}

TEST_F(SelectionTest, DropWhileTheTopPanelIsLockedIsIgnored) {
  // With the top panel insensitive, even a drop that would otherwise be refused with a message
  // must do nothing: no box, no status change.
  form_->PanelTop.set_sensitive(false);
  DropOn(*form_, "file://" + (dir_ / "file-that-is-no-folder") + "\r\nfile:///tmp\r\n");
  Drain();
  EXPECT_EQ(Status(0), "Status : None");
  EXPECT_EQ(form_->FolderPath(), "");
}

TEST_F(SelectionTest, FolderNameThatIsNotUtf8KeepsItsBytes) {
  // The name contains the single byte 0xE9, which is not valid UTF-8. The path must keep that
  // byte, while the entry's text must still pass g_utf8_validate.
  const std::string latin1 = dir_ / "caf\xe9";
  MakeDirs(latin1);
  WriteFile(latin1 + "/f", "1234");
  ASSERT_EQ(ChooseFolder(latin1), "");
  EXPECT_EQ(form_->FolderPath(), latin1);
  EXPECT_TRUE(g_utf8_validate(form_->EditFolder.get_text().c_str(), -1, nullptr));
  EXPECT_EQ(Status(3), "Size (b) : 4");
  ASSERT_EQ(ChooseOutput(dir_ / "out", "x.iso"), "");
  EXPECT_EQ(form_->OutputPath(), dir_ / "out/x.iso");
}

TEST_F(SelectionTest, OutputChoices) {
  ASSERT_EQ(ChooseFolder(dir_ / "data"), "");
  // An older image: any other file would first be asked about.
  WriteFile(dir_ / "out/existing", std::string(32769, '\0') + "CD001");
  // A dangling link in "out" whose target lies inside "data". It must be refused as an output
  // inside the source even though nothing exists at the target.
  symlink((dir_ / "data/new.iso").c_str(), (dir_ / "out/dangling.iso").c_str());
  struct Case {
    const char* what;
    std::string folder, name;
    const char* message;
    std::string output;
  };
  // The ".iso" suffix is added only when the name has no extension. A leading dot does not start
  // an extension, so ".disc" becomes ".disc.iso". "database" must not count as inside "data" just
  // because the names share a start.
  const Case cases[] = {
      {"no extension: .iso added", dir_ / "out", "disc", nullptr, dir_ / "out/disc.iso"},
      {"another extension stays", dir_ / "out", "disc.img", nullptr, dir_ / "out/disc.img"},
      {"an existing name without extension stays", dir_ / "out", "existing", nullptr, dir_ / "out/existing"},
      {"a hidden name has no extension", dir_ / "out", ".disc", nullptr, dir_ / "out/.disc.iso"},
      {"a sibling folder sharing the name's start", dir_ / "database", "x.iso", nullptr, dir_ / "database/x.iso"},
      {"inside the source", dir_ / "data", "x.iso", "Output ISO file must not be included in the selected folder", ""},
      {"inside a sub-folder", dir_ / "data/sub", "x.iso", "Output ISO file must not be included in the selected folder",
       ""},
      {"inside, reached through a link", dir_ / "link", "x.iso",
       "Output ISO file must not be included in the selected folder", ""},
      {"a dangling link that leads inside", dir_ / "out", "dangling.iso",
       "Output ISO file must not be included in the selected folder", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(ChooseOutput(c.folder, c.name, c.message), "");
    EXPECT_EQ(form_->OutputPath(), c.output);
    // An empty expected output marks a refused case. The label, Add Job and Generate must then all
    // be insensitive, and otherwise all sensitive.
    const bool accepted = !c.output.empty();
    EXPECT_EQ(form_->EditISOLabel.is_sensitive(), accepted);
    EXPECT_EQ(form_->BitBtnAddJob.is_sensitive(), accepted);
    EXPECT_EQ(form_->BitBtnGenerateISOorBatch.is_sensitive(), accepted);
  }
}

TEST_F(SelectionTest, TheDialogProposesTheLastAcceptedNameUntilCancelOrANewSource) {
  ASSERT_EQ(ChooseFolder(dir_ / "data"), "");
  ASSERT_EQ(ChooseOutput(dir_ / "out", "first"), "");
  form_->EditISOLabel.set_text("My Label");
  // Opens the save dialog, accepts once it shows the expected name, and answers Cancel. That
  // cancel itself is what the checks after the first call rely on.
  auto proposes = [&](const std::string& expected) {
    DialogScript s;
    s.Step("look at the proposal", [&](Gtk::Dialog& d, std::string& err) {
       auto& fc = dynamic_cast<Gtk::FileChooserDialog&>(d);
       if (fc.get_filename() != expected) {
         err = "proposes '" + fc.get_filename() + "'";
         return DialogScript::kNotYet;
       }
       return int(Gtk::RESPONSE_CANCEL);
     }).Arm(3000);
    EXPECT_TRUE(UserClick(form_->BitBtnSelectOutput));
    return s.Errors().empty() ? std::string() : s.Report();
  };
  EXPECT_EQ(proposes(dir_ / "out/first.iso"), "");
  // That cancel forgot the name and emptied the output, keeping the typed label.
  EXPECT_EQ(form_->OutputPath(), "");
  EXPECT_FALSE(form_->EditISOLabel.is_sensitive());
  EXPECT_TRUE(form_->BitBtnSelectOutput.is_sensitive());
  ASSERT_EQ(ChooseOutput(dir_ / "out", "second.iso"), "");
  EXPECT_EQ(form_->EditISOLabel.get_text(), "My Label");
  ASSERT_EQ(ChooseFolder(dir_ / "database"), "");
  DialogScript s;
  s.Step("nothing proposed", [&](Gtk::Dialog& d, std::string& err) {
     auto& fc = dynamic_cast<Gtk::FileChooserDialog&>(d);
     // After a new source, the dialog must open in the source's parent folder (dir_) with no name
     // proposed. An empty filename or dir_ itself counts as none.
     if (fc.get_current_folder() != dir_.path()) {  // opens beside the source
       err = "opened in '" + fc.get_current_folder() + "'";
       return DialogScript::kNotYet;
     }
     if (fc.get_filename() != "" && fc.get_filename() != dir_.path()) err = "proposes " + fc.get_filename();
     return int(Gtk::RESPONSE_CANCEL);
   }).Arm(3000);
  EXPECT_TRUE(UserClick(form_->BitBtnSelectOutput));
  EXPECT_TRUE(s.Errors().empty()) << s.Report();
}

TEST_F(SelectionTest, JobsModeOutputLeavesGenerateBatchDisabled) {
  // With jobs mode on, an output enables Add Job and the label but not Generate.
  form_->CheckBoxEnableJobs.set_active(true);
  ASSERT_EQ(ChooseFolder(dir_ / "data"), "");
  ASSERT_EQ(ChooseOutput(dir_ / "out", "x.iso"), "");
  EXPECT_TRUE(form_->BitBtnAddJob.is_sensitive());
  EXPECT_TRUE(form_->EditISOLabel.is_sensitive());
  EXPECT_FALSE(form_->BitBtnGenerateISOorBatch.is_sensitive());
}

TEST_F(SelectionTest, ClosingTheWindowDuringACountStopsItCleanly) {
  // A folder that stalls keeps the count running until the window manager's close
  // request has come, however quick the rest of the count is.
  auto stall = Stall::In("/d3/");
  // The stall in d3 keeps the count running until the close request from WhileCounting has
  // arrived, however fast the other folders are.
  HoldCountForTest = stall->Hook();
  bool closed = false;
  sigc::connection close = WhileCounting([&] { RequestClose(XidOf(*form_)); }, &closed);
  ASSERT_EQ(ChooseFolder(BigTree()), "");
  close.disconnect();
  HoldCountForTest = nullptr;
  ASSERT_TRUE(closed);
  EXPECT_FALSE(form_->get_visible());  // hiding it ends the program's event loop
  EXPECT_EQ(form_->GetStatus(), TStatus::Idle);
  // Released whether or not a walker reached d3. The wait then accepts either a walker that left
  // or none waiting at all.
  stall->Release();  // whether or not a walker had come to it
  EXPECT_TRUE(RunUntil([&] { return !stall->Waiting() || stall->Left(); }));
}
