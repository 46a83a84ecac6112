#include "structure/FormChunkPictures.h"

#include "framework/files/IffChunks.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbByteOrder.h"
#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int32_t kLayoutGroup = int32_t(FourCC("LAYO"));
constexpr int32_t kObjectGroup = int32_t(FourCC("OBJG"));
constexpr int32_t kPageChunk = int32_t(FourCC("PAGE"));
constexpr int32_t kPictureChunk = int32_t(FourCC("PICT"));
constexpr int32_t kLibraryPictureChunk = int32_t(FourCC("SPIC"));
// A picture's size word and frame, swapped as 16-bit units when the
// description comes in the other byte order.
constexpr int32_t kPictureHeaderBytes = 10;
constexpr size_t kMaxNameLength = 31;

struct ReadState {
    std::vector<FormChunkPicture>* pictures = nullptr;
    int16_t page = 0;
    bool sawLayout = false;
    bool damaged = false;
};

ReadState& StateOf(IffContext* context)
{
    return *static_cast<ReadState*>(context->procs->clientData);
}

int32_t BytesLeft(const IffContext* chunk)
{
    return chunk->ckSize - chunk->bytesSoFar;
}

int32_t ReadBounds(IffContext* chunk, Rect* bounds)
{
    int16_t sides[4] = {};
    const int32_t status = IffReadChunkReversed(chunk, sides, int32_t(sizeof sides));
    if (status == kIffOkay)
        *bounds = Rect{sides[0], sides[1], sides[2], sides[3]};
    return status;
}

// A length byte and that many bytes, with no pad; a name longer than the
// stored names may be is cut.
int32_t ReadName(IffContext* chunk, std::string* name)
{
    uint8_t length = 0;
    int32_t status = IffReadChunkBytes(chunk, &length, 1);
    char bytes[256];
    if (status == kIffOkay)
        status = IffReadChunkBytes(chunk, bytes, length);
    if (status == kIffOkay)
        name->assign(bytes, std::min<size_t>(length, kMaxNameLength));
    return status;
}

// One byte when the chunk still holds one (a field an older writer left
// out keeps its value).
int32_t ReadOptionalByte(IffContext* chunk, uint8_t* value)
{
    return BytesLeft(chunk) > 0 ? IffReadChunkBytes(chunk, value, 1) : kIffOkay;
}

// "PICT": bounds, the picture's length and bytes, then (each while the
// chunk holds them) its name, transparency, sizing flags and format.
int32_t ReadOwnPicture(IffContext* chunk, FormChunkPicture* picture)
{
    int32_t status = ReadBounds(chunk, &picture->bounds);
    int32_t length = 0;
    if (status == kIffOkay)
        status = IffReadChunkSwapped(chunk, &length, 4);
    if (status != kIffOkay)
        return status;
    if (length == 0)
        return kIffOkay;   // no picture: only its bounds
    if (length < 0 || length > BytesLeft(chunk) || length > kMaxFormChunkPictureBytes)
        return kIffBadIff;
    picture->picture.resize(size_t(length));
    status = IffReadChunkBytes(chunk, picture->picture.data(), length);
    if (status != kIffOkay)
        return status;
    if (chunk->otherOrder && length > kPictureHeaderBytes)
        TbSwapShortsInRange(picture->picture.data(), kPictureHeaderBytes);
    std::string name;
    uint8_t transparent = 0;
    uint8_t sizing = 0;
    if (BytesLeft(chunk) > 0)
        status = ReadName(chunk, &name);
    if (status == kIffOkay)
        status = ReadOptionalByte(chunk, &transparent);
    if (status == kIffOkay)
        status = ReadOptionalByte(chunk, &sizing);
    if (status == kIffOkay)
        status = ReadOptionalByte(chunk, &picture->mode);
    return status;
}

// "SPIC": bounds, the library picture's id and name, the object's name,
// transparency, then (each while the chunk holds them) its sizing flags
// and format.
int32_t ReadLibraryPicture(IffContext* chunk, FormChunkPicture* picture)
{
    picture->library = true;
    int32_t status = ReadBounds(chunk, &picture->bounds);
    if (status == kIffOkay)
        status = IffReadChunkReversed(chunk, &picture->libraryId, 2);
    if (status == kIffOkay)
        status = ReadName(chunk, &picture->libraryName);
    std::string name;
    uint8_t transparent = 0;
    uint8_t sizing = 0;
    if (status == kIffOkay)
        status = ReadName(chunk, &name);
    if (status == kIffOkay)
        status = IffReadChunkBytes(chunk, &transparent, 1);
    if (status == kIffOkay)
        status = ReadOptionalByte(chunk, &sizing);
    if (status == kIffOkay)
        status = ReadOptionalByte(chunk, &picture->mode);
    return status;
}

// A group: the form's own ('LAYO', at the top only) or a group object's
// members ('OBJG'); any other nested group is skipped.
int32_t ReadGroup(IffContext* parent)
{
    ReadState& state = StateOf(parent);
    const bool top = parent->parent == nullptr;
    if (top ? parent->subtype != kLayoutGroup : parent->subtype != kObjectGroup)
        return top ? kIffNotIff : kIffOkay;
    state.sawLayout = true;
    IffContext group;
    int32_t status = IffInitSubContext(parent, &group);
    while (status == kIffOkay) {
        const int32_t id = IffHandleNestedGroup(&group);
        if (id == kIffEndMark)
            break;
        if (id < 0) {
            status = id;
            break;
        }
        if (id == kIffOkay)
            continue;   // a nested group, read or skipped
        if (id == kPageChunk) {
            // Each page chunk closes the page whose objects precede it.
            if (state.page < INT16_MAX)
                ++state.page;
            continue;
        }
        if (id != kPictureChunk && id != kLibraryPictureChunk)
            continue;   // not a picture: the next header skips it
        if (state.pictures->size() >= kMaxFormChunkPictures) {
            state.damaged = true;
            status = kIffBadIff;
            break;
        }
        FormChunkPicture picture;
        picture.page = state.page;
        status = id == kPictureChunk ? ReadOwnPicture(&group, &picture) : ReadLibraryPicture(&group, &picture);
        if (status == kIffOkay)
            state.pictures->push_back(std::move(picture));
    }
    (void)IffCloseReadGroup(&group);   // gives the parent its position; cannot fail
    return status;
}

} // namespace

bool IsFormChunkDescription(const uint8_t* data, size_t size)
{
    return size >= 4 && (std::memcmp(data, "FORM", 4) == 0 || std::memcmp(data, "MROF", 4) == 0);
}

int16_t ReadFormChunkPictures(const uint8_t* data, size_t size, std::vector<FormChunkPicture>* pictures)
{
    if (data == nullptr || !IsFormChunkDescription(data, size))
        return kErrNotFormChunks;
    if (size > size_t(kIffMaxPosition))
        return kErrFormChunksDamaged;
    OwnedHandle bytes(TbNewHandle(int32_t(size)));
    if (!bytes)
        return TbMemError();
    std::memcpy(*bytes.Get(), data, size);
    IffChannel* channel = IffOpenHandleChannel(bytes.Get(), 0);
    if (channel == nullptr)
        return TbMemError() != 0 ? TbMemError() : kErrFormChunksDamaged;
    std::vector<FormChunkPicture> read;
    ReadState state;
    state.pictures = &read;
    IffClientProcs procs;
    procs.form = &ReadGroup;
    procs.clientData = &state;
    const int32_t status = IffDispatchGroupChunk(channel, &procs);
    (void)IffCloseChannel(channel);   // a memory channel: nothing to close but the record
    if (status == kIffNotIff)
        return kErrNotFormChunks;
    if (status != kIffOkay && status != kIffEndMark)
        return kErrFormChunksDamaged;
    if (!state.sawLayout)
        return kErrNotFormChunks;
    *pictures = std::move(read);
    return 0;
}
