// One scroll step of a cell view: a grid of 50 columns in a 640 x 480 view
// with row and column headers, a selection shown and a few resized rows and
// columns (the same records in both), scrolled by one row and redrawn into
// a bitmap. Ours is the grid of 1,000,000 rows, the peer the same grid of
// 1,000 rows: the step must cost the same whatever the row count (positions
// and hit tests walk only the records, drawing visits only the visible
// cells), so the ratio should stay near 1 (the goal is under 1.5). Both
// sides check that the step moved by one row and drew.
#include "framework/controls/VCellScrolledView.h"
#include "framework/controls/VCellView.h"

#include "framework/graphics/VPainter.h"
#include "framework/graphics/VRect.h"
#include "framework/ui/VFrame.h"
#include "framework/ui/VView.h"

#include "platform/native/NativeDC.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

namespace {

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;
constexpr int32_t kColumns = 50;

// The top of the tree: a native window stand-in that hands out its one
// painter on a bitmap.
class BitmapRoot : public VView {
public:
    BitmapRoot(const VShape* bounds, VPainter* painter)
        : VView(nullptr, bounds)
        , fPainter(painter)
    {
    }
    void* GetNativeWindow() const override { return const_cast<int*>(&fWindow); }
    VPainter* GetPainter() override { return fPainter; }
    void ReleasePainter() override { fPainter->Reset(); }

private:
    int fWindow = 0;
    VPainter* fPainter;
};

class Grid {
public:
    explicit Grid(int32_t rows)
    {
        RegisterFrameLayerHooks();
        fBitmap = NativeBitmapCreate(kWidth, kHeight);
        fDC = NativeDCCreateForBitmap(fBitmap);
        fPainter = std::make_unique<VPainter>(fDC, true);
        const VRect bounds(0, 0, kWidth, kHeight);
        fRoot = std::make_unique<BitmapRoot>(&bounds, fPainter.get());
        fView = new VCellView(fRoot.get(), &bounds, kColumns, rows, true, true, false);
        for (int32_t i = 1; i <= 10; ++i) {
            fView->SetColumnWidth(int16_t(40 + i * 7), i * 4, false);
            fView->SetRowHeight(int16_t(24 + i), i * 50, false);
        }
        fView->SetShowSelection(true);
        fView->SetShowCurrentCellFrame(true);
        fView->SelectCells(2, 3, 1, rows, 0, 2, 1, false);
        // The middle of the grid.
        fView->ScrollCellsTo(0, fView->GetRowPosition(rows / 2, true), false);
        fRoot->Draw(*fPainter);
    }
    ~Grid()
    {
        fRoot.reset();
        fPainter.reset();
        NativeDCDelete(fDC);
        NativeBitmapDelete(fBitmap);
    }
    Grid(const Grid&) = delete;
    Grid& operator=(const Grid&) = delete;

    // One row down (or back up), then the view drawn; false when the step
    // did not move by one row or nothing was drawn.
    bool Step(int32_t direction)
    {
        VCellScrolledView* cells = fView->GetCellArea();
        int32_t x = 0, before = 0, after = 0;
        cells->GetScrollPosition(&x, &before);
        const int32_t rowBefore = fView->RowAtPosition(before, true);
        const int32_t serial = cells->GetDrawSerial();
        fView->ScrollByRows(direction, false);
        cells->GetScrollPosition(&x, &after);
        fRoot->Draw(*fPainter);
        return fView->RowAtPosition(after, true) == rowBefore + direction && cells->GetDrawSerial() == serial + 1;
    }

private:
    NativeBitmapRef fBitmap = nullptr;
    NativeDCRef fDC = nullptr;
    std::unique_ptr<VPainter> fPainter;
    std::unique_ptr<BitmapRoot> fRoot;
    VCellView* fView = nullptr;   // the root's child
};

void RunScrollStep(benchmark::State& state, int32_t rows)
{
    Grid grid(rows);
    bool ok = true;
    int32_t direction = 1;
    for (auto _ : state) {
        ok = grid.Step(direction) && ok;
        direction = -direction;
    }
    if (!ok)
        state.SkipWithError("a scroll step did not move by one row or drew nothing");
    state.SetItemsProcessed(int64_t(state.iterations()));
}

// Ours: 1,000,000 rows.
void BM_CellViewScrollStep_Ours(benchmark::State& state)
{
    RunScrollStep(state, 1000000);
}

// The peer: the same grid of 1,000 rows.
void BM_CellViewScrollStep_Peer(benchmark::State& state)
{
    RunScrollStep(state, 1000);
}

} // namespace

BENCHMARK(BM_CellViewScrollStep_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CellViewScrollStep_Peer)->Unit(benchmark::kMicrosecond);
