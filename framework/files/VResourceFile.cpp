// The operations every resource file shares: lookups by name built on the
// lookups by id, and the string readers. String lists are walked item by
// item against the resource's size, so a damaged count or item length gives
// an empty text, never a read past the data.
#include "framework/files/VResourceFile.h"

#include "framework/core/VArrayString.h"
#include "framework/core/VStr.h"
#include "platform/toolbox/TbMemory.h"

#include <cstdio>
#include <cstring>

namespace {

// The value of a run of decimal digits with an optional leading '-', read up
// to the first other character; clamped to the 16-bit range.
int16_t DecimalValue(const unsigned char* text, int32_t length)
{
    int32_t at = 0;
    bool negative = false;
    if (at < length && text[at] == '-') {
        negative = true;
        ++at;
    }
    int32_t value = 0;
    for (; at < length && text[at] >= '0' && text[at] <= '9'; ++at) {
        value = value * 10 + (text[at] - '0');
        // Capping at each step keeps the next multiplication inside 32 bits however long the digit
        // run is, and 100000 still lies beyond both 16-bit limits, so the clamps below give the
        // right end of the range.
        if (value > 100000)
            value = 100000;
    }
    if (negative)
        value = -value;
    if (value > INT16_MAX)
        return INT16_MAX;
    if (value < INT16_MIN)
        return INT16_MIN;
    return int16_t(value);
}

// True, with the value, when the text is exactly the decimal form of a
// 16-bit number (no leading zeros, no '+', no "-0").
bool IsOwnDecimalText(const unsigned char* text, int16_t* value)
{
    int32_t length = text[0];
    // The longest valid text, "-32768", has six characters; the limit also keeps the sum below
    // from overflowing.
    if (length == 0 || length > 6)
        return false;
    int32_t at = 1;
    if (text[at] == '-')
        ++at;
    // Rejects a lone "-", which has no digits after the sign.
    if (at > length)
        return false;
    for (int32_t i = at; i <= length; ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    long number = 0;
    for (int32_t i = at; i <= length; ++i)
        number = number * 10 + (text[i] - '0');
    if (text[1] == '-')
        number = -number;
    if (number < INT16_MIN || number > INT16_MAX)
        return false;
    char back[16];
    // Printing the number back and comparing catches the forms that parse but are not canonical:
    // "0128" prints as "128", three characters against four, and "-0" prints as "0".
    int written = std::snprintf(back, sizeof back, "%ld", number);
    if (written != length || std::memcmp(back, text + 1, size_t(length)) != 0)
        return false;
    *value = int16_t(number);
    return true;
}

} // namespace

// --- helpers ---

void ResourceNameToPString(const VString* name, unsigned char* out)
{
    out[0] = 0;
    if (name == nullptr)
        return;
    // 255 characters and the terminator fit here, so the length also fits the single Pascal length
    // byte.
    char text[256];
    name->ToCString(text, sizeof text, kCharSetMacRoman);
    size_t length = std::strlen(text);
    out[0] = uint8_t(length);
    std::memcpy(out + 1, text, length);
}

bool StringListItem(const void* data, int32_t size, int16_t index, unsigned char* out)
{
    // Emptied first, so out is a valid empty string on every false answer. It needs room for 256
    // bytes, the longest item with its length byte.
    out[0] = 0;
    if (data == nullptr || size < 2 || index < 1)
        return false;
    const auto* bytes = static_cast<const uint8_t*>(data);
    int16_t count;
    std::memcpy(&count, bytes, 2);
    if (count < index)
        return false;
    int32_t at = 2;
    // Items have no index table, so each one before the wanted one is stepped over by its length
    // byte. With lengths 3 and 5, the items start at 2 and 6, and a third would start at 12.
    for (int32_t i = 1; i < index; ++i) {
        if (at >= size)
            return false;
        at += 1 + bytes[at];
    }
    // The first test must come first: it proves that the length byte itself lies inside the data
    // before the second one reads it.
    if (at >= size || at + 1 + bytes[at] > size)
        return false;
    std::memcpy(out, bytes + at, size_t(bytes[at]) + 1);
    return true;
}

int16_t StringListItemCount(const void* data, int32_t size)
{
    if (data == nullptr || size < 2)
        return 0;
    const auto* bytes = static_cast<const uint8_t*>(data);
    int16_t count;
    std::memcpy(&count, bytes, 2);
    int16_t whole = 0;
    int32_t at = 2;
    // Stops at the first item that does not fit. With a stored count of 5, a size of 8 and lengths
    // 3 and 4, the first item ends at 6, the second would end at 11, and the answer is 1. A
    // negative count gives 0.
    while (whole < count && at < size && at + 1 + bytes[at] <= size) {
        at += 1 + bytes[at];
        ++whole;
    }
    return whole;
}

// --- adding and removing ---

int16_t VResourceFile::AddResourceHandle(Handle* data, uint32_t type, int16_t id, const VString* name)
{
    if (data == nullptr || *data == nullptr)
        return -1;
    Handle h = *data;
    // AddResource gets a bare pointer into the block, so the block must not move while it runs.
    TbLockHandle(h);
    int16_t result = AddResource(type, id, name, *h, uint32_t(TbGetHandleSize(h)));
    TbUnlockHandle(h);
    // The handle is disposed even when AddResource failed, so the caller cannot retry with the
    // same handle.
    TbDisposeHandle(h);
    *data = nullptr;
    return result;
}

bool VResourceFile::RemoveNamedResource(uint32_t type, const VString* name)
{
    int16_t id = GetIDByName(type, name);
    return id != -1 && RemoveResource(type, id);
}

// --- lookups ---

Handle VResourceFile::GetResourceByCName(uint32_t type, const char* name, bool* wasLoaded)
{
    // Cleared before the lookup, so an unknown name reports false as well as a null handle.
    if (wasLoaded != nullptr)
        *wasLoaded = false;
    int16_t id = GetIDByCName(type, name);
    return id == -1 ? nullptr : GetResource(type, id, wasLoaded);
}

Handle VResourceFile::GetResourceByPName(uint32_t type, const unsigned char* name, bool* wasLoaded)
{
    if (wasLoaded != nullptr)
        *wasLoaded = false;
    int16_t id = GetIDByPName(type, name);
    return id == -1 ? nullptr : GetResource(type, id, wasLoaded);
}

Handle VResourceFile::GetResourceByNameOrID(uint32_t type, const VString* name, bool* wasLoaded)
{
    if (wasLoaded != nullptr)
        *wasLoaded = false;
    unsigned char text[256];
    ResourceNameToPString(name, text);
    int16_t id;
    // Text that passes as a number is used as the id without trying it as a name, so a resource
    // named "128" is not found by that name here.
    if (!IsOwnDecimalText(text, &id)) {
        id = GetIDByPName(type, text);
        if (id == -1)
            return nullptr;
    }
    return GetResource(type, id, wasLoaded);
}

int16_t VResourceFile::GetIDByCName(uint32_t type, const char* name)
{
    if (name == nullptr)
        return -1;
    VStr<255> text;
    // The ANSI text goes through a VString because GetIDByName then converts it to the Mac Roman
    // form that GetIDByPName is given.
    text.FromAnsiCString(name);
    return GetIDByName(type, &text);
}

int16_t VResourceFile::GetIDByName(uint32_t type, const VString* name)
{
    unsigned char text[256];
    ResourceNameToPString(name, text);
    return GetIDByPName(type, text);
}

VResourceFile::ConvertCallback VResourceFile::SetConvertCallback(ConvertCallback routine)
{
    ConvertCallback previous = fConvert;
    fConvert = routine;
    return previous;
}

// --- strings ---

void VResourceFile::ForgetCachedListIf(Handle resource)
{
    // Compares handle values without dereferencing them, so it also works for a block that is
    // already gone.
    if (resource != nullptr && resource == fCachedList)
        ForgetCachedList();
}

Handle VResourceFile::CachedList(int16_t id)
{
    if (fCachedList == nullptr || fCachedListId != id)
        return nullptr;
    // The handle may have been released behind this object's back: use it
    // only while the file still knows it as a resource of that id (asked
    // without touching the block), and while its data is loaded.
    if (GetResourceID(fCachedList) != id || *fCachedList == nullptr) {
        // With the cache dropped, GetString fetches the list again through GetResource.
        ForgetCachedList();
        return nullptr;
    }
    return fCachedList;
}

void VResourceFile::GetString(VString* out, int16_t id, int16_t index)
{
    if (out == nullptr)
        return;
    out->Clear();
    unsigned char text[256];
    if (index < 1) {
        Handle h = GetResource(kStringResourceType, id, nullptr);
        if (h == nullptr)
            return;
        const auto* data = static_cast<const uint8_t*>(LockResource(h));
        int32_t size = int32_t(GetResourceSize(h));
        // The size test guards the read of the length byte, and the last test makes sure that the
        // whole string is present.
        bool whole = data != nullptr && size >= 1 && 1 + data[0] <= size;
        if (whole)
            std::memcpy(text, data, size_t(data[0]) + 1);
        // The text has been copied by now, because data must not be used once the resource is
        // unlocked and released.
        UnlockResource(h);
        ReleaseResource(h);
        if (whole)
            out->FromMacPString(text);
        return;
    }
    Handle list = CachedList(id);
    if (list == nullptr) {
        list = GetResource(kStringListResourceType, id, nullptr);
        if (list == nullptr)
            return;
        // Unlike the 'STR ' above, the list is not released after the read: its handle and id are
        // kept so that further items of the same list skip the fetch. One list is remembered at a
        // time.
        fCachedList = list;
        fCachedListId = id;
    }
    const void* data = LockResource(list);
    bool found = StringListItem(data, int32_t(GetResourceSize(list)), index, text);
    UnlockResource(list);
    if (found)
        out->FromMacPString(text);
}

void VResourceFile::GetStringByName(VString* out, const VString* name, int16_t index)
{
    if (out == nullptr)
        return;
    // The index picks the type to search, and the call to GetString below must make the same
    // choice, since an id found for one type says nothing about the other.
    int16_t id = GetIDByName(index > 0 ? kStringListResourceType : kStringResourceType, name);
    if (id == -1) {
        out->Clear();
        return;
    }
    GetString(out, id, index > 0 ? index : 0);
}

void VResourceFile::ResolveStringRef(VString* out, const unsigned char* text)
{
    if (out == nullptr)
        return;
    if (text == nullptr) {
        out->Clear();
        return;
    }
    // The empty text is tested first because text[1] is not part of it.
    if (text[0] == 0 || text[1] != ':') {
        out->FromPString(text, GetCharSet() == kCharSetAnsi ? kSourceAnsi : kSourceMacRoman);
        return;
    }
    const unsigned char* rest = text + 2;
    // Leaves out the colon. For ":128,3", text[0] is 6 and length is 5; the comma is found at 3,
    // so the id is read from "128" and the index from the one character after it.
    int32_t length = text[0] - 1;
    int32_t comma = 0;
    while (comma < length && rest[comma] != ',')
        ++comma;
    int16_t id = DecimalValue(rest, comma);
    if (comma == length) {
        GetString(out, id, 0);
        return;
    }
    // With nothing after the comma the index is 0, so ":128," reads 'STR ' 128 just as ":128"
    // does.
    int16_t index = DecimalValue(rest + comma + 1, length - comma - 1);
    GetString(out, id, index);
}

void VResourceFile::AppendStringList(int16_t id, VArrayString* list)
{
    if (list == nullptr)
        return;
    Handle h = GetResource(kStringListResourceType, id, nullptr);
    if (h == nullptr)
        return;
    const void* data = LockResource(h);
    int32_t size = int32_t(GetResourceSize(h));
    int16_t count = StringListItemCount(data, size);
    unsigned char text[256];
    // The counter is wider than count, because a 16-bit one could not pass a count of 32767 to end
    // the loop.
    for (int32_t i = 1; i <= count; ++i) {
        if (!StringListItem(data, size, i, text))
            break;
        auto* item = new VStr<255>();
        item->FromMacPString(text);
        list->AppendStringElement(item, /*synchronized=*/false);
    }
    UnlockResource(h);
    ReleaseResource(h);
    // GetString may have cached this same handle, which has just been released, so the cache is
    // dropped whatever id it holds.
    ForgetCachedList();
}

void VResourceFile::GetStringList(int16_t id, VArrayString* list)
{
    if (list == nullptr)
        return;
    // Emptied before the read, so a missing resource leaves an empty list and not the old items.
    list->SetCount(0, /*exact=*/false);
    AppendStringList(id, list);
}

VArrayString* VResourceFile::NewStringList(int16_t id)
{
    auto* list = new VArrayString();
    GetStringList(id, list);
    // A missing list and one without a readable item look the same here; otherwise the caller owns
    // the new array.
    if (list->GetCount() == 0) {
        delete list;
        return nullptr;
    }
    return list;
}

VArrayString* VResourceFile::NewStringListByName(const VString* name)
{
    int16_t id = GetIDByName(kStringListResourceType, name);
    return id == -1 ? nullptr : NewStringList(id);
}
