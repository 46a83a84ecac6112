// The lowest layer of a backup archive: one byte stream kept in one or more
// segment files of at most a size limit each. Every segment starts with a
// 12-byte header (u32 'VFSC', u32 archive id, u32 segment number from 1,
// little-endian; a segment whose tag reads 'CSFV' is read big-endian), and
// every segment but the last is filled to exactly the limit. Segment 1 is
// the archive's own file until a second one is needed; then the segments
// are named <base>.part001<ext>, <base>.part002<ext>, ... A reader moves
// from segment to segment, checks each header, and asks the file layer's
// open dialog for a segment it cannot find (208 when none is chosen). An
// archive that never split (its name has no ".part001") has no later
// segment: reading past its end gives 200.
// The archive's VFile is the caller's and must outlive the stream.
#pragma once

#include "backup/ArchiveFormat.h"

#include <memory>
#include <string>

class VFile;
class VFileStream;

constexpr uint32_t kSegmentTag = ArchiveTag("VFSC");
constexpr uint32_t kSegmentHeaderSize = 12;
constexpr uint32_t kSegmentDefaultLimit = 0x80000000u;

class VFileStreamCutter : public VForwardStream {
public:
    // A limit of 0 means 0x80000000; a limit below the header and one byte
    // is raised to that. The archive id is drawn at random.
    VFileStreamCutter(VFile* archiveFile, uint32_t sizeLimit);
    ~VFileStreamCutter() override;

    [[nodiscard]] int16_t OpenReading() override;
    [[nodiscard]] int16_t OpenWriting() override;
    [[nodiscard]] int16_t CloseReading() override;
    [[nodiscard]] int16_t CloseWriting(bool setSize) override;
    [[nodiscard]] int16_t DoPutData(const void* data, uint32_t count) override;
    [[nodiscard]] int16_t DoGetData(void* buffer, uint32_t* count) override;

    void SetFileType(uint32_t type) { fFileType = type; }
    void SetCreator(uint32_t creator) { fCreator = creator; }
    void SetSegmentNameCallback(SegmentNameCallback callback) { fNameCallback = std::move(callback); }
    // The archive's path without its extension.
    const std::string& GetBasePath() const { return fBasePath; }
    // The name of the current segment (the rename-first flag asks for segment
    // 1's name once the archive splits).
    virtual std::string MakeSegmentName(bool renameFirst);

    uint32_t GetArchiveId() const { return fArchiveId; }
    int32_t GetSegmentNumber() const { return fSegment; }
    // The full path of the segment file the stream is at.
    const std::string& GetCurrentPath() const { return fFullPath; }

private:
    enum State { kClosed = 0, kReading = 1, kWriting = 2 };

    [[nodiscard]] int16_t CreateSegment();
    [[nodiscard]] int16_t FinishSegment();
    [[nodiscard]] int16_t ReadHeader();
    [[nodiscard]] int16_t NextSegmentForReading();
    void DropStream();
    void SplitPath(const std::string& path);

    VFile* fFirstFile;
    std::unique_ptr<VFile> fLaterFile;   // the current segment when it is not segment 1
    std::unique_ptr<VFileStream> fStream;
    uint32_t fFileType = 0;
    uint32_t fCreator = 0;
    std::string fFullPath;
    std::string fBasePath;
    std::string fBaseName;
    std::string fExtension;
    uint32_t fArchiveId = 0;
    int32_t fSegment = 1;
    uint32_t fLimit;
    uint32_t fInSegment = 0;       // bytes of the current segment, header included
    uint32_t fSegmentSize = 0;     // reading: the current segment file's length
    bool fBigEndian = false;       // reading: the current segment's order
    State fState = kClosed;
    bool fSplit = false;           // reading: later segments may follow
    std::string fLastClosedPath;
    State fLastCloseKind = kClosed;
    uint32_t fLastClosePos = 0;
    SegmentNameCallback fNameCallback;
};
