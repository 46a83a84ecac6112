// Picture arguments as bytes: a picture variable or picture field read
// whole (its trailer included) and a picture stored into one with the
// three zero trailer words appended. One thread.
#pragma once

#include <cstdint>
#include <vector>

struct CommandFrame;

// The trailer every stored language picture ends with.
constexpr int32_t kPictureTrailerBytes = 6;

// The picture of argument n, trailer included (empty for an empty
// picture); false when the argument is missing or holds something else.
bool LoadPictureArg(const CommandFrame* frame, int16_t n, std::vector<uint8_t>* bytes);
// Stores the picture data (without trailer) into argument n with a zero
// trailer; empty data stores an empty picture. False when it could not be
// stored (a memory error is reported with message 111).
bool StorePictureArg(const CommandFrame* frame, int16_t n, const std::vector<uint8_t>& data);
// The same with the trailer given (kPictureTrailerBytes bytes).
bool StorePictureArgWithTrailer(const CommandFrame* frame, int16_t n, const std::vector<uint8_t>& data,
    const uint8_t* trailer);
