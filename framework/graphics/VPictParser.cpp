/*
 * Walks the opcodes of a QuickDraw picture in a stream, stepping over each opcode's data to reach
 * the next. Open must succeed before a search, and its stored stream size bounds each skip. The
 * walk's place is the stream position itself, so moving the stream between two FindOpcode calls
 * moves the walk too, while FindAnyOpcode starts over each time.
 */
#include "framework/graphics/VPictParser.h"

#include "framework/graphics/PictOpcodes.h"
#include "framework/graphics/PictureHeader.h"

#include "framework/core/ByteSwap.h"
#include "framework/core/VStream.h"

VPictParser::VPictParser(VStream* stream, bool fileFlag)
    : VImageParser(stream, fileFlag)
{
}

VPictParser::~VPictParser()
{
    Close();
}

VImageData* VPictParser::ReadPixels()
{
    return nullptr;
}

VPictData* VPictParser::ReadPicture()
{
    return nullptr;
}

VEmfData* VPictParser::ReadMetafile()
{
    return nullptr;
}

int16_t VPictParser::Open()
{
    if (IsOpen())
        return kStreamErrAlreadyOpen;
    if (fStream == nullptr)
        return kStreamErrNotOpen;
    int16_t err = fStream->OpenReading();
    if (err != kStreamNoErr)
        return err;
    // An empty stream still counts as open, since closed is -1 and not 0.
    fOpenState = fStream->GetSize();
    fWalkEnded = false;
    fStream->SetByteOrder(kByteOrderBig, kStreamOrderKeep);
    return kStreamNoErr;
}

void VPictParser::Close()
{
    if (!IsOpen())
        return;
    // Closing a reading stream leaves nothing unwritten; the parser is closed whatever it answers.
    (void)fStream->CloseReading();
    fOpenState = -1;
}

bool VPictParser::MoveToFirstOpcode()
{
    // In a file 512 + 10 = 522; in memory 10.
    uint32_t first = kPictHeaderSize + (fFileFlag ? kPictFileHeaderSize : 0);
    fWalkEnded = false;
    return first <= fOpenState && fStream->SetPos(first) == kStreamNoErr;
}

bool VPictParser::SkipData(uint16_t opcode)
{
    int32_t length = PictOpcodeDataLength(*fStream, opcode);
    if (length < 0)
        return false;
    // Taken after the length lookup, which is given the stream and may move it.
    int32_t pos = fStream->GetPos();
    // Summed in 64 bits, so a huge length cannot wrap round and pass. Data ending exactly at the
    // stream's end is accepted.
    if (pos < 0 || int64_t(pos) + length > fOpenState)
        return false;
    return length == 0 || fStream->SetPosByOffset(length) == kStreamNoErr;
}

int32_t VPictParser::FindOpcode(uint16_t wanted)
{
    if (!IsOpen())
        return -1;
    if (fStream->GetPos() == 0 && !MoveToFirstOpcode()) {
        fWalkEnded = true;
        return -1;
    }
    while (!fWalkEnded) {
        int32_t at = fStream->GetPos();
        uint16_t opcode = 0;
        if (at < 0 || fStream->GetUWord(&opcode) != kStreamNoErr)
            break;
        // Tested before the end opcode, so that the end opcode can itself be searched for.
        if (opcode == wanted) {
            // If the data cannot be skipped this find still counts, but the next call answers -1
            // unless the stream is back at position 0.
            fWalkEnded = !SkipData(opcode);
            return at;
        }
        if (opcode == kPictOpEnd || !SkipData(opcode))
            break;
    }
    fWalkEnded = true;
    return -1;
}

bool VPictParser::FindAnyOpcode(const uint16_t* opcodes, int32_t count)
{
    if (opcodes == nullptr || count <= 0 || !IsOpen())
        return false;
    fStream->SetByteOrder(kByteOrderBig, kStreamOrderKeep);
    if (!MoveToFirstOpcode()) {
        fWalkEnded = true;
        return false;
    }
    for (;;) {
        uint16_t opcode = 0;
        if (fStream->GetPos() < 0 || fStream->GetUWord(&opcode) != kStreamNoErr)
            break;
        for (int32_t i = 0; i < count; ++i) {
            if (opcodes[i] == opcode) {
                fWalkEnded = !SkipData(opcode);
                return true;
            }
        }
        if (opcode == kPictOpEnd || !SkipData(opcode))
            break;
    }
    fWalkEnded = true;
    return false;
}
