// Setting up and freeing form-object records and attribute blocks. Chains
// are walked iteratively along their links; only nested chains and sub-pages
// recurse, as deep as forms nest.
#include "framework/util/FormObjectRecords.h"

#include "framework/core/HandleHelpers.h"
#include "framework/util/RuntimeServiceHooks.h"

#include "framework/core/VObject.h"
#include "platform/toolbox/TbMemory.h"

#include <cstring>

namespace {

// Clearing the pointer after the delete lets a second call pass harmlessly, as deleting null does
// nothing.
void DeleteObject(VObject** object)
{
    delete *object;
    *object = nullptr;
}

void DisposeHandleField(Handle* field)
{
    if (*field != nullptr)
        DisposeHandleKeepErr(*field);
    *field = nullptr;
}

void FreeChain(FormObjectRecord* record, bool disposeSubforms);

// Each page's chain goes back through FreeChain, so a page may itself hold page or subform
// records, and disposeSubforms reaches them unchanged. The entry block goes last because the loop
// reads its pointers from there.
void FreePages(FormObjectRecord* record, bool disposeSubforms)
{
    if (record->pages == nullptr)
        return;
    // The entry count is checked against the block: a damaged count never
    // reads past it.
    int32_t capacity = TbGetPtrSize(reinterpret_cast<Ptr>(record->pages))
        / int32_t(sizeof(FormPageEntry));
    // The field holds the last index: 2 means three entries, and -1 means none, so the loop is
    // skipped and only the block is freed.
    int32_t count = int32_t(record->lastPageIndex) + 1;
    if (count > capacity)
        count = capacity;
    for (int32_t i = 0; i < count; ++i) {
        FormPageEntry& page = record->pages[i];
        DeleteObject(&page.pageObject);
        FreeChain(page.chain, disposeSubforms);
        page.chain = nullptr;
    }
    TbDisposePtr(reinterpret_cast<Ptr>(record->pages));
    record->pages = nullptr;
}

// The type byte alone decides which fields are released. A record whose type was changed after its
// fields were filled would be freed by the new type's case, and a type not listed frees nothing
// here.
void FreeHoldings(FormObjectRecord* record, bool disposeSubforms)
{
    switch (record->type) {
    case kFormObjectWithObject:
        DisposeHandleField(&record->handles[0]);
        DeleteObject(&record->typeObject);
        break;
    case kFormObjectWithHandle:
    case kFormObjectWithHandleB:
        DisposeHandleField(&record->handles[0]);
        break;
    case kFormObjectWithHandles:
        for (Handle& h : record->handles)
            DisposeHandleField(&h);
        DeleteObject(&record->typeObject);
        break;
    case kFormObjectPicture:
        DisposeHandleField(&record->picture);
        break;
    case kFormObjectPage:
        FreePages(record, disposeSubforms);
        break;
    case kFormObjectSubform:
        // When subforms are kept, only this record's link is cleared and the nested records stay
        // allocated, so their owner needs its own pointer to them.
        if (disposeSubforms)
            FreeChain(record->nested, disposeSubforms);
        record->nested = nullptr;
        break;
    default:
        break;
    }
}

void FreeChain(FormObjectRecord* record, bool disposeSubforms)
{
    while (record != nullptr) {
        // The link is read before the record is disposed, since it lies inside that block.
        FormObjectRecord* next = record->next;
        FreeHoldings(record, disposeSubforms);
        DeleteObject(&record->object);
        TbDisposePtr(reinterpret_cast<Ptr>(record));
        record = next;
    }
}

// Copying the bytes avoids any demand on the alignment of the block or offset. The word is in the
// machine's own byte order, matching SetWordAt.
int16_t WordAt(const uint8_t* block, int32_t offset)
{
    int16_t value;
    std::memcpy(&value, block + offset, sizeof value);
    return value;
}

void SetWordAt(uint8_t* block, int32_t offset, int16_t value)
{
    std::memcpy(block + offset, &value, sizeof value);
}

} // namespace

FormObjectRecord* NewFormObjectRecord(uint8_t type)
{
    // The cleared block leaves the link and all owned pointers null, so a record can go to
    // DisposeFormObjectChain before anything is filled in.
    FormObjectRecord* record
        = reinterpret_cast<FormObjectRecord*>(TbNewPtrClear(int32_t(sizeof(FormObjectRecord))));
    if (record == nullptr)
        return nullptr;
    record->type = type;
    InitFormObjectFlags(record);
    return record;
}

// The link, type, and owned pointers are left alone, so calling this on a record already in a
// chain loses nothing it holds.
void InitFormObjectFlags(FormObjectRecord* record)
{
    if (record == nullptr)
        return;
    static constexpr uint8_t kDefaults[6] = { 1, 1, 0, 1, 1, 1 };
    std::memcpy(record->flags, kDefaults, sizeof kDefaults);
    record->firstRect = Rect {};
    record->firstValues[0] = 0;
    record->firstValues[1] = 0;
    record->secondRect = Rect {};
    record->secondValues[0] = 0;
    record->secondValues[1] = 0;
    record->lastFlag = 0;
}

void DisposeFormObjectChain(FormObjectRecord** chain, bool disposeSubforms)
{
    if (chain == nullptr || *chain == nullptr)
        return;
    // The caller's variable is cleared before the hook and the deletions run, so code reached from
    // them through that variable finds no chain. The hook comes before FreeChain because it is
    // handed the first record, which must still exist.
    FormObjectRecord* first = *chain;
    *chain = nullptr;
    const RuntimeServiceHooks& hooks = CurrentRuntimeServiceHooks();
    if (hooks.debuggerForgetFormObjects != nullptr)
        hooks.debuggerForgetFormObjects(first, hooks.context);
    FreeChain(first, disposeSubforms);
}

void DisposeFormObjects(FormObjectRecord** chain)
{
    DisposeFormObjectChain(chain, true);
}

// --- the attribute block ---

Handle NewFormObjectAttrs()
{
    Handle attrs = NewHandleKeepErr(kFormAttrsSize);
    if (attrs == nullptr)
        return nullptr;
    uint8_t* block = reinterpret_cast<uint8_t*>(*attrs);
    std::memset(block, 0, kFormAttrsSize);
    SetWordAt(block, kFormAttrsFirstWord, -1);
    SetWordAt(block, kFormAttrsSecondWord, -1);
    SetWordAt(block, kFormAttrsThirdWord, -1);
    block[kFormAttrsFirstGroup] = kFormAttrsGroupDefault;
    block[kFormAttrsSecondGroup] = kFormAttrsGroupDefault;
    block[kFormAttrsOnFlag] = 1;
    return attrs;
}

void DisposeFormObjectAttrsIfDefault(Handle* attrs)
{
    // The size test comes before any field is read, because the last comparison reaches offset 70,
    // the final byte of a 71-byte block. A shorter block is kept, as is anything null.
    if (attrs == nullptr || *attrs == nullptr || **attrs == nullptr
        || TbGetHandleSize(*attrs) < kFormAttrsSize)
        return;
    const uint8_t* block = reinterpret_cast<const uint8_t*>(**attrs);
    // A block fresh from NewFormObjectAttrs passes every test; setting the byte at offset 22 from
    // 5 to 3 is enough to keep it. For the Pascal name only the length byte is compared, so
    // leftover characters behind a zero length do not count. A new field or a changed default has
    // to be matched here, or blocks would be kept or dropped wrongly.
    bool isDefault = WordAt(block, kFormAttrsFirstWord) == -1
        && block[kFormAttrsFirstFlags] == 0
        && WordAt(block, kFormAttrsSecondWord) == -1
        && block[kFormAttrsSecondFlags] == 0 && block[kFormAttrsSecondFlags + 1] == 0
        && WordAt(block, kFormAttrsThirdWord) == -1
        && block[kFormAttrsFirstGroup] == kFormAttrsGroupDefault
        && block[kFormAttrsSecondGroup] == kFormAttrsGroupDefault
        && block[kFormAttrsOnFlag] != 0
        && block[kFormAttrsName] == 0
        && block[kFormAttrsLastFlags] == 0
        && block[kFormAttrsLastName] == 0;
    if (isDefault)
        DisposeHandleAndClear(attrs);
}
