// Fuzz target: the format text a picture button or picture menu carries
// (the fields of its strip) and the picture its cells are cut from, with
// the typed text and items a pop-up's list searches. The first byte holds
// the flags (bit 0: a menu), then a Pascal format text, a 32-bit value,
// a 16-bit length of picture bytes and the bytes; what is left is the
// pop-up's items, split at zero bytes, the first of them the typed text.
// The strip's cells are found, stepped through and drawn onto a small
// offscreen painter; the format text, read as an entry filter, keeps the
// typed text as a combo box's.
#include "fuzz/FuzzSupport.h"

#include "forms/runtime/FormControlClicks.h"
#include "forms/runtime/FormDropDownList.h"
#include "forms/runtime/FormPictureControls.h"

#include "framework/core/VSystem.h"
#include "framework/graphics/VOffscreenPainter.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInitFramework();
    static std::unique_ptr<VSystem> system;
    if (gSystem == nullptr) {
        system = std::make_unique<VSystem>("C");
        gSystem = system.get();
    }
    FuzzReader in(data, size);
    const uint8_t flags = in.U8();
    unsigned char format[256];
    size_t got = 0;
    const uint8_t* text = in.Bytes(in.U8(), &got);
    format[0] = uint8_t(got);
    if (got > 0)
        std::memcpy(format + 1, text, got);
    const int32_t value = int32_t(in.U32());
    const uint8_t* bytes = in.Bytes(in.U16(), &got);

    VPictureButtonInfoBlock strip;
    strip.ParseFormat(format, (flags & 1) != 0, ';');
    if (strip.buttonValue < 0 || strip.reference.size() > 255)
        std::abort();
    strip.picture.assign(bytes, bytes + got);

    const Rect frame{0, 0, 40, 60};
    Rect cell{};
    if (GetPictureCellRect(value, frame, &cell, strip.columns, strip.rows)
        && (cell.left < frame.left || cell.right > frame.right || cell.top < frame.top || cell.bottom > frame.bottom
            || cell.left > cell.right || cell.top > cell.bottom))
        std::abort();
    const int32_t found = FindPictureCell(frame, strip.columns, strip.rows, Point{int16_t(value), int16_t(value >> 16)});
    if (found < 0)
        std::abort();
    const int32_t cells = PictureButtonCellsInUse(strip);
    const int32_t next = NextPictureButtonCell(strip, value, value, (flags & 2) != 0 ? -1 : 1, (flags & 4) != 0);
    if ((flags & 4) != 0 && cells > 0 && (strip.options & kPictureLoopBack) != 0 && (next < 0 || next >= cells))
        std::abort();
    (void)ReleasePictureButton(strip, next, value);   // only a crash counts
    (void)CyclePictureButtonValue(strip, value);

    VOffscreenPainter painter(64, 48, 32);
    DrawPictureCell(painter, Rect{4, 4, 44, 60}, strip, value, (flags & 8) != 0);
    DrawPictureCell(painter, Rect{0, 0, 10, 10}, strip, found, false);

    // The pop-up's items and the typed text.
    std::vector<std::string> items;
    std::string current;
    for (size_t i = 0; i < in.Remaining(); ++i) {
        const char ch = char(in.Rest()[i]);
        if (ch == 0) {
            items.push_back(current);
            current.clear();
        } else {
            current.push_back(ch);
        }
    }
    items.push_back(current);
    unsigned char typed[256];
    typed[0] = uint8_t(std::min<size_t>(items[0].size(), 255));
    std::memcpy(typed + 1, items[0].data(), typed[0]);
    items.erase(items.begin());
    const int32_t item = FindItemByTypedText(items, typed);
    if (item < 0 || item > int32_t(items.size()) || (item > 0 && IsSeparatorItem(items[size_t(item - 1)])))
        std::abort();
    const int32_t step = NextSelectableItem(items, value % 300, (flags & 2) != 0 ? -1 : 1);
    if (step < 0 || step > int32_t(items.size()))
        std::abort();
    const DropDownLayout layout = LayoutDropDown(int32_t(flags), int32_t(items.size()));
    if (layout.rows < 0 || layout.rows > int32_t(items.size()) || layout.barMaximum < 0)
        std::abort();
    // A combo box's typed text kept through the format text read as its
    // entry filter: at most 255 characters, each one of the typed text's.
    const std::string filter(reinterpret_cast<const char*>(format + 1), format[0]);
    const std::string typedText(reinterpret_cast<const char*>(typed + 1), typed[0]);
    const std::string kept = FilterComboText(typedText, filter);
    if (kept.size() > typedText.size() || (filter.empty() && kept != typedText))
        std::abort();
    return 0;
}
