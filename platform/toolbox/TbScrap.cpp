// The scrap's states:
//  1. In memory: the program put the content since the last outside change;
//     reads answer from the entries. TbZeroScrap and TbPutScrap enter it.
//  2. Outside: another program changed the clipboard (the exchange's change
//     number moved); the entries are dropped, the change count moves and
//     reads go through the exchange until the next TbZeroScrap.
// Without an exchange the scrap stays in state 1 (empty at first).
#include "platform/toolbox/TbScrap.h"

#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/TbMemory.h"

#include <cstring>
#include <map>
#include <new>
#include <vector>

namespace {

TbScrapExchangeHooks sExchange;
std::map<uint32_t, std::vector<uint8_t>> sEntries;
int32_t sChangeCount = 0;
bool sInMemory = true;
uint32_t sOutsideSeen = 0;

uint32_t OutsideChanges()
{
    return sExchange.outsideChanges != nullptr ? sExchange.outsideChanges(sExchange.context) : 0;
}

// Moves to the outside state when another program changed the clipboard.
void FollowOutside()
{
    const uint32_t now = OutsideChanges();
    if (now == sOutsideSeen)
        return;
    sOutsideSeen = now;
    sEntries.clear();
    sInMemory = false;
    ++sChangeCount;
}

} // namespace

OSErr TbZeroScrap()
{
    FollowOutside();
    sEntries.clear();
    sInMemory = true;
    ++sChangeCount;
    if (sExchange.clear != nullptr)
        sExchange.clear(sExchange.context);
    sOutsideSeen = OutsideChanges();
    return kTbNoErr;
}

OSErr TbPutScrap(int32_t size, uint32_t type, const void* data)
{
    if (size < 0 || (data == nullptr && size > 0))
        return kTbScrapParamErr;
    FollowOutside();
    if (!sInMemory) {
        // A put adds to the program's own content: what came from outside
        // is no longer there.
        sInMemory = true;
        if (sExchange.clear != nullptr)
            sExchange.clear(sExchange.context);
    }
    try {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        sEntries[type].assign(bytes, bytes + size);
    } catch (const std::bad_alloc&) {
        return kTbMemFullErr;
    }
    ++sChangeCount;
    // The program's own scrap holds the data whether or not the system's
    // clipboard took it.
    if (sExchange.write != nullptr)
        (void)sExchange.write(type, data, size, sExchange.context);
    sOutsideSeen = OutsideChanges();
    return kTbNoErr;
}

int32_t TbGetScrap(Handle destination, uint32_t type)
{
    FollowOutside();
    if (!sInMemory) {
        if (sExchange.read == nullptr)
            return kTbNoScrapTypeErr;
        return sExchange.read(type, destination, sExchange.context);
    }
    auto it = sEntries.find(type);
    if (it == sEntries.end())
        return kTbNoScrapTypeErr;
    const int32_t size = int32_t(it->second.size());
    if (destination != nullptr) {
        TbSetHandleSize(destination, size);
        if (const OSErr err = TbMemError(); err != kTbNoErr)
            return err;
        if (size > 0)
            std::memcpy(*destination, it->second.data(), size_t(size));
    }
    return size;
}

int32_t TbInfoScrap()
{
    FollowOutside();
    return sChangeCount;
}

bool TbScrapInMemory()
{
    FollowOutside();
    return sInMemory;
}

void TbSetScrapExchangeHooks(const TbScrapExchangeHooks& hooks)
{
    sExchange = hooks;
    sOutsideSeen = OutsideChanges();
    // What the outside clipboard holds now is read through it; without an
    // exchange the scrap starts empty in the process.
    sEntries.clear();
    sInMemory = hooks.read == nullptr;
    ++sChangeCount;
}

namespace {
const HookTableRegistration kTbScrapExchangeHooksRegistration("TbScrapExchangeHooks",
    [] { return AnyHookSet(sExchange.clear, sExchange.write, sExchange.read, sExchange.outsideChanges); });
} // namespace
