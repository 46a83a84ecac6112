// Fuzz target: the parameter strings a form carries for its controls and
// that the looks read: bevel-button parameter strings (parsed, laid out and
// merged into another), gauge titles, button-grid sizes and tab labels.
// The first byte chooses how the rest splits into two Pascal strings.
#include "fuzz/FuzzSupport.h"

#include "forms/appearance/VIObj.h"
#include "forms/appearance/VI_BevelInfoBlock.h"
#include "forms/appearance/VI_TabInfoBlock.h"
#include "forms/appearance/VI_ThermoRulerInfo.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

void TakePascal(FuzzReader& in, size_t length, unsigned char* out)
{
    size_t got = 0;
    const uint8_t* bytes = in.Bytes(length > 255 ? 255 : length, &got);
    out[0] = uint8_t(got);
    if (got > 0)
        std::memcpy(out + 1, bytes, got);
}

} // namespace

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
    return 0;
}
