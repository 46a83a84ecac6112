/*
 * Turns the raw bytes of control resources into descriptions and fetches those bytes from a
 * resource file. A caller first copies the bytes out with LoadControlResourceBytes, then hands
 * them with their length to ReadControlDescription or ReadIconSet. The small helpers read at fixed
 * offsets without checking bounds, so the readers compare the size with the fixed part before they
 * use them. No state is kept between calls.
 */
#include "framework/controls/ControlResources.h"

#include "framework/files/VResourceFile.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int64_t kTitleSlot = 32;

// Copying with memcpy allows offsets that are not aligned for the type; the caller must have
// checked that the bytes reach far enough.
int32_t Long(const uint8_t* bytes, int64_t offset)
{
    int32_t value = 0;
    std::memcpy(&value, bytes + offset, sizeof value);
    return value;
}

int16_t Word(const uint8_t* bytes, int64_t offset)
{
    int16_t value = 0;
    std::memcpy(&value, bytes + offset, sizeof value);
    return value;
}

void Place(const uint8_t* bytes, ControlPlace* place)
{
    place->command = Long(bytes, 0);
    place->x = Long(bytes, 4);
    place->y = Long(bytes, 8);
    place->width = Long(bytes, 12);
    place->height = Long(bytes, 16);
}

void Title(const uint8_t* bytes, int64_t offset, unsigned char* title)
{
    // The cut keeps the copy inside the slot: a length byte of 200 becomes 31, so with its length
    // byte the title takes 32 bytes at most.
    const int64_t length = std::min<int64_t>(bytes[offset], kTitleSlot - 1);
    title[0] = uint8_t(length);
    std::memcpy(title + 1, bytes + offset + 1, size_t(length));
}

} // namespace

bool ReadControlDescription(uint32_t type, const uint8_t* bytes, int64_t size, ControlDescription* out)
{
    if (bytes == nullptr || out == nullptr || size < 20)
        return false;
    // Filled locally and moved out only at the end, so a false answer leaves the caller's
    // description untouched.
    ControlDescription description;
    Place(bytes, &description.place);
    switch (type) {
    case kControlResourceButton:
        // Each minimum is the end of the last fixed field read: here the flags byte at 56 gives
        // 57.
        if (size < 57)
            return false;
        Title(bytes, 20, description.title);
        description.iconId = Word(bytes, 52);
        description.flags = bytes[56];
        break;
    case kControlResourceCheck:
        if (size < 55)
            return false;
        Title(bytes, 20, description.title);
        description.flags = bytes[54];
        break;
    case kControlResourceEditBox:
        if (size < 56)
            return false;
        Title(bytes, 20, description.title);
        description.filterKind = Word(bytes, 54);
        break;
    case kControlResourceTextBox:
        if (size < 24)
            return false;
        description.columnWidth = Word(bytes, 22);
        break;
    case kControlResourceKeyLight:
        if (size < 22 + kTitleSlot)
            return false;
        Title(bytes, 22, description.title);
        break;
    case kControlResourceIcon: {
        if (size < 56)
            return false;
        Title(bytes, 22, description.title);
        // A negative count is taken as 0, giving no pairs.
        const int64_t count = std::max<int16_t>(Word(bytes, 54), 0);
        // Whole pairs after the fixed part: 66 bytes hold (66 - 56) / 4 = 2, even if the count
        // says 5.
        const int64_t fits = (size - 56) / 4;
        for (int64_t i = 0; i < std::min(count, fits); ++i) {
            description.values.push_back(Word(bytes, 56 + 4 * i));
            description.iconIds.push_back(Word(bytes, 58 + 4 * i));
        }
        break;
    }
    case kControlResourceMenuButton: {
        if (size < 62)
            return false;
        Title(bytes, 20, description.title);
        uint32_t kind = 0;
        std::memcpy(&kind, bytes + 56, sizeof kind);
        description.menuKind = kind;
        description.menuId = Word(bytes, 60);
        break;
    }
    case kControlResourceDropDown: {
        if (size < 66)
            return false;
        Title(bytes, 20, description.title);
        // The drop-down shares this field with the edit box, which has it at offset 54.
        description.filterKind = Word(bytes, 56);
        uint32_t kind = 0;
        std::memcpy(&kind, bytes + 58, sizeof kind);
        description.choiceKind = kind;
        description.maximumRows = bytes[62];
        description.flags = bytes[63];
        const int64_t count = std::max<int16_t>(Word(bytes, 64), 0);
        constexpr int64_t kSlot = 66;
        // Slots start at 68, past the 66-byte minimum, so a short resource is valid without items.
        // With 200 bytes and a count of 3, two slots fit (ends 134 and 200).
        for (int64_t i = 0; i < count && 68 + (i + 1) * kSlot <= size; ++i) {
            const uint8_t* slot = bytes + 68 + i * kSlot;
            const int64_t length = std::min<int64_t>(slot[0], kSlot - 1);
            description.items.emplace_back(slot, slot + 1 + length);
            // The copied length byte may exceed the slot; it must match the characters kept.
            description.items.back()[0] = uint8_t(length);
        }
        break;
    }
    case kControlResourceChooser:
        if (size < 26)
            return false;
        description.iconId = Word(bytes, 22);
        description.menuId = Word(bytes, 24);
        break;
    default:
        return false;
    }
    *out = std::move(description);
    return true;
}

bool ReadIconSet(const uint8_t* bytes, int64_t size, int16_t ids[4])
{
    if (bytes == nullptr || size < 8)
        return false;
    for (int64_t i = 0; i < 4; ++i)
        ids[i] = Word(bytes, 2 * i);
    return true;
}

bool LoadControlResourceBytes(VResourceFile* file, uint32_t type, int16_t id, std::vector<uint8_t>* out)
{
    if (file == nullptr || id == 0 || out == nullptr)
        return false;
    Handle resource = file->GetResource(type, id, nullptr);
    if (resource == nullptr)
        return false;
    const uint32_t size = file->GetResourceSize(resource);
    const auto* bytes = static_cast<const uint8_t*>(file->LockResource(resource));
    // Copied before the unlock, as the pointer belongs to the locked resource. A failed lock
    // leaves the output unchanged but still unlocks and releases.
    if (bytes != nullptr)
        out->assign(bytes, bytes + size);
    file->UnlockResource(resource);
    file->ReleaseResource(resource);
    return bytes != nullptr;
}
