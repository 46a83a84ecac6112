// The picture document commands and the beep. A picture document is 512
// zero bytes, then the picture's data without its trailer, with the size
// word and the frame (the first 10 bytes) in big-endian order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The codec types the picture commands know, normalised: one of the table
// as it stands, or made lower case when that gives one; any other code
// unchanged.
uint32_t NormaliseCodecType(uint32_t code);

// The picture a document's bytes after its 512-byte header hold: the size
// word and frame turned to the machine's order, the zero trailer appended.
std::vector<uint8_t> PictureDataFromDocument(const uint8_t* bytes, size_t size);
// The document's bytes after its header for picture data (trailer
// included): the trailer dropped, the size word and frame turned to
// big-endian. Empty for data no longer than the trailer.
std::vector<uint8_t> DocumentFromPictureData(const uint8_t* data, size_t size);

void RegisterPictureFileCommands();
