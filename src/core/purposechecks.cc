// SPDX-License-Identifier: GPL-2.0-or-later
#include "purposechecks.h"

#include <algorithm>

#include "displaytext.h"
#include "paths.h"
#include "seedfiles.h"
#include "sizeformat.h"

#include <glibmm/i18n.h>

const char* const kSeedLabel = "cidata";
const char* const kConfigDriveLabel = "config-2";

namespace {


// ---- the content ----

// The faults and notes of the files that tell the purpose: faults make a reader
// ignore a file; notes are about a file that works, but maybe not as meant, or that
// Pellion can't read and so can't judge.
struct ContentFindings {
  std::vector<std::string> faults;
  std::vector<std::string> notes;
};

// A file too large to read whole is not parsed: what was left out would make a
// sound file look broken.
bool Parsable(const PurposeFile& file) { return file.Present() && file.error.empty() && !file.cut; }

// stopped is looked at between the files and inside their parses; once it says so,
// what was found means nothing.
ContentFindings FindContentFaults(const FolderPurpose& purpose, const StopHook& asked_to_stop) {
  ContentFindings found;
  const auto add = [&found](const std::string& fault) {
    if (!fault.empty()) found.faults.push_back(fault);
  };
  // Once asked, the hook is asked no more.
  bool ended = false;
  const StopHook stopped = [&] { return ended = ended || (asked_to_stop && asked_to_stop()); };
  const auto go_on = [&] { return !stopped(); };
  if (purpose.NoCloudSeed()) {
    // Of a file too large to read whole, the start alone is looked at.
    if (go_on() && Parsable(purpose.user_data)) add(UserDataFaultUnless(stopped, purpose.user_data.content));
    if (purpose.user_data.cut && purpose.user_data.error.empty()) add(UserDataStartFault(purpose.user_data.content));
    if (go_on() && Parsable(purpose.meta_data)) {
      const std::string fault = MetaDataFaultUnless(stopped, purpose.meta_data.content);
      add(fault);
      // cloud-init then takes "nocloud" as the id, and runs the first boot's work
      // once for that id, whatever a later seed says.
      const std::vector<std::string> keys = fault.empty() && go_on() ? YamlTopKeys(purpose.meta_data.content, stopped)
                                                                     : std::vector<std::string>();
      const bool names_id = std::find(keys.begin(), keys.end(), "instance-id") != keys.end();
      if (fault.empty() && !names_id)
        // TRANSLATORS: %1 is "meta-data", %2 "instance-id", %3 "nocloud", each in quotes.
        found.notes.push_back(Composed(_("%1 has no %2: cloud-init then takes %3, and a machine that has booted once "
                                         "with that id ignores a changed seed."),
                                       Quoted("meta-data"), Quoted("instance-id"), Quoted("nocloud")));
    }
    if (go_on() && Parsable(purpose.network_config))
      add(NetworkConfigFaultUnless(stopped, purpose.network_config.content));
  }
  for (const PurposeFile& file : purpose.drive_meta_data) {
    if (!Parsable(file) || !go_on()) continue;
    const JsonReading reading = ReadJsonObject(file.path, file.content);
    add(reading.fault);
    if (reading.fault.empty() && !reading.has_uuid)
      // TRANSLATORS: %1 is a path in quotes, %2 is "uuid" in quotes.
      add(Composed(_("%1 has no %2, which cloud-init needs as the machine's instance id; it refuses the drive without "
                     "it."),
                   Quoted(file.path), Quoted("uuid")));
  }
  if (go_on() && Parsable(purpose.answer_file)) {
    const FileJudgement judgement = JudgeAnswerFile(purpose.answer_file.path, purpose.answer_file.content);
    add(judgement.fault);
    if (!judgement.unread.empty()) found.notes.push_back(judgement.unread);
  }
  return found;
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
  return text;
}

// ---- the checks ----

std::string PurposeName(const FolderPurpose& purpose) {
  // TRANSLATORS: fills %1 of "This folder is %1; cloud-init finds it only by the label %2."
  return purpose.NoCloudSeed() ? _("a cloud-init seed") : _("an OpenStack config drive");
}

bool IsSeedLabel(const std::string& label) { return label == "cidata" || label == "CIDATA"; }
bool IsConfigDriveLabel(const std::string& label) { return label == "config-2" || label == "CONFIG-2"; }

// "“a”", "“a” and “b”".
std::string QuotedNames(const std::vector<std::string>& names) {
  std::string list;
  for (size_t i = 0; i < names.size(); ++i)
    // TRANSLATORS: %1 is the list so far, %2 its last name.
    list = i == 0 ? Quoted(names[i])
           : i + 1 == names.size() ? Composed(_("%1 and %2"), list, Quoted(names[i]))
                                   : list + ", " + Quoted(names[i]);
  return list;
}

// The fix the checks can offer for a seed one folder too deep: build that folder.
BuildCheck UseFolderCheck(std::string text, std::string details, const std::string& folder) {
  BuildCheck check{CheckId::SeedOneFolderDown, CheckKind::AskChange, std::move(text), std::move(details), ""};
  // TRANSLATORS: a button's caption; %1 is a folder's name in quotes.
  check.change_caption = Composed(_("Use %1"), Quoted(BaseName(folder)));
  check.change = SettingChange::SourceFolder;
  check.new_folder = folder;
  return check;
}

BuildCheck NoCloudSeedMissing(const BuildFacts& facts) {
  const FolderPurpose& purpose = facts.notes.purpose;
  const SeedNearMisses& near = facts.near_misses;
  std::vector<std::string> missing;
  if (!purpose.user_data.Present()) missing.push_back("user-data");
  if (!purpose.meta_data.Present()) missing.push_back("meta-data");
  const bool one = missing.size() == 1;
  // TRANSLATORS: %1 is the label in quotes, %2 the missing files' names in quotes.
  const std::string text = Composed(ngettext("The label %1 is for a cloud-init seed, but %2 is missing at the top of "
                                             "this folder, where cloud-init looks for it.",
                                             "The label %1 is for a cloud-init seed, but %2 are missing at the top of "
                                             "this folder, where cloud-init looks for them.",
                                             static_cast<unsigned long>(missing.size())),
                                    Quoted(facts.label), QuotedNames(missing));
  if (!near.seed_folder.empty())
    // TRANSLATORS: %1 is a folder's path in quotes.
    return UseFolderCheck(text, Composed(_("Both are one folder down, in %1: build that folder."),
                                         Quoted(near.seed_folder)),
                          near.seed_folder);
  // A "user-data.txt" beside "user-data" is an old copy, no near miss.
  std::vector<std::string> text_names;
  for (const std::string& name : near.text_names)
    if (std::find(missing.begin(), missing.end(), name.substr(0, name.rfind('.'))) != missing.end())
      text_names.push_back(name);
  std::string details;
  if (!text_names.empty()) {
    // TRANSLATORS: %1 is a list of file names in quotes, %2 is ".txt" in quotes.
    details = Composed(ngettext("%1 is here, but cloud-init reads only the name without %2: rename it.",
                                "%1 are here, but cloud-init reads only the names without %2: rename them.",
                                static_cast<unsigned long>(text_names.size())),
                       QuotedNames(text_names), Quoted(".txt"));
  } else if (one && missing.front() == "meta-data") {
    details = _("It may be empty; cloud-init needs it all the same.");
  }
  return {CheckId::SeedMissing, CheckKind::Refuse, text, details, ""};
}

BuildCheck ConfigDriveMissing(const BuildFacts& facts) {
  const SeedNearMisses& near = facts.near_misses;
  // TRANSLATORS: %1 is the label in quotes, %2 a path in quotes.
  const std::string text = Composed(_("The label %1 is for an OpenStack config drive, but %2 is missing at the top of "
                                      "this folder, where cloud-init looks for it."),
                                    Quoted(facts.label), Quoted("openstack/latest/meta_data.json"));
  if (!near.drive_folder.empty())
    // TRANSLATORS: %1 is "openstack" in quotes, %2 a folder's path in quotes.
    return UseFolderCheck(text,
                          Composed(_("%1 is one folder down, in %2: build that folder."), Quoted("openstack"),
                                   Quoted(near.drive_folder)),
                          near.drive_folder);
  std::string details;
  if (!near.version_folder.empty()) {
    const std::string folder = DirName(near.version_folder);
    // TRANSLATORS: %1 is a folder's path in quotes.
    const std::string fix = BaseName(folder) == "openstack"
                                ? Composed(_("Build the folder that holds it, %1."), Quoted(DirName(folder)))
                                // TRANSLATORS: %1 is "openstack" in quotes.
                                : Composed(_("Name it %1 and build the folder that holds it."), Quoted("openstack"));
    // TRANSLATORS: %1 is a path in quotes, %2 is "openstack" in quotes.
    details = Composed(_("This folder holds %1: it is the %2 folder itself."),
                       Quoted(BaseName(near.version_folder) + "/meta_data.json"), Quoted("openstack")) +
              " " + fix;
  }
  return {CheckId::SeedMissing, CheckKind::Refuse, text, details, ""};
}

// The label is the user's word that the folder is a seed: cloud-init will look into
// the image for one, and finds nothing when the files are not where it looks.
std::vector<BuildCheck> SeedPresenceChecks(const BuildFacts& facts) {
  // A seed of the other kind is the label check's matter.
  if (facts.notes.purpose.AnyCloudSeed()) return {};
  if (IsSeedLabel(facts.label)) return {NoCloudSeedMissing(facts)};
  if (IsConfigDriveLabel(facts.label)) return {ConfigDriveMissing(facts)};
  return {};
}

std::vector<BuildCheck> LabelChecks(const BuildFacts& facts) {
  const FolderPurpose& purpose = facts.notes.purpose;
  std::string wanted;
  if (purpose.NoCloudSeed() && !IsSeedLabel(facts.label)) wanted = kSeedLabel;
  if (!purpose.NoCloudSeed() && purpose.ConfigDrive() && !IsConfigDriveLabel(facts.label)) wanted = kConfigDriveLabel;
  if (wanted.empty()) return {};
  BuildCheck check{CheckId::PurposeLabel, CheckKind::AskChange,
                   // TRANSLATORS: %1 is "a cloud-init seed" or "an OpenStack config drive", %2 a label in quotes.
                   Composed(_("This folder is %1; cloud-init finds it only by the label %2."), PurposeName(purpose),
                            Quoted(wanted)),
                   // TRANSLATORS: %1 is a label in quotes.
                   Composed(_("The label is now %1."), Quoted(facts.label)), ""};
  // TRANSLATORS: a button's caption; %1 is a label in quotes.
  check.change_caption = Composed(_("Use %1"), Quoted(wanted));
  // TRANSLATORS: a button's caption; %1 is a label in quotes.
  check.keep_caption = Composed(_("Keep %1"), Quoted(facts.label));
  check.change = SettingChange::Label;
  check.new_label = wanted;
  return {check};
}

std::vector<BuildCheck> ContentChecks(const BuildFacts& facts) {
  const ContentFindings found = FindContentFaults(facts.notes.purpose, facts.stopped);
  std::vector<BuildCheck> checks;
  if (!found.faults.empty()) {
    // TRANSLATORS: %1 counts the files (two or more).
    const std::string text = found.faults.size() == 1
                                 ? found.faults.front()
                                 : Composed(ngettext("%1 file that this image is for would not be read as meant:",
                                                     "%1 files that this image is for would not be read as meant:",
                                                     static_cast<unsigned long>(found.faults.size())),
                                            found.faults.size());
    checks.push_back({CheckId::PurposeContent, CheckKind::AskBuildAnyway, text,
                      found.faults.size() == 1 ? std::string() : Lines(found.faults), ""});
  }
  if (!found.notes.empty())
    checks.push_back({CheckId::PurposeNotes, CheckKind::AskBuildAnyway, found.notes.front(),
                      Lines(std::vector<std::string>(found.notes.begin() + 1, found.notes.end())), ""});
  return checks;
}

// cloud-init reads a seed and a config drive through their Rock Ridge names, which
// every image has; Windows setup has only Joliet.
std::vector<BuildCheck> JolietOptionChecks(const BuildFacts& facts) {
  if (facts.joliet || !facts.notes.purpose.WindowsAnswers()) return {};
  const std::string details = _("Without Joliet it sees only the ISO 9660 names: capitals, \u201c_\u201d for "
                                "\u201c-\u201d and other characters, at most 31 characters.");
  BuildCheck check{CheckId::PurposeJoliet, CheckKind::AskChange,
                   _("Windows reads these files through their Joliet names."), details, ""};
  // TRANSLATORS: a button's caption.
  check.change_caption = _("Turn Joliet on");
  // TRANSLATORS: a button's caption.
  check.keep_caption = _("Keep Joliet off");
  check.change = SettingChange::JolietOn;
  return {check};
}


}  // namespace

std::vector<BuildCheck> PurposeChecks(const BuildFacts& facts) {
  std::vector<BuildCheck> checks;
  for (auto* group : {&SeedPresenceChecks, &LabelChecks, &ContentChecks, &JolietOptionChecks})
    for (BuildCheck& check : group(facts)) checks.push_back(std::move(check));
  return checks;
}

void NoteSeedNearMisses(const std::string& folder, BuildFacts* facts) {
  facts->near_misses = SeedNearMisses();
  if (facts->notes.purpose.AnyCloudSeed()) return;
  const std::string top = folder.empty() || folder.back() != '/' ? folder + "/" : folder;
  if (IsSeedLabel(facts->label)) facts->near_misses = FindNoCloudNearMisses(top, facts->notes.top_folders);
  if (IsConfigDriveLabel(facts->label)) facts->near_misses = FindConfigDriveNearMisses(top, facts->notes.top_folders);
}

std::vector<BuildCheck> SeedHugeFilesChecks(const BuildFacts& facts) {
  const FolderNotes& n = facts.notes;
  if (!n.purpose.AnyCloudSeed() || !facts.big_files_become_udf || n.big_files == 0) return {};
  // TRANSLATORS: %1 is a path in quotes, %2 its size.
  const std::string text = n.big_files == 1 ? Composed(_("The file %1 (%2) is too large for ISO 9660, and the UDF "
                                                         "that would hold it hides a seed from cloud-init."),
                                                       Quoted(n.largest_path), ReadableSize(n.largest_size))
                                            // TRANSLATORS: %1 counts the files (two or more).
                                            : Composed(ngettext("%1 file is too large for ISO 9660, and the UDF that "
                                                                "would hold it hides a seed from cloud-init.",
                                                                "%1 files are too large for ISO 9660, and the UDF that "
                                                                "would hold them hides a seed from cloud-init.",
                                                                static_cast<unsigned long>(n.big_files)),
                                                       n.big_files);
  return {{CheckId::SeedHugeFiles, CheckKind::Refuse, text, _("Take files of 4 GiB or more out of this folder."), ""}};
}
