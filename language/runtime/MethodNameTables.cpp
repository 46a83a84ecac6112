// Method and plug-in command lookups by name and id.
#include "language/runtime/MethodNameTables.h"

#include "language/runtime/CodeStructureHooks.h"

#include "structure/MethodCode.h"

#include "framework/core/HandleHelpers.h"
#include "framework/core/TextCompare.h"
#include "platform/toolbox/HandleLockGuard.h"
#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbNativeText.h"
#include "platform/toolbox/TbResources.h"

#include <algorithm>
#include <cstring>
#include <vector>

// Finds methods, forms and plug-in commands by name or id in packed tables held in handles.
// Answers are entry numbers counted from 1, with 0 for nothing found, while the sorted index
// handles hold positions counted from 0. RebuildMethodNameIndex builds the two method indexes,
// which LookupMethodNumber searches when asked about the loaded table and otherwise replaces with
// a scan. The plug-in index is built at the first lookup by plain name and lives until
// ReleasePluginCommandTable. Since an index stores positions, it must be rebuilt or dropped
// whenever its table changes. The named method list is separate: it is sorted once when loaded and
// fetches each method's code on first use.
Handle MethodTable = nullptr;
int16_t MethodTableCount = 0;
Handle MethodNameIndex = nullptr;
Handle CompiledMethodNameIndex = nullptr;
Handle PluginCommandTable = nullptr;
int16_t PluginCommandCount = 0;

namespace {

NullPluginCommandDelegate sNullPlugins;
// Never null: it starts at the null delegate and the setter takes a reference, so calls through it
// need no test.
PluginCommandDelegate* sPlugins = &sNullPlugins;
// Sorted positions of the visible commands. Null means not built yet, or that building it failed;
// the next lookup by plain name then tries again.
Handle sPluginIndex = nullptr;

// Listed with the program's delegate slots: unset while the null one holds it.
const bool kPluginSlotListed = (RegisterDelegateSlot("PluginCommandDelegate",
    [](const void*) { return sPlugins != &sNullPlugins; }, nullptr), true);

// Layout of an entry in the loaded named method list: 32 name bytes, the id at 32, the line count
// at 34 and the code handle at 36. A null code handle means the code has not been loaded yet.
constexpr int32_t kNamedMethodIdOffset = 32;
constexpr int32_t kNamedMethodCountOffset = 34;
constexpr int32_t kNamedMethodCodeOffset = 36;
constexpr int32_t kStoredNamedMethodSize = 44;
constexpr unsigned char kHiddenCommandMark = '@';
// A packed reference stands in a name's place: this mark, then a key word and an offset word,
// which makes length 5. A second key word after them makes it 7.
constexpr unsigned char kPackedReferenceMark = 2;
constexpr uint8_t kPackedReferenceLength = 5;
constexpr uint8_t kPackedReferenceWithKeyLength = 7;

// Copies the bytes because an entry's fields may lie at odd addresses, where reading through an
// int16_t pointer would be undefined.
int16_t WordAt(const char* at)
{
    int16_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// A null handle, or one whose block is gone, counts as 0 bytes, so the loops that derive their
// limit from it simply do not run.
int32_t HeldSize(Handle h)
{
    return h != nullptr && *h != nullptr ? TbGetHandleSize(h) : 0;
}

// The name at the start of an entry, kept to its field and the block.
void EntryName(Handle block, int32_t offset, unsigned char* name)
{
    const uint8_t length = uint8_t((*block)[offset]);
    // A name field is 32 bytes, the length and at most 31 characters, so a length byte of 40 is
    // read as 31 and the copy stays out of the next entry. The caller's buffer needs 32 bytes.
    name[0] = length > 31 ? 31 : length;
    std::memcpy(name + 1, *block + offset + 1, name[0]);
}

// Entries the block really holds, whatever the count says.
int32_t HeldEntries(Handle block, int32_t count, int32_t entrySize)
{
    const int32_t room = HeldSize(block) / entrySize;
    // With a count of 10 and a block that has room for 7 entries the answer is 7. A negative count
    // passes through and makes the callers' loops empty.
    return count < room ? count : room;
}

int16_t IndexAt(Handle index, int32_t i)
{
    return WordAt(*index + 2 * i);
}

// Sorts entry positions by their names (Hoare partition, middle pivot,
// recursing on the left part and looping on the right).
void SortPositions(std::vector<int16_t>& positions, Handle table, int32_t entrySize)
{
    unsigned char pivot[256];
    unsigned char name[256];
    auto nameOf = [&](int16_t position, unsigned char* out) { EntryName(table, position * entrySize, out); };
    int32_t lo = 0;
    int32_t hi = int32_t(positions.size()) - 1;
    struct Range {
        int32_t lo;
        int32_t hi;
    };
    // Left parts wait here rather than on the native stack, so an unlucky order of names cannot
    // deepen the call stack.
    std::vector<Range> pending;
    pending.push_back({lo, hi});
    while (!pending.empty()) {
        Range range = pending.back();
        pending.pop_back();
        lo = range.lo;
        hi = range.hi;
        while (lo < hi) {
            // The pivot's name is copied out, since the swaps below may move its position
            // elsewhere. For the names C, A, B the pivot is A; swapping C and A leaves A, C, B,
            // and the next round sorts the last two, so the positions end as 1, 2, 0.
            nameOf(positions[size_t((lo + hi) / 2)], pivot);
            int32_t i = lo;
            int32_t j = hi;
            while (i <= j) {
                nameOf(positions[size_t(i)], name);
                // This scan and the one below have no bounds test. At first the pivot itself stops
                // them, and after a swap the exchanged entries do, which holds only while the
                // comparison orders names consistently.
                while (CompareNameOrRef(name, pivot) == kTextBefore) {
                    ++i;
                    nameOf(positions[size_t(i)], name);
                }
                nameOf(positions[size_t(j)], name);
                while (CompareNameOrRef(name, pivot) == kTextAfter) {
                    --j;
                    nameOf(positions[size_t(j)], name);
                }
                if (i <= j) {
                    std::swap(positions[size_t(i)], positions[size_t(j)]);
                    ++i;
                    --j;
                }
            }
            if (lo < j)
                pending.push_back({lo, j});
            // The right part continues in this loop. Equal names are swapped too, so duplicates
            // may leave their table order.
            lo = i;
        }
    }
}

void SortMethodIndex(std::vector<int16_t>& positions)
{
    SortPositions(positions, MethodTable, kMethodEntrySize);
}

void SortPluginCommandIndex(std::vector<int16_t>& positions)
{
    SortPositions(positions, PluginCommandTable, kPluginCommandEntrySize);
}

Handle IndexHandle(const std::vector<int16_t>& positions)
{
    // Each position takes two bytes. A failed allocation gives null, which the lookups treat as
    // having no index, and they scan the table instead.
    Handle index = NewHandleKeepErr(int32_t(positions.size() * 2));
    if (index != nullptr && !positions.empty())
        std::memcpy(*index, positions.data(), positions.size() * 2);
    return index;
}

// Binary search over an index; the 1-based entry number or 0.
int16_t SearchIndex(Handle table, int32_t entrySize, Handle index, const unsigned char* key, bool convert)
{
    // The index must have been sorted with the same comparison that is used here. With convert
    // set, entry names are turned into native text first, so the key has to be native text as
    // well.
    HandleLockGuard lockTable(table);
    int32_t lo = 0;
    // The range is lo up to but not including hi: five index words start as 0 and 5, and the first
    // probe is position word 2.
    int32_t hi = HeldSize(index) / 2;
    const int32_t entries = HeldSize(table) / entrySize;
    unsigned char name[256];
    while (lo < hi) {
        const int32_t mid = (lo + hi) / 2;
        const int16_t position = IndexAt(index, mid);
        // An index that no longer fits its table could point past the block. The search then ends
        // with no match rather than reading there.
        if (position < 0 || position >= entries)
            return 0;
        EntryName(table, position * entrySize, name);
        if (convert) {
            uint8_t native[256];
            const int32_t length = TbTextMacToNative(name + 1, name[0], native, 255);
            // When the conversion gives a length outside 0 to 255, the name is compared as it is
            // stored.
            if (length >= 0 && length <= 255) {
                name[0] = uint8_t(length);
                std::memcpy(name + 1, native, size_t(length));
            }
        }
        const int16_t order = CompareNameOrRef(name, key);
        if (order == kTextEqual)
            return int16_t(position + 1);
        if (order == kTextAfter)
            hi = mid;
        else
            lo = mid + 1;
    }
    return 0;
}

} // namespace

// --- the method table ---

bool MethodCodeExists(int16_t id)
{
    // Where the session's method code lives: the structure file (served or
    // local), else the open resource files.
    return MethodCodePresent(id);
}

// Answers the entry number of a name, or 0. compiledOnly limits the search to methods that have
// code. Among duplicate names the scan gives the first entry, while the index may give any of
// them.
int16_t LookupMethodNumber(Handle table, int16_t count, const unsigned char* name, bool compiledOnly)
{
    if (table == nullptr || name == nullptr)
        return 0;
    Handle index = compiledOnly ? CompiledMethodNameIndex : MethodNameIndex;
    // The indexes describe the loaded table at its current count only; another table or another
    // count must be scanned, or the positions would mean other entries.
    if (table == MethodTable && count == MethodTableCount && index != nullptr)
        return SearchIndex(table, kMethodEntrySize, index, name, false);
    HandleLockGuard lock(table);
    unsigned char entry[256];
    for (int32_t i = 0, n = HeldEntries(table, count, kMethodEntrySize); i < n; ++i) {
        const int32_t offset = i * kMethodEntrySize;
        if (compiledOnly && !MethodCodeExists(WordAt(*table + offset + kMethodEntryIdOffset)))
            continue;
        EntryName(table, offset, entry);
        if (CompareNameOrRef(entry, name) == kTextEqual)
            return int16_t(i + 1);
    }
    return 0;
}

int16_t FindMethodIndexById(Handle table, int16_t, int16_t id)
{
    if (table == nullptr)
        return 0;
    // The unnamed count argument is ignored. The loaded table is limited by its own count as well
    // as by its block, any other table by its block alone.
    const int32_t entries = table == MethodTable ? HeldEntries(table, MethodTableCount, kMethodEntrySize)
                                                 : HeldSize(table) / kMethodEntrySize;
    for (int32_t i = 0; i < entries; ++i)
        if (WordAt(*table + i * kMethodEntrySize + kMethodEntryIdOffset) == id)
            return int16_t(i + 1);
    return 0;
}

int16_t MethodIndexFromId(int16_t id)
{
    return FindMethodIndexById(MethodTable, 0, id);
}

namespace {
// Goes up at every call of RebuildMethodNameIndex, even one that only drops the indexes, so a
// caller that kept an earlier value can tell that the list may have changed.
uint64_t sMethodListChanges = 0;
} // namespace

uint64_t MethodListChangeCount()
{
    return sMethodListChanges;
}

// Must follow a change of the method table. With rebuild false, or without a table, the indexes
// are only dropped and lookups by name scan until the next rebuild.
void RebuildMethodNameIndex(bool rebuild)
{
    ++sMethodListChanges;
    if (MethodNameIndex != nullptr)
        TbDisposeHandle(MethodNameIndex);
    if (CompiledMethodNameIndex != nullptr)
        TbDisposeHandle(CompiledMethodNameIndex);
    // Cleared before the early return, so no lookup can reach a disposed index.
    MethodNameIndex = nullptr;
    CompiledMethodNameIndex = nullptr;
    if (!rebuild || MethodTable == nullptr)
        return;
    const int32_t entries = HeldEntries(MethodTable, MethodTableCount, kMethodEntrySize);
    std::vector<int16_t> all;
    std::vector<int16_t> compiled;
    for (int32_t i = 0; i < entries; ++i) {
        all.push_back(int16_t(i));
        // The session's methods with code, whoever rebuilds the index: a
        // process in its first dialog-context state (a wizard of the
        // program's own that adds a method) would find the program's
        // resource files, and every later lookup by name would miss.
        if (MethodCodeInStructure(WordAt(*MethodTable + i * kMethodEntrySize + kMethodEntryIdOffset)))
            compiled.push_back(int16_t(i));
    }
    HandleLockGuard lock(MethodTable);
    if (all.size() > 1)
        SortMethodIndex(all);
    if (compiled.size() > 1)
        SortMethodIndex(compiled);
    MethodNameIndex = IndexHandle(all);
    CompiledMethodNameIndex = IndexHandle(compiled);
}

// --- the named method list ---

int CompareMethodTableNames(const unsigned char* a, const unsigned char* b)
{
    // Every answer besides equal and before becomes 1, so the sort below sees only -1, 0 and 1.
    switch (CompareTextPStr(a, b, /*ordered=*/false)) {
    case kTextEqual:
        return 0;
    case kTextBefore:
        return -1;
    default:
        return 1;
    }
}

// Builds a new list, sorted by name, from the stored resource, which is left unchanged. The caller
// owns the result and gives it back through FreeNamedMethodList. Null means the resource is
// missing or the allocation failed.
Handle LoadNamedMethodList()
{
    Handle stored = TbGetResource(kNamedMethodResourceType, 0);
    if (stored == nullptr || *stored == nullptr)
        return nullptr;
    const int32_t entries = TbGetHandleSize(stored) / kStoredNamedMethodSize;
    std::vector<int32_t> order(size_t(entries > 0 ? entries : 0));
    for (int32_t i = 0; i < entries; ++i)
        order[size_t(i)] = i;
    {
        HandleLockGuard lock(stored);
        unsigned char a[256];
        unsigned char b[256];
        // Sorts entry numbers rather than entries; the stable sort keeps methods of equal name in
        // their stored order.
        std::stable_sort(order.begin(), order.end(), [&](int32_t x, int32_t y) {
            EntryName(stored, x * kStoredNamedMethodSize, a);
            EntryName(stored, y * kStoredNamedMethodSize, b);
            return CompareMethodTableNames(a, b) < 0;
        });
    }
    Handle list = TbNewHandleClear(entries * kNamedMethodEntrySize);
    if (list == nullptr)
        return nullptr;
    for (int32_t i = 0; i < entries; ++i) {
        // Both pointers are taken afresh for each entry, after the list is allocated, so none is
        // held across the allocation.
        const char* from = *stored + order[size_t(i)] * kStoredNamedMethodSize;
        char* to = *list + i * kNamedMethodEntrySize;
        // The name field is copied whole and its length then cut to 31, so later readers find a
        // length that agrees with the field.
        std::memcpy(to, from, 32);
        if (uint8_t(to[0]) > 31)
            to[0] = 31;
        // The line count and the code handle keep the zeros of the cleared block, which
        // FindNamedMethodCode reads as not loaded.
        std::memcpy(to + kNamedMethodIdOffset, from + kMethodEntryIdOffset, 2);
    }
    return list;
}

// Releases the code that lookups loaded, then the list itself. Handles obtained from
// FindNamedMethodCode belong to the list and must not be used afterwards.
void FreeNamedMethodList(Handle list)
{
    if (list == nullptr)
        return;
    const int32_t entries = HeldSize(list) / kNamedMethodEntrySize;
    for (int32_t i = 0; i < entries; ++i) {
        char* entry = *list + i * kNamedMethodEntrySize;
        Handle code;
        std::memcpy(&code, entry + kNamedMethodCodeOffset, sizeof code);
        if (code != nullptr)
            ReleaseMethodCode(WordAt(entry + kNamedMethodIdOffset), code, WordAt(entry + kNamedMethodCountOffset));
    }
    TbDisposeHandle(list);
}

// Binary search that loads a method's code at its first request and keeps it in the entry, so
// later calls answer the same handle. On any failure the answer is null, with count and id 0.
Handle FindNamedMethodCode(Handle list, const unsigned char* name, int16_t* count, int16_t* id)
{
    *count = 0;
    *id = 0;
    if (list == nullptr || name == nullptr)
        return nullptr;
    int32_t lo = 0;
    int32_t hi = HeldSize(list) / kNamedMethodEntrySize;
    unsigned char entryName[256];
    while (lo < hi) {
        const int32_t mid = (lo + hi) / 2;
        EntryName(list, mid * kNamedMethodEntrySize, entryName);
        const int16_t order = CompareNameOrRef(entryName, name);
        if (order == kTextAfter) {
            hi = mid;
            continue;
        }
        if (order != kTextEqual) {
            lo = mid + 1;
            continue;
        }
        const int32_t offset = mid * kNamedMethodEntrySize;
        Handle code;
        std::memcpy(&code, *list + offset + kNamedMethodCodeOffset, sizeof code);
        int16_t lines = WordAt(*list + offset + kNamedMethodCountOffset);
        const int16_t methodId = WordAt(*list + offset + kNamedMethodIdOffset);
        if (code == nullptr) {
            code = LoadMethodCode(methodId, &lines);
            // Nothing is stored when loading fails, so the next request for this name tries again.
            if (code == nullptr)
                return nullptr;
            // The entry is addressed again from the handle and its offset, not through a pointer
            // taken before the load, so it is still found if the block has moved.
            std::memcpy(*list + offset + kNamedMethodCodeOffset, &code, sizeof code);
            std::memcpy(*list + offset + kNamedMethodCountOffset, &lines, sizeof lines);
        }
        *count = lines;
        *id = methodId;
        return code;
    }
    return nullptr;
}

// --- forms ---

int16_t FindFormIndexById(Handle formList, int16_t formId)
{
    if (formId == 0 || formList == nullptr)
        return 0;
    // Scans from the end, so of two entries with the same id the later one wins. Entry number 3 is
    // read at twice the entry size.
    for (int32_t i = HeldSize(formList) / kFormEntrySize; i >= 1; --i)
        if (WordAt(*formList + (i - 1) * kFormEntrySize + kFormEntryIdOffset) == formId)
            return int16_t(i);
    return 0;
}

// --- plug-in commands ---

void SetPluginCommandDelegate(PluginCommandDelegate& delegate)
{
    // Only the address is kept, so the delegate must outlive its use. The command table and its
    // index are not touched.
    sPlugins = &delegate;
}

void ResetPluginCommandDelegate()
{
    sPlugins = &sNullPlugins;
}

int16_t FindPluginByKeys(int16_t key, int16_t secondKey)
{
    return sPlugins->FindPluginByKeys(key, secondKey);
}

int16_t FindPluginByKey(int16_t key)
{
    return sPlugins->FindPluginByKey(key);
}

void ReleasePluginCommandTable()
{
    // The index goes together with the table; if it stayed, it would send lookups in the next
    // table to positions of the old one. Calling this again with nothing loaded does no harm.
    if (sPluginIndex != nullptr)
        TbDisposeHandle(sPluginIndex);
    sPluginIndex = nullptr;
    if (PluginCommandTable != nullptr)
        TbDisposeHandle(PluginCommandTable);
    PluginCommandTable = nullptr;
    PluginCommandCount = 0;
}

// Answers a command's number from a packed reference or a plain name, 0 when there is none. Packed
// references are resolved through the delegate and need no index.
int16_t FindNameInSortedTable(const unsigned char* name, bool convert)
{
    const int32_t entries = HeldEntries(PluginCommandTable, PluginCommandCount, kPluginCommandEntrySize);
    if (PluginCommandTable == nullptr || entries <= 0 || name == nullptr)
        return 0;
    if ((name[0] == kPackedReferenceLength || name[0] == kPackedReferenceWithKeyLength)
        && name[1] == kPackedReferenceMark) {
        const int16_t key = WordAt(reinterpret_cast<const char*>(name + 2));
        const int16_t offset = WordAt(reinterpret_cast<const char*>(name + 4));
        const int16_t plugin = name[0] == kPackedReferenceWithKeyLength
            ? FindPluginByKeys(key, WordAt(reinterpret_cast<const char*>(name + 6)))
            : FindPluginByKey(key);
        if (plugin == 0)
            return 0;
        // The offset counts from the plug-in's first command: first command 12 and offset 3 give
        // command 15. The sum is kept in 32 bits, so it cannot wrap before the range test.
        const int32_t command = int32_t(sPlugins->FirstCommand(plugin)) + offset;
        if (command < 1 || command > entries)
            return 0;
        // An offset beyond the plug-in's last command would land on a command of another plug-in,
        // which this test refuses.
        if (sPlugins->PluginOfCommand(int16_t(command)) != plugin)
            return 0;
        return int16_t(command);
    }
    if (sPluginIndex == nullptr) {
        // Hidden commands are left out of the index but keep their place in the numbering: if
        // entry 0 is hidden and entry 1 visible, the index holds 1 and the command found is number
        // 2.
        std::vector<int16_t> visible;
        for (int32_t i = 0; i < entries; ++i)
            if (!((*PluginCommandTable)[i * kPluginCommandEntrySize] > 0
                    && uint8_t((*PluginCommandTable)[i * kPluginCommandEntrySize + 1]) == kHiddenCommandMark))
                visible.push_back(int16_t(i));
        HandleLockGuard lock(PluginCommandTable);
        if (visible.size() > 1)
            SortPluginCommandIndex(visible);
        sPluginIndex = IndexHandle(visible);
    }
    if (sPluginIndex == nullptr) {
        // Without the index: the last equal visible entry.
        int16_t found = 0;
        unsigned char entry[256];
        for (int32_t i = 0; i < entries; ++i) {
            EntryName(PluginCommandTable, i * kPluginCommandEntrySize, entry);
            if (entry[0] > 0 && entry[1] == kHiddenCommandMark)
                continue;
            if (CompareText(entry + 1, name + 1, entry[0], name[0], /*ordered=*/true) == kTextEqual)
                found = int16_t(i + 1);
        }
        return found;
    }
    const int16_t found = SearchIndex(PluginCommandTable, kPluginCommandEntrySize, sPluginIndex, name, convert);
    // The search is limited only by the block's size, so a number above the table's count is
    // turned into 0 here.
    return found <= entries ? found : 0;
}
