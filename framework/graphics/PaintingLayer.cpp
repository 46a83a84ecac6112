// The painting layer's start-up and the port-level offscreen drawing. The blending library is held by a
// NativeLibrary object handed to the look table's library record, whose
// release routine (called by the shutdown) unloads and deletes it.
#include "framework/graphics/PaintingLayer.h"

#include "framework/core/SchedulerHooks.h"
#include "framework/core/VChainListOf.h"
#include "framework/graphics/GraphicsWindowLayer.h"
#include "framework/graphics/PictureDrawing.h"
#include "framework/util/LookTable.h"
#include "platform/native/NativeDisplayMetrics.h"
#include "platform/native/NativeLibrary.h"
#include "platform/toolbox/HookRegistry.h"

#include <memory>

namespace {

// Only the pointer is kept, so the string must stay valid until InitPaintingLayer has used it;
// null selects the default name.
const char* gBlendLibraryPath = nullptr;
int32_t gLogPixelsX = 96;
int32_t gLogPixelsY = 96;

// Takes back the library that BindBlendLibrary handed to the look table.
void ReleaseBlendLibrary(void* module)
{
    std::unique_ptr<NativeLibrary> library(static_cast<NativeLibrary*>(module));
}

void BindBlendLibrary()
{
    VLookLibrary record = {};
    {
        auto library = std::make_unique<NativeLibrary>();
        const char* path = gBlendLibraryPath != nullptr ? gBlendLibraryPath : "msimg32.dll";
        if (library->Load(path)) {
            record.release = ReleaseBlendLibrary;
            record.routines[0] = library->Symbol("TransparentBlt");
            record.routines[1] = library->Symbol("AlphaBlend");
            // Ownership passes to the record only after a successful load; otherwise the library
            // object is deleted here and an empty record is set.
            record.module = library.release();
        }
    }
    SetLookLibrary(record);
}

} // namespace

void SetBlendLibraryPath(const char* path)
{
    gBlendLibraryPath = path;
}

void InitPaintingLayer()
{
    CurrentGraphicsWindowLayer().CreateLookTable();
    SetRegistryList(new VChainListPtrOf<VObject*>());
    const NativeDisplayMetrics metrics = NativeGetDisplayMetrics();
    gLogPixelsX = metrics.logPixelsX;
    gLogPixelsY = metrics.logPixelsY;
    // A library bound earlier is released before the new binding replaces it.
    const VLookLibrary& previous = LookLibrary();
    if (previous.module != nullptr && previous.release != nullptr)
        previous.release(previous.module);
    // Emptied first, so that no pointer into the released library remains while the new one is
    // loading.
    SetLookLibrary(VLookLibrary{});
    BindBlendLibrary();
    RegisterPictureDrawing();
}

int32_t ScreenLogPixelsX()
{
    return gLogPixelsX;
}

int32_t ScreenLogPixelsY()
{
    return gLogPixelsY;
}

void* PainterTransparentBltRoutine()
{
    return LookLibrary().routines[0];
}

void* PainterAlphaBlendRoutine()
{
    return LookLibrary().routines[1];
}

// --- port-level offscreen drawing ---

namespace {

// Any mode other than these three also draws offscreen, but its world is disposed of after each
// copy to the port.
constexpr int16_t kModeOff = -3;
constexpr int16_t kModeKeep = -4;
constexpr int16_t kModeKeepToo = -5;

NullOffscreenWorlds gNullWorlds;
OffscreenWorlds* gWorlds = &gNullWorlds;
// Listed with the program's delegate slots: unset while the null one holds it.
const bool kWorldsSlotListed = (RegisterDelegateSlot("OffscreenWorlds",
    [](const void*) { return gWorlds != &gNullWorlds; }, nullptr), true);

// The one offscreen drawing that can be going on at a time. nesting counts the begun drawings
// still to be ended, active is above 0 while a world is in use, and world may outlive the drawing
// in a keeping mode.
struct OffscreenState {
    int32_t owner = 0;
    int32_t nesting = 0;
    int32_t active = 0;
    int16_t mode = 0;
    void* world = nullptr;
    Rect worldRect = {};
    GrafPtr port = nullptr;
    Rect rect = {};
};
OffscreenState gOffscreen;

bool Keeps(int16_t mode)
{
    return mode == kModeKeep || mode == kModeKeepToo;
}

// The drawing's owner. An owner of 0 means none, so the scheduler's own
// fiber (process 0) owns as -1.
int32_t CurrentProcess()
{
    const int16_t process = SchedulerCurrentProcess();
    return process != 0 ? process : -1;
}

// Frees the world kept between drawings; the mode, nesting, owner and
// saved port stay as they are.
void DisposeSharedOffscreen()
{
    if (gOffscreen.world != nullptr)
        gWorlds->DisposeWorld(gOffscreen.world);
    gOffscreen.world = nullptr;
}

void SetWorld()
{
    gWorlds->SetWorld(gOffscreen.world);
}

bool SameSize(const Rect& a, const Rect& b)
{
    // Position is ignored: rectangles with edges (top, left, bottom, right) 0, 0, 10, 20 and 5, 5,
    // 15, 25 are both 20 wide and 10 high, so they can share a world.
    return a.right - a.left == b.right - b.left && a.bottom - a.top == b.bottom - b.top;
}

} // namespace

void SetOffscreenWorlds(OffscreenWorlds& worlds)
{
    gWorlds = &worlds;
}

void ResetOffscreenWorlds()
{
    gWorlds = &gNullWorlds;
}

void BeginOffscreenDrawing(const Rect& rect, GrafPtr port)
{
    const int32_t process = CurrentProcess();
    // Another process's drawing is ignored rather than queued; its End is ignored too, by the same
    // owner test.
    if (gOffscreen.owner != 0 && gOffscreen.owner != process)
        return;
    // The mode is read only for the outermost drawing, so it cannot change between a Begin and its
    // End. A held -4 stays when the setting is -5, and the kept world with it; a change from -4 to
    // anything else disposes of that world.
    if (gOffscreen.nesting == 0) {
        const int16_t setting = gWorlds->ModeSetting();
        if (!(gOffscreen.mode == kModeKeep && setting == kModeKeepToo)) {
            if (gOffscreen.mode == kModeKeep && setting != kModeKeep)
                DisposeSharedOffscreen();
            gOffscreen.mode = setting;
        }
    }
    // With no owner nothing is counted, and the matching End returns at once because the owner is
    // still 0.
    if (gOffscreen.mode == kModeOff) {
        if (gOffscreen.owner != 0)
            ++gOffscreen.nesting;
        return;
    }
    ++gOffscreen.nesting;
    gOffscreen.owner = process;
    // A nested drawing for another port is only counted, so that its End balances; the current
    // world and saved port stay.
    if (gOffscreen.nesting > 1 && port != gOffscreen.port)
        return;
    // A nested drawing for the same port shares the outer world; the outer rectangle remains the
    // one copied at the end.
    if (gOffscreen.active > 0) {
        ++gOffscreen.active;
        SetWorld();
        return;
    }
    if (gOffscreen.world != nullptr && !(Keeps(gOffscreen.mode) && SameSize(gOffscreen.worldRect, rect)))
        DisposeSharedOffscreen();
    if (gOffscreen.world == nullptr) {
        gOffscreen.world = gWorlds->NewWorld(rect);
        gOffscreen.worldRect = rect;
    }
    // The count is taken back, and at 0 the ownership as well, so that a failed drawing does not
    // shut out other processes.
    if (gOffscreen.world == nullptr) {
        if (--gOffscreen.nesting == 0)
            gOffscreen.owner = 0;
        return;
    }
    gOffscreen.active = 1;
    gOffscreen.port = port;
    gOffscreen.rect = rect;
    SetWorld();
}

void BeginOffscreenWindowDrawing()
{
    Rect rect = {};
    GrafPtr port = nullptr;
    if (gWorlds->WindowArea(&rect, &port))
        BeginOffscreenDrawing(rect, port);
}

void BeginOffscreenPortDrawing(const Rect& rect)
{
    BeginOffscreenDrawing(rect, TbGetPort());
}

void RefreshOffscreenDrawing(const Rect& rect, GrafPtr port)
{
    if (gOffscreen.owner != CurrentProcess() || gOffscreen.active == 0 || gOffscreen.world == nullptr)
        return;
    gWorlds->CopyToPort(gOffscreen.world, port, rect);
    // Selected again after the copy, so that the owner's drawing goes on in the world.
    SetWorld();
}

void EndOffscreenDrawing()
{
    if (gOffscreen.owner == 0 || gOffscreen.owner != CurrentProcess() || gOffscreen.nesting == 0)
        return;
    // Only the outermost End copies: after two Begins the first End takes nesting from 2 to 1 and
    // returns, the second reaches 0 and copies.
    if (--gOffscreen.nesting > 0)
        return;
    if (gOffscreen.active > 0)
        CopyOffscreenToPort();
    gOffscreen.active = 0;
    gOffscreen.owner = 0;
}

void CopyOffscreenToPort()
{
    if (gOffscreen.world == nullptr)
        return;
    TbSetPort(gOffscreen.port);
    gWorlds->CopyToPort(gOffscreen.world, gOffscreen.port, gOffscreen.rect);
    if (!Keeps(gOffscreen.mode))
        DisposeSharedOffscreen();
    // Set once more, so that the saved port is current on return whatever the copy or the disposal
    // did to it.
    TbSetPort(gOffscreen.port);
}

bool OwnsOffscreenDrawing()
{
    return gOffscreen.owner != 0 && gOffscreen.owner == CurrentProcess() && gOffscreen.active > 0;
}

VOffscreenDrawingState GetOffscreenDrawingState()
{
    return {gOffscreen.owner, gOffscreen.nesting, gOffscreen.active, gOffscreen.mode, gOffscreen.world};
}

void ResetOffscreenDrawing()
{
    // Disposed of before the state is cleared, since clearing drops the only pointer held here.
    // Nothing is copied to the port.
    DisposeSharedOffscreen();
    gOffscreen = OffscreenState{};
}
