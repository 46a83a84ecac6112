// The engine bridge's delegate and its slots.
#include "db/engine/VEngineDelegate.h"

#include "platform/toolbox/HookRegistry.h"

namespace {

NullVEngineDelegate sNullDelegate;
VEngineDelegate* sDelegate = &sNullDelegate;

constexpr VEngineDelegate::Slot kSlots[] = {VEngineDelegate::Slot::kEditObject, VEngineDelegate::Slot::kTaskEvent,
    VEngineDelegate::Slot::kHideTip, VEngineDelegate::Slot::kMetafileToPicture,
    VEngineDelegate::Slot::kTableFieldMenu};
// Runs parallel to kSlots: the name at each index belongs to the slot at that index, so both lists
// must change together.
constexpr const char* kSlotNames[] = {"VEngineDelegate.editObject", "VEngineDelegate.taskEvent",
    "VEngineDelegate.hideTip", "VEngineDelegate.metafileToPicture", "VEngineDelegate.tableFieldMenu"};
// Registration runs during static initialisation, but the lambda reads sDelegate when called, so
// its answer follows whichever delegate is installed then.
const bool kSlotsListed = RegisterDelegateSlots(kSlotNames, kSlots,
    [](const void* slot) { return sDelegate->Fills(*static_cast<const VEngineDelegate::Slot*>(slot)); });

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
