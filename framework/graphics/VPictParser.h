// The QuickDraw picture parser: walks the opcodes of a version-2 picture
// in its stream to find opcodes, for the picture scans (PictScans.h). It
// makes no picture data. Every walk stops quietly at the end opcode, at an
// opcode outside the table, at a failed read and at data that would run
// past the stream's end, so no walk reads beyond the picture.
#pragma once

#include "framework/graphics/VImageParser.h"

class VPictParser : public VImageParser {
public:
    // Starts closed.
    VPictParser(VStream* stream, bool fileFlag);
    // Closes the stream's reading side when the parser opened it.
    ~VPictParser() override;

    VImageData* ReadPixels() override;
    VPictData* ReadPicture() override;
    VEmfData* ReadMetafile() override;
    // 202 when open; otherwise the stream's error on opening for reading, or
    // 0: the stream's size becomes the open state and its byte order
    // big-endian (the host order unchanged).
    [[nodiscard]] int16_t Open() override;
    void Close() override;

    // The offset of the next occurrence of the opcode, -1 when the walk
    // ends first or the parser is not open. From position 0 the walk starts
    // at the first opcode (offset 522 in a file, 10 in memory); otherwise it
    // goes on after the data of the opcode the last call found.
    int32_t FindOpcode(uint16_t opcode);
    // Walks from the first opcode until one of the listed opcodes (true) or
    // the end of the walk (false); false without a list or when not open.
    bool FindAnyOpcode(const uint16_t* opcodes, int32_t count);

    bool IsOpen() const { return fOpenState >= 0; }

private:
    bool MoveToFirstOpcode();
    // Skips the data of the opcode just read; false when the walk must end.
    bool SkipData(uint16_t opcode);

    // -1 while closed; once open, the stream's size.
    int64_t fOpenState = -1;
    // Set when the data of the last opcode found could not be skipped.
    bool fWalkEnded = false;
};
