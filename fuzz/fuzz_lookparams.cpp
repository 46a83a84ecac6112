// Fuzz target: the parameter strings a form carries for its controls and
// that the looks read: bevel-button parameter strings (parsed, laid out and
// merged into another), gauge titles, button-grid sizes and tab labels.
// The first byte chooses how the rest splits into two Pascal strings.
// Then a look (by the second string's length) draws the controls those
// strings describe (gauges with the second as their settings, a bevel
// button, a button grid, a check box and a combo box titled by the first,
// a tab control of both) onto a small offscreen painter.
#include "fuzz/FuzzSupport.h"

#include "forms/appearance/VIObj.h"
#include "forms/appearance/VI_BevelInfoBlock.h"
#include "forms/appearance/VI_TabInfoBlock.h"
#include "forms/appearance/VI_Manager.h"
#include "forms/appearance/VI_ThermoRulerInfo.h"

#include "framework/core/VStr.h"
#include "framework/core/VSystem.h"
#include "framework/graphics/VOffscreenPainter.h"
#include "framework/ui/LookHandlerTable.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

void TakePascal(FuzzReader& in, size_t length, unsigned char* out)
{
    size_t got = 0;
    const uint8_t* bytes = in.Bytes(length > 255 ? 255 : length, &got);
    out[0] = uint8_t(got);
    if (got > 0)
        std::memcpy(out + 1, bytes, got);
}

// Draws one control of the part and kind with the title in the look.
void DrawIn(VOffscreenPainter& painter, VI_Handler* look, int16_t part, uint8_t kind, const unsigned char* title,
    VI_TabInfoBlock* tabs, uint8_t flags, double value)
{
    VIObj ctl;
    ctl.desc.partCode = part;
    ctl.desc.kind = kind;
    ctl.desc.bounds = Rect{2, 2, 58, 158};
    ctl.UpdateGeometry();
    ctl.SetTitleText(title);
    ctl.desc.flags = flags;
    ctl.desc.realValue = value;
    ctl.desc.value = int32_t(value);
    ctl.desc.foreColorCode = -1;
    ctl.desc.backColorCode = -2;
    if (tabs != nullptr)
        ctl.desc.extra = tabs;
    DrawControl(painter, ctl, look);
}

void DrawInALook(const unsigned char* first, const unsigned char* second, VI_TabInfoBlock* tabs, uint8_t flags,
    double value)
{
    FuzzInitFramework();
    static std::unique_ptr<VSystem> system;
    if (gSystem == nullptr) {
        system = std::make_unique<VSystem>("C");
        gSystem = system.get();
        LookTable::Create();
    }
    if (LookManager() == nullptr)
        CreateLookManager(VI_LookSettingsSource{});
    VOffscreenPainter painter(160, 60, 32);
    VStr<63> font;
    font.FromAnsiCString("Arial");
    painter.SetFontName(font);
    painter.SetFontSize(9, false);
    // One look a run, chosen by the second string's length.
    {
        VI_Handler* look = LookManager()->GetHandler(1 + second[0] % 7);
        if (look == nullptr)
            return;
        DrawIn(painter, look, kPartThermometer, kKindThermometer, second, nullptr, flags, value);
        DrawIn(painter, look, kPartRuler, kKindRuler, second, nullptr, flags, value);
        DrawIn(painter, look, kPartDial, kKindDial, second, nullptr, flags, value);
        DrawIn(painter, look, kPartBevelButton, kKindBevelButton, first, nullptr, flags, value);
        DrawIn(painter, look, kPartButtonGrid, kKindButtonGrid, first, nullptr, flags, value);
        DrawIn(painter, look, kPartCheckBox, kKindCheckBox, first, nullptr, flags, value);
        DrawIn(painter, look, kPartComboBox, kKindComboBox, first, nullptr, flags, value);
        DrawIn(painter, look, kPartTabControl, kKindTabControl, nullptr, tabs, flags, value);
    }
}

} // namespace

// Text falls back to fonts that fontconfig finds; fontconfig keeps the
// character sets of its configuration addressed by offsets, not pointers,
// so the leak checker cannot see that the configuration still holds them.
// They live for the process.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzReader in(data, size);
    const size_t firstLength = in.U16() % 256;
    unsigned char first[256];
    unsigned char second[256];
    TakePascal(in, firstLength, first);
    TakePascal(in, in.Remaining(), second);

    VI_BevelInfoBlock bevel;
    const int32_t end = bevel.Parse(first);
    if (end < 0 || end > first[0] + 1)
        std::abort();
    if (bevel.parsed != 0 && bevel.popupKind != 0)
        (void)bevel.HitPopupPart(Point{0, 0});   // only a crash or a leak counts

    unsigned char merged[256];
    ParamStringMerger(first, second, merged);
    if (second[0] == 0 && merged[0] != 0)
        std::abort();

    VI_GaugeSettings settings;
    ParseGaugeTitle(second, &settings);
    if (settings.formatText[0] > 31)
        std::abort();

    VIObj grid;
    grid.SetTitleText(first);
    double columns = 0;
    double rows = 0;
    grid.ParseGridSize(&columns, &rows);

    VI_TabInfoBlock tabs(2);
    tabs.SetTab(0, first, true, true);
    tabs.SetTab(1, second, false, true);
    if (tabs.GetTab(0)->label[0] > kTabLabelMax || tabs.GetTab(1)->label[0] > kTabLabelMax)
        std::abort();

    // The flags (enabled, active, three-state, focused) and the value from
    // the strings' first bytes.
    const uint8_t flags = uint8_t(first[0] > 0 ? first[1] : 0x12);
    const double value = second[0] > 1 ? (double(second[1]) - 64) * (second[2] + 1) : 50;
    DrawInALook(first, second, &tabs, flags, value);
    return 0;
}
