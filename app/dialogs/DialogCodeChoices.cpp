// The choice lists of character codes behind a dialog's array pop-ups.
#include "app/dialogs/DialogCodeChoices.h"

#include "app/dialogs/DialogArrays.h"

#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"

#include <algorithm>
#include <cstring>

bool ParseCodeChoiceList(const uint8_t* bytes, size_t size, std::vector<CodeChoice>* entries)
{
    entries->clear();
    if (bytes == nullptr || size < 1)
        return false;
    const size_t count = bytes[0];
    size_t at = 1;
    // Entries gather in a local list and are moved out at the end, so a failure halfway leaves the
    // caller's list cleared, not half filled.
    std::vector<CodeChoice> read;
    read.reserve(count);
    for (size_t n = 0; n < count; ++n) {
        if (at >= size)
            return false;
        const size_t length = bytes[at];
        // The offset is below size here, so the subtraction cannot wrap. A three-letter name at
        // offset 1 needs 3 + 4 bytes after its length byte: a size of 9 just fits, 8 is refused.
        if (size - at - 1 < length + kCodeChoiceCodes)
            return false;
        CodeChoice entry;
        entry.name.assign(reinterpret_cast<const char*>(bytes + at + 1), length);
        std::memcpy(entry.codes.data(), bytes + at + 1 + length, kCodeChoiceCodes);
        at += 1 + length + kCodeChoiceCodes;
        read.push_back(std::move(entry));
    }
    *entries = std::move(read);
    return true;
}

bool LoadCodeChoiceList(int16_t id, std::vector<CodeChoice>* entries)
{
    entries->clear();
    Handle list = TbGetResource(kCodeChoiceListType, id);
    // A resource can be found while its data is not yet in memory, so a load is tried before
    // giving up.
    if (list != nullptr && *list == nullptr)
        TbLoadResource(list);
    if (list == nullptr || *list == nullptr)
        return false;
    return ParseCodeChoiceList(reinterpret_cast<const uint8_t*>(*list), size_t(std::max<int32_t>(TbGetHandleSize(list), 0)),
        entries);
}

int16_t CodeChoiceIndexOf(const std::vector<CodeChoice>& entries, const uint8_t codes[kCodeChoiceCodes])
{
    if (entries.empty())
        return 0;
    // The last entry is not compared, even if its codes would match. With four entries, a match on
    // the second answers 2 and no match answers 4.
    for (size_t n = 0; n + 1 < entries.size(); ++n)
        if (std::memcmp(entries[n].codes.data(), codes, kCodeChoiceCodes) == 0)
            return int16_t(n + 1);
    return int16_t(entries.size());
}

void ShowCodeChoices(DialogRecord* record, const std::string& popUp, const std::vector<CodeChoice>& entries,
    const uint8_t codes[kCodeChoiceCodes])
{
    std::vector<std::string> names;
    names.reserve(entries.size());
    for (const CodeChoice& entry : entries)
        names.push_back(entry.name);
    // An array that already holds these names is not filled again; the selection comes afterwards
    // because it counts within the new names.
    if (DialogTextArray(record, popUp) != names)
        FillDialogArray(record, popUp, names);
    SetDialogArraySelection(record, popUp, CodeChoiceIndexOf(entries, codes));
}

bool TakeCodeChoice(DialogRecord* record, const std::string& popUp, const std::vector<CodeChoice>& entries,
    uint8_t codes[kCodeChoiceCodes])
{
    const int16_t chosen = DialogArraySelection(record, popUp);
    // With four entries, choices 1 to 3 copy their codes, while 0 and 4 answer false.
    if (chosen < 1 || size_t(chosen) >= entries.size())
        return false;
    std::memcpy(codes, entries[size_t(chosen) - 1].codes.data(), kCodeChoiceCodes);
    return true;
}
