/*
 * Keeps a polygon's vertices as packed int32 pairs in a movable block and holds the extremes, the
 * last vertex and VShape's box in step with them. Stream reading, relative points and closing all
 * add vertices through AddPoint, which grows the block and widens the box. Moving and resizing
 * work out their shift or factors from the old box, rewrite the stored pairs, and hand the new box
 * to VShape last.
 */
#include "framework/graphics/VPolygon.h"

#include "framework/graphics/GeometryArithmetic.h"

#include "framework/core/VMemoryMgr.h"
#include "framework/core/VStream.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kVertexSize = 2 * sizeof(int32_t);
// The most vertices a block of 32-bit size can hold.
constexpr int32_t kMaxVertices = int32_t(INT32_MAX / kVertexSize);

// The handle is dereferenced anew at each call, so no pointer into the movable block is kept while
// something else may move it. The index is not checked; callers keep it below fCount.
void ReadPair(Handle block, int32_t index, int32_t* x, int32_t* y)
{
    int32_t pair[2];
    std::memcpy(pair, *block + size_t(index) * kVertexSize, kVertexSize);
    *x = pair[0];
    *y = pair[1];
}

void WritePair(Handle block, int32_t index, int32_t x, int32_t y)
{
    const int32_t pair[2] = {x, y};
    std::memcpy(*block + size_t(index) * kVertexSize, pair, kVertexSize);
}

// value scaled about origin by factor, truncated toward zero.
int32_t Scale(int32_t value, int32_t origin, double factor)
{
    // The difference is taken in 64 bits so that coordinates far apart cannot overflow. Value 7
    // about origin 2 with factor 1.5 gives 9.5, stored as 9.
    return TruncTo32(double(origin) + double(int64_t(value) - origin) * factor);
}

} // namespace

VPolygon::VPolygon()
{
    // Without a memory manager the handle stays null, and AddPoint then adds nothing.
    if (gMemoryMgr != nullptr)
        fVertices = gMemoryMgr->NewEmptyHandle();
}

VPolygon::VPolygon(const VPolygon& other)
    : VShape(other)
{
    CopyVerticesFrom(other);
}

VPolygon& VPolygon::operator=(const VPolygon& other)
{
    if (this != &other) {
        VShape::operator=(other);
        CopyVerticesFrom(other);
    }
    return *this;
}

VPolygon::~VPolygon()
{
    if (fVertices != nullptr && gMemoryMgr != nullptr)
        gMemoryMgr->DisposeHandle(fVertices);
}

void VPolygon::CopyVerticesFrom(const VPolygon& other)
{
    Handle copy = nullptr;
    if (gMemoryMgr != nullptr && other.fVertices != nullptr)
        copy = gMemoryMgr->CloneHandle(other.fVertices);
    if (fVertices != nullptr && gMemoryMgr != nullptr)
        gMemoryMgr->DisposeHandle(fVertices);
    fVertices = copy;
    if (copy == nullptr) {
        // Without memory for the copy the polygon has no vertices.
        ClearVertices();
        return;
    }
    // Taken from the clone's real size and not from the other polygon's fCapacity; a block of 64
    // bytes has room for 8 vertices.
    fCapacity = int32_t(gMemoryMgr->GetHandleSize(copy) / kVertexSize);
    fMinX = other.fMinX;
    fMinY = other.fMinY;
    fMaxX = other.fMaxX;
    fMaxY = other.fMaxY;
    fCount = other.fCount;
    fLastX = other.fLastX;
    fLastY = other.fLastY;
}

// VShape's box is not touched, which is how SetEmpty keeps it. A missing block is replaced by an
// empty one so that AddPoint can work again.
void VPolygon::ClearVertices()
{
    if (fVertices != nullptr)
        gMemoryMgr->SetHandleSize(fVertices, 0);
    else if (gMemoryMgr != nullptr)
        fVertices = gMemoryMgr->NewEmptyHandle();
    fMinX = fMinY = fMaxX = fMaxY = 0;
    fCount = 0;
    fCapacity = 0;
    fLastX = fLastY = 0;
}

// --- streams ---

int16_t VPolygon::WriteToStream(VStream& stream, int32_t) const
{
    // Checked before the first Put, because the count is narrowed to 16 bits below: 32768 would be
    // written as -32768.
    if (fCount > kPolygonMaxStreamVertices)
        return kPolygonErrTooManyVertices;
    stream.PutLong(kPolygonStreamTag);
    stream.PutWord(int16_t(fCount));
    for (int32_t i = 0; i < fCount; ++i) {
        int32_t x = 0, y = 0;
        ReadPair(fVertices, i, &x, &y);
        stream.PutLong(x);
        stream.PutLong(y);
    }
    return stream.GetError();
}

int16_t VPolygon::ReadFromStream(VStream& stream, int32_t)
{
    const int32_t tag = stream.ReadLong();
    if (stream.GetError() != kStreamNoErr || tag != kPolygonStreamTag)
        return stream.GetError();
    const int16_t count = stream.ReadWord();
    if (stream.GetError() != kStreamNoErr)
        return stream.GetError();

    // Every pair is read before the polygon changes, and the count is held
    // against what the stream still has, so damaged data cannot make the
    // polygon half-read or ask for more than the stream holds.
    std::vector<int32_t> pairs;
    if (count > 0) {
        const int64_t remaining = int64_t(stream.GetSize()) - stream.GetPos();
        // Three vertices need 24 bytes; with 20 left the answer is kStreamErrEnd before any memory
        // is asked for.
        if (int64_t(count) * kVertexSize > remaining)
            return kStreamErrEnd;
        pairs.resize(size_t(count) * 2);
        // Goes in as the number of values wanted and is compared afterwards as the number
        // received, so a short read without an error also counts as the stream's end.
        int32_t longs = count * 2;
        int16_t err = stream.GetLongs(pairs.data(), &longs);
        if (err == kStreamNoErr && longs != count * 2)
            err = kStreamErrEnd;
        if (err != kStreamNoErr)
            return err;
    }
    ClearVertices();
    for (size_t i = 0; i < pairs.size(); i += 2)
        AddPoint(pairs[i], pairs[i + 1]);
    // AddPoint has no result, so a block that could not grow shows only as a count lower than the
    // pairs read.
    if (fCount != int32_t(pairs.size() / 2))
        return kStreamErrMemory;
    return stream.GetError();
}

// --- shape operations ---

void VPolygon::SetPosition(int32_t x, int32_t y)
{
    if (fCount == 0 || (x == X() && y == Y()))
        return;
    // The distance between two int32 values may need 33 bits: from -2000000000 to 2000000000 is
    // 4000000000. Wrap32 brings each sum back to 32 bits.
    const int64_t dx = int64_t(x) - X();
    const int64_t dy = int64_t(y) - Y();
    for (int32_t i = 0; i < fCount; ++i) {
        int32_t vx = 0, vy = 0;
        ReadPair(fVertices, i, &vx, &vy);
        WritePair(fVertices, i, Wrap32(vx + dx), Wrap32(vy + dy));
    }
    fMinX = Wrap32(fMinX + dx);
    fMinY = Wrap32(fMinY + dy);
    fMaxX = Wrap32(fMaxX + dx);
    fMaxY = Wrap32(fMaxY + dy);
    // The last vertex is a copy of the last stored one and moves with it.
    fLastX = Wrap32(fLastX + dx);
    fLastY = Wrap32(fLastY + dy);
    VShape::SetPosition(x, y);
}

void VPolygon::SetSize(int32_t width, int32_t height)
{
    // The current width and height are divisors below, so neither may be 0.
    if (Width() == 0 || Height() == 0 || (width == Width() && height == Height()))
        return;
    const double fx = double(width) / double(Width());
    const double fy = double(height) / double(Height());
    for (int32_t i = 0; i < fCount; ++i) {
        int32_t vx = 0, vy = 0;
        ReadPair(fVertices, i, &vx, &vy);
        // The minimum corner is the fixed point of the scaling, so fMinX and fMinY serve as origin
        // throughout and need no update.
        WritePair(fVertices, i, Scale(vx, fMinX, fx), Scale(vy, fMinY, fy));
    }
    fMaxX = Scale(fMaxX, fMinX, fx);
    fMaxY = Scale(fMaxY, fMinY, fy);
    if (fCount > 0) {
        fLastX = Scale(fLastX, fMinX, fx);
        fLastY = Scale(fLastY, fMinY, fy);
    }
    VShape::SetSize(width, height);
}

void VPolygon::SetEmpty()
{
    ClearVertices();
}

// --- vertices ---

void VPolygon::AddPoint(int32_t x, int32_t y)
{
    if (fVertices == nullptr || fCount >= kMaxVertices)
        return;
    // From an empty block the capacity goes 0, 8, 16, 32. The cap at kMaxVertices keeps the
    // block's byte size within a positive int32.
    if (fCount >= fCapacity) {
        // Room grows by doubling so that a long run of additions does not
        // copy the block every time; exact growth is the fallback.
        const int64_t wanted = std::max<int64_t>(8, 2 * int64_t(fCapacity));
        const auto doubled = int32_t(std::min<int64_t>(wanted, kMaxVertices));
        if (gMemoryMgr->SetHandleSize(fVertices, uint32_t(doubled) * kVertexSize))
            fCapacity = doubled;
        else if (gMemoryMgr->SetHandleSize(fVertices, uint32_t(fCount + 1) * kVertexSize))
            fCapacity = fCount + 1;
        else
            return;
    }
    WritePair(fVertices, fCount, x, y);
    fLastX = x;
    fLastY = y;
    // The first vertex sets the extremes outright; compared with the zeros ClearVertices leaves, a
    // lone vertex (5, 7) would get the minimum (0, 0).
    if (fCount == 0) {
        fMinX = fMaxX = x;
        fMinY = fMaxY = y;
    } else {
        fMinX = std::min(fMinX, x);
        fMinY = std::min(fMinY, y);
        fMaxX = std::max(fMaxX, x);
        fMaxY = std::max(fMaxY, y);
    }
    ++fCount;
    // Stored directly, since SetPosition and SetSize of this class would shift or scale the
    // vertices just recorded.
    StoreBounds(fMinX, fMinY, Wrap32(int64_t(fMaxX) - fMinX), Wrap32(int64_t(fMaxY) - fMinY));
}

void VPolygon::AddRelativePoint(int32_t dx, int32_t dy)
{
    if (fCount > 0)
        AddPoint(Wrap32(int64_t(fLastX) + dx), Wrap32(int64_t(fLastY) + dy));
    else
        AddPoint(dx, dy);
}

void VPolygon::ClosePolygon()
{
    // A closed triangle holds four vertices, the last equal to the first.
    if (fCount < 3)
        return;
    int32_t x = 0, y = 0;
    ReadPair(fVertices, 0, &x, &y);
    AddPoint(x, y);
}

bool VPolygon::GetVertex(int32_t index, int32_t* x, int32_t* y) const
{
    if (index < 0 || index >= fCount)
        return false;
    ReadPair(fVertices, index, x, y);
    return true;
}
