// SPDX-License-Identifier: GPL-2.0-or-later
// What a folder is for, as the systems that read the image see it: a cloud-init
// NoCloud seed, an OpenStack config drive, answer media for Windows setup. Each is
// known by a few files at the top of the folder, which are read here when they are
// there, so that the checks before a build can look into them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// One of the files that tell a purpose.
struct PurposeFile {
  // The larger part of a file no more than this is read; these files are a few
  // kilobytes, and a larger one is no seed's.
  static constexpr size_t kReadCap = 1024 * 1024;

  std::string path;     // below the folder, as the image will hold it; "" when absent
  std::string content;  // its first kReadCap bytes
  bool cut = false;     // longer than kReadCap
  std::string error;    // why it could not be read; "" when it was
  bool Present() const { return !path.empty(); }
};

struct FolderPurpose {
  // cloud-init's NoCloud seed: "user-data" and "meta-data" at the top.
  PurposeFile user_data, meta_data, network_config, vendor_data;
  // OpenStack config drive: "openstack/<version>/meta_data.json".
  std::vector<PurposeFile> drive_meta_data;
  // Windows setup's answer file, "autounattend.xml" in any case.
  PurposeFile answer_file;

  bool NoCloudSeed() const { return user_data.Present() && meta_data.Present(); }
  bool ConfigDrive() const { return !drive_meta_data.empty(); }
  bool AnyCloudSeed() const { return NoCloudSeed() || ConfigDrive(); }
  bool WindowsAnswers() const { return answer_file.Present(); }
};

// Whether a name at the top of a folder may tell its purpose. Asked of every entry
// at the top during the count, so it costs a few compares.
bool IsPurposeName(const char* name);

// Reads the files of folder (ending with "/") that tell its purpose; names are those
// entries at its top for which IsPurposeName was true.
FolderPurpose ReadPurpose(const std::string& folder, const std::vector<std::string>& names);

// What lies near a seed the label asks for but the folder is not: its files under the
// names a desktop editor gives them, or one folder down. Found by looking up a few
// names at known paths, never by a walk.
struct SeedNearMisses {
  std::vector<std::string> text_names;  // "user-data.txt", "meta-data.txt" at the top
  // Paths of folders at the top: one holding "user-data" and "meta-data"; one holding
  // "openstack/latest/meta_data.json"; one holding "meta_data.json", which makes the
  // folder itself a config drive's "openstack" folder. "" where there is none. The
  // first two are seeds as they stand: built, they would be found.
  std::string seed_folder;
  std::string drive_folder;
  std::string version_folder;
};

// folder ends with "/"; top_folders: names of folders at its top (FolderNotes::top_folders).
SeedNearMisses FindNoCloudNearMisses(const std::string& folder, const std::vector<std::string>& top_folders);
SeedNearMisses FindConfigDriveNearMisses(const std::string& folder, const std::vector<std::string>& top_folders);
