// Offscreen worlds for the painting layer's port-level offscreen drawing.
#include "forms/runtime/FormOffscreenWorld.h"

#include "framework/graphics/PaintingLayer.h"
#include "framework/graphics/VOffscreenPainter.h"
#include "framework/graphics/VPainter.h"
#include "framework/graphics/VShape.h"

#include "platform/toolbox/TbWindows.h"

#include <memory>

namespace {

// The world's copy onto the port: source copy.
constexpr int32_t kCopyMode = 0;
// The setting's value for a world per drawing, disposed by the copy.
constexpr int16_t kWorldPerDrawing = 0;

struct FormWorld {
    std::unique_ptr<VOffscreenPainter> painter;
    Rect rect = {};
};

FormWorld* sCurrent = nullptr;

int32_t Width(const Rect& r) { return int32_t(r.right) - r.left; }
int32_t Height(const Rect& r) { return int32_t(r.bottom) - r.top; }

} // namespace

void* FormOffscreenWorlds::NewWorld(const Rect& rect)
{
    if (Width(rect) <= 0 || Height(rect) <= 0)
        return nullptr;
    auto world = std::make_unique<FormWorld>();
    world->painter = std::make_unique<VOffscreenPainter>(Width(rect), Height(rect), 32);
    if (!world->painter->HasBitmap())
        return nullptr;
    world->rect = rect;
    return world.release();
}

void FormOffscreenWorlds::SetWorld(void* world)
{
    sCurrent = static_cast<FormWorld*>(world);
}

void FormOffscreenWorlds::CopyToPort(void* world, GrafPtr port, const Rect& rect)
{
    auto* w = static_cast<FormWorld*>(world);
    NativeDeviceContext* dc = TbGetPortDC(port);
    if (w == nullptr || dc == nullptr)
        return;
    VPainter destination(dc, /*prepare=*/true);
    w->painter->CopyBitsTo(VShape(rect.left - w->rect.left, rect.top - w->rect.top, Width(rect), Height(rect)),
        destination, VShape(rect.left, rect.top, Width(rect), Height(rect)), kCopyMode);
    if (sCurrent == w)
        sCurrent = nullptr;
}

void FormOffscreenWorlds::DisposeWorld(void* world)
{
    auto* w = static_cast<FormWorld*>(world);
    if (sCurrent == w)
        sCurrent = nullptr;
    delete w;
}

int16_t FormOffscreenWorlds::ModeSetting()
{
    return kWorldPerDrawing;
}

bool FormOffscreenWorlds::WindowArea(Rect* rect, GrafPtr* port)
{
    GrafPtr current = TbGetPort();
    if (current == nullptr || TbGetPortWindow(current) == nullptr)
        return false;
    *rect = current->portRect;
    *port = current;
    return true;
}

FormOffscreenWorlds& FormsOffscreenWorlds()
{
    static FormOffscreenWorlds sWorlds;
    return sWorlds;
}

VPainter* CurrentFormWorldPainter()
{
    // Another process's world is not ours to draw into: we draw straight
    // to the window while it holds the offscreen drawing.
    return sCurrent != nullptr && OwnsOffscreenDrawing() ? sCurrent->painter.get() : nullptr;
}
