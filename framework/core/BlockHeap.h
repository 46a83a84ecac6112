// The framework's block heap: fixed (non-relocatable) blocks for short-lived
// buffers and small records, carved out of large chunks taken from the
// operating system. Free blocks sit in a tree ordered by size (best fit);
// neighbours are merged as soon as a block is freed. A block's data is 8-byte
// aligned and stays where it is until it is freed. Single-threaded use only.
#pragma once

#include <cstdint>

class VBlockHeap {
public:
    // Called when an allocation cannot be met; non-zero asks for a retry.
    using LowMemoryCallback = int32_t (*)(int32_t size);

    // Codes of CheckPointer: where a pointer lies.
    enum : int16_t {
        kPointerNowhere = 100,          // in no chunk, or in a chunk but in no block
        kPointerChunkStart = 101,
        kPointerInChunkHeader = 102,    // start: the chunk
        kPointerBlockHeaderStart = 103,
        kPointerInBlockHeader = 104,    // start: the block header
        kPointerUsedData = 105,         // a live block's data pointer
        kPointerFreeData = 106,         // a freed block's data pointer
        kPointerInUsedData = 107,       // start: the data
        kPointerInFreeData = 108,       // start: the data
    };

    // Sizes of this heap's layout: every block's data is preceded by a header;
    // data sizes are multiples of kGranularity and at least kMinimumData (a
    // free block keeps its tree links in its data); a chunk of n bytes of room
    // costs n + kChunkOverhead bytes of system memory.
    static constexpr int32_t kHeaderSize = 16;
    static constexpr int32_t kGranularity = 8;
    static constexpr int32_t kMinimumData = 32;
    static constexpr int32_t kChunkOverhead = 64;
    static constexpr int32_t kDefaultChunkRoom = 65536;

    struct Statistics {
        int32_t chunks;
        int32_t blocks;
        int32_t chunkBytes;
        int32_t usedBlocks;
        int32_t usedBytes;
        int32_t largestUsed;
        int32_t freeBlocks;
        int32_t freeBytes;
        int32_t largestFree;
    };

    // An empty heap that cannot grow until Init.
    VBlockHeap();
    ~VBlockHeap();

    VBlockHeap(const VBlockHeap&) = delete;
    VBlockHeap& operator=(const VBlockHeap&) = delete;

    // No limit, no call-back, growable, with a first chunk of the default
    // room; false when the system refused that chunk (the heap still grows on
    // demand later).
    bool Init();

    // A block of at least size bytes (its data), or null.
    void* Allocate(int32_t size);
    // As Allocate; on failure asks the low-memory call-back, and tries again
    // for as long as it answers non-zero.
    void* AllocateWithRetry(int32_t size);
    // Gives a block back. A pointer that is not a live block's data start is
    // ignored, so a block freed twice does no harm.
    void Free(void* data);
    // As Free; null is ignored.
    void FreeBlock(void* data);
    // The size that was asked for the block, 0 for a pointer that is not a
    // live block.
    int32_t GetRequestedSize(const void* data) const;

    // Where pointer lies (the codes above); start receives the chunk, header
    // or data start for the codes that name one, and is left alone otherwise.
    int16_t CheckPointer(const void* pointer, const void** start) const;

    void GetStatistics(Statistics* out) const;
    int32_t GetTotalBytes() const;
    int32_t GetUsedBytes() const;
    int32_t GetLargestUsed() const;
    int32_t GetFreeBytes() const;
    int32_t GetLargestFree() const;

    // Gives every chunk back to the system; every block is gone.
    void ReleaseAll();

    // Hooks called when the heap is lent to a plug-in and taken back.
    void Attach() {}
    void Detach() {}

    // Upper bound of the chunks' room (0: none); nothing in the program sets
    // one, tests use it to exhaust the heap.
    void SetLimit(int32_t bytes) { fLimit = bytes; }
    void SetLowMemoryCallback(LowMemoryCallback callback) { fCallback = callback; }

private:
    struct Block;
    struct Chunk;

    Block* FindFree(int32_t size, bool mayGrow);
    Block* TakeFree(Block* node);
    bool Grow(int32_t size);
    void InsertFree(Block* block);
    void RemoveFree(Block* block);
    void ReplaceInTree(Block* node, Block* replacement);
    Block* LiveBlockOf(const void* data) const;

    int32_t fChunkCount;
    int32_t fTotalBytes;
    int32_t fLimit;
    Chunk* fFirstChunk;
    Block* fRoot;
    LowMemoryCallback fCallback;
    bool fGrowable;
};

// The one block heap of the program: made by the framework start-up before
// anything else and deleted last at shutdown; null outside that bracket.
extern VBlockHeap* gBlockHeap;
