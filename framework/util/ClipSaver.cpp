/*
 * The region saved at construction stays the base for each narrowing, so a second ClipToRect or
 * ClipToRgn replaces the first instead of shrinking it further. Without a port, the clip calls and
 * Restore do nothing.
 */
#include "framework/util/ClipSaver.h"

#include "framework/util/PortSaver.h"

ClipSaver::ClipSaver(GrafPtr port)
    : fPort(port)
    , fSavedClip(nullptr)
{
    if (fPort == nullptr)
        return;
    fSavedClip = TbNewRegion();
    PortSaver portSaver(fPort);
    TbGetClip(fSavedClip);
}

ClipSaver::ClipSaver(GrafPtr port, RgnHandle savedClip)
    : fPort(port)
    , fSavedClip(savedClip)
{
}

ClipSaver::~ClipSaver()
{
    // The clip must go back first, because Restore still reads the region disposed next.
    Restore();
    TbDisposeRegion(fSavedClip);
}

void ClipSaver::ClipToRect(const Rect& rect)
{
    RgnHandle region = TbNewRegion();
    if (region == nullptr)
        return;
    TbRectRegion(region, rect);
    ClipToRgn(region);
    TbDisposeRegion(region);
}

void ClipSaver::ClipToRgn(RgnHandle region)
{
    if (fPort == nullptr || fSavedClip == nullptr || region == nullptr)
        return;
    RgnHandle clip = TbNewRegion();
    if (clip == nullptr)
        return;
    // Intersecting with the saved clip means a larger region cannot widen drawing beyond it.
    TbSectRegion(fSavedClip, region, clip);
    {
        PortSaver portSaver(fPort);
        TbSetClip(clip);
    }
    TbDisposeRegion(clip);
}

void ClipSaver::Restore()
{
    if (fPort == nullptr || fSavedClip == nullptr)
        return;
    PortSaver portSaver(fPort);
    TbSetClip(fSavedClip);
}
