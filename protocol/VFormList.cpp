/*
 * Checks a form list's bytes once, in Read, and then answers from its own copy of them. The
 * accessors that take a position go through EntryAt, which turns it into an entry's address or
 * null, so the range check sits in one place. Values are decoded on demand; only the count is kept
 * apart.
 */
#include "protocol/VFormList.h"

#include "protocol/StructureBytes.h"
#include "protocol/StructureFormat.h"

int16_t VFormList::Read(const uint8_t* data, int32_t size, std::unique_ptr<VFormList>* out)
{
    if (data == nullptr || size < kFormListHeaderSize)
        return kErrStructureDamaged;
    int16_t count = LoadI16(data + kFormListCount);
    // The sum is made in 64 bits before it is compared with size. Three forms need 3 * 270 = 810
    // bytes after the header.
    if (count < 0 || int64_t(size) < kFormListHeaderSize + int64_t(count) * kFormEntrySize)
        return kErrStructureDamaged;
    std::unique_ptr<VFormList> list(new VFormList);
    // Bytes after the last entry are dropped, so fBytes ends exactly where the count says.
    list->fBytes.assign(data, data + kFormListHeaderSize + int32_t(count) * kFormEntrySize);
    list->fCount = count;
    *out = std::move(list);
    return 0;
}

int16_t VFormList::DefaultFormNumber(bool output) const
{
    // The two words after the count: the input form's, then the output form's.
    const int16_t number = LoadI16(fBytes.data() + kFormListCount + (output ? 4 : 2));
    // A stored number outside the list counts as unset: 5 in a list of three forms gives 0.
    return number >= 1 && number <= fCount ? number : int16_t(0);
}

const uint8_t* VFormList::EntryAt(int16_t position) const
{
    if (position < 1 || position > fCount)
        return nullptr;
    // Position 3 starts 2 * 270 = 540 bytes after the header.
    return fBytes.data() + kFormListHeaderSize + (position - 1) * kFormEntrySize;
}

void VFormList::FormName(int16_t position, unsigned char name[32]) const
{
    name[0] = 0;
    const uint8_t* entry = EntryAt(position);
    if (entry == nullptr)
        return;
    // Read does not check name lengths, so the length is cut here: 31 characters and the length
    // byte just fill the caller's 32 bytes.
    uint8_t length = entry[kFormEntryName] > 31 ? 31 : entry[kFormEntryName];
    name[0] = length;
    std::memcpy(name + 1, entry + kFormEntryName + 1, length);
}

int16_t VFormList::FormId(int16_t position) const
{
    const uint8_t* entry = EntryAt(position);
    return entry != nullptr ? LoadI16(entry + kFormEntryId) : 0;
}

int16_t VFormList::FormCodeId(int16_t position) const
{
    const uint8_t* entry = EntryAt(position);
    return entry != nullptr ? LoadI16(entry + kFormEntryCodeId) : 0;
}

int16_t VFormList::FormMenuBar(int16_t position) const
{
    const uint8_t* entry = EntryAt(position);
    return entry != nullptr ? LoadI16(entry + kFormEntryMenuBar) : 0;
}

int16_t VFormList::FormUsage(int16_t position) const
{
    const uint8_t* entry = EntryAt(position);
    if (entry == nullptr)
        return kFormUsageAny;
    // The usage word is taken only from entries of these two versions.
    const int16_t version = LoadI16(entry + kFormEntryVersion);
    if (version != kFormEntryCurrentVersion && version != kFormEntryOlderVersion)
        return kFormUsageAny;
    return LoadI16(entry + kFormEntryUsage);
}

bool VFormList::IsNotOffered(int16_t position) const
{
    const uint8_t* entry = EntryAt(position);
    return entry != nullptr && (entry[kFormEntryFlags] & kFormNotOffered) != 0;
}

int16_t VFormList::FindFormEntryById(int16_t formId) const
{
    // FormId answers 0 outside the list, but the loop stays inside it, so a search for id 0 finds
    // only an entry that really holds 0.
    for (int16_t position = 1; position <= fCount; ++position)
        if (FormId(position) == formId)
            return position;
    return -1;
}
