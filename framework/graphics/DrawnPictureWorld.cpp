/*
 * Redirects drawing for the lifetime of one object: the constructor saves the current port and
 * device, and the destructor sets them again. Objects that overlap must therefore end in the
 * reverse of their order of creation.
 */
#include "framework/graphics/DrawnPictureWorld.h"

#include "framework/graphics/PictureDrawHooks.h"

#include "platform/toolbox/TbPort.h"

DrawnPictureWorld::DrawnPictureWorld(Handle picture, int16_t depth, const Rect& bounds)
{
    TbGetGWorld(&fSavedPort, &fSavedDevice);
    if (TbNewGWorld(&fWorld, depth, bounds, 0) != kTbNoErr || fWorld == nullptr) {
        fWorld = nullptr;
        return;
    }
    TbSetGWorld(TbGWorldPort(fWorld), nullptr);
    fMap = TbGetGWorldPixMap(fWorld);
    // The pixels of an off-screen world are never purged, so locking them does not fail.
    (void)TbLockPixels(fMap);
    if (picture != nullptr) {
        TbClipRect(bounds);
        DrawPictureInPort(picture, bounds, fMap);
    }
}

DrawnPictureWorld::~DrawnPictureWorld()
{
    if (fMap != nullptr)
        TbUnlockPixels(fMap);
    // The old port returns before the world is disposed, so the current port is not left pointing
    // into a world that is gone.
    TbSetGWorld(fSavedPort, fSavedDevice);
    if (fWorld != nullptr)
        TbDisposeGWorld(fWorld);
}
