// Table and field titles.
#include "db/TableTitles.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "framework/core/SchedulerHooks.h"
#include "structure/StructureWalkers.h"
#include "structure/OpenStructure.h"

#include "protocol/VTableDef.h"

// Keeps display titles for tables in two lists and answers name lookups from them, falling back to
// the structure's own names. Each entry is allocated separately and owned by its list, so a
// TitleEntry pointer survives growth of the list but dies when the entry is purged or the lists
// are disposed. A fieldTitleCount of -1 means field titles were never set and the fallback
// applies; 0 or more means the entry's own titles decide. The list functions take no lock
// themselves, so a caller that changes the lists brackets its work with AcquireTitleLock and
// ReleaseTitleLock.
struct TitleEntry {
    const VTableDef* definition = nullptr;
    unsigned char tableTitle[32] = {};
    int16_t fieldTitleCount = -1;
    // Protects the entry from one purge only: PurgeUnkeptEntries lowers it again on the survivors.
    bool keep = false;
    struct FieldTitle {
        unsigned char title[32];
        int16_t field;
    };
    std::vector<FieldTitle> fieldTitles;
};

namespace {

std::vector<std::unique_ptr<TitleEntry>> sLists[2];
int16_t sLockHolder = 0;
int16_t sLockWaitFlag = 0;

std::vector<std::unique_ptr<TitleEntry>>& List(int16_t list)
{
    return sLists[list != 0 ? 1 : 0];
}

void CopyName(const unsigned char* source, unsigned char* out)
{
    // The length byte is cut to 31 so that text and length fit a 32-byte buffer: a 40-character
    // source gives length 31 and its first 31 characters. A null source gives an empty name.
    int32_t n = source != nullptr ? std::min<int32_t>(source[0], 31) : 0;
    out[0] = uint8_t(n);
    if (n > 0)
        std::memcpy(out + 1, source + 1, size_t(n));
}

} // namespace

void InitTitleLists()
{
    DisposeTitleLists();
}

void DisposeTitleLists()
{
    sLists[0].clear();
    sLists[1].clear();
    sLockHolder = 0;
}

TitleEntry* FindTableEntry(const VTableDef* definition, int16_t list)
{
    for (const auto& entry : List(list)) {
        if (entry->definition == definition)
            return entry.get();
    }
    return nullptr;
}

int32_t IndexOfTableEntry(const VTableDef* definition, int16_t list)
{
    const auto& entries = List(list);
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i]->definition == definition)
            return int32_t(i + 1);
    }
    return -1;
}

TitleEntry* FindOrCreateTableEntry(const VTableDef* definition, int16_t list)
{
    if (TitleEntry* entry = FindTableEntry(definition, list); entry != nullptr)
        return entry;
    std::unique_ptr<TitleEntry> entry(new (std::nothrow) TitleEntry);
    if (entry == nullptr)
        return nullptr;
    entry->definition = definition;
    List(list).push_back(std::move(entry));
    return List(list).back().get();
}

void PurgeUnkeptEntries(int16_t list)
{
    auto& entries = List(list);
    // Destroys the unmarked entries, so pointers to them must not be used afterwards. The marks
    // are lowered only after this pass, since it reads them.
    entries.erase(std::remove_if(entries.begin(), entries.end(), [](const auto& e) { return !e->keep; }),
        entries.end());
    for (auto& entry : entries)
        entry->keep = false;
    entries.shrink_to_fit();
}

void SetTableTitle(TitleEntry* entry, const unsigned char* title)
{
    if (entry != nullptr)
        CopyName(title, entry->tableTitle);
}

void SetFieldTitle(TitleEntry* entry, int16_t field, const unsigned char* title)
{
    if (entry == nullptr)
        return;
    TitleEntry::FieldTitle* slot = nullptr;
    // A field that already has a title is overwritten in its place, which keeps one title per
    // field and leaves the order seen by EntryFieldTitleAt unchanged.
    for (auto& existing : entry->fieldTitles) {
        if (existing.field == field)
            slot = &existing;
    }
    if (slot == nullptr) {
        entry->fieldTitles.push_back({{}, field});
        slot = &entry->fieldTitles.back();
    }
    CopyName(title, slot->title);
    entry->fieldTitleCount = int16_t(entry->fieldTitles.size());
}

void ClearFieldTitles(TitleEntry* entry)
{
    if (entry == nullptr)
        return;
    entry->fieldTitles.clear();
    // With 0 instead of -1, GetFieldTitle answers an empty name for each field of this table and
    // no longer asks the structure.
    entry->fieldTitleCount = 0;
}

const TitleEntry* TitleEntryAt(int16_t list, int32_t index)
{
    const auto& entries = List(list);
    return index >= 1 && size_t(index) <= entries.size() ? entries[size_t(index - 1)].get() : nullptr;
}

const VTableDef* EntryDefinition(const TitleEntry* entry)
{
    return entry != nullptr ? entry->definition : nullptr;
}

void EntryTableTitle(const TitleEntry* entry, unsigned char* title)
{
    title[0] = 0;
    if (entry != nullptr)
        CopyName(entry->tableTitle, title);
}

int32_t CountTitleEntries(int16_t list)
{
    return int32_t(List(list).size());
}

int16_t EntryFieldTitleCount(const TitleEntry* entry)
{
    return entry != nullptr ? entry->fieldTitleCount : -1;
}

bool EntryFieldTitleAt(const TitleEntry* entry, int16_t index, unsigned char* title, int16_t* field)
{
    if (entry == nullptr || index < 0 || size_t(index) >= entry->fieldTitles.size())
        return false;
    CopyName(entry->fieldTitles[size_t(index)].title, title);
    *field = entry->fieldTitles[size_t(index)].field;
    return true;
}

void KeepTitleEntry(TitleEntry* entry)
{
    if (entry != nullptr)
        entry->keep = true;
}

void GetTableDisplayName(const VTableDef* definition, unsigned char* name, int16_t list)
{
    name[0] = 0;
    // An entry may exist for its field titles alone; its empty table title then counts as unset
    // and the structure's name is used.
    if (TitleEntry* entry = FindTableEntry(definition, list); entry != nullptr && entry->tableTitle[0] != 0) {
        CopyName(entry->tableTitle, name);
        return;
    }
    const VStructure* structure = OpenStructure();
    if (definition != nullptr && definition->TableNumber() > 0 && structure != nullptr)
        structure->TableName(definition->TableNumber(), name);
}

void GetFieldTitle(const VTableDef* definition, int16_t field, unsigned char* name, int16_t list)
{
    name[0] = 0;
    if (TitleEntry* entry = FindTableEntry(definition, list); entry != nullptr && entry->fieldTitleCount != -1) {
        for (const auto& title : entry->fieldTitles) {
            if (title.field == field) {
                CopyName(title.title, name);
                return;
            }
        }
        // Once field titles are set, a field without one keeps the empty name on purpose instead
        // of falling through to GetFieldName.
        return;
    }
    GetFieldName(definition, field, name, 31, false);
}

void AcquireTitleLock()
{
    int16_t self = SchedulerCurrentProcess();
    // The holder passes straight through when it asks again. Nothing counts the nesting, so a
    // single ReleaseTitleLock frees the lock however often it was taken.
    while (sLockHolder != 0 && sLockHolder != self) {
        SchedulerSetProcessWaitFlag(&sLockWaitFlag);
        SchedulerYieldNow();
    }
    sLockWaitFlag = 0;
    sLockHolder = self;
}

void ReleaseTitleLock()
{
    sLockHolder = 0;
}

int16_t TitleLockHolder()
{
    return sLockHolder;
}

void SelectFieldKeyFilter(bool* acceptFlag, const char* object, int16_t character)
{
    constexpr int16_t kReturnKey = 13;
    if (acceptFlag != nullptr && character == kReturnKey && object != nullptr && std::strcmp(object, "tFields") == 0)
        *acceptFlag = true;
}
