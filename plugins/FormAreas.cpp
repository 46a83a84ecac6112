// The properties block, the initialisation of a form's plug-in area and the
// host entry point's operations on the areas of the current form.
#include "plugins/FormAreas.h"

#include "plugins/PluginCommands.h"
#include "plugins/PluginNotifiers.h"
#include "plugins/Plugins.h"

#include "framework/controls/VDragDropProperties.h"
#include "platform/toolbox/TbMemory.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr int16_t kHostErrNoArea = -1;
constexpr int16_t kAnswerMoreInit = 2304;
constexpr int16_t kAnswerSkipInit = 1536;
constexpr int16_t kEventExtendedInit = 602;
constexpr int16_t kEventExtendedInitMore = 607;
// The properties block and the saved data behind it, at an address the
// area event record's 32-bit message holds.
constexpr size_t kLowBlockSize = 64 * 1024;

FormAreaAccess* sAccess = nullptr;

void Put16(uint8_t* at, int16_t value)
{
    std::memcpy(at, &value, sizeof value);
}

void Put32(uint8_t* at, int32_t value)
{
    std::memcpy(at, &value, sizeof value);
}

// A block of memory below the 2-gigabyte line, made once (null when the
// system gives none).
uint8_t* LowBlock()
{
    static uint8_t* block = [] {
#if defined(MAP_32BIT)
        void* at = mmap(nullptr, kLowBlockSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
        return at == MAP_FAILED ? static_cast<uint8_t*>(nullptr) : static_cast<uint8_t*>(at);
#else
        return static_cast<uint8_t*>(nullptr);
#endif
    }();
    return block;
}

int32_t LowAddress(const void* at)
{
    return int32_t(reinterpret_cast<uintptr_t>(at));
}

// Whether the routine's plug-in declares the extended initialisation.
bool DeclaresExtendedInit(int16_t routine)
{
    PluginCommandEntry command;
    if (routine == 0 || !GetPluginCommand(routine, &command))
        return false;
    const PluginRecord* record = PluginAt(command.pluginIndex);
    return record != nullptr && record->interfaceLevels[0] != 0;
}

// A new handle holding the bytes (null when there are none or memory is
// short).
Handle HandleOfBytes(const std::vector<uint8_t>& bytes)
{
    if (bytes.empty())
        return nullptr;
    Handle h = TbNewHandle(int32_t(bytes.size()));
    if (h != nullptr)
        std::memcpy(*h, bytes.data(), bytes.size());
    return h;
}

} // namespace

void FillAreaProperties(const AreaDescriptionFacts& facts, uint8_t block[kAreaPropertiesSize])
{
    std::memset(block, 0, size_t(kAreaPropertiesSize));
    Put16(block + 0, kAreaPropertiesVersion);
    Put16(block + 2, facts.font);
    Put16(block + 4, facts.alignment);
    block[6] = uint8_t(facts.size);
    block[7] = facts.style;
    Put32(block + 8, facts.foreColor);
    Put32(block + 12, facts.backColor);
    block[34] = facts.draggable ? 1 : 0;
    block[35] = facts.dragFlag1024 ? 1 : 0;
    Put16(block + 36, facts.lookId);
    Put32(block + 38, int32_t(facts.windowNumber));
    Put32(block + 42, int32_t(facts.windowNumber));
}

void InitPluginAreaObject(PluginAreaTarget* area, const AreaDescriptionFacts& facts, uint8_t variableKind,
    int32_t message, int16_t modifiers, int32_t when, int16_t whereH)
{
    gAreaEvent.modifiers = 0;
    gAreaEvent.whereV = variableKind;
    if (area->routine != 0 && DeclaresExtendedInit(area->routine)) {
        uint8_t* low = LowBlock();
        if (low != nullptr) {
            FillAreaProperties(facts, low);
            // The saved data follows the block, as much as fits.
            if (facts.savedData != nullptr && !facts.savedData->empty()) {
                const size_t size = std::min(facts.savedData->size(), kLowBlockSize - size_t(kAreaPropertiesSize));
                std::memcpy(low + kAreaPropertiesSize, facts.savedData->data(), size);
                Put32(low + 16, LowAddress(low + kAreaPropertiesSize));
                Put32(low + 20, int32_t(size));
            }
            low[24] = uint8_t(modifiers);
            low[25] = uint8_t(message);
            Put16(low + 26, whereH);
            Put16(low + 28, int16_t(when));
            gAreaEvent.what = kEventExtendedInit;
            gAreaEvent.message = LowAddress(low);
            SendPlugInAreaEvent(area, kAreaSendAsIs);
            if (gAreaEvent.modifiers == kAnswerMoreInit) {
                gAreaEvent.what = kEventExtendedInitMore;
                gAreaEvent.message = LowAddress(low);
                gAreaEvent.modifiers = 0;
                SendPlugInAreaEvent(area, kAreaSendAsIs);
            }
        }
    }
    if (gAreaEvent.modifiers == kAnswerSkipInit)
        return;
    gAreaEvent.message = message;
    gAreaEvent.modifiers = modifiers;
    gAreaEvent.when = when;
    gAreaEvent.whereH = whereH;
    gAreaEvent.whereV = variableKind;
    gAreaEvent.what = kAreaEventInit;
    SendPlugInAreaEvent(area, kAreaSendInit);
}

void InitPluginRowArea(PluginAreaTarget* area, const AreaDescriptionFacts& facts, int32_t when)
{
    uint8_t* low = LowBlock();
    gAreaEvent.message = 0;
    if (low != nullptr) {
        FillAreaProperties(facts, low);
        low[25] = 0;
        gAreaEvent.message = LowAddress(low);
    }
    gAreaEvent.what = kAreaEventInit;
    gAreaEvent.modifiers = 0;
    gAreaEvent.when = when;
    gAreaEvent.whereV = 0;
    gAreaEvent.whereH = 1;
    SendPlugInAreaEvent(area, kAreaSendInit);
}

bool AcceptAreaDragProperties(const uint8_t* bytes, int32_t size)
{
    if (bytes == nullptr || size < 2 || size > kAreaDragPropertiesMax)
        return false;
    // The properties block's own reader says whether it is whole.
    VDragDropProperties properties;
    return properties.Replace(bytes, size) == 0;
}

void FormAreaAccess::SetWatches(int32_t, VPlugInNotifierList* list)
{
    delete list;
}

void SetFormAreaAccess(FormAreaAccess* access)
{
    sAccess = access;
}

FormAreaAccess* CurrentFormAreaAccess()
{
    return sAccess;
}

// 524: the area param1 takes the properties at handle (0: none).
void HostSetAreaDragPropertiesCall(HostParamBlock& block)
{
    std::vector<uint8_t> bytes;
    if (auto h = static_cast<Handle>(block.pointer); h != nullptr) {
        const int32_t size = *h != nullptr ? TbGetHandleSize(h) : 0;
        if (!AcceptAreaDragProperties(*h != nullptr ? static_cast<const uint8_t*>(static_cast<void*>(*h)) : nullptr,
                size)) {
            block.error = kHostErrNoArea;
            return;
        }
        bytes.assign(reinterpret_cast<const uint8_t*>(*h), reinterpret_cast<const uint8_t*>(*h) + size);
    }
    if (sAccess == nullptr || !sAccess->SetDragProperties(block.param1, bytes))
        block.error = kHostErrNoArea;
}

// 525: handle = a copy of the area param1's properties (0: none).
void HostGetAreaDragPropertiesCall(HostParamBlock& block)
{
    std::vector<uint8_t> bytes;
    block.pointer = nullptr;
    if (sAccess == nullptr || !sAccess->GetDragProperties(block.param1, &bytes)) {
        block.error = kHostErrNoArea;
        return;
    }
    block.pointer = HandleOfBytes(bytes);
}

// 536: the point in handle, v in the high 16 bits and h in the low ones.
void HostObjectDragPropertiesCall(HostParamBlock& block)
{
    const auto packed = uint32_t(reinterpret_cast<uintptr_t>(block.pointer));
    const Point point{int16_t(packed >> 16), int16_t(packed & 0xFFFF)};
    std::vector<uint8_t> bytes;
    block.pointer = nullptr;
    if (sAccess == nullptr || !sAccess->ObjectDragPropertiesAt(point, &bytes)) {
        block.error = kHostErrNoArea;
        return;
    }
    block.pointer = HandleOfBytes(bytes);
}

// 180: where (v, h) lies at bytes 10 and 12 of the 16-byte event record.
constexpr int32_t kAreaEventRecordSize = 16;
void HostStartAreaDragCall(HostParamBlock& block)
{
    const auto* event = static_cast<const uint8_t*>(block.pointer);
    // A plug-in may hand the record in a handle of its own as well.
    if (auto h = static_cast<Handle>(block.pointer); h != nullptr && TbIsLiveHandle(h))
        event = *h != nullptr && TbGetHandleSize(h) >= kAreaEventRecordSize
            ? static_cast<const uint8_t*>(static_cast<void*>(*h))
            : nullptr;
    block.pointer = nullptr;
    if (event == nullptr) {
        block.error = kHostErrNoArea;
        return;
    }
    int16_t v = 0;
    int16_t h = 0;
    std::memcpy(&v, event + 10, sizeof v);
    std::memcpy(&h, event + 12, sizeof h);
    std::vector<uint8_t> received;
    if (sAccess == nullptr || !sAccess->StartAreaDrag(Point{v, h}, block.param2, &received))
        return;
    block.pointer = HandleOfBytes(received);
}

// 597: the own-focus byte of the area handle.
void HostSetAreaOwnFocusCall(HostParamBlock& block)
{
    const auto reference = int32_t(reinterpret_cast<intptr_t>(block.pointer));
    if (sAccess == nullptr || !sAccess->SetOwnFocus(reference, block.switch1 != 0))
        block.error = kHostErrNoArea;
}
