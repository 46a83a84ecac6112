/*
 * Makes, draws and frees control records that their maker holds by pointer. Showing a hidden
 * control and changing a highlight both end in TbDrawControl, the one place that calls the
 * record's drawing routine and decides whether anything is drawn.
 */
#include "platform/toolbox/TbControls.h"

#include <cstring>
#include <new>

TbControlRecord* TbNewControl(const Rect& bounds, const unsigned char* title, bool visible, TbControlDrawProc draw,
    void* drawContext)
{
    auto* control = new (std::nothrow) TbControlRecord;
    if (control == nullptr)
        return nullptr;
    control->bounds = bounds;
    control->visible = visible ? kTbControlVisible : kTbControlHidden;
    // The length byte is copied along with the text: at most 255 + 1 bytes, which just fills the
    // 256-byte title.
    if (title != nullptr)
        std::memcpy(control->title, title, size_t(title[0]) + 1);
    control->draw = draw;
    control->drawContext = drawContext;
    return control;
}

void TbDisposeControl(TbControlRecord* control)
{
    delete control;
}

void TbSetControlVisibility(TbControlRecord* control, uint8_t visible)
{
    if (control == nullptr)
        return;
    const uint8_t wanted = visible != 0 ? kTbControlVisible : kTbControlHidden;
    // Compared before the byte is overwritten, since only the change from hidden to visible draws.
    // Hiding erases nothing here.
    const bool becomesVisible = wanted == kTbControlVisible && control->visible == kTbControlHidden;
    control->visible = wanted;
    if (becomesVisible)
        TbDrawControl(control);
}

void TbHiliteControl(TbControlRecord* control, uint8_t hilite)
{
    if (control == nullptr || control->hilite == hilite)
        return;
    control->hilite = hilite;
    TbDrawControl(control);
}

bool TbIsControlVisible(const TbControlRecord* control)
{
    return control != nullptr && control->visible != kTbControlHidden;
}

void TbDrawControl(TbControlRecord* control)
{
    if (control == nullptr || control->visible == kTbControlHidden || control->draw == nullptr)
        return;
    control->draw(control, control->drawContext);
}
