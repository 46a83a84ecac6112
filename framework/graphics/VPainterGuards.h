// Scope guards for the painter's paired state: each makes the push (or
// save, or begin) call in its constructor and the matching pop (restore,
// end) in its destructor, so the pair stays balanced on every way out of
// the scope, early returns included. A guard holds a reference to the
// painter, which must outlive it; guards are not copyable. Nest them in
// the order the state is to be undone: the last made is undone first.
//
// Never hold a guard across a call that can switch to the scheduler: an
// unfinished fiber's stack is released without unwinding.
#pragma once

#include "framework/graphics/VPainter.h"

// The painter's clip, saved on its clip stack and restored at the end of
// the scope (exclude: see VPainter::SaveClip).
class VPainterClipSaver {
public:
    explicit VPainterClipSaver(VPainter& painter, bool exclude = false)
        : fPainter(painter)
    {
        fPainter.SaveClip(exclude);
    }
    ~VPainterClipSaver() { fPainter.RestoreClip(); }

    VPainterClipSaver(const VPainterClipSaver&) = delete;
    VPainterClipSaver& operator=(const VPainterClipSaver&) = delete;

private:
    VPainter& fPainter;
};

// An origin offset pushed for the scope.
class VPainterOriginGuard {
public:
    VPainterOriginGuard(VPainter& painter, int32_t dx, int32_t dy)
        : fPainter(painter)
    {
        fPainter.PushOrigin(dx, dy);
    }
    ~VPainterOriginGuard() { fPainter.PopOrigin(); }

    VPainterOriginGuard(const VPainterOriginGuard&) = delete;
    VPainterOriginGuard& operator=(const VPainterOriginGuard&) = delete;

private:
    VPainter& fPainter;
};

// Scale factors pushed for the scope.
class VPainterScaleGuard {
public:
    VPainterScaleGuard(VPainter& painter, double x, double y)
        : fPainter(painter)
    {
        fPainter.PushScale(x, y);
    }
    ~VPainterScaleGuard() { fPainter.PopScale(); }

    VPainterScaleGuard(const VPainterScaleGuard&) = delete;
    VPainterScaleGuard& operator=(const VPainterScaleGuard&) = delete;

private:
    VPainter& fPainter;
};

// One level of use of the painter (BeginUse with the device context given,
// null for the current one; EndUse at the end of the scope).
class VPainterUseGuard {
public:
    VPainterUseGuard(VPainter& painter, NativeDCRef dc)
        : fPainter(painter)
    {
        fPainter.BeginUse(dc);
    }
    ~VPainterUseGuard() { fPainter.EndUse(); }

    VPainterUseGuard(const VPainterUseGuard&) = delete;
    VPainterUseGuard& operator=(const VPainterUseGuard&) = delete;

private:
    VPainter& fPainter;
};

// The pen location (with its carried fractions) saved for the scope.
class VPainterPenLocationSaver {
public:
    explicit VPainterPenLocationSaver(VPainter& painter)
        : fPainter(painter)
    {
        fPainter.PushPenLocation();
    }
    ~VPainterPenLocationSaver() { fPainter.PopPenLocation(); }

    VPainterPenLocationSaver(const VPainterPenLocationSaver&) = delete;
    VPainterPenLocationSaver& operator=(const VPainterPenLocationSaver&) = delete;

private:
    VPainter& fPainter;
};
