// Picture trailers.
#include "language/runtime/PictureValues.h"

#include "framework/core/HandleHelpers.h"
#include "platform/toolbox/TbMemory.h"

namespace {

int16_t ReadBigWord(const char* at)
{
    // Each byte goes through uint8_t first, since a plain char of 0x80 or more could sign-extend
    // and spoil the other half. The bytes FF FE give 0xFFFE, which is -2.
    return int16_t(uint16_t(uint8_t(at[0]) << 8 | uint8_t(at[1])));
}

void WriteBigWord(char* at, int16_t value)
{
    at[0] = char(uint16_t(value) >> 8);
    at[1] = char(uint16_t(value) & 0xFF);
}

bool HoldsTrailer(Handle picture, int32_t length)
{
    // The size test guards against a length beyond the block, and the minimum of 6 keeps the
    // trailer's start, length - 6, from going negative. The block may be larger than length; what
    // follows is left alone.
    return picture != nullptr && *picture != nullptr && length >= kPictureTrailerSize
        && TbGetHandleSize(picture) >= length;
}

} // namespace

bool ReadPictureTrailer(Handle picture, int32_t length, PictureTrailer* trailer)
{
    *trailer = PictureTrailer();
    if (!HoldsTrailer(picture, length))
        return false;
    const char* at = *picture + length - kPictureTrailerSize;
    trailer->firstOffset = ReadBigWord(at);
    trailer->secondOffset = ReadBigWord(at + 2);
    trailer->mode = ReadBigWord(at + 4);
    return true;
}

OSErr WritePictureTrailer(Handle picture, int32_t length, const PictureTrailer& trailer)
{
    if (!HoldsTrailer(picture, length))
        return kTbParamErr;
    char* at = *picture + length - kPictureTrailerSize;
    WriteBigWord(at, trailer.firstOffset);
    WriteBigWord(at + 2, trailer.secondOffset);
    WriteBigWord(at + 4, trailer.mode);
    return kTbNoErr;
}

OSErr AppendPictureTrailer(Handle picture, int32_t length, const PictureTrailer& trailer)
{
    if (picture == nullptr || length < 0 || length > INT32_MAX - kPictureTrailerSize)
        return kTbParamErr;
    // Growing can move the block, so no address is kept across this call; WritePictureTrailer
    // dereferences the handle again.
    OSErr error = SetHandleSizeKeepErr(picture, length + kPictureTrailerSize);
    if (error != kTbNoErr)
        return error;
    return WritePictureTrailer(picture, length + kPictureTrailerSize, trailer);
}
