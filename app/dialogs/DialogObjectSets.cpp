/*
 * Moves a form's objects along with a shifted vertical or horizontal line, and supplies starting
 * event sets and blank records. Both public shift functions feed one shared walk, which may switch
 * the context's current page while it runs and then puts it back. The remaining functions are
 * independent and keep no state.
 */
#include "app/dialogs/DialogObjectSets.h"

#include "forms/runtime/FormLayout.h"
#include "forms/runtime/VFormContext.h"
#include "forms/runtime/VFormObject.h"

#include <cstring>

namespace {

constexpr int16_t kUnbounded = 32000;

void ShiftObjectsAcross(VFormContext& context, bool vertical, int32_t at, int32_t page, int32_t delta,
    uint32_t filter)
{
    if (delta == 0 || !context.HasForm() || page < 0 || page > context.PageCount())
        return;
    const int32_t current = context.CurrentPage();
    // The objects of page 0 are on the chain of every page: the shown one
    // walks them.
    const int32_t walked = page == 0 ? (current >= 1 ? current : context.PageCount()) : page;
    // Page 0 passes the range check even when the form has no pages, so this stops the walk there.
    if (walked < 1)
        return;
    // The switch must precede CurrentChain, which follows the context's current page.
    if (walked != current)
        context.SetPage(walked);
    const int16_t line = int16_t(at);
    // Rect takes top, left, bottom, right: a vertical line at 400 gives {-32000, 400, 32000, 401}.
    const Rect edge = vertical ? Rect{-kUnbounded, line, kUnbounded, int16_t(line + 1)}
                               : Rect{line, -kUnbounded, int16_t(line + 1), kUnbounded};
    for (FormObject* entry = context.CurrentChain(); entry != nullptr; entry = context.NextObjectEntry(entry, false)) {
        VFormObject* object = context.ObjectOf(entry);
        // The chain mixes in page 0 objects, so only an exact page match moves.
        if (object == nullptr || object->GetPage() != page)
            continue;
        if (object->IsHidden() && (!vertical || (filter & kShiftHiddenObjectsToo) == 0))
            continue;
        // An object its flags keep in place stays.
        if (vertical)
            (void)MoveEdgeH(*object, context, nullptr, edge, delta, /*pusher=*/true, true, true);
        else
            (void)MoveEdgeV(*object, context, nullptr, edge, delta, /*pusher=*/true, true, true);
    }
    if (walked != current)
        context.SetPage(current);
    context.UpdateContentSize(/*force=*/true);
}

} // namespace

void ShiftObjectsAcrossVertical(VFormContext& context, int32_t x, int32_t page, int32_t delta, uint32_t filter)
{
    ShiftObjectsAcross(context, true, x, page, delta, filter);
}

void ShiftObjectsAcrossHorizontal(VFormContext& context, int32_t y, int32_t page, int32_t delta)
{
    ShiftObjectsAcross(context, false, y, page, delta, 0);
}

uint64_t DefaultFormEventSet()
{
    return kDefaultFormEvents;
}

uint64_t DefaultObjectEventSet(FormObjectKind, bool firstVariant)
{
    // The two sets differ only in bits 1 and 3 (0x1F0 against 0x1FA in the low bits).
    return firstVariant ? kDefaultObjectEvents : kDefaultObjectEventsWithEntry;
}

void InitLayoutWalkRecord(LayoutWalkRecord* record, const void* formPath)
{
    *record = LayoutWalkRecord{};
    record->formPath = formPath;
}

void ClearElevenByteRecord(void* record)
{
    constexpr size_t kRecordSize = 11;
    std::memset(record, 0, kRecordSize);
}
