// Picture values of the language: picture data whose last 6 bytes are a
// placement trailer (first offset, second offset, mode word; s16 each, high
// byte first), and the drawing operations the picture operators need from
// the picture layer, registered as hooks. Unset, scaling and combining
// give an empty picture. One thread.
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

// The picture layer's drawing. Each takes picture data without trailer and
// answers new data without trailer, or null: with *error 0 for a picture
// whose frame came out empty, else the failure.
struct PictureOperatorHooks {
    // The picture redrawn with its frame, moved to the origin, scaled by
    // the factors (each side rounded to an integer).
    Handle (*scalePicture)(Handle data, int32_t length, double scaleX, double scaleY, OSErr* error,
        void* context) = nullptr;
    // Op 0: right beside left (tops aligned); 2: right below left (left
    // edges aligned); 8 and 9: both drawn at the same place.
    Handle (*combinePictures)(Handle left, int32_t leftLength, Handle right, int32_t rightLength, uint8_t op,
        OSErr* error, void* context) = nullptr;
    void* context = nullptr;
};
void SetPictureOperatorHooks(const PictureOperatorHooks& hooks);
const PictureOperatorHooks& CurrentPictureOperatorHooks();
