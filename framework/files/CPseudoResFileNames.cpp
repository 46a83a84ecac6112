// Names of a pseudo file's resources, kept in the file's own resource
// 'NAM#' id 128 (host order in memory): an s32 type count, then per type
// {u32 type, s32 count, count items of 34 bytes {s16 id, 32-byte Pascal
// name}}. The list is walked with every count checked against its size, so
// a damaged list answers "no name" instead of being read past its end.
#include "framework/files/CPseudoResFile.h"

#include "framework/files/PseudoResManager.h"
#include "framework/files/ServerResourceCache.h"
#include "platform/toolbox/TbMemory.h"

#include <cstring>

namespace {

// Looks up, sets, removes and lists resource names by editing one packed byte list that is itself
// a resource of the file. The methods fetch that list through GetResource, let FindName turn a
// type and id into byte offsets, and then read or shift bytes at those offsets. Edits resize the
// handle and move the bytes behind the change, then report the list through ChangedResource, or
// AddResource when it is new. GetResourceNames builds its table by calling GetResourceName for
// each entry of a type.
constexpr int32_t kNameItemSize = 2 + kPseudoNameSize;
constexpr int32_t kNameGroupHeader = 8;

int32_t Load32(const char* p)
{
    // Copied bytewise because items of 34 bytes leave later groups unaligned: after one group with
    // one item, the next starts at 4 + 8 + 34 = 46.
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void Store32(char* p, int32_t v)
{
    std::memcpy(p, &v, 4);
}

// Where a name list item lies: the byte offsets of its type group and of the
// item (-1 when absent).
struct NamePlace {
    int32_t group = -1;
    int32_t item = -1;
    int32_t groupEnd = -1;
};

// Finds (type, id) in the list; with id ignored (anyID), only the group.
NamePlace FindName(Handle list, uint32_t type, int16_t id, bool anyID)
{
    NamePlace place;
    int32_t size = TbGetHandleSize(list);
    if (*list == nullptr || size < 4)
        return place;
    const char* p = *list;
    int32_t types = Load32(p);
    int64_t pos = 4;
    for (int32_t t = 0; t < types; ++t) {
        if (pos + kNameGroupHeader > size)
            break;
        uint32_t groupType = uint32_t(Load32(p + pos));
        int32_t count = Load32(p + pos + 4);
        int64_t items = pos + kNameGroupHeader;
        // The sum is done in 64 bits, so a huge damaged count cannot wrap around and pass the
        // check.
        if (count < 0 || items + int64_t(count) * kNameItemSize > size)
            break;
        int64_t end = items + int64_t(count) * kNameItemSize;
        if (groupType == type) {
            place.group = int32_t(pos);
            place.groupEnd = int32_t(end);
            if (anyID)
                return place;
            for (int64_t item = items; item < end; item += kNameItemSize) {
                int16_t itemID;
                std::memcpy(&itemID, p + item, 2);
                if (itemID == id) {
                    place.item = int32_t(item);
                    return place;
                }
            }
            // Only the first group of a type is searched, so a type's names must all stay in one
            // group. The group is still reported here, which tells SetResourceName where to
            // append.
            return place;
        }
        pos = end;
    }
    return place;
}

} // namespace

bool CPseudoResFile::GetResourceName(uint32_t type, int16_t id, unsigned char* nameOut)
{
    if (nameOut != nullptr)
        nameOut[0] = 0;
    int16_t typeIndex = 0, entryIndex = 0;
    if (!FindEntry(kPseudoNamesType, kPseudoNamesID, &typeIndex, &entryIndex, true))
        return false;
    // Noted before the list is fetched, so that the attribute can be put back once the name has
    // been copied out.
    bool wasPurgeable = (EntryAt(typeIndex, entryIndex)->attributes & kPseudoAttrPurgeable) != 0;
    int16_t savedError = PseudoResError;
    Handle list = GetResource(kPseudoNamesType, kPseudoNamesID, true);
    SetPseudoResError(savedError);
    if (list == nullptr)
        return false;
    NamePlace place = FindName(list, type, id, false);
    bool found = place.item >= 0;
    if (found && nameOut != nullptr) {
        const unsigned char* name = reinterpret_cast<const unsigned char*>(*list + place.item + 2);
        // Limits a damaged length byte to the 31 characters an item can hold; nameOut therefore
        // needs room for 32 bytes.
        int32_t length = name[0] < kPseudoNameSize ? name[0] : kPseudoNameSize - 1;
        nameOut[0] = uint8_t(length);
        std::memcpy(nameOut + 1, name + 1, size_t(length));
    }
    // The entry is looked up again from the handle instead of relying on the indexes found before
    // GetResource.
    if (wasPurgeable && FindEntryOfHandle(list, &typeIndex, &entryIndex))
        EntryAt(typeIndex, entryIndex)->attributes |= kPseudoAttrPurgeable;
    return found;
}

bool CPseudoResFile::SetResourceName(uint32_t type, int16_t id, const unsigned char* name)
{
    if (name == nullptr)
        return SetPseudoResError(kTbParamErr);
    if (!fLocal)
        return PseudoServerSetResourceName(this, type, id, name);
    if (!FindEntry(type, id, nullptr, nullptr, true))
        return SetPseudoResError(kPseudoErrNoResource);
    Handle list = nullptr;
    if (FindEntry(kPseudoNamesType, kPseudoNamesID, nullptr, nullptr, true))
        list = GetResource(kPseudoNamesType, kPseudoNamesID, true);
    bool added = false;
    if (list == nullptr) {
        // Four zero bytes already form a valid list with no types, so the code below needs no
        // special case for it.
        list = TbNewHandleClear(4);
        if (list == nullptr)
            return SetPseudoResError(kPseudoErrMemory);
        added = true;
    }
    NamePlace place = FindName(list, type, id, false);
    if (place.item < 0) {
        if (place.group < 0) {
            // A new group at the end of the list.
            int32_t at = TbGetHandleSize(list);
            TbSetHandleSize(list, at + kNameGroupHeader);
            if (TbMemError() != kTbNoErr)
                return SetPseudoResError(kPseudoErrMemory);
            Store32(*list + at, int32_t(type));
            // The group starts with no items; the step shared with existing groups raises the
            // count to 1.
            Store32(*list + at + 4, 0);
            Store32(*list, Load32(*list) + 1);
            place.group = at;
            place.groupEnd = at + kNameGroupHeader;
        }
        int32_t size = TbGetHandleSize(list);
        TbSetHandleSize(list, size + kNameItemSize);
        if (TbMemError() != kTbNoErr)
            return SetPseudoResError(kPseudoErrMemory);
        // Opens a gap at the group's end by moving all later groups up. With two groups of one
        // name each (88 bytes), adding to the first moves the 42 bytes at 46 to 80. For the last
        // group nothing moves.
        std::memmove(*list + place.groupEnd + kNameItemSize, *list + place.groupEnd, size_t(size - place.groupEnd));
        Store32(*list + place.group + 4, Load32(*list + place.group + 4) + 1);
        place.item = place.groupEnd;
        std::memset(*list + place.item, 0, kNameItemSize);
        std::memcpy(*list + place.item, &id, 2);
    }
    unsigned char* stored = reinterpret_cast<unsigned char*>(*list + place.item + 2);
    // Clears the whole field first, so a shorter name leaves no tail of the old one in the file.
    std::memset(stored, 0, kPseudoNameSize);
    int32_t length = name[0] < kPseudoNameSize ? name[0] : kPseudoNameSize - 1;
    stored[0] = uint8_t(length);
    std::memcpy(stored + 1, name + 1, size_t(length));
    if (added)
        return AddResource(list, kPseudoNamesType, kPseudoNamesID, false);
    int16_t typeIndex = 0, entryIndex = 0;
    if (!FindEntryOfHandle(list, &typeIndex, &entryIndex))
        return SetPseudoResError(kPseudoErrNoHandle);
    return ChangedResource(list, typeIndex, entryIndex);
}

int16_t CPseudoResFile::GetResourceIDByName(uint32_t type, const unsigned char* name)
{
    if (name == nullptr)
        return 0;
    if (!fLocal)
        return PseudoServerGetResourceIDByName(this, type, name);
    if (!FindEntry(kPseudoNamesType, kPseudoNamesID, nullptr, nullptr, true))
        return 0;
    Handle list = GetResource(kPseudoNamesType, kPseudoNamesID, true);
    if (list == nullptr)
        return 0;
    // The id 0 is only a filler here, since anyID stops the search at the group.
    NamePlace place = FindName(list, type, 0, true);
    if (place.group < 0)
        return 0;
    for (int32_t item = place.group + kNameGroupHeader; item < place.groupEnd; item += kNameItemSize) {
        const unsigned char* stored = reinterpret_cast<const unsigned char*>(*list + item + 2);
        // Names match byte for byte, case included, and the first match in list order wins. The
        // length test comes before memcmp to keep the comparison inside the item.
        if (stored[0] == name[0] && stored[0] < kPseudoNameSize
            && std::memcmp(stored + 1, name + 1, name[0]) == 0) {
            int16_t id;
            std::memcpy(&id, *list + item, 2);
            return id;
        }
    }
    return 0;
}

OwnedHandle CPseudoResFile::GetResourceNames(uint32_t type)
{
    int16_t typeIndex = TypeIndex(type);
    int16_t count = CountEntriesAt(typeIndex);
    // One 32-byte slot per entry, in entry order; unnamed resources keep a zeroed slot, which
    // reads as an empty name.
    OwnedHandle names(TbNewHandleClear(int32_t(count) * kPseudoNameSize));
    if (!names) {
        SetPseudoResError(kPseudoErrMemory);
        return OwnedHandle();
    }
    for (int32_t e = 1; e <= count; ++e) {
        int16_t id = EntryAt(typeIndex, e)->id;
        unsigned char name[kPseudoNameSize + 1];
        if (GetResourceName(type, id, name))
            std::memcpy(*names.Get() + (e - 1) * kPseudoNameSize, name, size_t(name[0]) + 1);
        // Found afresh each round, because GetResourceName fetches a resource and the index is not
        // assumed to survive that.
        typeIndex = TypeIndex(type);
    }
    SetPseudoResError(kPseudoErrNone);
    return names;
}

void CPseudoResFile::RemoveFromNames(uint32_t type, int16_t id)
{
    if (!FindEntry(kPseudoNamesType, kPseudoNamesID, nullptr, nullptr, true))
        return;
    // The caller's error code is kept across the whole removal, including whatever ChangedResource
    // reports.
    int16_t savedError = PseudoResError;
    Handle list = GetResource(kPseudoNamesType, kPseudoNamesID, true);
    SetPseudoResError(savedError);
    if (list == nullptr)
        return;
    NamePlace place = FindName(list, type, id, false);
    if (place.item < 0)
        return;
    int32_t size = TbGetHandleSize(list);
    int32_t count = Load32(*list + place.group + 4) - 1;
    if (count > 0) {
        // Closes the gap over the removed item, pulling down the rest of this group and all groups
        // after it.
        std::memmove(*list + place.item, *list + place.item + kNameItemSize,
            size_t(size - place.item - kNameItemSize));
        Store32(*list + place.group + 4, count);
        size -= kNameItemSize;
    } else {
        // The type's last name: its whole group goes.
        int32_t groupSize = place.groupEnd - place.group;
        std::memmove(*list + place.group, *list + place.groupEnd, size_t(size - place.groupEnd));
        Store32(*list, Load32(*list) - 1);
        size -= groupSize;
    }
    // Shrinks only after the bytes have moved down; doing it earlier would cut off the list's
    // tail.
    TbSetHandleSize(list, size);
    int16_t typeIndex = 0, entryIndex = 0;
    if (FindEntryOfHandle(list, &typeIndex, &entryIndex))
        ChangedResource(list, typeIndex, entryIndex);
    SetPseudoResError(savedError);
}
