/*
 * Connects form drags to windows of the structure kind. One host object decides which windows
 * qualify, supplies each one's drag state from a shared map, and passes actions with that state to
 * the window kind's handler.
 */
#include "app/dialogs/StructureDragDrop.h"

#include "app/dialogs/WindowKinds.h"

#include "forms/runtime/FormDragDrop.h"

#include <map>

namespace {

std::map<WindowPtr, StructureDragState> sStates;

class StructureHost final : public StructureWindowHost {
public:
    bool IsStructureWindow(TbWindowRecord* window) override
    {
        return window != nullptr && GetWindowKindCode(window) == kStructureWindowKind;
    }
    StructureDragState* StateOf(TbWindowRecord* window) override { return StructureWindowDragState(window); }
    void CallHandler(TbWindowRecord* window, int16_t action, StructureDragState& state) override
    {
        bool handled = false;
        // A window without a handler answers nothing: no item, no feedback.
        (void)CallWindowKindHandler(action, &state, window, nullptr, &handled);
    }
};

StructureHost sHost;

} // namespace

void InstallStructureDropHost()
{
    SetStructureWindowHost(&sHost);
}

StructureDragState* StructureWindowDragState(WindowPtr window)
{
    if (window == nullptr || GetWindowKindCode(window) != kStructureWindowKind)
        return nullptr;
    // Indexing creates a default state on first use. Map nodes do not move, so the pointer holds
    // until this window's entry is erased.
    return &sStates[window];
}

void ForgetStructureWindowDragState(WindowPtr window)
{
    sStates.erase(window);
}
