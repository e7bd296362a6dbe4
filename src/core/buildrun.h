// SPDX-License-Identifier: GPL-2.0-or-later
// One build of an image, from the choice to the report, in the order every front end
// takes it. Prepare: what the user agreed to or what a job's admission decides, the
// output's hidden file, the command. The run itself (MkisofsRun) is the caller's, on
// the thread it chooses. Finish: the verdict on the run, the output settled, the names
// xorrisofs numbered. The window and the job without a display both build through
// this and keep only what is theirs: asking, showing progress and the outcome.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "bootcommand.h"
#include "buildchecks.h"
#include "folderwalk.h"
#include "imagechecksum.h"
#include "imageverify.h"
#include "mkisofsrun.h"
#include "isotool.h"
#include "mkisofscommand.h"

class OutputSwap;

// Everything the checks before a build look at, for choice's folder, output, label
// and Joliet, built by a tool of kind. counted: what the window's count of the folder
// noted; nullptr for a job, which walks the folder here (stopped by hooks.stopped,
// whose facts then mean nothing).
BuildFacts GatherBuildFacts(const BuildOptions& choice, IsoToolKind kind, const FolderNotes* counted,
                            const WalkHooks& hooks = WalkHooks());

// What the answers to the questions before a build settled, in the window.
struct BuildAnswers {
  std::vector<std::string> leading;  // arguments they add, such as UDF
  bool replace_in_place = false;     // write over the old image: no room for another way
  bool leave_out_unreadable = false;
};

class BuildRun {
 public:
  // choice: the folder, output, label, Joliet and charset as the front end holds them.
  BuildRun(const IsoTool& tool, const BuildOptions& choice);
  ~BuildRun();
  BuildRun(const BuildRun&) = delete;
  BuildRun& operator=(const BuildRun&) = delete;

  // The window's preparation: the user answered the checks; notes are the count's,
  // whose boot setup is built as the choice's boot asks.
  void TakeAnswers(const BuildAnswers& answers, const FolderNotes& notes);
  // A job's preparation, where nobody can be asked: walks the folder (stopped by
  // hooks.stopped) and refuses or warns as the policy says (buildpolicy). A boot setup
  // it finds is built bootable, also from a USB stick where that can be done: a job
  // can't be asked to do otherwise.
  void JudgeUnattended(const std::string& charset_name, const WalkHooks& hooks);
  // What a job writes to standard error before mkisofs runs; "" in the window.
  const std::string& Warnings() const { return verdict_.warnings; }

  // Makes the hidden file that mkisofs writes. False when mkisofs is not to run:
  // stopped before it (an abort or a signal), a refused job, or an output that can't
  // be written; Finish(nullptr) then tells why.
  bool Start(bool stopped);
  // After Start: what the run starts, the program first, then its arguments.
  const std::vector<std::string>& Command() const { return command_; }
  // After Start: the lines the run's log begins with and the entries it leaves out by name.
  void Equip(MkisofsRun* run) const;

  // The report of the run (nullptr when Start said none was to be): judged, isohybrid
  // run on the image for a stick, the image moved into its place or what the build
  // wrote removed, the names xorrisofs numbered told, and how the image boots. With
  // verify on, a made image is first read back and compared with the folder, and one
  // that differs is removed; with the checksum on, the same read gives its SHA-256.
  // hooks: the read's progress, and its stop, which aborts the build.
  BuildReport Finish(const MkisofsRun* run, const ImageReadHooks& hooks = ImageReadHooks());

 private:
  IsoTool tool_;
  BuildOptions choice_;
  JobVerdict verdict_;
  std::string tool_notes_;
  // Boot like...: the image's setup read (unless the front end did), fitted to the
  // folder; why it can't be built goes into the verdict.
  void PrepareBootLike();
  // The image read back and compared with the folder, into report.
  void VerifyImage(const ImageReadHooks& hooks, BuildReport* report) const;

  std::unique_ptr<OutputSwap> output_;
  BootPlan boot_;
  BootFileCopy boot_file_copy_;  // made by Start for a tool that writes into the boot file
  std::vector<std::string> command_;
  timespec started_{};  // when the tool was started: files modified later changed during the build
  BuildReport without_run_;  // why mkisofs did not run
};
