// The pictures of a form description in the form editor's chunk format: a
// 'FORM' group of type 'LAYO' whose pages hold one chunk per object, read
// in either byte order. Only the picture objects are taken: a picture of
// its own ('PICT', its bytes) and a picture of the picture library ('SPIC',
// its id and name), each with its page, its bounds and its display mode;
// the members of groups ('OBJG' groups) count where they stand. Every
// other chunk is skipped. The bytes are outside input: every size is
// checked against its chunk, the nesting and the count are bounded, and a
// damaged description gives an error, never a read outside it.
#pragma once

#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The description is no chunk-format form (not IFF, or no 'LAYO' group).
constexpr int16_t kErrNotFormChunks = -10520;
// A damaged description: a chunk that runs past its group, a nesting or a
// picture count past the bounds.
constexpr int16_t kErrFormChunksDamaged = -10521;

// The most pictures a description may hold, and the largest picture.
constexpr size_t kMaxFormChunkPictures = 4096;
constexpr int32_t kMaxFormChunkPictureBytes = 16 * 1024 * 1024;

// The display mode a picture shows the page's background in.
constexpr uint8_t kPictureModeBackground = 2;

struct FormChunkPicture {
    int16_t page = 0;          // 0: shown on every page
    Rect bounds{0, 0, 0, 0};
    bool library = false;      // from the picture library ('SPIC')
    int16_t libraryId = 0;
    std::string libraryName;   // at most 31 characters
    std::string picture;       // a picture of its own: its bytes, frame words in this program's order
    uint8_t mode = 0;          // the display mode (its picture format)
};

// The description's pictures in the order they are stored; 0, or an error
// (nothing is given then).
int16_t ReadFormChunkPictures(const uint8_t* data, size_t size, std::vector<FormChunkPicture>* pictures);

// True when the description's first four bytes are 'FORM' in either order.
bool IsFormChunkDescription(const uint8_t* data, size_t size);
