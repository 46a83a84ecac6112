// Basic types shared by the toolbox layer and everything above it: movable
// blocks (handles), fixed blocks (pointers), result codes and four-character
// codes. This header is included everywhere; keep it free of other includes
// beyond <cstdint> and <cstddef>.
#pragma once

#include <cstddef>
#include <cstdint>

// A handle designates a relocatable block: *h is the address of its bytes
// (null once the block was purged). Only the toolbox layer moves the bytes,
// and never while the block is locked.
using Handle = char**;
// A fixed block that never moves.
using Ptr = char*;

// Result of a toolbox call: 0 for success, negative codes for failures.
using OSErr = int16_t;

constexpr OSErr kTbNoErr = 0;
constexpr OSErr kTbIOErr = -36;            // input/output error of a file operation
constexpr OSErr kTbMemFullErr = -108;      // not enough memory
constexpr OSErr kTbNilHandleErr = -109;    // the handle was null
constexpr OSErr kTbMemPurgedErr = -112;    // the block was purged
constexpr OSErr kTbMemLockedErr = -117;    // the block is locked and cannot move

// File-system results shared by the file and resource layers.
constexpr OSErr kTbDirFullErr = -33;
constexpr OSErr kTbDiskFullErr = -34;
constexpr OSErr kTbNoVolumeErr = -35;
constexpr OSErr kTbBadNameErr = -37;
constexpr OSErr kTbFileNotOpenErr = -38;
constexpr OSErr kTbEofErr = -39;
constexpr OSErr kTbPosErr = -40;
constexpr OSErr kTbTooManyFilesErr = -42;
constexpr OSErr kTbFileNotFoundErr = -43;
constexpr OSErr kTbVolumeLockedErr = -44;
constexpr OSErr kTbFileBusyErr = -47;
constexpr OSErr kTbDuplicateNameErr = -48;
constexpr OSErr kTbOpenForWriteErr = -49;    // another party holds the file open for writing
constexpr OSErr kTbParamErr = -50;
constexpr OSErr kTbRefNumErr = -51;          // no open file has this reference number
constexpr OSErr kTbPermErr = -54;            // permission refused by the system
constexpr OSErr kTbWritePermErr = -61;       // the file is not open for writing
constexpr OSErr kTbDirNotFoundErr = -120;
constexpr OSErr kTbNotAFileErr = -1302;      // the specification names a folder

// Handle state bits as answered by TbGetHandleState.
constexpr uint8_t kTbHandleLocked = 0x80;
constexpr uint8_t kTbHandlePurgeable = 0x40;
constexpr uint8_t kTbHandleResource = 0x20;

// A four-character code written in source order: FourCC("VVAL") == 0x5656414C.
constexpr uint32_t FourCC(const char (&code)[5])
{
    return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16)
        | (uint32_t(uint8_t(code[2])) << 8) | uint32_t(uint8_t(code[3]));
}
