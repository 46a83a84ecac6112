// The pool of process stack blocks (see the header): best fit among the
// free blocks, new blocks zero-filled, a debug message for a bad release.
#include "process/ProcessStackPool.h"

#include "platform/toolbox/TbDebug.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

// The pool's blocks, in the order they were made; never shrunk while the
// program runs.
struct ProcessStackPool {
    struct Block {
        std::unique_ptr<uint8_t[]> bytes;
        int32_t size = 0;   // negative while in use
    };
    std::vector<Block> blocks;
};
ProcessStackPool sStackPool;

void DebugMessage(const char* text)
{
    unsigned char message[256];
    const size_t length = std::min<size_t>(std::strlen(text), 255);
    message[0] = static_cast<unsigned char>(length);
    std::memcpy(message + 1, text, length);
    TbDebugString(message);
}

} // namespace

void* AllocProcessStack(int32_t byteCount)
{
    if (byteCount < 0 || byteCount > INT32_MAX - kProcessStackMargin)
        return nullptr;
    const int32_t wanted = byteCount + kProcessStackMargin;
    ProcessStackPool::Block* best = nullptr;
    for (ProcessStackPool::Block& block : sStackPool.blocks) {
        if (block.size >= wanted && (best == nullptr || block.size <= best->size))
            best = &block;
    }
    if (best != nullptr) {
        best->size = -best->size;
        return best->bytes.get();
    }
    ProcessStackPool::Block block;
    block.bytes.reset(new (std::nothrow) uint8_t[size_t(wanted)]());
    if (block.bytes == nullptr)
        return nullptr;
    block.size = -wanted;
    sStackPool.blocks.push_back(std::move(block));
    return sStackPool.blocks.back().bytes.get();
}

int32_t ReleaseProcessStack(void* address)
{
    for (ProcessStackPool::Block& block : sStackPool.blocks) {
        if (block.bytes.get() != address)
            continue;
        if (block.size > 0) {
            DebugMessage("The stack was not allocated!");
            return 0;
        }
        block.size = -block.size;
        return block.size;
    }
    DebugMessage("This stack does not exist!");
    return 0;
}

void DisposeProcessStackPool()
{
    std::erase_if(sStackPool.blocks, [](const ProcessStackPool::Block& block) { return block.size > 0; });
}

