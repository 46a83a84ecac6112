/*
 * Carries out the commands that start an area afresh and that read or change its display settings.
 * Arguments arrive as an array of pointers, and ShortArgument reads the 16-bit ones, counting a
 * missing one as 0. For view options, ViewOption turns an option number into the area's current
 * state, and the setter compares against that before it changes anything, marks the document dirty
 * and asks for a redraw. The two switches are reached through AreaSwitch, which hands the reading
 * and the setting command a pointer to the same byte, in the area or in the module.
 */
#include "chart/commands/ChartAreaOptions.h"

#include "chart/commands/ChartCreationCommands.h"
#include "chart/commands/ChartDocumentCommands.h"
#include "chart/host/ChartHostCalls.h"
#include "chart/module/ChartArea.h"
#include "chart/module/ChartAreaPage.h"
#include "chart/module/ChartGrid.h"
#include "chart/module/ChartMemory.h"
#include "chart/objects/ChartDocument.h"
#include "chart/objects/ChartGeometry.h"

#include "platform/toolbox/TbWindows.h"

namespace plotwell {

namespace {

constexpr int32_t kStackNeeded = 18000;
// The value fits in 16 bits, which CmdGetAreaFlag relies on when it narrows it to int16_t.
constexpr int32_t kNoAnswer = -32000;
constexpr int16_t kToggle = 2;

int16_t ShortArgument(void** args, int index)
{
    return args != nullptr && args[index] != nullptr ? *static_cast<const int16_t*>(args[index]) : 0;
}

// The area is drawn again at its next update.
void InvalidateArea(const ChartArea& area)
{
    if (area.offscreen == 0)
        TbInvalRect(area.formRect);
}

// The current value of a view option; false for an unknown one.
bool ViewOption(const ChartArea& area, int16_t option, bool* on)
{
    switch (option) {
    case 1: *on = AreaDisplayFlag(area, kDisplayMenuBar); return true;
    case 2: *on = AreaShownPart(area, kShownChartButton); return true;
    case 3: *on = AreaShownPart(area, kShownToolButtons); return true;
    case 4: *on = AreaShownPart(area, kShownHorizontalScrollBar); return true;
    case 5: *on = AreaShownPart(area, kShownVerticalScrollBar); return true;
    // The pair counts as on when either bar is shown, so toggling option 6 with one bar visible
    // hides both.
    case 6:
        *on = AreaShownPart(area, kShownHorizontalScrollBar) || AreaShownPart(area, kShownVerticalScrollBar);
        return true;
    case 7: *on = AreaShownPart(area, kShownHorizontalRuler); return true;
    case 8: *on = AreaShownPart(area, kShownVerticalRuler); return true;
    case 9: *on = AreaShownPart(area, kShownHorizontalRuler) || AreaShownPart(area, kShownVerticalRuler); return true;
    default: return false;
    }
}

} // namespace

void NewDocument(ChartArea& area)
{
    // The release comes first, so the steps below set up an area without its former document; the
    // default area's content is read in only after page, display and grid are ready.
    ReleaseAreaDocument(area);
    SetAreaDocumentPath(area, "");
    ResetViewport(area);
    InitAreaPage(area);
    InitAreaDisplay(area);
    InitAreaGrid(area);
    // The default area's settings and objects are the new document's start.
    Handle defaults = gChart->defaultArea;
    // The default area may be missing or no longer live, or it may be the very area being reset,
    // whose document was just released; in these cases the fresh setup stands.
    if (defaults != nullptr && IsLiveArea(defaults) && AreaOf(defaults) != &area) {
        if (Handle copy = ChartNewHandle(0)) {
            if (WriteChartDocument(*AreaOf(defaults), copy, 0) == 0)
                (void)ReadChartDocument(area, copy, 0);   // a failed copy leaves the fresh page
            ChartDisposeHandle(copy);
        }
    }
    // Cleared after the copy, so the document starts unmodified whatever the copy left in the
    // flag.
    area.documentDirty = 0;
    area.saveToFieldPending = 1;
    InvalidateArea(area);
}

int16_t CmdNewDocument(ChartArea* area, int32_t*, void**)
{
    // A host that does not report its stack has enough of it.
    const int16_t stack = HostStackCheck(kStackNeeded);
    // Refusing here, before NewDocument runs, leaves the present document as it was.
    if (stack != 0 && stack != kHostNotServed)
        return kChartErrLowStack;
    NewDocument(*area);
    return 0;
}

int16_t CmdGetViewOption(ChartArea* area, int32_t* result, void** args)
{
    bool on = false;
    if (!ViewOption(*area, ShortArgument(args, 1), &on)) {
        if (result != nullptr)
            *result = kNoAnswer;
        return kChartErrViewOption;
    }
    if (result != nullptr)
        *result = on ? 1 : 0;
    return 0;
}

int16_t CmdSetViewOption(ChartArea* area, int32_t*, void** args)
{
    const int16_t option = ShortArgument(args, 1);
    const int16_t value = ShortArgument(args, 2);
    bool current = false;
    // Reading the state first rejects unknown options and gives the toggle its starting point:
    // with the menu bar on, value 2 makes wanted false.
    if (!ViewOption(*area, option, &current))
        return kChartErrViewOption;
    bool wanted = value != 0;
    if (value == kToggle)
        wanted = !current;
    // An option already in the wanted state returns before the dirty mark and the redraw.
    if (wanted == current)
        return 0;
    switch (option) {
    case 1: SetAreaDisplayFlag(*area, kDisplayMenuBar, wanted); break;
    case 2: SetAreaShownPart(*area, kShownChartButton, wanted); break;
    case 3: SetAreaShownPart(*area, kShownToolButtons, wanted); break;
    case 6:
        SetAreaShownPart(*area, kShownHorizontalScrollBar, wanted);
        SetAreaShownPart(*area, kShownVerticalScrollBar, wanted);
        break;
    case 9:
        SetAreaShownPart(*area, kShownHorizontalRuler, wanted);
        SetAreaShownPart(*area, kShownVerticalRuler, wanted);
        break;
    default: return kChartErrViewOption;   // shown as read, not set alone
    }
    area->documentDirty = 1;
    area->saveToFieldPending = 1;
    // Only an editable area lays its parts out again for its menu bar.
    if (option != 1 || area->kind == kAreaEditable)
        InvalidateArea(*area);
    return 0;
}

int16_t CmdSetAreaModes(ChartArea* area, int32_t*, void** args)
{
    SetAreaDisplayFlag(*area, kDisplayAcceptsInput, ShortArgument(args, 1) != 0);
    // This works one way: a second argument of 0 does not turn an editable area back into a
    // compact one.
    if (ShortArgument(args, 2) != 0 && area->kind == kAreaCompact)
        area->kind = kAreaEditable;
    return 0;
}

} // namespace plotwell

namespace plotwell {

namespace {

constexpr int32_t kModuleReference = -1;

// The switch the arguments name: the area's, or with -1 the module's.
uint8_t* AreaSwitch(ChartArea* area, void** args)
{
    const int16_t which = ShortArgument(args, 1);
    if (which < 0 || which > 1)
        return nullptr;
    // The reference is read as a 32-bit value, unlike the other arguments; without one, the area's
    // own switches are used.
    const auto* reference = args != nullptr ? static_cast<const int32_t*>(args[0]) : nullptr;
    if (reference != nullptr && *reference == kModuleReference)
        return &gChart->templateFlags[which];
    return &area->templateFlags[which];
}

} // namespace

int16_t CmdSetAreaFlag(ChartArea* area, int32_t*, void** args)
{
    uint8_t* flag = AreaSwitch(area, args);
    if (flag == nullptr)
        return kChartErrViewOption;
    *flag = ShortArgument(args, 2) != 0 ? 1 : 0;
    return 0;
}

int16_t CmdGetAreaFlag(ChartArea* area, int32_t*, void** args)
{
    // The answer goes out through argument 2, not the result cell; a null pointer there drops it,
    // and the return code still tells whether the switch exists.
    auto* out = args != nullptr ? static_cast<int16_t*>(args[2]) : nullptr;
    const uint8_t* flag = AreaSwitch(area, args);
    if (out != nullptr)
        *out = flag != nullptr ? int16_t(*flag != 0 ? 1 : 0) : int16_t(kNoAnswer);
    return flag != nullptr ? int16_t(0) : kChartErrViewOption;
}

} // namespace plotwell
