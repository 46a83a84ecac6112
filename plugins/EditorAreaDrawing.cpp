/*
 * Draws one plug-in area in the form editor's port by sending it a single drawing event through
 * the shared record gAreaEvent. The routine is resolved and stored first, since the send looks
 * only at area.routine; then the clip is narrowed and the event sent. Clip and shared record are
 * put back afterwards, so a draw started during another area call leaves that call's record as it
 * was.
 */
#include "plugins/EditorAreaDrawing.h"

#include "plugins/PluginCommands.h"
#include "plugins/Plugins.h"

#include <algorithm>

int16_t EditorAreaRoutine(const PluginAreaTarget& area, bool chartArea)
{
    if (area.routine != 0)
        return area.routine;
    if (chartArea) {
        const PluginRecord* first = PluginAt(1);
        PluginCommandEntry entry{};
        // Added in 32 bits, so a firstCommand of 32767 gives 32768 and fails the range test
        // instead of wrapping.
        const int32_t command = first != nullptr ? int32_t(first->firstCommand) + 1 : 0;
        return command > 0 && command <= INT16_MAX && GetPluginCommand(int16_t(command), &entry) ? int16_t(command) : 0;
    }
    return FindAreaRoutine(area.name);
}

int32_t DrawPluginAreaInEditor(PluginAreaTarget& area, bool chartArea, const Rect* updateRect, AreaEventRecord* event)
{
    const int16_t routine = EditorAreaRoutine(area, chartArea);
    if (routine == 0) {
        event->message = kAreaAnswerNoRoutine;
        return kAreaAnswerNoRoutine;
    }
    area.routine = routine;
    // The area draws within itself and what the editor updates.
    RgnHandle saved = nullptr;
    if (area.privateData != kEditorAreaUnclipped) {
        saved = TbNewRegion();
        if (saved != nullptr) {
            TbGetClip(saved);
            Rect clip = area.rect;
            if (updateRect != nullptr) {
                clip.top = std::max(clip.top, updateRect->top);
                clip.left = std::max(clip.left, updateRect->left);
                // Bottom and right are held at or beyond top and left: an area from 10 to 50 with
                // an update from 60 to 90 gives top 60 and bottom 60, an empty clip, not an
                // inverted one.
                clip.bottom = std::max(clip.top, std::min(clip.bottom, updateRect->bottom));
                clip.right = std::max(clip.left, std::min(clip.right, updateRect->right));
            }
            TbClipRect(clip);
        }
    }
    const AreaEventRecord outer = gAreaEvent;
    gAreaEvent = *event;
    gAreaEvent.what = kEditorAreaDrawEvent;
    SendPlugInAreaEvent(&area, kAreaSendAsIs);
    *event = gAreaEvent;
    gAreaEvent = outer;
    if (saved != nullptr) {
        TbSetClip(saved);
        TbDisposeRegion(saved);
    }
    return event->message;
}
