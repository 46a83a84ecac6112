// The database layer's host delegate over the external windows, the form
// runtime and the language.
#include "plugins/DatabaseHostAnswers.h"

#include "db/DatabaseHostDelegate.h"
#include "forms/runtime/InputContext.h"
#include "forms/runtime/VFormContext.h"
#include "language/commands/WindowCommands.h"
#include "language/runtime/LanguageErrors.h"
#include "platform/toolbox/TbWindows.h"
#include "plugins/ExternalWindows.h"
#include "plugins/Plugins.h"

#include <cstdint>

namespace {

// Answers the database layer's host calls in two groups: chart slots are forwarded to the delegate
// in sCharts, while the others are handled here through external windows, form contexts and the
// language's last error. sCharts is null until SetDatabaseHostCharts stores a delegate, and every
// forward tests it at call time, so it may be set after the host has been handed out.
// IsDatabaseHostChartSlot draws the line between the groups, and Fills relies on it. The pointer
// is borrowed: nothing here deletes it.
DatabaseHostDelegate* sCharts = nullptr;

// The chart module's routines are the chart delegate's once it is handed in.
class ProgramDatabaseHostDelegate final : public NullDatabaseHostDelegate {
public:
    // For a chart slot the answer can change once a delegate is handed in, and that delegate may
    // still decline the slot. A new override must be listed here or in IsDatabaseHostChartSlot, or
    // it is reported as unfilled.
    bool Fills(Slot slot) const override
    {
        if (IsDatabaseHostChartSlot(slot))
            return sCharts != nullptr && sCharts->Fills(slot);
        switch (slot) {
        case Slot::kOpenExternalWindow:
        case Slot::kFindExternalWindowIndex:
        case Slot::kCloseExternalWindow:
        case Slot::kMoveExternalWindow:
        case Slot::kBroadcastFormEvent:
        case Slot::kLanguageError:
        case Slot::kClearLanguageError:
        case Slot::kSaveRejected:
            return true;
        default:
            return false;
        }
    }

    // --- graph windows: the chart package's area in a window of its own ---
    void CallChart(int16_t command, void** parameters, int16_t count, int32_t* result) override
    {
        if (sCharts != nullptr)
            sCharts->CallChart(command, parameters, count, result);
    }
    // Without a chart delegate, bounds keeps whatever the caller put there.
    void ScreenBounds(Rect* bounds) override
    {
        if (sCharts != nullptr)
            sCharts->ScreenBounds(bounds);
    }
    bool TableWindowSize(int16_t* width, int16_t* height) override
    {
        return sCharts != nullptr && sCharts->TableWindowSize(width, height);
    }
    int16_t WindowStagger() override { return sCharts != nullptr ? sCharts->WindowStagger() : int16_t(0); }
    // With no chart delegate a table counts as visible, whereas the other forwards fall back to
    // false, 0 or nothing.
    bool IsTableVisible(int16_t table) override { return sCharts == nullptr || sCharts->IsTableVisible(table); }
    void PrepareWizard(void* area) override
    {
        if (sCharts != nullptr)
            sCharts->PrepareWizard(area);
    }
    bool RunWizard(int32_t window, void* area) override
    {
        return sCharts != nullptr && sCharts->RunWizard(window, area);
    }
    int32_t OpenExternalWindow(const Rect& frame) override
    {
        WindowPtr window = OpenExternalWindowOfRoutine(PackageAreaRoutine(kChartPackageId), frame, nullptr,
            kTbZoomDocumentProc, /*keepOnScreen=*/false);
        return window != nullptr ? ReferenceOfWindow(window) : 0;
    }
    void* FindExternalWindowIndex(int32_t window) override
    {
        // The leading :: reaches the global function; the bare name would find this method. Index
        // 0 means no such external window and becomes a null pointer.
        const int16_t index = ::FindExternalWindowIndex(WindowOfReference(window));
        return index != 0 ? reinterpret_cast<void*>(intptr_t(ExternalWindowPrivateData(index))) : nullptr;
    }
    void CloseExternalWindow(int32_t window) override
    {
        (void)::CloseExternalWindow(WindowOfReference(window), /*byProgram=*/true);   // a refusal keeps it open
    }
    void MoveExternalWindow(int32_t window, int16_t dh, int16_t dv) override
    {
        WindowPtr target = WindowOfReference(window);
        if (!IsExternalWindow(target))
            return;
        // dh and dv are offsets from the present content corner: left 100 with dh 20 moves to 120.
        const Rect content = TbGetWindowContentRect(target);
        TbMoveWindow(target, int16_t(content.left + dh), int16_t(content.top + dv), /*front=*/false);
    }

    // --- a record saved from a form ---
    void BroadcastFormEvent(void* formContext, int16_t event) override
    {
        // The cast from void* adjusts nothing, so the pointer must have been made from a
        // VFormContext*. The event keeps its low byte only: 260 arrives as 4.
        if (formContext != nullptr)
            static_cast<VFormContext*>(formContext)->BroadcastEvent(uint8_t(event), false);
    }
    int16_t LanguageError() override { return LastLanguageError; }
    void ClearLanguageError() override { LastLanguageError = 0; }
    // An entry whose record the form's methods rejected is not saved.
    bool SaveRejected(void* formContext) override
    {
        // dynamic_cast needs a class type, hence the static_cast first. A null context or another
        // kind of form gives null, which counts as not rejected.
        const auto* entry = dynamic_cast<const saisierec*>(static_cast<VFormContext*>(formContext));
        return entry != nullptr && entry->Rejected();
    }
};

ProgramDatabaseHostDelegate sDatabaseHost;

} // namespace

DatabaseHostDelegate& ProgramDatabaseHost()
{
    return sDatabaseHost;
}

// Passing null returns the chart slots to their unfilled state.
void SetDatabaseHostCharts(DatabaseHostDelegate* charts)
{
    sCharts = charts;
}

bool IsDatabaseHostChartSlot(DatabaseHostDelegate::Slot slot)
{
    using Slot = DatabaseHostDelegate::Slot;
    switch (slot) {
    case Slot::kChartEntryPoint:
    case Slot::kScreenBounds:
    case Slot::kTableWindowSize:
    case Slot::kWindowStagger:
    case Slot::kIsTableVisible:
    case Slot::kPrepareWizard:
    case Slot::kRunWizard:
        return true;
    default:
        return false;
    }
}
