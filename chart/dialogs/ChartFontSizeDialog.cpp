/*
 * Carries out a choice from the Font menu. A family item sets the font and the last item sets the
 * size through the dialog. Both paths find their target in the same order and end in one attribute
 * command, which gets -1 for whatever was not chosen.
 */
#include "chart/dialogs/ChartFontSizeDialog.h"

#include "chart/commands/ChartCommandSupport.h"
#include "chart/commands/ChartDrawingCommands.h"
#include "chart/dialogs/ChartDialogCalls.h"
#include "chart/module/ChartArea.h"
#include "chart/objects/ChartTextObjects.h"

#include "platform/toolbox/TbFontNames.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace plotwell {

namespace {

constexpr int16_t kTitleFontSize = 22;
constexpr int16_t kDefaultSize = 12;
constexpr int16_t kSmallestSize = 4;
constexpr int16_t kErrRefusedCode = 3;
constexpr int16_t kErrDisabledCode = 4;
constexpr int32_t kEditedText = -3;
constexpr int32_t kSelectedObjects = 0;
constexpr int32_t kAreaDefaults = -2;

// What a choice applies to: the edited text, else the selection, else the
// area's defaults.
int32_t TextTarget(ChartArea& area)
{
    if (EditedTextObject(area) != nullptr)
        return kEditedText;
    // An error while collecting the selection counts as nothing selected, so the choice falls
    // through to the defaults.
    std::vector<Handle> selected;
    return ReferencedObjects(area, kSelectedObjects, &selected) == 0 && !selected.empty() ? kSelectedObjects
                                                                                         : kAreaDefaults;
}

// The arguments not chosen go in as -1: a font choice passes no size, and a size choice no font.
int16_t SetTarget(ChartArea& area, int16_t font, int16_t size)
{
    int32_t reference = area.reference;
    int32_t target = TextTarget(area);
    int16_t face = -1;
    int32_t color = -1;
    int16_t justification = -1;
    void* args[] = { &reference, &target, &font, &size, &face, &color, &justification };
    return CmdSetTextAttributes(&area, nullptr, args);
}

// The target's size, 12 when it has none in common.
int16_t CurrentSize(ChartArea& area)
{
    int32_t reference = area.reference;
    int32_t target = TextTarget(area);
    int16_t font = 0;
    int16_t size = 0;
    int16_t face = 0;
    int32_t color = 0;
    int16_t justification = 0;
    void* args[] = { &reference, &target, &font, &size, &face, &color, &justification };
    // A failed read, or a size below 4 such as the initial 0, makes the dialog open on 12.
    return CmdGetTextAttributes(&area, nullptr, args) == 0 && size >= kSmallestSize ? size : kDefaultSize;
}

} // namespace

int16_t FontMenuItemCount()
{
    // With three families there are four items, the fourth being the size item. The cap keeps the
    // count at 999 or less.
    return int16_t(std::min<size_t>(TbFontFamilyNumbers().size(), 998) + 1);
}

bool RunFontSizeDialog(ChartArea&, int16_t* size)
{
    ChartDialog dialog;
    if (!dialog.DlgOpen("ct_FontSize", ModuleText(kDialogTitles, kTitleFontSize)))
        return false;
    dialog.DlgSetNumber("vSize", *size);
    if (!RunUntilDone(dialog, {}, {}, [](const std::string&) {}))
        return false;
    // Fractions are dropped before the test: 12.9 gives 12, while 3.9 gives 3 and is refused. The
    // fallback of -1 is refused as well, and the upper bound keeps the cast in range.
    const double typed = std::trunc(dialog.EntryReal("vSize", -1));
    if (!(typed >= kSmallestSize && typed <= INT16_MAX))
        return false;   // no size to apply
    *size = int16_t(typed);
    return true;
}

int16_t DoFontMenu(ChartArea& area, int16_t item)
{
    const int16_t count = FontMenuItemCount();
    if (item < 1 || item > count)
        return kErrRefusedCode;
    // An offscreen area skips the menu state test. For others a clear bit 0 refuses the whole
    // menu, whatever the item.
    if (area.offscreen == 0 && (area.menuStates[kFontMenu].enabled & 1) == 0)
        return kErrDisabledCode;
    if (item < count) {
        const int16_t font = TbFontFamilyNumbers()[size_t(item - 1)];
        const int16_t err = SetTarget(area, font, -1);
        // A font choice that finds nothing to change counts as done.
        return err == kChartErrNothingToChange ? int16_t(0) : err;
    }
    int16_t size = CurrentSize(area);
    if (!RunFontSizeDialog(area, &size))
        return 0;   // cancelled: nothing changes
    return SetTarget(area, -1, size);
}

} // namespace plotwell
