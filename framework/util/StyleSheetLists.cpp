// Telling and converting the layouts of style-sheet lists. Entries are
// counted from the block's size, not from the header's count, so that a
// damaged header never makes the conversion read past the block.
#include "framework/util/StyleSheetLists.h"

#include "framework/core/HandleHelpers.h"

#include "platform/toolbox/TbMemory.h"

#include <cstring>

namespace {

// The entry bytes after the header; -1 for a missing or purged block.
int32_t EntryBytes(Handle list)
{
    if (list == nullptr || *list == nullptr)
        return -1;
    int32_t size = TbGetHandleSize(list);
    return size >= kStyleSheetListHeaderSize ? size - kStyleSheetListHeaderSize : -1;
}

} // namespace

bool StyleSheetListIsOld(Handle list)
{
    int32_t bytes = EntryBytes(list);
    return bytes >= 0 && bytes % kStyleSheetOldEntrySize == 0;
}

bool StyleSheetListIsNew(Handle list)
{
    int32_t bytes = EntryBytes(list);
    if (bytes < 0 || bytes % kStyleSheetNewEntrySize != 0)
        return false;
    if (bytes % kStyleSheetOldEntrySize != 0)
        return true;
    const char* entries = *list + kStyleSheetListHeaderSize;
    for (int32_t offset = 0; offset < bytes; offset += kStyleSheetNewEntrySize) {
        int16_t parts;
        std::memcpy(&parts, entries + offset + kStyleSheetPartCountOffset, sizeof parts);
        if (parts != kStyleSheetPartCount)
            return false;
    }
    return true;
}

Handle ConvertStyleSheetList(Handle list)
{
    if (StyleSheetListIsNew(list))
        return list;
    if (!StyleSheetListIsOld(list))
        return nullptr;
    int32_t count = EntryBytes(list) / kStyleSheetOldEntrySize;
    if (count > INT16_MAX)
        return nullptr;
    Handle converted = NewHandleKeepErr(kStyleSheetListHeaderSize + count * kStyleSheetNewEntrySize);
    if (converted == nullptr)
        return nullptr;
    // Both blocks' addresses are taken after the allocation, which may move
    // unlocked blocks.
    const char* from = *list;
    char* to = *converted;
    int16_t header[2] = { int16_t(count), int16_t(kStyleSheetNewEntrySize) };
    std::memcpy(to, header, sizeof header);
    from += kStyleSheetListHeaderSize;
    to += kStyleSheetListHeaderSize;
    constexpr int32_t kHead = kStyleSheetNameSize + 2;
    static constexpr int32_t kPartOrder[kStyleSheetPartCount] = { 0, 1, 2, 0, 2 };
    for (int32_t i = 0; i < count; ++i) {
        const char* oldEntry = from + i * kStyleSheetOldEntrySize;
        char* newEntry = to + i * kStyleSheetNewEntrySize;
        std::memcpy(newEntry, oldEntry, kHead);
        int16_t parts = kStyleSheetPartCount;
        std::memcpy(newEntry + kHead, &parts, sizeof parts);
        char* newParts = newEntry + kHead + 2;
        for (int32_t p = 0; p < kStyleSheetPartCount; ++p)
            std::memcpy(newParts + p * kStyleSheetPartSize,
                oldEntry + kHead + kPartOrder[p] * kStyleSheetPartSize, kStyleSheetPartSize);
    }
    return converted;
}
