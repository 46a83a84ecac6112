// Fuzz target: the text layout over arbitrary UTF-16 text (typed, pasted or
// read from a file: unpaired surrogates, BiDi controls, marks without a
// base, characters no font has). The first byte picks the font and the
// paragraph's direction, the next two a box width; the rest is the text,
// two bytes a unit. The text is laid out with a font and with the fixed
// metrics, the caret is stepped through every stop both ways, points are
// hit tested, selection spans taken, line breaks found, and the text drawn
// by ExtTextOut (with and without advances) and wrapped by DrawText on a
// small device context: nothing may crash, read outside the text, or leave
// the caret off the text.
#include "fuzz/FuzzSupport.h"

#include "platform/native/NativeDCText.h"
#include "platform/native/NativeFont.h"
#include "platform/native/NativeTextLayout.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

NativeFontRef FontFor(uint8_t choice)
{
    static NativeFontRef fonts[4] = {};
    static const char* const faces[4] = {"DejaVu Sans", "Liberation Sans", "Courier New", "Symbol"};
    const int32_t i = choice % 4;
    if (fonts[i] == nullptr) {
        NativeFontDescription description;
        std::strcpy(description.faceName, faces[i]);
        description.height = -13;
        fonts[i] = NativeFontCreate(description);
    }
    return fonts[i];
}

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void Exercise(const NativeTextLayout& layout)
{
    const int32_t length = layout.Length();
    int64_t sum = 0;
    for (int32_t advance : layout.UnitAdvances())
        sum += advance;
    Check(sum == layout.Width());
    for (const NativeLayoutCluster& cluster : layout.Clusters()) {
        Check(cluster.start >= 0 && cluster.count >= 0 && cluster.start + cluster.count <= length);
        Check(cluster.firstGlyph >= 0 && cluster.firstGlyph + cluster.glyphCount <= int32_t(layout.Glyphs().size()));
    }
    for (int32_t direction : {1, -1}) {
        NativeLayoutCaret caret = layout.CaretAt(direction > 0 ? 0 : length);
        for (int32_t step = 0; step <= 2 * length + 2; ++step) {
            caret = layout.MoveVisually(caret, direction);
            Check(caret.index >= 0 && caret.index <= length);
        }
    }
    const int64_t width = layout.Width();
    for (int64_t x : {int64_t(-5), int64_t(0), width / 3, width / 2, width - 1, width + 5}) {
        const NativeLayoutCaret hit = layout.HitTest(int32_t(x));
        Check(hit.index >= 0 && hit.index <= length);
        (void)layout.IsCaretStop(hit.index);   // only a crash or a leak counts
    }
    (void)layout.SelectionSpans(length / 3, length);   // only a crash or a leak counts
}

} // namespace

// Fontconfig keeps the character sets of its configuration with their
// blocks addressed by offsets, not pointers, so the leak checker cannot see
// that the configuration still holds them; they live for the process.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

// The fonts (and fontconfig's configuration under them) come up before the
// first input.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzInitFramework();
    for (uint8_t choice = 0; choice < 4; ++choice)
        (void)FontFor(choice);   // only a crash or a leak counts
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzReader in(data, size);
    const uint8_t choice = in.U8();
    const int32_t boxWidth = int32_t(in.U16() % 400);
    std::vector<uint16_t> text;
    while (in.Remaining() >= 2 && text.size() < 2048)
        text.push_back(in.U16());
    const int32_t count = int32_t(text.size());
    const uint16_t* units = text.empty() ? nullptr : text.data();
    const uint32_t flags = (choice & 0x10) != 0 ? kNativeLayoutRtl : 0;

    NativeFontRef font = FontFor(choice);
    NativeTextLayout layout;
    if (font != nullptr && layout.Build(font, units, count, flags))
        Exercise(layout);
    NativeTextLayout fixed;
    if (fixed.BuildFixed(units, count, 7, flags))
        Exercise(fixed);
    for (int32_t p : NativeTextLineBreaks(units, count))
        Check(p > 0 && p <= count);
    (void)NativeTextIsSimple(font, units, count);   // only a crash or a leak counts

    NativeBitmapRef bitmap = NativeBitmapCreate(64, 32);
    NativeDCRef dc = NativeDCCreateForBitmap(bitmap);
    if (dc != nullptr && font != nullptr) {
        NativeFontRef old = NativeDCSelectFont(dc, font);
        NativeDCSetTextAlign(dc, (choice & 0x20) != 0 ? kNativeTextAlignRtlReading | kNativeTextAlignRight : 0);
        NativeDCTextOut(dc, 2, 2, units, count);
        std::vector<int32_t> dx(text.size());
        for (size_t i = 0; i < dx.size(); ++i)
            dx[i] = int32_t(text[i] % 23) - 3;
        NativeDCExtTextOut(dc, 60, 12, 0, nullptr, units, count, dx.empty() ? nullptr : dx.data());
        NativeRegionRect box{0, 0, boxWidth, 32};
        if (units != nullptr)
            NativeDCDrawText(dc, units, count, &box, kNativeDtWordBreak | ((choice & 0x40) != 0 ? kNativeDtEditControl : 0));
        NativeDCSelectFont(dc, old);
    }
    NativeDCDelete(dc);
    NativeBitmapDelete(bitmap);
    return 0;
}
