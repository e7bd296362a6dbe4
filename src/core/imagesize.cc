// SPDX-License-Identifier: GPL-2.0-or-later
#include "imagesize.h"

#include <algorithm>

namespace {

constexpr int64_t kSector = 2048;

// The system area (16 sectors), the volume descriptors and their terminator, the 150
// sectors of padding genisoimage adds at the end, a spare one for rounding, and the 6
// that xorrisofs lays out beyond genisoimage in a tree without Joliet.
constexpr int64_t kFixedSectors = 16 + 4 + 150 + 1 + 6;

// The most an ISO 9660 record with Rock Ridge takes besides the name's own bytes: the
// record (33), an ISO name of at most 31 characters with ";1" and padding (34), and
// the Rock Ridge fields PX, TF, NM, RR and a continuation (CE) for what does not fit.
constexpr int64_t kIsoRecordBytes = 33 + 34 + 44 + 26 + 5 + 5 + 28;
constexpr int64_t kIsoRecordMax = 255;
// A folder's "." and ".." records with their Rock Ridge fields.
constexpr int64_t kIsoDotsBytes = 2 * (34 + 44 + 26 + 5 + 5);
// A Joliet record: 33 and the name, at most 103 UTF-16 units, with padding.
constexpr int64_t kJolietRecordBytes = 34;
constexpr int64_t kJolietNameUnits = 103;
constexpr int64_t kJolietDotsBytes = 2 * 34;
// A path table entry holds 8 bytes and the folder's name (ISO: at most 31 bytes,
// Joliet: at most 103 units), padded; there are four tables in each tree.
constexpr int64_t kPathEntryBytes = 9;
constexpr int64_t kIsoPathNameMax = 31;
constexpr int64_t kPathTables = 4;

// Files too large for ISO 9660 bring a UDF tree (see kLimitedSizeArgument): its
// descriptors, and a file entry and identifier for every entry.
constexpr int64_t kUdfFixedSectors = 300;
constexpr int64_t kUdfSectorsPerEntry = 2;

int64_t Sectors(int64_t bytes) { return (bytes + kSector - 1) / kSector; }

// The sectors a tree's folders take: each folder has sectors of its own, the last one
// partly used, and a record never crosses a sector, leaving up to max_record bytes
// unused at each sector's end.
int64_t FolderSectors(int64_t folders, int64_t record_bytes, int64_t max_record) {
  return folders + Sectors(record_bytes * kSector / (kSector - max_record));
}

}  // namespace

int64_t EstimatedImageSize(const FolderNotes& notes, bool joliet) {
  const int64_t folders = notes.image_folders + 1;  // with the source folder itself
  const int64_t entries = notes.image_entries;
  const int64_t names = notes.image_name_bytes;  // the folders' names are among them
  int64_t sectors = kFixedSectors + notes.image_data_sectors;
  // Rock Ridge keeps every name whole (NM), besides the short ISO name.
  sectors += FolderSectors(folders, entries * kIsoRecordBytes + names + folders * kIsoDotsBytes, kIsoRecordMax);
  sectors += Sectors(notes.image_link_bytes);
  sectors += kPathTables * Sectors(folders * kPathEntryBytes + std::min(names, folders * kIsoPathNameMax));
  if (joliet) {
    const int64_t units = std::min(names, entries * kJolietNameUnits);
    sectors += FolderSectors(folders, entries * kJolietRecordBytes + 2 * units + folders * kJolietDotsBytes,
                             kJolietRecordBytes + 2 * kJolietNameUnits);
    sectors += kPathTables * Sectors(folders * kPathEntryBytes + 2 * std::min(names, folders * kJolietNameUnits));
  }
  if (notes.big_files > 0) sectors += kUdfFixedSectors + (entries + folders) * kUdfSectorsPerEntry;
  return sectors * kSector;
}
