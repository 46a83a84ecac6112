// The engine bridge's delegate and its slots.
#include "db/engine/VEngineDelegate.h"

#include "platform/toolbox/HookRegistry.h"

#include <iterator>

namespace {

NullVEngineDelegate sNullDelegate;
VEngineDelegate* sDelegate = &sNullDelegate;

constexpr VEngineDelegate::Slot kSlots[] = {VEngineDelegate::Slot::kEditObject, VEngineDelegate::Slot::kTaskEvent,
    VEngineDelegate::Slot::kHideTip, VEngineDelegate::Slot::kMetafileToPicture,
    VEngineDelegate::Slot::kTableFieldMenu};
constexpr const char* kSlotNames[] = {"VEngineDelegate.editObject", "VEngineDelegate.taskEvent",
    "VEngineDelegate.hideTip", "VEngineDelegate.metafileToPicture", "VEngineDelegate.tableFieldMenu"};
static_assert(std::size(kSlots) == std::size(kSlotNames));
const bool kSlotsListed = [] {
    for (size_t i = 0; i < std::size(kSlots); ++i)
        RegisterDelegateSlot(kSlotNames[i],
            [](const void* slot) { return sDelegate->Fills(*static_cast<const VEngineDelegate::Slot*>(slot)); },
            &kSlots[i]);
    return true;
}();

} // namespace

void SetVEngineDelegate(VEngineDelegate& delegate)
{
    sDelegate = &delegate;
}

void ResetVEngineDelegate()
{
    sDelegate = &sNullDelegate;
}

VEngineDelegate& EngineDelegate()
{
    return *sDelegate;
}
