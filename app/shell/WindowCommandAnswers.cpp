// The window commands' view of what lies above the language: the shell's
// screen area, toolbar, zooming and dragging, and the form runtime's forms
// (stored forms read for their size, the input form's layout and its size
// rules).
#include "app/shell/WindowCommandAnswers.h"

#include "app/shell/Diagnostics.h"
#include "app/shell/StructureLooks.h"
#include "app/shell/WindowProcedures.h"
#include "app/shell/WindowServices.h"
#include "forms/appearance/VI_Manager.h"
#include "forms/runtime/FormWindowSize.h"
#include "forms/runtime/InputContext.h"
#include "forms/runtime/InputFormRunner.h"
#include "forms/runtime/VFormContext.h"
#include "language/commands/WindowCommands.h"
#include "platform/toolbox/TbWindows.h"
#include "process/PendingUpdates.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_map>

namespace {

constexpr int16_t kZoomOutPart = 8;
constexpr int16_t kZoomInPart = 7;

class ProgramWindowCommands final : public WindowCommandDelegate {
public:
    Rect UsableScreen(bool wholeDesktop) override
    {
        Rect area{};
        GetScreenBounds(&area, wholeDesktop);
        return area;
    }
    bool IsUnlistedWindow(WindowPtr window) override
    {
        return window != nullptr && window == GetToolbarWindow();
    }
    bool IsMaximized(WindowPtr window) override { return IsWindowMaximised(window); }
    void SetMaximized(WindowPtr window, bool maximize) override
    {
        ToggleWindowZoom(window, maximize ? kZoomOutPart : kZoomInPart);
    }
    void DragWindow(WindowPtr window) override { DragWindowByCaption(window); }
    bool ReadFormWindow(int16_t table, const std::string& name, FormWindowInfo* info) override
    {
        VFormContext context(table);
        unsigned char pascal[256];
        pascal[0] = uint8_t(std::min<size_t>(name.size(), 255));
        std::memcpy(pascal + 1, name.data(), pascal[0]);
        if (!context.LoadFormByName(pascal))
            return false;
        context.UpdateContentSize(/*force=*/true);
        info->width = context.ContentWidth();
        info->height = context.ContentHeight();
        info->pages = context.PageCount();
        // A stored form keeps whether its window may be resized (its size
        // settings; resizable without them) and no window title: the
        // window takes the form's name.
        info->fixedWidth = !context.IsFormResizable();
        info->fixedHeight = !context.IsFormResizable();
        info->title = name;
        return true;
    }
    void FormWindowResized(WindowPtr window, int32_t /*oldWidth*/, int32_t /*oldHeight*/) override
    {
        saisierec* entry = CurrentInputContext();
        if (entry == nullptr || entry->HostWindow() != window)
            return;
        // The form's area still has the size before: the objects follow
        // the difference, and the form's method hears the resize. An
        // unchanged size draws nothing.
        (void)AdaptToWindowSize(*entry, /*send=*/true, /*force=*/true);
        TbWindowDrawn(window);
    }
    bool CurrentFormSizeRules(FormSizeRules* rules) override
    {
        saisierec* entry = CurrentInputContext();
        if (entry == nullptr)
            return false;
        // Kept by the form's window, whose number is never used again.
        const auto found = fRules.find(TbGetWindowNumber(entry->HostWindow()));
        *rules = found != fRules.end() ? found->second : FormSizeRules{};
        return true;
    }
    bool ApplyFormSizeRules(const FormSizeRules& rules) override
    {
        saisierec* entry = CurrentInputContext();
        if (entry == nullptr)
            return false;
        WindowPtr window = entry->HostWindow();
        if (window == nullptr || !TbIsWindow(window))
            return true;
        fRules[TbGetWindowNumber(window)] = rules;
        // The grow and zoom boxes keep the window within the limits set.
        entry->SetFormWidthResizable(!rules.fixedWidth);
        entry->SetFormHeightResizable(!rules.fixedHeight);
        entry->SetFormWidthLimits(int16_t(std::clamp<int32_t>(rules.minWidth, 0, kFormSizeLimit)),
            int16_t(std::clamp<int32_t>(rules.maxWidth, 0, kFormSizeLimit)));
        entry->SetFormHeightLimits(int16_t(std::clamp<int32_t>(rules.minHeight, 0, kFormSizeLimit)),
            int16_t(std::clamp<int32_t>(rules.maxHeight, 0, kFormSizeLimit)));
        const Rect content = TbGetWindowContentRect(window);
        const int32_t width = content.right - content.left;
        const int32_t height = content.bottom - content.top;
        // A size of 1 or more is the window's; a margin (0 or less) is
        // added to the form's extent.
        auto target = [](int32_t rule, int32_t extent, int32_t current, int32_t low, int32_t high) {
            const int32_t wanted = rule > 0 ? rule : (rule < 0 ? extent - rule : current);
            return std::clamp(wanted, low, std::max(low, high));
        };
        entry->UpdateContentSize(/*force=*/true);
        const int32_t newWidth = target(rules.width, entry->ContentWidth(), width, rules.minWidth, rules.maxWidth);
        const int32_t newHeight =
            target(rules.height, entry->ContentHeight(), height, rules.minHeight, rules.maxHeight);
        if (newWidth != width || newHeight != height) {
            TbSizeWindow(window, int16_t(newWidth), int16_t(newHeight), /*update=*/true);
            FormWindowResized(window, width, height);
        }
        return true;
    }
    int16_t PlatformLook() override
    {
        const VI_Manager* manager = LookManager();
        return manager != nullptr ? manager->applicationLook : int16_t(-1);
    }
    void ApplyPlatformLook(int16_t look) override
    {
        VI_Manager* manager = LookManager();
        if (manager == nullptr)
            return;
        if (fStructureLook == 0)
            fStructureLook = manager->applicationLook;
        manager->applicationLook = look == -1 ? fStructureLook : look;
        (void)manager->SetCurrentLook(manager->applicationLook);   // answers the look just set
        ReportLine("forms draw in look " + std::to_string(manager->applicationLook) + " ("
            + LookName(manager->applicationLook) + ")");
        for (WindowPtr window = TbGetWindowList(); window != nullptr; window = TbGetNextWindow(window)) {
            if (TbIsWindowVisible(window))
                InvalWholeWindow(window);
        }
    }

    void Forget()
    {
        fRules.clear();
        fStructureLook = 0;
    }

private:
    std::unordered_map<uint32_t, FormSizeRules> fRules;
    // The structure's own look, kept when a method first changes it.
    int16_t fStructureLook = 0;
};

ProgramWindowCommands sWindowCommands;

} // namespace

WindowCommandDelegate& ProgramWindowCommandsDelegate()
{
    return sWindowCommands;
}

void ForgetWindowCommandsState()
{
    sWindowCommands.Forget();
}
