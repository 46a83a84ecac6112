/*
 * Keeps one table of drawing callbacks and passes each picture on to its drawPicture entry,
 * together with the table's own context.
 */
#include "framework/graphics/PictureDrawHooks.h"

#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/TbPort.h"

namespace {

VPictureDrawHooks sDrawHooks;

const HookTableRegistration kVPictureDrawHooksRegistration("VPictureDrawHooks",
    [] { return AnyHookSet(sDrawHooks.drawPicture); });

} // namespace

void SetPictureDrawHooks(const VPictureDrawHooks& hooks)
{
    // Replaces the whole table, context included; one with a null drawPicture turns drawing off
    // again.
    sDrawHooks = hooks;
}

void DrawPictureInPort(Handle picture, const Rect& destination, TbPixMap* pixels)
{
    if (picture != nullptr && pixels != nullptr && sDrawHooks.drawPicture != nullptr)
        sDrawHooks.drawPicture(sDrawHooks.context, picture, destination, pixels);
}

bool CanDrawPictures()
{
    return sDrawHooks.drawPicture != nullptr;
}
