/*
 * Hands out blocks from large malloc'd chunks and merges them again when they are freed. A chunk
 * is a run of headers and data closed by an end marker, so a block's size gives both its state (by
 * sign) and the way to its neighbour. Allocate takes the best-fitting block from the size tree,
 * growing by one chunk if none fits, and splits off what is left; Free joins a block with its free
 * neighbours and puts the result in the tree. A block must leave the tree before its size changes,
 * since the tree is ordered by size.
 */
#include "framework/core/BlockHeap.h"

#include <cstdlib>

VBlockHeap* gBlockHeap = nullptr;

// A block header; the data follows it. size > 0: a free block of that many
// data bytes; size < -1: a used block of -size bytes; -1: a chunk's end marker.
struct VBlockHeap::Block {
    // The tree links a free block keeps in its data. A block chained behind
    // a node of the same size has its predecessor in the chain as parent and
    // no children.
    struct Links {
        Block* smaller;
        Block* larger;
        Block* parent;
        Block* nextSame;
    };

    Block* previous;   // the block before this one in its chunk, null for the first
    int32_t size;
    int32_t requested; // what the user asked for (used blocks)

    // The links overlay the first 32 data bytes, so they hold meaning only while the block is
    // free; writing them on a used block would overwrite the user's data.
    Links& L() { return *reinterpret_cast<Links*>(this + 1); }
    char* Data() { return reinterpret_cast<char*>(this + 1); }
    // Works for free and used blocks by dropping the sign. It must not be called on the end
    // marker, behind which there is no further header; walks stop there first.
    Block* Next()
    {
        int32_t bytes = size < 0 ? -size : size;
        return reinterpret_cast<Block*>(Data() + bytes);
    }
};

// A chunk's header; the first block header follows it, and its end marker
// (a header of size -1) follows the last block.
struct VBlockHeap::Chunk {
    int32_t size;      // bytes of room for blocks and their headers, after the first header
    int32_t reserved;
    Chunk* next;
    // Kept so that LiveBlockOf can bound the block area without walking the chunk.
    Block* endMarker;
    void* padding;

    Block* First() { return reinterpret_cast<Block*>(this + 1); }
};

namespace {

static_assert(sizeof(void*) == 8, "the layout constants assume 64-bit pointers");

constexpr int32_t kEndMarkerSize = -1;
constexpr int32_t kGrowLimitSlack = 4096;

} // namespace

VBlockHeap::VBlockHeap()
    : fChunkCount(0)
    , fTotalBytes(0)
    , fLimit(0)
    , fFirstChunk(nullptr)
    , fRoot(nullptr)
    , fCallback(nullptr)
    , fGrowable(false)
{
    // The checks stand inside a member because Block and Chunk are private. They tie the public
    // layout constants to the real structures: pointer arithmetic here uses kHeaderSize, and a
    // free block must have room for its links.
    static_assert(sizeof(Block) == kHeaderSize);
    static_assert(sizeof(Chunk) + 2 * sizeof(Block) == kChunkOverhead);
    static_assert(sizeof(Block::Links) <= size_t(kMinimumData));
}

VBlockHeap::~VBlockHeap()
{
    ReleaseAll();
}

bool VBlockHeap::Init()
{
    ReleaseAll();
    fLimit = 0;
    fCallback = nullptr;
    fGrowable = true;
    return Grow(kDefaultChunkRoom);
}

// --- allocation ---

void* VBlockHeap::Allocate(int32_t n)
{
    // The upper bound keeps both the rounding below and the chunk overhead added in Grow within
    // int32_t.
    if (n < 0 || n > INT32_MAX - kChunkOverhead - kGranularity)
        return nullptr;
    // Rounds up to a multiple of 8; the mask works because kGranularity is a power of two. A
    // request of 50 gives 56, one of 10 gives 16 and is then raised to 32, and one of 0 also gets
    // a block of 32.
    int32_t size = (n + kGranularity - 1) & ~(kGranularity - 1);
    if (size < kMinimumData)
        size = kMinimumData;

    Block* block = FindFree(size, true);
    if (block == nullptr)
        return nullptr;
    // Splits only when the remainder can hold a header and the minimum data. For size 56, a free
    // block of 65536 leaves a rest of 65464, while one of 96 is below the needed 104 and is handed
    // out whole.
    if (block->size >= size + kHeaderSize + kMinimumData) {
        Block* rest = reinterpret_cast<Block*>(reinterpret_cast<char*>(block) + kHeaderSize + size);
        rest->previous = block;
        rest->size = block->size - size - kHeaderSize;
        rest->requested = 0;
        // The block after the rest, or the end marker, must point back to the new header, or a
        // later Free would merge with the wrong predecessor.
        rest->Next()->previous = rest;
        block->size = -size;
        InsertFree(rest);
    } else {
        block->size = -block->size;
    }
    block->requested = n;
    return block->Data();
}

void* VBlockHeap::AllocateWithRetry(int32_t size)
{
    void* data = Allocate(size);
    // The loop ends only on success or when the call-back answers zero, so a call-back must answer
    // zero once it has nothing more to release. It is given the size as requested, before
    // rounding.
    while (data == nullptr && fCallback != nullptr && fCallback(size) != 0)
        data = Allocate(size);
    return data;
}

VBlockHeap::Block* VBlockHeap::FindFree(int32_t size, bool mayGrow)
{
    Block* node = fRoot;
    Block* candidate = nullptr;
    while (node != nullptr) {
        if (node->size == size)
            return TakeFree(node);
        if (size < node->size) {
            // Big enough, but a closer fit may lie among the smaller ones. Each later candidate is
            // smaller than the one before, so the last one is the best fit.
            candidate = node;
            node = node->L().smaller;
        } else {
            node = node->L().larger;
        }
    }
    if (candidate != nullptr)
        return TakeFree(candidate);
    // The new chunk's block is at least size bytes and already in the tree, so the second search
    // succeeds; passing false limits growth to one chunk per request.
    if (mayGrow && Grow(size))
        return FindFree(size, false);
    return nullptr;
}

// Takes a block of node's size out of the tree: the first of its same-size
// chain when it has one (the node stays), else the node itself.
VBlockHeap::Block* VBlockHeap::TakeFree(Block* node)
{
    // Taking a chained block leaves the shape of the tree as it is, which is cheaper than removing
    // the node.
    Block* block = node->L().nextSame != nullptr ? node->L().nextSame : node;
    RemoveFree(block);
    return block;
}

bool VBlockHeap::Grow(int32_t size)
{
    if (!fGrowable)
        return false;
    // A limit of 0 turns this check off. Otherwise growth is refused when the request would pass
    // the limit and less than 4096 bytes of it remain: with a limit of 100000 and 98000 in use, a
    // request of 4000 fails. The sum is taken in 64 bits so that it cannot wrap.
    if (fLimit > 0 && int64_t(fTotalBytes) + size > fLimit && fLimit - fTotalBytes < kGrowLimitSlack)
        return false;
    int32_t room = size > kDefaultChunkRoom ? size : kDefaultChunkRoom;
    if (room > INT32_MAX - kChunkOverhead)
        return false;
    void* memory = std::malloc(size_t(room) + kChunkOverhead);
    if (memory == nullptr)
        return false;

    Chunk* chunk = static_cast<Chunk*>(memory);
    // The whole room starts as one free block, followed by the end marker. Its null previous and
    // the marker's negative size stop Free from merging across the chunk's edges.
    Block* first = chunk->First();
    first->previous = nullptr;
    first->size = room;
    first->requested = 0;
    Block* end = first->Next();
    end->previous = first;
    end->size = kEndMarkerSize;
    end->requested = 0;
    chunk->size = room;
    chunk->reserved = 0;
    chunk->next = nullptr;
    chunk->endMarker = end;
    chunk->padding = nullptr;

    Chunk** link = &fFirstChunk;
    while (*link != nullptr)
        link = &(*link)->next;
    *link = chunk;
    ++fChunkCount;
    fTotalBytes += room;
    InsertFree(first);
    return true;
}

// --- freeing ---

void VBlockHeap::Free(void* data)
{
    Block* block = LiveBlockOf(data);
    if (block == nullptr)
        return;
    // From here on the header reads as free, so LiveBlockOf rejects a second Free of the same
    // pointer.
    block->size = -block->size;

    Block* next = block->Next();
    if (next->size > 0) {
        // The neighbour leaves the tree before its size is used up in the merge. Its header
        // becomes data too: a block of 56 before a free one of 40 grows to 56 + 40 + 16 = 112.
        RemoveFree(next);
        block->size += next->size + kHeaderSize;
        block->Next()->previous = block;
    }
    Block* previous = block->previous;
    if (previous != nullptr && previous->size > 0) {
        RemoveFree(previous);
        previous->size += block->size + kHeaderSize;
        previous->Next()->previous = previous;
        // The merged block begins at the previous header, so that is the one to insert. The header
        // of the freed block is now inside its data.
        block = previous;
    }
    InsertFree(block);
}

void VBlockHeap::FreeBlock(void* data)
{
    if (data != nullptr)
        Free(data);
}

int32_t VBlockHeap::GetRequestedSize(const void* data) const
{
    Block* block = LiveBlockOf(data);
    return block != nullptr ? block->requested : 0;
}

// The header of a used block whose data starts at data: the pointer must lie
// in a chunk's block area, on the heap's alignment, behind a used header.
VBlockHeap::Block* VBlockHeap::LiveBlockOf(const void* data) const
{
    if (data == nullptr || (reinterpret_cast<uintptr_t>(data) % kGranularity) != 0)
        return nullptr;
    const char* p = static_cast<const char*>(data);
    for (Chunk* chunk = fFirstChunk; chunk != nullptr; chunk = chunk->next) {
        const char* firstData = reinterpret_cast<const char*>(chunk + 1) + kHeaderSize;
        const char* end = reinterpret_cast<const char*>(chunk->endMarker);
        if (p < firstData || p >= end)
            continue;
        Block* block = reinterpret_cast<Block*>(const_cast<char*>(p) - kHeaderSize);
        // Used blocks have sizes of -32 or lower, so this test turns away free blocks and the
        // marker value -1.
        if (block->size < kEndMarkerSize)
            return block;
        return nullptr;
    }
    return nullptr;
}

// Leaves the limit, the call-back and fGrowable alone, so a heap that has been through Init can
// grow again afterwards.
void VBlockHeap::ReleaseAll()
{
    Chunk* chunk = fFirstChunk;
    while (chunk != nullptr) {
        // Read before the free, because the link lies in the memory being released.
        Chunk* next = chunk->next;
        std::free(chunk);
        chunk = next;
    }
    fFirstChunk = nullptr;
    fRoot = nullptr;
    fChunkCount = 0;
    fTotalBytes = 0;
}

// --- the size tree ---

void VBlockHeap::InsertFree(Block* block)
{
    // The links lie where user data may have been, so all four are reset before use.
    block->L().smaller = nullptr;
    block->L().larger = nullptr;
    block->L().parent = nullptr;
    block->L().nextSame = nullptr;
    if (fRoot == nullptr) {
        fRoot = block;
        return;
    }
    Block* node = fRoot;
    for (;;) {
        // An equal size goes in right behind the tree node, ahead of the rest of the chain, so no
        // tree link changes.
        if (block->size == node->size) {
            Block* next = node->L().nextSame;
            block->L().nextSame = next;
            if (next != nullptr)
                next->L().parent = block;
            node->L().nextSame = block;
            block->L().parent = node;
            return;
        }
        // A reference to the link itself, so that assigning to child below hangs the block into
        // the tree.
        Block*& child = block->size < node->size ? node->L().smaller : node->L().larger;
        if (child == nullptr) {
            child = block;
            block->L().parent = node;
            return;
        }
        node = child;
    }
}

// Changes only the link from above and the replacement's parent; the caller sets the replacement's
// children. The node must be a tree node, not a chained block, whose parent is its chain
// predecessor. A null replacement empties the place.
void VBlockHeap::ReplaceInTree(Block* node, Block* replacement)
{
    Block* parent = node->L().parent;
    if (replacement != nullptr)
        replacement->L().parent = parent;
    if (parent == nullptr)
        fRoot = replacement;
    else if (parent->L().smaller == node)
        parent->L().smaller = replacement;
    else
        parent->L().larger = replacement;
}

void VBlockHeap::RemoveFree(Block* block)
{
    Block* parent = block->L().parent;
    if (parent != nullptr && parent->L().nextSame == block) {
        // A chained block: unlink it from its chain.
        Block* next = block->L().nextSame;
        parent->L().nextSame = next;
        if (next != nullptr)
            next->L().parent = parent;
        return;
    }
    if (block->L().nextSame != nullptr) {
        // The first of the chain takes the node's place.
        Block* heir = block->L().nextSame;
        // The heir keeps its own nextSame, so the rest of the chain moves along with it. Both
        // children must be told of their new parent.
        heir->L().smaller = block->L().smaller;
        heir->L().larger = block->L().larger;
        if (heir->L().smaller != nullptr)
            heir->L().smaller->L().parent = heir;
        if (heir->L().larger != nullptr)
            heir->L().larger->L().parent = heir;
        ReplaceInTree(block, heir);
        return;
    }
    Block* smaller = block->L().smaller;
    Block* larger = block->L().larger;
    if (smaller == nullptr) {
        ReplaceInTree(block, larger);
    } else if (larger == nullptr) {
        ReplaceInTree(block, smaller);
    } else {
        // With two children, the largest block of the smaller side takes over, which keeps the
        // order: if 100 has 40 below it and 40 has 64 as its larger child, 64 replaces 100. Its
        // same-size chain comes along.
        Block* heir = smaller;
        while (heir->L().larger != nullptr)
            heir = heir->L().larger;
        // A deeper heir first leaves its place to its own smaller child, before that link is
        // overwritten. When the heir is the direct child, it simply keeps its smaller side.
        if (heir != smaller) {
            ReplaceInTree(heir, heir->L().smaller);
            heir->L().smaller = smaller;
            smaller->L().parent = heir;
        }
        heir->L().larger = larger;
        larger->L().parent = heir;
        ReplaceInTree(block, heir);
    }
}

// --- inspection ---

int16_t VBlockHeap::CheckPointer(const void* pointer, const void** start) const
{
    const char* p = static_cast<const char*>(pointer);
    for (Chunk* chunk = fFirstChunk; chunk != nullptr; chunk = chunk->next) {
        const char* base = reinterpret_cast<const char*>(chunk);
        // The range spans the chunk header, all blocks and the end marker. A pointer into the
        // marker matches no block in the walk below and ends as kPointerNowhere.
        if (p < base || p >= base + chunk->size + kChunkOverhead)
            continue;
        if (p == base)
            return kPointerChunkStart;
        const char* firstHeader = reinterpret_cast<const char*>(chunk + 1);
        if (p < firstHeader) {
            if (start != nullptr)
                *start = base;
            return kPointerInChunkHeader;
        }
        for (Block* block = reinterpret_cast<Block*>(const_cast<char*>(firstHeader));
             block->size != kEndMarkerSize; block = block->Next()) {
            const char* header = reinterpret_cast<const char*>(block);
            const char* data = header + kHeaderSize;
            bool used = block->size < 0;
            int32_t size = used ? -block->size : block->size;
            if (p == header)
                return kPointerBlockHeaderStart;
            if (p < data) {
                if (start != nullptr)
                    *start = header;
                return kPointerInBlockHeader;
            }
            if (p == data)
                return used ? kPointerUsedData : kPointerFreeData;
            if (p < data + size) {
                if (start != nullptr)
                    *start = data;
                return used ? kPointerInUsedData : kPointerInFreeData;
            }
        }
        return kPointerNowhere;
    }
    return kPointerNowhere;
}

// Walks every block of every chunk, so the cost grows with the number of blocks. Byte counts use
// the rounded data sizes: a request of 10 counts as 32. Within one chunk, used and free bytes plus
// 16 for each block after the first add up to its room.
void VBlockHeap::GetStatistics(Statistics* out) const
{
    Statistics s{};
    for (Chunk* chunk = fFirstChunk; chunk != nullptr; chunk = chunk->next) {
        ++s.chunks;
        s.chunkBytes += chunk->size;
        for (Block* block = chunk->First(); block->size != kEndMarkerSize;
             block = block->Next()) {
            ++s.blocks;
            if (block->size < 0) {
                int32_t size = -block->size;
                ++s.usedBlocks;
                s.usedBytes += size;
                if (size > s.largestUsed)
                    s.largestUsed = size;
            } else {
                ++s.freeBlocks;
                s.freeBytes += block->size;
                if (block->size > s.largestFree)
                    s.largestFree = block->size;
            }
        }
    }
    if (out != nullptr)
        *out = s;
}

int32_t VBlockHeap::GetTotalBytes() const
{
    Statistics s;
    GetStatistics(&s);
    return s.chunkBytes;
}

int32_t VBlockHeap::GetUsedBytes() const
{
    Statistics s;
    GetStatistics(&s);
    return s.usedBytes;
}

int32_t VBlockHeap::GetLargestUsed() const
{
    Statistics s;
    GetStatistics(&s);
    return s.largestUsed;
}

int32_t VBlockHeap::GetFreeBytes() const
{
    Statistics s;
    GetStatistics(&s);
    return s.freeBytes;
}

int32_t VBlockHeap::GetLargestFree() const
{
    Statistics s;
    GetStatistics(&s);
    return s.largestFree;
}
