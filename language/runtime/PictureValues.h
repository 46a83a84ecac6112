// Picture values of the language: picture data whose last 6 bytes are a
// placement trailer (first offset, second offset, mode word; s16 each, high
// byte first). The picture operators draw through the picture layer
// (framework/graphics/PictureOperators.h). One thread.
#pragma once

#include "platform/toolbox/TbTypes.h"

constexpr int32_t kPictureTrailerSize = 6;
// Mode words of superimposed pictures.
constexpr int16_t kPictureModeOr = 1;
constexpr int16_t kPictureModeAnd = 2;

struct PictureTrailer {
    int16_t firstOffset = 0;    // moved by "+" and "-"
    int16_t secondOffset = 0;   // moved by "/"
    int16_t mode = 0;
};

// The trailer of the first length bytes of the block; false (zeros) when
// they are fewer than 6 or the block holds fewer.
bool ReadPictureTrailer(Handle picture, int32_t length, PictureTrailer* trailer);
// Overwrites the trailer in the last 6 of the first length bytes.
[[nodiscard]] OSErr WritePictureTrailer(Handle picture, int32_t length, const PictureTrailer& trailer);
// Resizes the block to length + 6 and writes the trailer there.
[[nodiscard]] OSErr AppendPictureTrailer(Handle picture, int32_t length, const PictureTrailer& trailer);
