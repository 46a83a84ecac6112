// Drawing a form of 200 controls (push buttons, check boxes, radio buttons,
// field frames, pop-up menus, group boxes, thermometers and rulers, 20
// columns by 10 rows on an 820 x 360 bitmap) in each look the look manager
// draws: 1 Mac OS, 2 Windows 3.1, 3 Windows 2000, 4 Platinum and 7 the
// printer. The peer is the floor of the same job: pixman_fill of the same
// 200 rectangles on a buffer of the same size. Each iteration draws the
// whole form once; items are controls, and frames per second are
// iterations per second.
#include "forms/appearance/VIObj.h"
#include "forms/appearance/VI_Manager.h"

#include "framework/graphics/VOffscreenPainter.h"
#include "framework/ui/LookHandlerTable.h"
#include "framework/core/VStr.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <vector>

namespace {

constexpr int32_t kColumns = 20;
constexpr int32_t kRows = 10;
constexpr int32_t kCellWidth = 41;
constexpr int32_t kCellHeight = 36;
constexpr int32_t kWidth = kColumns * kCellWidth;
constexpr int32_t kHeight = kRows * kCellHeight;
constexpr int32_t kControls = kColumns * kRows;

struct Control {
    int16_t part;
    uint8_t kind;
    const char* title;
    Rect bounds;
};

const std::vector<Control>& Form()
{
    static const std::vector<Control> controls = [] {
        const Control kinds[] = {
            {kPartPushButton, kKindPushButton, "OK", {}},
            {kPartCheckBox, kKindCheckBox, "Box", {}},
            {kPartRadioButton, kKindRadioButton, "One", {}},
            {kPartAreaFrame, kKindField, nullptr, {}},
            {kPartPopupMenu, kKindDropDownList, "Pop", {}},
            {kPartGroupBox, 20, "Group", {}},
            {kPartThermometer, kKindThermometer, "0;100;25;25;0;", {}},
            {kPartRuler, kKindRuler, "0;100;25;25;0;", {}},
        };
        std::vector<Control> out;
        for (int32_t i = 0; i < kControls; ++i) {
            Control c = kinds[i % 8];
            const int32_t x = (i % kColumns) * kCellWidth + 3;
            const int32_t y = (i / kColumns) * kCellHeight + 5;
            c.bounds = Rect{int16_t(y), int16_t(x), int16_t(y + kCellHeight - 10), int16_t(x + kCellWidth - 6)};
            out.push_back(c);
        }
        return out;
    }();
    return controls;
}

// The looks' program-wide objects, made once for all the runs.
void EnsureLooks()
{
    static const bool made = [] {
        LookTable::Create();
        CreateLookManager(VI_LookSettingsSource{});
        return true;
    }();
    (void)made;   // the lambda ran once; nothing to answer
}

void BM_DrawLooksForm_Ours(benchmark::State& state)
{
    EnsureLooks();
    VI_Handler* handler = LookManager() != nullptr ? LookManager()->GetHandler(int32_t(state.range(0))) : nullptr;
    if (handler == nullptr) {
        state.SkipWithError("the look manager has no such look");
        return;
    }
    VOffscreenPainter painter(kWidth, kHeight, 32);
    VStr<63> font;
    font.FromAnsiCString("Arial");
    painter.SetFontName(font);
    painter.SetFontSize(12, false);
    std::vector<VIObj> descriptions(Form().size());
    for (size_t i = 0; i < Form().size(); ++i) {
        const Control& c = Form()[i];
        VIObj& ctl = descriptions[i];
        ctl.desc.partCode = c.part;
        ctl.desc.kind = c.kind;
        ctl.desc.bounds = c.bounds;
        ctl.UpdateGeometry();
        if (c.title != nullptr)
            ctl.SetTitleCString(c.title);
        ctl.desc.flags = kFlagEnabled | kFlagActive;
        ctl.desc.value = int32_t(i % 2);
        ctl.desc.realValue = double(i % 100);
        ctl.desc.variant = c.part == kPartAreaFrame ? 4 : 0;
        ctl.desc.foreColorCode = -1;
        ctl.desc.backColorCode = -2;
    }
    for (auto _ : state) {
        for (VIObj& ctl : descriptions)
            DrawControl(painter, ctl, handler);
        benchmark::DoNotOptimize(painter.GetPixel(5, 5));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kControls);
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_DrawLooksForm_Peer(benchmark::State& state)
{
    std::vector<uint32_t> pixels(size_t(kWidth) * kHeight, 0xFFFFFFFF);
    bool ok = true;
    for (auto _ : state) {
        for (const Control& c : Form())
            ok = pixman_fill(pixels.data(), kWidth, 32, c.bounds.left, c.bounds.top, c.bounds.right - c.bounds.left,
                     c.bounds.bottom - c.bounds.top, 0xFFDDDDDD)
                && ok;
        benchmark::DoNotOptimize(pixels.data());
    }
    if (!ok)
        state.SkipWithError("pixman refused a fill");
    state.SetItemsProcessed(int64_t(state.iterations()) * kControls);
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_DrawLooksForm_Ours)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Arg(7)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawLooksForm_Peer)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Arg(7)->Unit(benchmark::kMicrosecond);
