// The style sheet list.
#include "app/dialogs/StyleSheetList.h"

#include "db/session/DatabaseOpening.h"
#include "structure/Modules.h"

#include "framework/util/StyleSheetLists.h"

#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"

#include <algorithm>
#include <cstring>

namespace {

// Owned here while loaded; LoadStyleSheetList passes the handle it replaces to its caller, who
// must dispose of it.
Handle sLoaded = nullptr;
int16_t sCompanion = -1;
bool sVersionSwitch = false;

// A detached copy of the resource of that type and id, or null.
Handle CopyOfResource(uint32_t type, int16_t id)
{
    Handle resource = TbGetResource(type, id);
    // A resource handle may exist while its data is not in memory, so the data is loaded before
    // its size and bytes are read.
    if (resource != nullptr && *resource == nullptr)
        TbLoadResource(resource);
    if (resource == nullptr || *resource == nullptr)
        return nullptr;
    const int32_t size = TbGetHandleSize(resource);
    Handle copy = TbNewHandle(size);
    if (copy != nullptr && size > 0)
        std::memcpy(*copy, *resource, size_t(size));
    return copy;
}

} // namespace

std::vector<StyleSheetName> ReadStyleSheetNames(const uint8_t* data, size_t size)
{
    std::vector<StyleSheetName> names;
    if (data == nullptr || size < size_t(kStyleSheetListHeaderSize))
        return names;
    int16_t count;
    std::memcpy(&count, data, sizeof count);
    // A zero or negative count skips the loop and gives an empty list.
    for (int32_t i = 0; i < count; ++i) {
        // Entry i starts at 4 + i * 376: entry 1 spans bytes 380 to 755, so with 700 bytes present
        // only entry 0 is returned, whatever the count says.
        const size_t at = size_t(kStyleSheetListHeaderSize) + size_t(i) * size_t(kStyleSheetNewEntrySize);
        if (at + size_t(kStyleSheetNewEntrySize) > size)
            break;
        StyleSheetName entry;
        // The entry's first byte is the name's length. Capping it at 31 keeps the read inside the
        // name field, since the id follows directly after it.
        const size_t length = std::min<size_t>(data[at], size_t(kStyleSheetNameSize - 1));
        entry.name.assign(reinterpret_cast<const char*>(data + at + 1), length);
        std::memcpy(&entry.id, data + at + kStyleSheetNameSize, sizeof entry.id);
        names.push_back(entry);
    }
    return names;
}

void SetStyleSheetVersionSwitch(bool on)
{
    sVersionSwitch = on;
}

Handle LoadStyleSheetList(int16_t id)
{
    // The switch stands for a system version this platform has no
    // counterpart of: start-up leaves it off. No completion step follows
    // the conversion: a list of the current layout is complete as read.
    Handle found = CopyOfResource(kStyleSheetListType, id);
    // The current type is tried first. With the switch on, a request for 128 then tries the older
    // type at 129 and at 128; with it off, only at 128.
    if (found == nullptr)
        found = CopyOfResource(kOldStyleSheetListType, sVersionSwitch ? int16_t(id + 1) : id);
    if (found == nullptr && sVersionSwitch)
        found = CopyOfResource(kOldStyleSheetListType, id);
    Handle converted = found != nullptr ? ConvertStyleSheetList(found) : nullptr;
    // The conversion may return the same handle, which must then be kept as the loaded list. When
    // it returns another one or null, the unconverted copy is released here.
    if (converted != found && found != nullptr)
        TbDisposeHandle(found);
    Handle previous = sLoaded;
    sLoaded = converted;
    sCompanion = -1;
    return previous;
}

Handle LoadedStyleSheetList()
{
    return sLoaded;
}

int16_t StyleSheetListCompanion()
{
    return sCompanion;
}

void ForgetStyleSheetList()
{
    if (sLoaded != nullptr)
        TbDisposeHandle(sLoaded);
    sLoaded = nullptr;
    sCompanion = -1;
}

bool SaveStyleSheetList(int16_t id)
{
    if (sLoaded == nullptr) {
        Handle previous = LoadStyleSheetList(id);
        if (previous != nullptr)
            TbDisposeHandle(previous);
    }
    if (sLoaded == nullptr || *sLoaded == nullptr)
        return false;
    const int32_t size = TbGetHandleSize(sLoaded);
    // Adding a handle makes it belong to the resource file, so a copy is added and sLoaded stays
    // free to be disposed of by ForgetStyleSheetList.
    Handle copy = TbNewHandle(size);
    if (copy == nullptr)
        return false;
    std::memcpy(*copy, *sLoaded, size_t(size));
    const unsigned char noName[1] = {0};
    TbAddResource(copy, kStyleSheetListType, id, noName);
    if (TbResError() != kTbNoErr) {
        // The add failed, so the copy still belongs to this function; after a successful add it
        // must not be disposed of here.
        TbDisposeHandle(copy);
        return false;
    }
    TbWriteResource(copy);
    TbUpdateResFile(TbCurResFile());
    return TbResError() == kTbNoErr;
}

std::vector<std::string> FillStyleSheetNames(const std::function<bool(int16_t id)>& visible)
{
    std::vector<std::string> names;
    if (sLoaded == nullptr) {
        Handle previous = LoadStyleSheetList(kStructureStyleSheetList);
        if (previous != nullptr)
            TbDisposeHandle(previous);
    }
    if (sLoaded == nullptr || *sLoaded == nullptr)
        return names;
    // The design rights are looked up only when the caller gives no test; if there are no modules
    // either, every name is shown.
    ModuleMgr* modules = visible ? nullptr : OpenDatabaseModules();
    for (const StyleSheetName& entry :
        ReadStyleSheetNames(reinterpret_cast<const uint8_t*>(*sLoaded), size_t(TbGetHandleSize(sLoaded)))) {
        const bool shown = visible ? visible(entry.id)
                                   : modules == nullptr || modules->IsObjectShown(kStyleSheetListType, entry.id);
        if (shown)
            names.push_back(entry.name);
    }
    return names;
}
