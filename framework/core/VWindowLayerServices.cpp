// The window layer's services as the core holds them.
#include "framework/core/VWindowLayerServices.h"

#include "platform/toolbox/HookRegistry.h"

#include <iterator>

namespace {

NullWindowLayerServices sNullServices;
// Points at the built-in object until services are set, so it is never null.
VWindowLayerServices* sServices = &sNullServices;

// Each routine of the services is listed with the program's delegate slots.
using Slot = VWindowLayerServices::Slot;
constexpr Slot kSlots[] = {Slot::kGlobalToLocal, Slot::kTaskWindowVisible, Slot::kTaskWindowIdle,
    Slot::kShowTaskWindow, Slot::kTaskToolboxWindow, Slot::kTaskWindowTitle, Slot::kScreenSize,
    Slot::kMenuBarHeight, Slot::kMainWindowRecord, Slot::kForegroundTopWindow, Slot::kClientRect,
    Slot::kDockedBarExtents};
// Names and slots pair up by index, so both arrays must keep the same order and length.
constexpr const char* kSlotNames[] = {"VWindowLayerServices.globalToLocal",
    "VWindowLayerServices.taskWindowVisible", "VWindowLayerServices.taskWindowIdle",
    "VWindowLayerServices.showTaskWindow", "VWindowLayerServices.taskToolboxWindow",
    "VWindowLayerServices.taskWindowTitle", "VWindowLayerServices.screenSize",
    "VWindowLayerServices.menuBarHeight", "VWindowLayerServices.mainWindowRecord",
    "VWindowLayerServices.foregroundTopWindow", "VWindowLayerServices.clientRect",
    "VWindowLayerServices.dockedBarExtents"};
// Initialised for the sake of the registration call. The lambda reads sServices when it is called,
// so it reports on the services in place at that moment, not at start-up.
const bool kSlotsListed = RegisterDelegateSlots(kSlotNames, kSlots,
    [](const void* slot) { return sServices->Fills(*static_cast<const Slot*>(slot)); });

} // namespace

VWindowLayerServices& WindowLayerServices()
{
    return *sServices;
}

void SetWindowLayerServices(VWindowLayerServices& services)
{
    // Only the address is kept: the object must outlive its use here, until another is set or
    // ResetWindowLayerServices is called.
    sServices = &services;
}

void ResetWindowLayerServices()
{
    sServices = &sNullServices;
}
