// SPDX-License-Identifier: GPL-2.0-or-later
#include "purpose.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

constexpr const char* kUserData = "user-data";
constexpr const char* kMetaData = "meta-data";
constexpr const char* kNetworkConfig = "network-config";
constexpr const char* kVendorData = "vendor-data";
constexpr const char* kOpenStack = "openstack";
constexpr const char* kDriveMetaData = "meta_data.json";
// Windows setup looks for it in any case.
constexpr const char* kAnswerFile = "autounattend.xml";
// A config drive holds one folder per version it serves; more than these are no
// config drive's.
constexpr size_t kVersionsRead = 16;

bool IsAnswerFileName(const char* name) { return strcasecmp(name, kAnswerFile) == 0; }

// Reads path below folder: a regular file, through links as mkisofs stores what a
// link leads to in the Joliet names that Windows reads.
PurposeFile ReadTopFile(const std::string& folder, const std::string& path) {
  PurposeFile file;
  const int fd = open((folder + path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) return file;  // gone meanwhile
    file.path = path;
    file.error = std::strerror(errno);
    return file;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {  // a folder of that name is no such file
    close(fd);
    return file;
  }
  file.path = path;
  const size_t wanted = std::min(static_cast<size_t>(st.st_size), PurposeFile::kReadCap);
  file.content.resize(wanted);
  size_t got = 0;
  while (got < wanted) {
    const ssize_t n = read(fd, &file.content[got], wanted - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      file.error = std::strerror(errno);
      break;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  file.content.resize(got);
  file.cut = static_cast<size_t>(st.st_size) > PurposeFile::kReadCap;
  close(fd);
  return file;
}

// "openstack/<version>/meta_data.json" for each version folder, in the order of
// their names, "latest" first: that is the one cloud-init and cloudbase-init read first.
std::vector<PurposeFile> ReadDriveMetaData(const std::string& folder) {
  std::vector<std::string> versions;
  if (DIR* listing = opendir((folder + kOpenStack).c_str())) {
    while (const dirent* entry = readdir(listing)) {
      if (entry->d_name[0] == '.') continue;
      versions.emplace_back(entry->d_name);
    }
    closedir(listing);
  }
  std::sort(versions.begin(), versions.end(), [](const std::string& a, const std::string& b) {
    return (a == "latest") != (b == "latest") ? a == "latest" : a < b;
  });
  if (versions.size() > kVersionsRead) versions.resize(kVersionsRead);
  std::vector<PurposeFile> files;
  for (const std::string& version : versions) {
    PurposeFile file = ReadTopFile(folder, std::string(kOpenStack) + "/" + version + "/" + kDriveMetaData);
    if (file.Present()) files.push_back(std::move(file));
  }
  return files;
}

}  // namespace

bool IsPurposeName(const char* name) {
  switch (name[0]) {
    case 'u': return std::strcmp(name, kUserData) == 0;
    case 'm': return std::strcmp(name, kMetaData) == 0;
    case 'n': return std::strcmp(name, kNetworkConfig) == 0;
    case 'v': return std::strcmp(name, kVendorData) == 0;
    case 'o': return std::strcmp(name, kOpenStack) == 0;
    case 'a':
    case 'A': return IsAnswerFileName(name);
    default: return false;
  }
}

FolderPurpose ReadPurpose(const std::string& folder, const std::vector<std::string>& names) {
  FolderPurpose purpose;
  for (const std::string& name : names) {
    if (name == kUserData) purpose.user_data = ReadTopFile(folder, name);
    if (name == kMetaData) purpose.meta_data = ReadTopFile(folder, name);
    if (name == kNetworkConfig) purpose.network_config = ReadTopFile(folder, name);
    if (name == kVendorData) purpose.vendor_data = ReadTopFile(folder, name);
    if (name == kOpenStack) purpose.drive_meta_data = ReadDriveMetaData(folder);
    // Two names that differ only in case are one to Windows; the first one stands.
    if (IsAnswerFileName(name.c_str()) && !purpose.answer_file.Present())
      purpose.answer_file = ReadTopFile(folder, name);
  }
  return purpose;
}

namespace {

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

SeedNearMisses FindNoCloudNearMisses(const std::string& folder, const std::vector<std::string>& top_folders) {
  SeedNearMisses near;
  for (const char* name : {kUserData, kMetaData}) {
    const std::string text_name = std::string(name) + ".txt";
    if (IsRegularFile(folder + text_name)) near.text_names.push_back(text_name);
  }
  for (const std::string& sub : top_folders) {
    const std::string below = folder + sub + "/";
    if (IsRegularFile(below + kUserData) && IsRegularFile(below + kMetaData)) {
      near.seed_folder = folder + sub;
      break;
    }
  }
  return near;
}

SeedNearMisses FindConfigDriveNearMisses(const std::string& folder, const std::vector<std::string>& top_folders) {
  SeedNearMisses near;
  for (const std::string& sub : top_folders) {
    const std::string below = folder + sub + "/";
    if (near.version_folder.empty() && IsRegularFile(below + kDriveMetaData)) near.version_folder = folder + sub;
    if (near.drive_folder.empty() && IsRegularFile(below + kOpenStack + "/latest/" + kDriveMetaData))
      near.drive_folder = folder + sub;
  }
  return near;
}
