/*
 * Keeps each block's bytes in a vector beside a lock count, and copies pictures between these
 * blocks and toolbox handles. The count is what holds an address still: resizing consults it,
 * while disposing does not.
 */
#include "framework/graphics/QuickTimeMemory.h"

#include "framework/graphics/PictureHeader.h"

#include "framework/core/VMemoryMgr.h"
#include "platform/toolbox/HandleLockGuard.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

struct QTMemoryBlock {
    std::vector<uint8_t> bytes;
    int32_t locks = 0;
};

QTHandle QTNewHandle(uint32_t size)
{
    // The smart pointer frees the block if sizing it fails.
    std::unique_ptr<QTMemoryBlock> h(new (std::nothrow) QTMemoryBlock);
    if (h != nullptr && !QTSetHandleSize(h.get(), size))
        return nullptr;
    return h.release();
}

bool QTSetHandleSize(QTHandle h, uint32_t size)
{
    // A locked block keeps its address: it may shrink in place but not grow.
    if (h == nullptr || (h->locks > 0 && size > h->bytes.capacity()))
        return false;
    try {
        h->bytes.resize(size);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

uint32_t QTGetHandleSize(QTHandle h)
{
    return h != nullptr ? uint32_t(h->bytes.size()) : 0;
}

uint8_t* QTLockHandle(QTHandle h)
{
    if (h == nullptr)
        return nullptr;
    // An empty block is counted as locked too, although the answer is null, so it still needs its
    // unlock.
    ++h->locks;
    return h->bytes.empty() ? nullptr : h->bytes.data();
}

void QTUnlockHandle(QTHandle h)
{
    if (h != nullptr && h->locks > 0)
        --h->locks;
}

QTHandle QTDuplicateHandle(QTHandle h)
{
    if (h == nullptr)
        return nullptr;
    // The copy starts with no locks, whatever the source's count.
    QTHandle copy = QTNewHandle(uint32_t(h->bytes.size()));
    if (copy != nullptr && !h->bytes.empty())
        std::memcpy(copy->bytes.data(), h->bytes.data(), h->bytes.size());
    return copy;
}

void QTDisposeHandle(QTHandle h)
{
    delete h;
}

QTHandle CopyPictureToQuickTime(Handle picture)
{
    if (picture == nullptr || gMemoryMgr == nullptr)
        return nullptr;
    uint32_t size = gMemoryMgr->GetHandleSize(picture);
    QTHandle copy = QTNewHandle(size);
    if (copy == nullptr || size == 0)
        return copy;
    HandleLockGuard lock(picture);
    std::memcpy(copy->bytes.data(), lock.Data(), size);
    // Only the copy is swapped; the toolbox picture keeps its machine-order header.
    SwapPictHeader(copy->bytes.data(), size);
    return copy;
}

Handle CopyPictureFromQuickTime(QTHandle picture)
{
    if (picture == nullptr || gMemoryMgr == nullptr)
        return nullptr;
    auto size = uint32_t(picture->bytes.size());
    Handle copy = gMemoryMgr->NewHandleFromData(picture->bytes.data(), size);
    if (copy != nullptr && size > 0) {
        // The swap happens in the new handle, leaving the QuickTime block big-endian.
        HandleLockGuard lock(copy);
        SwapPictHeader(lock.Data(), size);
    }
    return copy;
}
