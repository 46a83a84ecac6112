// Settings kept as resources of the served structure rather than in local
// files: two text values (the backup path 'LBKP' 1 and the backup's other
// setting 'BXPP' 1), a byte stream whose contents live in a pair of
// resources, the conversions between file records and native path
// texts used when file names are built, and the file-error alert.
#pragma once

#include <cstdint>

#include "framework/core/VHandleStream.h"

class VString;
struct TbFSSpec;

constexpr uint32_t kBackupPathPrefType = FourCC("LBKP");
constexpr uint32_t kBackupOtherPrefType = FourCC("BXPP");
constexpr int16_t kTextPrefID = 1;
// The resources of a preference stream: the length (id 1), the contents
// (id 2).
constexpr int16_t kPrefStreamLengthID = 1;
constexpr int16_t kPrefStreamDataID = 2;
// The file-error texts (list 90: item 64 for error -1, else item 60).
constexpr int16_t kFileErrorList = 90;

// Writing stores the text (at most 255 characters) in the structure;
// reading fills the value, or empties it and answers the resource error.
[[nodiscard]] int16_t WriteBackupPathPref(const VString& value);
[[nodiscard]] int16_t ReadBackupPathPref(VString& value);
[[nodiscard]] int16_t WriteBackupOtherPref(const VString& value);
[[nodiscard]] int16_t ReadBackupOtherPref(VString& value);

// A handle stream whose contents are stored in resource T id 2 of the
// structure, its length in T id 1.
class VDatabasePrefStream : public VHandleStream {
public:
    explicit VDatabasePrefStream(uint32_t type);
    ~VDatabasePrefStream() override;

    // Loads the stored contents (none when T id 1 is missing), then opens;
    // -1 when the stored contents cannot be read.
    [[nodiscard]] int16_t OpenReading() override;
    // Closes, then stores the contents and their length; -1 when either
    // cannot be written.
    [[nodiscard]] int16_t CloseWriting(bool setSize) override;

private:
    uint32_t fType;
};

// The native full path of a file record (folder and name); empty when its
// folder cannot be found.
void FileSpecToNativePath(const TbFSSpec& spec, VString& out);
// -43 when the file does not exist (the record still names it in its
// folder).
[[nodiscard]] int16_t NativePathToFileSpec(const VString& path, TbFSSpec* spec);
void ShowFileErrorAlert(const VString& fileName, int16_t error);
