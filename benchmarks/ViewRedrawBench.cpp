// A full redraw of a 1024 x 768 window on the headless frame: a plain
// framework window (VWindow) holding 200 views in a grid of 20 x 10, each
// drawing a filled rectangle, a frame and a short centred label through the
// window's painter. Each iteration invalidates the whole window and draws
// its update (VWindow::DrawUpdate, as an update event does); the figure is
// frames per second. A second run also composites the frame's surface
// afterwards, as the display does before it shows the screen. There is no
// outside peer: the figure stands alone.
#include "framework/graphics/VPainter.h"
#include "framework/graphics/VRect.h"
#include "framework/ui/VFrame.h"
#include "framework/ui/VView.h"
#include "framework/ui/VWindow.h"
#include "framework/ui/WindowLayerHooks.h"

#include "framework/core/VStr.h"
#include "platform/display/HeadlessFrame.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbWindows.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int32_t kWindowWidth = 1024;
constexpr int32_t kWindowHeight = 768;
constexpr int32_t kColumns = 20;
constexpr int32_t kRows = 10;
constexpr int32_t kCellWidth = kWindowWidth / kColumns;    // 51
constexpr int32_t kCellHeight = kWindowHeight / kRows;     // 76
constexpr int32_t kGap = 2;

// A view that paints its cell: a tinted fill, a dark frame and its label.
class LabelView : public VView {
public:
    LabelView(VView* parent, const VShape* bounds, int32_t number)
        : VView(parent, bounds)
    {
        char text[16];
        std::snprintf(text, sizeof text, "View %d", int(number));
        fLabel.FromAnsiCString(text);
        fRed = uint8_t(0x80 + (number * 37) % 0x80);
        fGreen = uint8_t(0x80 + (number * 59) % 0x80);
    }

    void DrawContent(VPainter& painter) override
    {
        painter.SetFillRGB(fRed, fGreen, 0xE0);
        painter.FillRectXYWH(0, 0, GetWidth(), GetHeight());
        painter.SetLineRGB(0x20, 0x20, 0x40);
        painter.FrameRectXYWH(0, 0, GetWidth(), GetHeight());
        painter.SetFontName(FontName());
        painter.SetFontSize(8, false);
        painter.SetTextMode(kTextTransparent);
        painter.SetTextRGB(0, 0, 0);
        painter.DrawTextInBox(fLabel, 1, 1, 2, 2, GetWidth() - 4, GetHeight() - 4, true);
    }

private:
    static const VStr<63>& FontName()
    {
        static const VStr<63> name = [] {
            VStr<63> out;
            out.FromAnsiCString("Arial");
            return out;
        }();
        return name;
    }

    VStr<15> fLabel;
    uint8_t fRed = 0;
    uint8_t fGreen = 0;
};

// The headless frame with the window layer and one shown window of 200
// views; undone in reverse order.
class Scene {
public:
    Scene()
    {
        TbResetInputState();
        TbResetEventQueue();
        TbSetMenuBarHeight(0);
        fFrame = HeadlessFrame::Open(kWindowWidth + 64, kWindowHeight + 64);
        if (fFrame == nullptr)
            return;
        fFrame->Install();
        RegisterFrameLayerHooks();
        RegisterWindowLayerHooks();
        fWindow = std::make_unique<VWindow>(static_cast<VFrame*>(nullptr), kWindowKindPlain, false, false, false);
        fWindow->MoveTo(16, 16, kInvalidateNone);
        fWindow->Resize(kWindowWidth, kWindowHeight, kInvalidateNone);
        fWindow->SetVisible(true);
        for (int32_t row = 0; row < kRows; ++row) {
            for (int32_t column = 0; column < kColumns; ++column) {
                const VRect bounds(column * kCellWidth + kGap / 2, row * kCellHeight + kGap / 2, kCellWidth - kGap,
                    kCellHeight - kGap);
                // The window deletes its children.
                new LabelView(fWindow.get(), &bounds, row * kColumns + column + 1);
            }
        }
    }
    ~Scene()
    {
        fWindow.reset();
        UnregisterWindowLayerHooks();
        TbDisposeAllWindows();
        fFrame.reset();
        TbResetEventQueue();
        TbResetInputState();
        TbSetPort(nullptr);
    }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    bool Ok() const
    {
        return fWindow != nullptr && fWindow->CountChildren() == kRows * kColumns
            && fWindow->GetWidth() == kWindowWidth && fWindow->GetHeight() == kWindowHeight;
    }

    // The window's whole client area invalidated in the toolbox window (as
    // an uncovered window is) and its update drawn; false when nothing was
    // drawn.
    bool Redraw()
    {
        InvalidateNativeRect(fWindow->GetNativeWindow(), nullptr, /*validate=*/false);
        return fWindow->DrawUpdate();
    }

    HeadlessFrame& Frame() { return *fFrame; }

private:
    std::unique_ptr<HeadlessFrame> fFrame;
    std::unique_ptr<VWindow> fWindow;
};

void RunRedraw(benchmark::State& state, bool composite)
{
    Scene scene;
    if (!scene.Ok()) {
        state.SkipWithError("the window of 200 views could not be made");
        return;
    }
    // The first frame loads the font; it is drawn before the timing starts.
    bool ok = scene.Redraw();
    for (auto _ : state) {
        ok = scene.Redraw() && ok;
        if (composite)
            scene.Frame().Refresh();
    }
    if (!ok)
        state.SkipWithError("a redraw drew nothing");
    state.counters["frames_per_second"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_ViewRedraw(benchmark::State& state)
{
    RunRedraw(state, false);
}

void BM_ViewRedrawComposited(benchmark::State& state)
{
    RunRedraw(state, true);
}

} // namespace

BENCHMARK(BM_ViewRedraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewRedrawComposited)->Unit(benchmark::kMillisecond);
