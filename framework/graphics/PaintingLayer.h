// The painting layer's start-up, run once by the framework start-up, and
// the port-level offscreen drawing the forms use. The start-up builds the
// look table (through the window layer, GraphicsWindowLayer.h, since the
// look handlers live above this library), the registry list, the screen's
// logical resolution and the blending library's two routines. The
// shutdown's counterpart is ReleaseLookHandlers of the window layer, which
// deletes the handlers and frees the library.
#pragma once

#include "platform/toolbox/TbPort.h"

#include <cstdint>

// Where the blending library is; null (the default) means "msimg32.dll".
// The path must outlive its use.
void SetBlendLibraryPath(const char* path);

// Creates the look table (the window layer's; without one the table stays
// as it is, empty until someone fills it), a new empty registry list (replacing any
// earlier one), stores the screen's LOGPIXELSX and LOGPIXELSY, and binds
// "TransparentBlt" and "AlphaBlend" of the blending library into the look
// table's library record; both stay null when the library cannot be loaded.
void InitPaintingLayer();

// The screen resolution stored by InitPaintingLayer (96 before it runs).
int32_t ScreenLogPixelsX();
int32_t ScreenLogPixelsY();

// The blending routines bound by InitPaintingLayer; null when unbound.
void* PainterTransparentBltRoutine();
void* PainterAlphaBlendRoutine();

// --- port-level offscreen drawing ---
// One offscreen world at a time, owned by one process, with a nesting
// count and an active count. Mode (from the setting, read at each
// outermost Begin): -3 no buffering (Begin and End only count nesting),
// -4 and -5 the world is kept between drawings and reused, anything else a
// world per outermost Begin, disposed by the copy at the end.
class OffscreenWorlds {
public:
    virtual ~OffscreenWorlds() = default;
    // A new offscreen world covering the rectangle; null when none can be made.
    virtual void* NewWorld(const Rect& rect) = 0;
    // Makes the world the current drawing port.
    virtual void SetWorld(void* world) = 0;
    // Copies the rectangle of the world to the port (colours black on
    // white, copy mode).
    virtual void CopyToPort(void* world, GrafPtr port, const Rect& rect) = 0;
    virtual void DisposeWorld(void* world) = 0;
    // The mode setting. The owner is the current process of the
    // scheduler's table (framework/core/SchedulerHooks.h).
    virtual int16_t ModeSetting() = 0;
    // The current process's window area and port; false without one.
    virtual bool WindowArea(Rect* rect, GrafPtr* port) = 0;
};
// No world can be made, so nothing is buffered; mode 0. A stand-in may
// derive from it to give some answers only.
class NullOffscreenWorlds : public OffscreenWorlds {
public:
    void* NewWorld(const Rect&) override { return nullptr; }
    void SetWorld(void*) override {}
    void CopyToPort(void*, GrafPtr, const Rect&) override {}
    void DisposeWorld(void*) override {}
    int16_t ModeSetting() override { return 0; }
    bool WindowArea(Rect*, GrafPtr*) override { return false; }
};
// The worlds must outlive their use; Reset returns to the null ones.
void SetOffscreenWorlds(OffscreenWorlds& worlds);
void ResetOffscreenWorlds();

void BeginOffscreenDrawing(const Rect& rect, GrafPtr port);
void BeginOffscreenWindowDrawing();
void BeginOffscreenPortDrawing(const Rect& rect);
void RefreshOffscreenDrawing(const Rect& rect, GrafPtr port);
void EndOffscreenDrawing();
void CopyOffscreenToPort();
// True while the running process owns the offscreen drawing. A process that
// yields in the middle of drawing (a server request for a row) lets others
// draw; they must not draw into its world, which its end disposes of.
bool OwnsOffscreenDrawing();

// The state, for the callers that need to know.
struct VOffscreenDrawingState {
    int32_t owner;
    int32_t nesting;
    int32_t active;
    int16_t mode;
    void* world;
};
VOffscreenDrawingState GetOffscreenDrawingState();
// Disposes of any world and forgets the state (shutdown).
void ResetOffscreenDrawing();
