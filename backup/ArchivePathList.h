// The lists of paths a backup keeps among the database's preferences: the
// archives written (kind 0, 'BKBP'), the data files (kind 1, 'BKDP') and
// the structure files (kind 2, 'BKSP') of each new set. A list is a string
// array in its stream form behind a block compression layer, inside a
// preference stream the caller makes for the list's type.
// One thread: the process that runs the backup.
#pragma once

#include "backup/ArchiveFormat.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class VStream;

constexpr int32_t kArchivePathsWritten = 0;
constexpr int32_t kArchiveDataPaths = 1;
constexpr int32_t kArchiveStructurePaths = 2;

// The preference type of a kind; 0 for any other kind.
uint32_t ArchivePathListType(int32_t kind);

// Makes the (unopened) preference stream of a type; null when it cannot
// be made.
using PrefStreamMaker = std::function<std::unique_ptr<VStream>(uint32_t type)>;

// Reads the stored list (nothing stored: empty); -1 when no stream could be
// made, else the stream's error (a stored list that does not read answers
// its error, so that it is not written over).
[[nodiscard]] int16_t ReadArchivePathList(const PrefStreamMaker& make, int32_t kind,
    std::vector<std::string>* list);
// Writes the list; the result of closing the stream (-1 without one).
[[nodiscard]] int16_t WriteArchivePathList(const PrefStreamMaker& make, int32_t kind,
    const std::vector<std::string>& list);
// Appends the path to the stored list; the list is rewritten only when it
// read.
[[nodiscard]] int16_t AppendArchivePath(const PrefStreamMaker& make, const std::string& path, int32_t kind);
// Removes the first item equal to the path without regard to case; the
// list is rewritten only when it read and held the path.
[[nodiscard]] int16_t RemoveArchivePath(const PrefStreamMaker& make, const std::string& path, int32_t kind);
